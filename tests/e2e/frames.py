"""The host's frames against DOSBox's screenshots, pixel for pixel.

The host's programs write a frame as a binary PPM with the times of the hold it was taken in
(seconds of show time); DOSBox keeps emulated time near the wall clock, a little behind on a
loaded machine, so each check looks for the moment rather than taking one screenshot."""
import os
import time

import png


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, width, height, depth, pixels = data.split(maxsplit=4)
    assert magic == b"P6" and depth == b"255"
    return int(width), int(height), pixels


def read_hold(path):
    """A hold file: "FROM TO" in seconds of show time."""
    with open(path) as f:
        return tuple(float(v) for v in f.read().split())


def same_frame(shot, frame):
    width, height, rgb = frame
    if (shot.width, shot.height) != (width, height):
        return False
    widened = bytes(c for index in shot.pixels for c in shot.palette[index])
    return widened == rgb


def first_equal_screenshot(box, start, hold, frame):
    """Screenshots from just after the hold began until one equals the frame, or 2 s past the
    hold: the show time of that screenshot, or None. For a screen that is still only during
    the hold but whose neighbours differ from it (a fade before and after)."""
    hold_from, hold_to = hold
    box.sleep_until(start + hold_from + 0.2)
    while time.monotonic() < start + hold_to + 2:
        shot_at = time.monotonic() - start
        if same_frame(box.screenshot(), frame):
            return shot_at
    return None


def held_screenshot(box, start, hold, frame):
    """Screenshots twice a second from the host's hold on, read only afterwards; two in a row
    that are the same file come from a hold (a glyph comes every tick), and those are
    compared with the frame. A loaded machine lets DOSBox fall behind by half as much again,
    which the span allows for. Returns (the file name of the match or None, screenshots)."""
    hold_from, hold_to = hold
    before = set(os.listdir(box.captures))
    box.sleep_until(start + hold_from)
    while time.monotonic() < start + 1.6 * hold_to + 5:
        box.key("ctrl+F5")
        time.sleep(0.5)
    time.sleep(1)
    shots = sorted(set(os.listdir(box.captures)) - before)
    previous = None
    for name in shots:
        with open(os.path.join(box.captures, name), "rb") as f:
            data = f.read()
        if data == previous and same_frame(png.read(os.path.join(box.captures, name)), frame):
            return name, len(shots)
        previous = data
    return None, len(shots)

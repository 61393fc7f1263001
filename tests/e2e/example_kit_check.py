#!/usr/bin/env python3
"""The example kit's INTRO.EXE in DOSBox: it shows what the host shows and ends with exit 0.

    example_kit_check.py INTRO.EXE CREDITS_FRAME SHOW_CAPTURE

CREDITS_FRAME and SHOW_CAPTURE are the host's programs (tests/show, tests/reliability) linked
with the kit's blocks; they give the host's frame of the credits hold and of the hold after the
first pass, with the times of those holds (tests/kit builds them and INTRO.EXE). One run in
DOSBox: the credits screen and the screen in the hold after the first pass must each equal the
host's frame pixel for pixel, and the show must run to its end."""
import os
import subprocess
import sys
import tempfile
import time

import dosbox
import png
from exit_state_check import read_ppm, same_frame


def host_frames(credits_frame, show_capture, capture_dir):
    subprocess.run([credits_frame, capture_dir], check=True)
    subprocess.run([show_capture, capture_dir], check=True)
    frames = {}
    for name in ("credits_hold", "pass_hold"):
        with open(os.path.join(capture_dir, name + ".txt")) as f:
            hold = tuple(float(v) for v in f.read().split())
        frames[name] = (hold, read_ppm(os.path.join(capture_dir, name + ".ppm")))
    return frames


def main(exe, credits_frame, show_capture):
    with tempfile.TemporaryDirectory(prefix="example-kit-") as capture_dir:
        frames = host_frames(credits_frame, show_capture, capture_dir)
    faults = []
    with dosbox.Session([exe], [dosbox.run("INTRO.EXE", "A")], timeout_s=300) as box:
        start = box.wait_for("A.GO")
        # The credits: a screenshot from just after the fade-in on, until one is the host's.
        (hold_from, hold_to), frame = frames["credits_hold"]
        box.sleep_until(start + hold_from + 0.2)
        matched = None
        while matched is None and time.monotonic() < start + hold_to + 2:
            shot_at = time.monotonic() - start
            if same_frame(box.screenshot(), frame):
                matched = shot_at
        print(f"credits hold at {hold_from:.2f}-{hold_to:.2f} s: "
              + ("no screenshot is the host's frame" if matched is None
                 else f"the screenshot at {matched:.2f} s is the host's frame"))
        if matched is None:
            faults.append("the credits screen is not the host's")

        # The hold after the first pass: screenshots twice a second, read afterwards; two in a
        # row that are the same file come from a hold (a glyph comes every tick), and those are
        # compared. A loaded machine lets DOSBox fall behind, by half as much again.
        (hold_from, hold_to), frame = frames["pass_hold"]
        before = set(os.listdir(box.captures))
        box.sleep_until(start + hold_from)
        while time.monotonic() < start + 1.6 * hold_to + 5:
            box.key("ctrl+F5")
            time.sleep(0.5)
        time.sleep(1)
        matched, previous = None, None
        for name in sorted(set(os.listdir(box.captures)) - before):
            with open(os.path.join(box.captures, name), "rb") as f:
                data = f.read()
            if data == previous and same_frame(png.read(os.path.join(box.captures, name)),
                                               frame):
                matched = name
                break
            previous = data
        print(f"pass hold at {hold_from:.2f}-{hold_to:.2f} s: "
              + ("no screenshot is the host's frame" if matched is None
                 else f"{matched} is the host's frame"))
        if matched is None:
            faults.append("the screen in the hold after the first pass is not the host's")

        box.wait_for("A.RC", timeout_s=200)
        code = box.exit_code("A")
        shown_s = os.path.getmtime(box.path("A.RC")) - os.path.getmtime(box.path("A.GO"))
        box.wait_for("DONE.TXT")
    print(f"exit code {code} after {shown_s:.1f} s")
    if code != 0:
        faults.append(f"exit code {code}")
    for fault in faults:
        print("fault:", fault)
    if faults:
        raise dosbox.Failure(f"{len(faults)} faults")


if __name__ == "__main__":
    main(*sys.argv[1:])
    print("ok")

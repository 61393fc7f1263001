#!/usr/bin/env python3
"""The example kit's INTRO.EXE in DOSBox: it shows what the host shows and ends with exit 0.

    example_kit_check.py INTRO.EXE CREDITS_FRAME SHOW_CAPTURE

CREDITS_FRAME and SHOW_CAPTURE are the host's programs (tests/show, tests/e2e) linked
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
from exit_state_check import read_ppm, same_frame


def host_frames(credits_frame, show_capture, capture_dir):
    """{name: (hold, frame)} for the credits hold and the hold after the first pass."""
    subprocess.run([credits_frame, capture_dir], check=True)
    subprocess.run([show_capture, capture_dir], check=True)
    frames = {}
    for name in ("credits_hold", "pass_hold"):
        with open(os.path.join(capture_dir, name + ".txt")) as f:
            hold = tuple(float(v) for v in f.read().split())
        frames[name] = (hold, read_ppm(os.path.join(capture_dir, name + ".ppm")))
    return frames


def first_equal_screenshot(box, start, frame, still):
    """Screenshots until one equals the frame or still() is false: its show time, or None.
    DOSBox keeps emulated time near the wall clock and behind it on a loaded machine, so the
    moment is looked for rather than taken once."""
    while still():
        shot_at = time.monotonic() - start
        if same_frame(box.screenshot(), frame):
            return shot_at
    return None


def main(exe, credits_frame, show_capture):
    with tempfile.TemporaryDirectory(prefix="example-kit-") as capture_dir:
        host = host_frames(credits_frame, show_capture, capture_dir)
    faults = []
    with dosbox.Session([exe], [dosbox.run("INTRO.EXE", "A")], timeout_s=300) as box:
        start = box.wait_for("A.GO")
        # The credits, from just after the fade-in until the text phase is over (the window's
        # size says so without a key to DOSBox).
        (hold_from, hold_to), frame = host["credits_hold"]
        box.sleep_until(start + hold_from + 0.2)
        matched = first_equal_screenshot(
            box, start, frame, lambda: box.window_size() == (640, 400) and not box.done("A.RC"))
        print(f"credits hold at {hold_from:.2f}-{hold_to:.2f} s: "
              + ("no screenshot is the host's frame" if matched is None
                 else f"the screenshot at {matched:.2f} s is the host's frame"))
        if matched is None:
            faults.append("the credits screen is not the host's")

        # The hold after the first pass, from the host's moment of it until the show is over:
        # no other moment shows that screen, the holds after the later passes excepted.
        (hold_from, hold_to), frame = host["pass_hold"]
        box.sleep_until(start + hold_from)
        matched = first_equal_screenshot(box, start, frame, lambda: not box.done("A.RC"))
        print(f"pass hold at {hold_from:.2f}-{hold_to:.2f} s: "
              + ("no screenshot is the host's frame" if matched is None
                 else f"the screenshot at {matched:.2f} s is the host's frame"))
        if matched is None:
            faults.append("the screen in the hold after the first pass is not the host's")

        box.wait_for("A.RC", timeout_s=200)
        code = box.exit_code("A")
        shown_s = os.path.getmtime(box.path("A.RC")) - os.path.getmtime(box.path("A.GO"))
        box.wait_for("DONE.TXT")
    print(f"exit code {code} after {shown_s:.1f} s")
    if code != 0:
        faults.append(f"exit code {code}")
    dosbox.report(faults)


if __name__ == "__main__":
    main(*sys.argv[1:])
    print("ok")

#!/usr/bin/env python3
"""The credits screen of INTRO.EXE in DOSBox is the host's frame of the same moment, pixel for
pixel: font, layout, attributes and the DOS screen's palette after the fade-in.

    credits_frame_check.py DOS_BUILD CREDITS_FRAME"""
import os
import subprocess
import sys
import tempfile
import time

import dosbox
from exit_state_check import read_ppm, same_frame


def main(build, credits_frame):
    with tempfile.TemporaryDirectory() as capture_dir:
        subprocess.run([credits_frame, capture_dir], check=True)
        with open(os.path.join(capture_dir, "credits_hold.txt")) as f:
            hold_from, hold_to = (float(v) for v in f.read().split())
        frame = read_ppm(os.path.join(capture_dir, "credits_hold.ppm"))
    with dosbox.Session([f"{build}/INTRO.EXE"], [dosbox.run("INTRO.EXE", "A")],
                        timeout_s=120) as box:
        start = box.wait_for("A.GO")
        # DOSBox keeps emulated time near the wall clock, behind it on a loaded machine:
        # screenshots from just after the fade-in until one equals the host's frame, or until
        # the text phase is over (the window's size says so without a key to DOSBox).
        box.sleep_until(start + hold_from + 0.2)
        matched = None
        while matched is None and box.window_size() == (640, 400) and not box.done("A.RC"):
            shot_at = time.monotonic() - start
            if same_frame(box.screenshot(), frame):
                matched = shot_at
    print(f"credits hold at {hold_from:.2f}-{hold_to:.2f} s: "
          + ("no screenshot equals the host's frame" if matched is None
             else f"the screenshot at {matched:.2f} s equals the host's frame"))
    if matched is None:
        raise dosbox.Failure("the credits screen is not the host's")


if __name__ == "__main__":
    main(*sys.argv[1:])
    print("ok")

#!/usr/bin/env python3
"""The credits screen of INTRO.EXE in DOSBox is the host's frame of the same moment, pixel for
pixel: font, layout, attributes and the DOS screen's palette after the fade-in.

    credits_frame_check.py DOS_BUILD CREDITS_FRAME"""
import os
import subprocess
import sys
import tempfile

import dosbox
import frames


def main(build, credits_frame):
    with tempfile.TemporaryDirectory() as capture_dir:
        subprocess.run([credits_frame, capture_dir], check=True)
        hold_from, hold_to = frames.read_hold(os.path.join(capture_dir, "credits_hold.txt"))
        frame = frames.read_ppm(os.path.join(capture_dir, "credits_hold.ppm"))
    with dosbox.Session([f"{build}/INTRO.EXE"], [dosbox.run("INTRO.EXE", "A")],
                        timeout_s=120) as box:
        start = box.wait_for("A.GO")
        matched = frames.first_equal_screenshot(box, start, (hold_from, hold_to), frame)
    print(f"credits hold at {hold_from:.2f}-{hold_to:.2f} s: "
          + ("no screenshot equals the host's frame" if matched is None
             else f"the screenshot at {matched:.2f} s equals the host's frame"))
    if matched is None:
        raise dosbox.Failure("the credits screen is not the host's")


if __name__ == "__main__":
    main(*sys.argv[1:])
    print("ok")

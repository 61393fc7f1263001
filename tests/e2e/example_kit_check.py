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

import dosbox
import frames


def host_frames(credits_frame, show_capture, capture_dir):
    """{name: (hold, frame)} for the credits hold and the hold after the first pass."""
    subprocess.run([credits_frame, capture_dir], check=True)
    subprocess.run([show_capture, capture_dir], check=True)
    return {name: (frames.read_hold(os.path.join(capture_dir, name + ".txt")),
                   frames.read_ppm(os.path.join(capture_dir, name + ".ppm")))
            for name in ("credits_hold", "pass_hold")}


def main(exe, credits_frame, show_capture):
    with tempfile.TemporaryDirectory(prefix="example-kit-") as capture_dir:
        host = host_frames(credits_frame, show_capture, capture_dir)
    faults = []
    with dosbox.Session([exe], [dosbox.run("INTRO.EXE", "A")], timeout_s=300) as box:
        start = box.wait_for("A.GO")
        hold, frame = host["credits_hold"]
        matched = frames.first_equal_screenshot(box, start, hold, frame)
        print(f"credits hold at {hold[0]:.2f}-{hold[1]:.2f} s: "
              + ("no screenshot is the host's frame" if matched is None
                 else f"the screenshot at {matched:.2f} s is the host's frame"))
        if matched is None:
            faults.append("the credits screen is not the host's")

        hold, frame = host["pass_hold"]
        matched, shots = frames.held_screenshot(box, start, hold, frame)
        print(f"pass hold at {hold[0]:.2f}-{hold[1]:.2f} s, {shots} screenshots: "
              + ("none is the host's frame" if matched is None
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

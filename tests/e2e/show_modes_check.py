#!/usr/bin/env python3
"""INTRO.EXE in DOSBox: it starts on the text screen, shows 640x480 while it is in its
graphics phase, exits with code 0 and leaves DOS in 80x25 text mode."""
import sys

import dosbox

TEXT_MODE_SIZE = (640, 400)  # 80x25 cells of 8x16 in DOSBox's captures
GRAPHICS_SIZE = (640, 480)
GRAPHICS_AT_S = 25  # the show's text phase is about 11 s
SETTLE_S = 0.5  # DOSBox shows a new mode from a frame or two after the mode set


def size(image):
    return (image.width, image.height)


def expect(what, got, wanted):
    print(f"{what}: {got}")
    if got != wanted:
        raise dosbox.Failure(f"{what}: expected {wanted}")


def main(build):
    with dosbox.Session([f"{build}/INTRO.EXE"], [dosbox.run("INTRO.EXE", "A")],
                        timeout_s=240) as box:
        start = box.wait_for("A.GO")
        box.sleep_until(start + 1)
        expect("screen at 1 s", size(box.screenshot()), TEXT_MODE_SIZE)
        if not box.done_by("A.RC", start + GRAPHICS_AT_S):
            expect(f"screen at {GRAPHICS_AT_S} s", size(box.screenshot()), GRAPHICS_SIZE)
        done = box.wait_for("DONE.TXT", timeout_s=200)
        expect("exit code", box.exit_code("A"), 0)
        box.sleep_until(done + SETTLE_S)
        expect("screen after the exit", size(box.screenshot()), TEXT_MODE_SIZE)


if __name__ == "__main__":
    main(sys.argv[1])
    print("ok")

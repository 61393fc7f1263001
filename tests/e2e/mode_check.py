#!/usr/bin/env python3
"""MODECHK.EXE in DOSBox: mode 0x101 is 640x480 and shows exactly what was stored through
the 64 KiB window at its five positions, the first bytes being the PictureStream block read
from its own far segment; the DAC holds what was written."""
import sys

import dosbox
import png


def main(build, stream_path):
    with open(stream_path, "rb") as f:
        stream = f.read()
    with dosbox.Session([f"{build}/MODECHK.EXE"], [dosbox.run("MODECHK.EXE", "M")]) as box:
        # MODECHK draws its screen at once after the mode set and holds it for 5 s.
        box.wait_for("M.GO")
        box.sleep_until(box.wait_for_size((640, 480)) + 1)
        shot = box.screenshot()
        box.wait_for("DONE.TXT")
        code = box.exit_code("M")
    print(f"screen {shot.width}x{shot.height}, exit code {code}")
    if (shot.width, shot.height) != (640, 480):
        raise dosbox.Failure("mode 0x101 is not 640x480")
    expected = bytearray((x ^ y) & 0xFF for y in range(480) for x in range(640))
    expected[:len(stream)] = stream
    wrong = [i for i in range(len(expected)) if shot.pixels[i] != expected[i]]
    if wrong:
        first = wrong[0]
        raise dosbox.Failure(f"{len(wrong)} pixels differ, the first at {first % 640},"
                             f"{first // 640}: {shot.pixels[first]} instead of {expected[first]}")
    for i in range(256):
        ramp = (i & 63, i >> 2, 63 - (i & 63))
        if shot.palette[i] != tuple(png.dac_to_rgb(c) for c in ramp):
            raise dosbox.Failure(f"palette entry {i} is {shot.palette[i]}")
    if code != 0:
        raise dosbox.Failure(f"MODECHK exit code {code}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
    print("ok")

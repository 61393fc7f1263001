#!/usr/bin/env python3
"""A kit with a picture too rich to fit and two bad texts is refused before any build step.

    refusal_check.py MAKE_INTRO_SH TOOLS_BIN

make_intro.sh is run on such a kit: it must fail, name each fault (the picture with its
figures, each text with its line), and leave neither blocks, nor a build tree, nor an output
folder behind."""
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import zlib

W, H = 640, 480


def noise_png(path):
    """Every pixel one of 300 colours at random: no run longer than chance makes it."""
    rng = random.Random(5)
    colours = [bytes(rng.randrange(256) for _ in range(3)) for _ in range(300)]
    raw = b"".join(b"\0" + b"".join(rng.choice(colours) for _ in range(W)) for _ in range(H))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def main(make_intro, tools_bin):
    faults = []
    with tempfile.TemporaryDirectory(prefix="kit-refusal-") as root:
        kit = os.path.join(root, "kit")
        os.mkdir(kit)
        noise_png(os.path.join(kit, "picture.png"))
        with open(os.path.join(kit, "credits.txt"), "w") as f:
            f.write("a fine first line\n\n" + "x" * 80 + "\n")
        with open(os.path.join(kit, "greetings.txt"), "w") as f:
            f.write("|" + "a" * 22 + "|\n|" + "a" * 21 + "@|\n")
        build, out = os.path.join(root, "build"), os.path.join(root, "out")
        result = subprocess.run(["sh", make_intro, tools_bin, build, out, kit],
                                capture_output=True, text=True, timeout=300)
        print(result.stdout + result.stderr)
        said = result.stderr
        if result.returncode == 0:
            faults.append("make_intro.sh succeeded")
        figures = re.search(r"picture\.png: the picture stream would be ([\d,]+) bytes, "
                            r"([\d,]+) over its limit of 65,536", said)
        if not figures:
            faults.append("no figures for the picture")
        elif int(figures[1].replace(",", "")) - int(figures[2].replace(",", "")) != 65536:
            faults.append("the figures do not add up")
        for expected in ("credits.txt:3: the line reaches screen column 79",
                         "greetings.txt:2: column 22: the glyph sheet has no glyph for '@'",
                         "3 faults; nothing built"):
            if expected not in said:
                faults.append(f"not said: {expected}")
        for left in (build, out):
            if os.path.exists(left):
                faults.append(f"{os.path.basename(left)} was made: {os.listdir(left)}")
    for fault in faults:
        print("fault:", fault)
    if faults:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main(*sys.argv[1:])

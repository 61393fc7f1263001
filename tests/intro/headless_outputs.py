#!/usr/bin/env python3
"""The intro program as a user runs it headless, with its outputs in a scratch folder: a
frame, the chip log and the timeline as JSON, each written whole, and exit code 0.

    headless_outputs.py INTRO"""
import json
import os
import struct
import subprocess
import sys
import tempfile

SPINE = ["cursor hidden", "fade-out", "text font loaded", "message printed", "fade-in",
         "held on the tick count", "fade-out", "mode 0x101", "timer set", "picture",
         "text writer", "fade-out", "timer at the BIOS rate", "text mode 3", "exit"]


def in_order(names, wanted):
    """Whether the wanted names come in this order among names, others between them."""
    at = iter(names)
    return all(name in at for name in wanted)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def main(intro):
    failures = []
    with tempfile.TemporaryDirectory(prefix="intro-outputs-") as work:
        frame, log, timeline = (os.path.join(work, n) for n in ("1s.png", "chip.log", "t.json"))
        result = subprocess.run([intro, "--headless", "--quiet", "--png-at", f"1:{frame}",
                                 "--opl-log", log, "--timeline-json", timeline],
                                capture_output=True, text=True)
        print(result.stdout + result.stderr)
        if result.returncode != 0:
            failures.append(f"exit code {result.returncode}")
        if result.returncode == 2 or not all(os.path.exists(p) for p in (frame, log, timeline)):
            sys.exit("outputs missing")
        if png_size(frame) != (640, 400):
            failures.append(f"the frame at 1 s is not a 640x400 PNG: {png_size(frame)}")
        with open(log) as f:
            writes = [line.split() for line in f if not line.startswith("#")]
        # Start-up's 217 writes, the tune, the shutdown's reset of 214: hex clock, register, value.
        if len(writes) < 217 + 214 or not all(len(w) == 3 and all(int(v, 16) >= 0 for v in w)
                                              for w in writes):
            failures.append(f"the chip log holds {len(writes)} writes")
        with open(timeline) as f:
            shown = json.load(f)
    names = [p["name"] for p in shown["phases"]]
    if not in_order(names, SPINE):
        failures.append("the timeline's phases: " + ", ".join(names))
    if shown["exit_code"] != 0 or next(p for p in shown["phases"] if p["name"] == "exit")["code"]:
        failures.append("the timeline's exit code is not 0")
    if not 95 < shown["show_seconds"] < 105:
        failures.append(f"the show took {shown['show_seconds']} s of machine time")
    if failures:
        sys.exit("\n".join(failures))
    print("ok")


if __name__ == "__main__":
    main(sys.argv[1])

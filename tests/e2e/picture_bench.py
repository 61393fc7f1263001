#!/usr/bin/env python3
"""picture_bench.py DOS_BUILD: PICBENCH.EXE in DOSBox (fixed 30,000 cycles, about a fast 486);
prints what the picture decode, a video store and a far read cost. A benchmark, not a test."""
import re
import sys

import dosbox

TICK_MS = 65536 / 1193.18


def main(build):
    with dosbox.Session([f"{build}/PICBENCH.EXE"],
                        [dosbox.run("PICBENCH.EXE", "B", output="B.OUT")]) as box:
        box.wait_for("DONE.TXT", timeout_s=120)
        output = box.read("B.OUT")
    for what, count, ticks in re.findall(r"(\w+) x(\d+) (\d+)", output):
        total_ms = int(ticks) * TICK_MS
        per_call = total_ms / int(count)
        if what == "show_picture":
            print(f"{what}: {per_call:.0f} ms a picture")
        else:
            cycles = per_call * dosbox.CYCLES
            print(f"{what}: {per_call * 1e6:.0f} ns, about {cycles:.0f} emulated cycles a call")


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/env python3
"""TIMERCHK.EXE in DOSBox: the IRQ0 entry at 50 Hz with an empty tick keeps the BIOS tick
count at 18.2 Hz, and vector 8 and the timer rate are back after it."""
import re
import sys

import dosbox


def main(build):
    with dosbox.Session([f"{build}/TIMERCHK.EXE"],
                        [dosbox.run("TIMERCHK.EXE", "T", output="T.OUT")]) as box:
        box.wait_for("DONE.TXT", timeout_s=60)
        code = box.exit_code("T")
        output = box.read("T.OUT").strip()
    print(output)
    figures = re.match(r"calls (\d+) ticks (\d+) vector (\w+) count (\d+)", output)
    if not figures:
        raise dosbox.Failure(f"unexpected output {output!r}")
    calls, ticks, vector, count = figures.groups()
    rate_hz = int(ticks) / int(calls) * 1193180 / 23863
    print(f"BIOS tick rate while installed: {rate_hz:.3f} Hz")
    if abs(rate_hz - 18.2065) > 18.2065 * 0.02:
        raise dosbox.Failure("BIOS tick rate off by more than 2 %")
    if vector != "back":
        raise dosbox.Failure("vector 8 not restored")
    if int(count) <= 23863:
        raise dosbox.Failure("timer still at the 50 Hz divisor")
    if code != 0:
        raise dosbox.Failure(f"TIMERCHK exit code {code}")


if __name__ == "__main__":
    main(sys.argv[1])
    print("ok")

#!/usr/bin/env python3
"""Two runs of INTRO.EXE in one DOSBox session both exit with 0, and afterwards DOS's
clock still keeps time: over a pause measured on the host it advances as much, +-25 % (a
loaded host can slow DOSBox down). A timer left at 50 Hz and chained on every tick would
make it run 2.75 times too fast; one left at 50 Hz unchained would stop it. Vector 8 and the
timer's rate are as they were before the runs."""
import re
import sys

import dosbox

PAUSE_S = 5


def dos_state(text):
    """DOSTIME's line: (DOS time in seconds, vector 8, highest timer count)."""
    fields = re.match(r"(\d+) (\d+) (\d+) (\d+) vector (\d+) (\d+) count (\d+)", text)
    if not fields:
        raise dosbox.Failure(f"unexpected DOSTIME output {text!r}")
    hours, minutes, seconds, hundredths, segment, offset, count = map(int, fields.groups())
    return (hours * 3600 + minutes * 60 + seconds + hundredths / 100,
            f"{segment:04X}:{offset:04X}", count)


def main(build):
    steps = [dosbox.run("DOSTIME.EXE", "T0", output="T0.OUT"),
             dosbox.run("INTRO.EXE", "A"), dosbox.run("INTRO.EXE", "B"),
             dosbox.run("DOSTIME.EXE", "T1", output="T1.OUT"), dosbox.pause("P"),
             dosbox.run("DOSTIME.EXE", "T2", output="T2.OUT")]
    with dosbox.Session([f"{build}/INTRO.EXE", f"{build}/DOSTIME.EXE"], steps,
                        timeout_s=420) as box:
        first = box.wait_for("P.KEY", timeout_s=400)
        box.sleep_until(first + PAUSE_S)
        box.key("space")
        second = box.wait_for("T2.GO")
        box.wait_for("DONE.TXT")
        codes = [box.exit_code(tag) for tag in ("A", "B")]
        before, after, later = (dos_state(box.read(f"{t}.OUT")) for t in ("T0", "T1", "T2"))
    dos_elapsed_s = later[0] - after[0]
    host_elapsed_s = second - first
    print(f"vector 8 {before[1]} before the runs, {after[1]} after; highest timer count "
          f"{before[2]} before, {after[2]} after")
    if after[1] != before[1]:
        raise dosbox.Failure("vector 8 is not back")
    if after[2] <= 23863:
        raise dosbox.Failure("the timer still runs at the 50 Hz divisor")
    print(f"exit codes {codes}; DOS clock advanced {dos_elapsed_s:.2f} s "
          f"while the host's advanced {host_elapsed_s:.2f} s")
    if codes != [0, 0]:
        raise dosbox.Failure("a run did not exit with 0")
    if abs(dos_elapsed_s - host_elapsed_s) > 0.25 * host_elapsed_s:
        raise dosbox.Failure("DOS's clock is off its pace")


if __name__ == "__main__":
    main(sys.argv[1])
    print("ok")

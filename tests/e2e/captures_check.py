#!/usr/bin/env python3
"""The bench's captures on OPLCHK.EXE: Esc reaches the keyboard port, the raw OPL capture
(Ctrl+Alt+F7) read by the dro tool equals the same filtering of the writes the program makes,
and the wave capture (Ctrl+F6) holds the tone."""
import os
import subprocess
import sys
import wave

import dosbox

TICK_CLOCKS = 12 * 65536  # master clocks of one BIOS tick

# OPLCHK's writes as our chip log would stamp them, from its key-on at clock 0; the set-up
# comes earlier (any time before).
SETUP = [(0x01, 0x20), (0x08, 0x00), (0xBD, 0x00), (0x20, 0x01), (0x23, 0x01), (0x40, 0x10),
         (0x43, 0x00), (0x60, 0xF0), (0x63, 0xF0), (0x80, 0x77), (0x83, 0x77), (0xA0, 0x98),
         (0xC0, 0x01), (0xB0, 0x11)]
SHOW = [(0, 0xB0, 0x31), (5 * TICK_CLOCKS, 0xA0, 0x98), (5 * TICK_CLOCKS, 0xA0, 0x80),
        (5 * TICK_CLOCKS, 0x04, 0x80), (10 * TICK_CLOCKS, 0xB0, 0x11)]


def chip_log():
    lines = [f"0 {reg:02X} {value:02X}" for reg, value in SETUP]
    lines += [f"{clock + TICK_CLOCKS:X} {reg:02X} {value:02X}" for clock, reg, value in SHOW]
    return "\n".join(lines) + "\n"


def peak(path):
    with wave.open(path) as w:
        frames = w.readframes(w.getnframes())
        rate = w.getframerate()
    samples = memoryview(frames).cast("h")
    return max(abs(s) for s in samples) if len(samples) else 0, len(samples) / 2 / rate


def main(build, dro_tool):
    with dosbox.Session([f"{build}/OPLCHK.EXE"], [dosbox.run("OPLCHK.EXE", "O")]) as box:
        start = box.wait_for("O.GO")
        box.start_opl()
        box.start_wave()
        box.sleep_until(start + 1)
        box.key("Escape")  # OPLCHK polls port 0x60 all the time: a tap is seen
        box.wait_for("DONE.TXT")
        code = box.exit_code("O")
        wav = box.stop_wave()
        dro = box.stop_opl()
        expected = os.path.join(box.root, "expected.log")
        with open(expected, "w") as f:
            f.write(chip_log())
        print(subprocess.run([dro_tool, dro], capture_output=True, text=True).stdout)
        comparison = subprocess.run([dro_tool, "--compare", dro, expected, "--tolerance-ms", "3"],
                                    capture_output=True, text=True)
        loudest, seconds = peak(wav)
    print(comparison.stdout + comparison.stderr, end="")
    print(f"exit code {code}; wave capture {seconds:.2f} s, peak {loudest}")
    if code != 0:
        raise dosbox.Failure("OPLCHK did not see Esc" if code == 3 else f"exit code {code}")
    if comparison.returncode != 0:
        raise dosbox.Failure("the OPL capture differs from the chip log")
    if loudest < 1000:
        raise dosbox.Failure("the wave capture is silent")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
    print("ok")

#!/usr/bin/env python3
"""INTRO.EXE leaves DOS as it found it when Esc ends the show, and acts on Esc's press.

    exit_state_check.py DOS_BUILD esc FROM_S|graphics
        x struck during the credits, then Esc pressed at FROM_S (or as soon as the screen shows
        640x480), a moment when the text is being typed, and held until the show has ended.
        The writer looks for Esc's press once a glyph, after its tick, at the latest a pass
        hold (65 ticks) after the press: the show must end while Esc is still down, since a
        show that acted on its release would wait for the key to come up. DOSBox lets go of
        every held key when its window changes size at the switch to 640x480, so a key held
        from before the graphics mode cannot be shown to the writer here; the host's
        whole-show tests cover that case.

Around INTRO.EXE, EXITSTAT.EXE prints the tick count, vector 8, the timer's count, the BIOS's
video mode and the keyboard buffer, before and after; screenshots of the same text line before
and after show the same font and palette. After the show, vector 8 must be as before, the timer
back at its divisor of 65,536, the mode 80x25 text, and the keys struck during the show still
waiting in the BIOS buffer. The helpers here serve whole_show_check.py too, which runs the
show to its end."""
import os
import subprocess
import sys
import time

import dosbox

LINE = "ECHO The quick brown fox jumps over the lazy dog 0123456789 ()[]{}<>!?"
TEXT_SIZE = (640, 400)
CELL_ROWS = 16
KEY_X = "2D78"    # scan code 2D, 'x'
KEY_ESC = "011B"  # scan code 01, ESC


def exitstat(text):
    """EXITSTAT's line as a dict; keys as a list."""
    words = text.split()
    state = {}
    i = 0
    while i < len(words):
        if words[i] == "keys":
            state["keys"] = words[i + 1:]
            break
        state[words[i]] = words[i + 1]
        i += 2
    return state


def check_state(before, after, keys_ok):
    print(f"before: {before}\nafter:  {after}")
    faults = []
    if after["vector"] != before["vector"]:
        faults.append(f"vector 8 is {after['vector']}, was {before['vector']}")
    if int(after["count"]) < 60000:
        faults.append(f"timer counts only to {after['count']}: not back at 65,536")
    if (after["mode"], after["columns"], after["rows"]) != ("3", "80", "25"):
        faults.append("not in 80x25 text mode 3")
    if before["keys"]:
        faults.append(f"keys waiting before the show: {before['keys']}")
    if not keys_ok(after["keys"]):
        faults.append(f"keyboard buffer after the show: {after['keys']}")
    return faults


def band(image, row):
    start = row * CELL_ROWS * image.width
    return image.pixels[start:start + CELL_ROWS * image.width]


def check_screens(before, after):
    """The echoed line looks the same before the show and after it: same glyphs (the ROM font)
    in the same colours (the default palette)."""
    faults = []
    for name, image in (("before", before), ("after", after)):
        if (image.width, image.height) != TEXT_SIZE:
            faults.append(f"screen {name} the show is {image.width}x{image.height}")
    if faults:
        return faults
    if after.palette != before.palette:
        faults.append("the palette differs from the one before the show")
    line = band(before, 0)
    if not any(band(after, row) == line for row in range(25)):
        faults.append("the text line is drawn differently: not the ROM font")
    return faults


def capture_lines(dro_tool, *args):
    out = subprocess.run([dro_tool, *args], check=True, capture_output=True, text=True).stdout
    snapshot, writes, section = {}, [], None
    for line in out.splitlines():
        if line.startswith("#"):
            section = "writes" if "writes" in line else "snapshot"
            continue
        fields = line.split()
        if section == "snapshot":
            snapshot[int(fields[0], 16)] = int(fields[1], 16)
        else:
            writes.append((float(fields[0]), int(fields[1], 16), int(fields[2], 16)))
    return snapshot, writes


def music_and_reset(writes):
    """Splits the writes at the shutdown's reset: its first zero write to 0x20 after a
    write that is not part of it."""
    for i in range(len(writes) - 1, -1, -1):
        if writes[i][1] == 0x20 and writes[i][2] == 0 and all(
                value == 0 for _, reg, value in writes[i:]):
            return writes[:i], writes[i:]
    return writes, []


def check_chip(dro_tool, dro, log, tolerance_ms=3):
    """DOSBox's capture is our chip log of the same show, write for write: the music up to the
    shutdown (the show on each machine may stop the timer a few ticks earlier or later: the
    shorter is a start of the longer), then the reset, which leaves every channel keyed off
    with frequency 0."""
    dos_snapshot, dos_writes = capture_lines(dro_tool, dro)
    host_snapshot, host_writes = capture_lines(dro_tool, "--chip-log", log)
    faults = []
    # DOSBox 0.74's OPL2 mode adds random second-bank registers to its snapshot.
    dos_snapshot = {r: v for r, v in dos_snapshot.items() if r < 0x100}
    if dos_snapshot != host_snapshot:
        faults.append(f"snapshots differ: {dos_snapshot} vs {host_snapshot}")
    dos_music, dos_reset = music_and_reset(dos_writes)
    host_music, host_reset = music_and_reset(host_writes)
    shorter = min(len(dos_music), len(host_music))
    print(f"chip writes: DOSBox {len(dos_music)} + reset {len(dos_reset)}, "
          f"host {len(host_music)} + reset {len(host_reset)}")
    for i in range(shorter):
        d, h = dos_music[i], host_music[i]
        # DOSBox's times are whole milliseconds: less than 1 ms from the moments.
        if d[1:] != h[1:] or abs(d[0] - h[0]) > 1 + tolerance_ms:
            faults.append(f"write {i}: DOSBox {d}, host {h}")
            break
    if shorter < len(host_music) - 400 or shorter < len(dos_music) - 400:
        faults.append("one machine played far longer than the other")
    state = dict(dos_snapshot)
    for _, reg, value in dos_writes:
        state[reg] = value
    for channel in range(9):
        if state.get(0xA0 + channel, 0) != 0 or state.get(0xB0 + channel, 0) & 0x3F:
            faults.append(f"channel {channel} left at A0 {state.get(0xA0 + channel, 0):02X} "
                          f"B0 {state.get(0xB0 + channel, 0):02X}")
    return faults


# Esc is seen at the latest a pass hold and a tick after its press; the final fade takes 192
# frames at 70 Hz; a loaded machine lets DOSBox fall behind the wall clock by half as much again.
ESC_SEEN_S = 1.6 * (66 * 65536 / 1193182 + 192 / 70) + 1.5
ESC_LIMIT_S = 20


def run_show(build, at):
    files = [f"{build}/INTRO.EXE", f"{build}/EXITSTAT.EXE"]
    steps = [["CLS", LINE], dosbox.pause("P1"),
             dosbox.run("EXITSTAT.EXE", "S0", output="S0.TXT"),
             dosbox.run("INTRO.EXE", "A"),
             dosbox.run("EXITSTAT.EXE", "S1", output="S1.TXT"),
             [LINE], dosbox.pause("P2")]
    faults = []
    with dosbox.Session(files, steps, timeout_s=300) as box:
        box.sleep_until(box.wait_for("P1.KEY") + 0.5)
        screen_before = box.screenshot()
        box.key("space")
        start = box.wait_for("A.GO")
        box.sleep_until(start + 3)
        box.key("x")
        if at == "graphics":
            # As soon as the picture is on screen: DOSBox lets go of held keys when its window
            # changes size, so the press must come after the switch to 640x480. A hotkey that
            # comes while the window is being remade can be lost: try again.
            while True:
                try:
                    if box.screenshot().height == 480:
                        break
                except dosbox.Failure:
                    pass
                if time.monotonic() > start + 60:
                    raise dosbox.Failure("no 640x480 screen within 60 s")
                time.sleep(0.2)
            press = time.monotonic() - start
        else:
            press = float(at)
            box.sleep_until(start + press)
        box.press("Escape")
        try:
            ended_held = box.done_by("A.RC", start + press + ESC_LIMIT_S)
        finally:
            box.release("Escape")
        box.wait_for("A.RC", timeout_s=200)
        # From the files' own times: the show ended while the key was held.
        shown_s = os.path.getmtime(box.path("A.RC")) - os.path.getmtime(box.path("A.GO"))
        code = box.exit_code("A")
        box.wait_for("S1.RC")
        box.sleep_until(box.wait_for("P2.KEY") + 0.5)
        screen_after = box.screenshot()
        for _ in range(10):  # until a lagging DOSBox has drawn the line
            if not check_screens(screen_before, screen_after):
                break
            time.sleep(0.5)
            screen_after = box.screenshot()
        box.key("space")
        box.wait_for("DONE.TXT")
        before, after = exitstat(box.read("S0.TXT")), exitstat(box.read("S1.TXT"))
    print(f"exit code {code} after {shown_s:.1f} s, Esc pressed at {press:.1f} s "
          + ("and still held" if ended_held else f"and let go {ESC_LIMIT_S} s later"))
    if code != 0:
        faults.append(f"exit code {code}")
    if not ended_held:
        faults.append(f"the show did not end within {ESC_LIMIT_S} s of Esc's press while it "
                      "was held")
    elif not press < shown_s < press + ESC_SEEN_S:
        faults.append(f"the show ended after {shown_s:.1f} s, not between {press:.1f} and "
                      f"{press + ESC_SEEN_S:.1f} s")
    keys_ok = lambda keys: len(keys) >= 2 and keys[0] == KEY_X and all(
        k == KEY_ESC for k in keys[1:])
    faults += check_state(exitstat_or(before), exitstat_or(after), keys_ok)
    faults += check_screens(screen_before, screen_after)
    return faults


def exitstat_or(state):
    return state if "vector" in state else {"vector": "?", "count": "0", "mode": "?",
                                            "columns": "?", "rows": "?", "keys": ["?"]}


def main(build, mode, at):
    if mode != "esc":
        raise SystemExit(f"usage: exit_state_check.py DOS_BUILD esc FROM_S|graphics")
    faults = run_show(build, at)
    for fault in faults:
        print("fault:", fault)
    if faults:
        raise dosbox.Failure(f"{len(faults)} faults")


if __name__ == "__main__":
    main(*sys.argv[1:])
    print("ok")

#!/usr/bin/env python3
"""INTRO.EXE leaves DOS as it found it when Esc ends the show, and acts on Esc's press.

    exit_state_check.py DOS_BUILD esc FROM_S|graphics
        x struck during the credits, then Esc held down from FROM_S (or from the moment the
        screen shows 640x480), a moment when the text is being typed, until the show has ended:
        the show ends soon after (held down, Esc is seen after a glyph whatever the moment and
        however slowly DOSBox runs), and while the key is still down, which a show that acted
        on Esc's release would not. DOSBox lets go of every held key when its window changes
        size at the switch to 640x480, so a key held from before the graphics mode cannot be
        shown to the writer here; the host's whole-show tests cover that case. The switch is
        found from the window's size, which sends DOSBox no key, and how late it comes tells
        how far DOSBox runs behind the wall clock.

Around INTRO.EXE, EXITSTAT.EXE prints the tick count, vector 8, the timer's count, the BIOS's
video mode and the keyboard buffer, before and after; screenshots of the same text line before
and after show the same font and palette. After the show, vector 8 must be as before, the
timer back at its divisor of 65,536, the mode 80x25 text, and the keys struck during the show
still waiting in the BIOS buffer. The helpers here serve whole_show_check.py too, which runs
the show to its end."""
import os
import re
import subprocess
import sys
import time

import dosbox

# No < or >: DOS would take them for redirections, and the line would go to a file.
LINE = "ECHO The quick brown fox jumps over the lazy dog 0123456789 ()[]{}!?"
TEXT_SIZE = (640, 400)
CELL_ROWS = 16
KEY_X = "2D78"    # scan code 2D, 'x'
KEY_ESC = "011B"  # scan code 01, ESC
GRAPHICS_AT_S = 10.7  # the switch to 640x480 in show time: the text phase's fades and hold
PASS_HOLD_S = 50 * 65536 / 1193180  # the writer's longest hold, at the end of a pass
SETTLE_S = 0.5  # after the window's switch to 640x480, before a key is held (the first page
                # is typed for 2.4 s from 0.1 s after the switch)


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


# DOSTIME's marks: 0x40 to 0x08, which the show writes only before its first key-on, and so
# before any capture of it begins.
MARK_REGISTER = 0x08
MARK = 0x40


def clock_marks(dro_tool, dro):
    """The emulated moments, in ms, at which DOSTIME marked the capture."""
    _, writes = capture_lines(dro_tool, dro)
    return [ms for ms, reg, value in writes if reg == MARK_REGISTER and value == MARK]


def check_chip(dro_tool, dro, log, tolerance_ms=3):
    """DOSBox's capture is our chip log of the same show, write for write: the music up to the
    shutdown (the show on each machine may stop the timer a few ticks earlier or later: the
    shorter is a start of the longer), then the reset, which leaves every channel keyed off
    with frequency 0. DOSTIME's marks after the show are left out."""
    dos_snapshot, dos_writes = capture_lines(dro_tool, dro)
    dos_writes = [w for w in dos_writes if w[1] != MARK_REGISTER]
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


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, width, height, depth, pixels = data.split(maxsplit=4)
    assert magic == b"P6" and depth == b"255"
    return int(width), int(height), pixels


def same_frame(shot, frame):
    width, height, rgb = frame
    if (shot.width, shot.height) != (width, height):
        return False
    widened = bytes(c for index in shot.pixels for c in shot.palette[index])
    return widened == rgb


def dos_times(text):
    """DOSTIME's line: DOS's times of day before and after its pause, in seconds."""
    fields = re.match(r"(\d+) (\d+) (\d+) (\d+) (\d+) (\d+) (\d+) (\d+) vector", text)
    if not fields:
        raise dosbox.Failure(f"unexpected DOSTIME output {text!r}")
    values = list(map(int, fields.groups()))
    return [h * 3600 + m * 60 + s + c / 100 for h, m, s, c in (values[:4], values[4:])]


def check_clock(dos_elapsed_s, emulated_s):
    """DOS's clock over the pause against DOSBox's emulated time: both run slow together on a
    loaded machine."""
    print(f"after the show DOS's clock advanced {dos_elapsed_s:.2f} s over a pause of "
          f"{emulated_s:.2f} s of emulated time")
    if abs(dos_elapsed_s - emulated_s) > 0.2 * emulated_s:
        return ["DOS's clock is off its pace after the show"]
    return []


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
        # DOSBox lets go of held keys when its window changes size, so the press comes after
        # the switch to 640x480: as soon as the window has settled, or later.
        switched = box.wait_for_size((640, 480)) - start
        slowness = max(1.0, switched / GRAPHICS_AT_S)
        press = switched + SETTLE_S if at == "graphics" else float(at)
        # Esc is seen after the next glyph, or after the longest hold of the writer; then the
        # final fade takes 192 frames at 70 Hz. All of it in emulated time, which runs as much
        # behind the wall clock as the switch to 640x480 came late.
        latest = press + slowness * (PASS_HOLD_S + 0.1 + 192 / 70) + 1.5
        box.sleep_until(start + press)
        try:
            box.hold_until("Escape", "A.RC", timeout_s=latest - press + 5)
            held = True
        except dosbox.Failure:
            held = False
        box.wait_for("A.RC", timeout_s=200)
        # From the files' own times: the show ended while the key was being held.
        shown_s = os.path.getmtime(box.path("A.RC")) - os.path.getmtime(box.path("A.GO"))
        code = box.exit_code("A")
        box.wait_for("S1.RC")
        box.sleep_until(box.wait_for("P2.KEY") + 0.5)
        # Until a lagging DOSBox has drawn the line, however busy the machine.
        deadline = time.monotonic() + 30
        screen_after = box.screenshot()
        while check_screens(screen_before, screen_after) and time.monotonic() < deadline:
            time.sleep(0.5)
            screen_after = box.screenshot()
        box.key("space")
        box.wait_for("DONE.TXT")
        before, after = exitstat(box.read("S0.TXT")), exitstat(box.read("S1.TXT"))
    print(f"exit code {code} after {shown_s:.1f} s; Esc held from {press:.1f} s; DOSBox at "
          f"{1 / slowness:.2f} of real time")
    if code != 0:
        faults.append(f"exit code {code}")
    if not held:
        faults.append(f"the show did not end while Esc was held, by {latest + 5:.1f} s")
    elif not press < shown_s < latest:
        faults.append(f"the show ended after {shown_s:.1f} s, not between {press:.1f} and "
                      f"{latest:.1f} s")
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
        raise SystemExit("usage: exit_state_check.py DOS_BUILD esc FROM_S|graphics")
    faults = run_show(build, at)
    dosbox.report(faults)


if __name__ == "__main__":
    main(*sys.argv[1:])
    print("ok")

#!/usr/bin/env python3
"""INTRO.EXE leaves DOS as it found it, whichever way the show ends.

    exit_state_check.py DOS_BUILD SHOW_CAPTURE DRO full
        the show to the end of its third pass, Esc struck during the credits (no effect) and
        x while the text is typed; also DOS equals host: the chip writes that DOSBox captured
        are the host's chip log of the same show, and the screen in the hold after the first
        pass is the host's frame, pixel for pixel
    exit_state_check.py DOS_BUILD SHOW_CAPTURE DRO esc FROM_S|graphics HOLD_S
        x struck during the credits, then Esc held down from FROM_S (or from the moment the
        screen shows 640x480) for HOLD_S seconds, a
        moment when the text is being typed: the show ends soon after (held longer than any
        hold of the text writer, Esc is seen after a glyph whatever the moment). DOSBox lets go
        of every held key when its window changes size at the switch to 640x480, so a key
        held from before the graphics mode cannot be shown to the writer here; the host's
        whole-show tests cover that case.

Around INTRO.EXE, EXITSTAT.EXE prints vector 8, the timer's count, the BIOS's video mode and
the keyboard buffer, before and after; screenshots of the same text line before and after
show the same font and palette. After the show, vector 8 must be as before, the timer back at
its divisor of 65,536, the mode 80x25 text, and the keys struck during the show still waiting
in the BIOS buffer."""
import os
import subprocess
import sys
import tempfile
import time

import dosbox
import png

LINE = "ECHO The quick brown fox jumps over the lazy dog 0123456789 ()[]{}<>!?"
TEXT_SIZE = (640, 400)
CELL_ROWS = 16
KEY_X = "2D78"    # scan code 2D, 'x'
KEY_ESC = "011B"  # scan code 01, ESC
TICK_CLOCKS = 12 * 65536
MASTER_CLOCK_HZ = 14318180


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


def run_show(build, capture_dir, dro_tool, mode, args):
    files = [f"{build}/INTRO.EXE", f"{build}/EXITSTAT.EXE"]
    steps = [["CLS", LINE], dosbox.pause("P1"),
             dosbox.run("EXITSTAT.EXE", "S0", output="S0.TXT"),
             dosbox.run("INTRO.EXE", "A"),
             dosbox.run("EXITSTAT.EXE", "S1", output="S1.TXT"),
             [LINE], dosbox.pause("P2")]
    with open(os.path.join(capture_dir, "pass_hold.txt")) as f:
        hold_from, hold_to = (float(v) for v in f.read().split())
    faults = []
    with dosbox.Session(files, steps, timeout_s=300) as box:
        box.sleep_until(box.wait_for("P1.KEY") + 0.5)
        screen_before = box.screenshot()
        box.key("space")
        start = box.wait_for("A.GO")
        if mode == "full":
            box.sleep_until(start + 1)
            box.start_opl()
            box.sleep_until(start + 5)
            box.key("Escape")
            box.sleep_until(start + 30)
            box.key("x")
            # DOSBox keeps emulated time near the wall clock, but a loaded machine lets it fall
            # behind (by half as much again, seen here). Screenshots are taken twice a second
            # from the host's hold on, without reading them yet; two in a row that are the same
            # file come from a hold (a glyph comes every tick), and those are compared.
            before = set(os.listdir(box.captures))
            box.sleep_until(start + hold_from)
            while time.monotonic() < start + 1.6 * hold_to + 5:
                box.key("ctrl+F5")
                time.sleep(0.5)
            time.sleep(1)
            shots = sorted(set(os.listdir(box.captures)) - before)
            frame = read_ppm(os.path.join(capture_dir, "pass_hold.ppm"))
            matched = None
            previous = None
            for name in shots:
                with open(os.path.join(box.captures, name), "rb") as f:
                    data = f.read()
                if data == previous and same_frame(png.read(os.path.join(box.captures, name)),
                                                   frame):
                    matched = name
                    break
                previous = data
            print(f"pass hold at {hold_from:.2f}-{hold_to:.2f} s, {len(shots)} screenshots: "
                  + ("none equals the host's frame" if matched is None
                     else f"{matched} equals the host's frame"))
            if matched is None:
                faults.append("the screen in the hold after the first pass is not the host's")
        else:
            box.sleep_until(start + 3)
            box.key("x")
            hold = float(args[1])
            if args[0] == "graphics":
                # As soon as the picture is on screen: DOSBox lets go of held keys when its
                # window changes size, so the press must come after the switch to 640x480.
                # A hotkey that comes while the window is being remade can be lost: try again.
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
                press = float(args[0])
                box.sleep_until(start + press)
            box.hold("Escape", hold)
        box.wait_for("A.RC", timeout_s=200)
        # From the files' own times: the show may have ended while a key was being held.
        shown_s = os.path.getmtime(box.path("A.RC")) - os.path.getmtime(box.path("A.GO"))
        code = box.exit_code("A")
        box.wait_for("S1.RC")
        if mode == "full":
            # Stopped after EXITSTAT has read the keyboard buffer: DOSBox files the hotkey's F7.
            dro = box.stop_opl()
            faults += check_chip(dro_tool, dro, os.path.join(capture_dir, "chip.log"))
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
    print(f"exit code {code} after {shown_s:.1f} s")
    if code != 0:
        faults.append(f"exit code {code}")
    if mode == "full":
        keys_ok = lambda keys: keys == [KEY_ESC, KEY_X]
        if shown_s < 60:
            faults.append("Esc during the credits ended the show")
    else:
        keys_ok = lambda keys: len(keys) >= 2 and keys[0] == KEY_X and all(
            k == KEY_ESC for k in keys[1:])
        # Esc is seen after the next glyph at the latest once every hold has passed; then
        # the final fade takes 192 frames at 70 Hz, on a loaded machine half as long again.
        latest = press + hold + 1.6 * (0.2 + 192 / 70) + 1.5
        if not press < shown_s < latest:
            faults.append(f"the show ended after {shown_s:.1f} s, not between {press} and "
                          f"{latest:.1f} s")
    faults += check_state(exitstat_or(before), exitstat_or(after), keys_ok)
    faults += check_screens(screen_before, screen_after)
    return faults


def exitstat_or(state):
    return state if "vector" in state else {"vector": "?", "count": "0", "mode": "?",
                                            "columns": "?", "rows": "?", "keys": ["?"]}


def main(build, show_capture, dro_tool, mode, *args):
    with tempfile.TemporaryDirectory(prefix="show-capture-") as capture_dir:
        subprocess.run([show_capture, capture_dir], check=True)
        faults = run_show(build, capture_dir, dro_tool, mode, args)
    for fault in faults:
        print("fault:", fault)
    if faults:
        raise dosbox.Failure(f"{len(faults)} faults")


if __name__ == "__main__":
    main(*sys.argv[1:])
    print("ok")

#!/usr/bin/env python3
"""radplay as a user runs it, against the intro's own run of the show.

  radplay_cli_test.py RADPLAY INTRO show      radplay --wav of the show's module, started at
                                             the moment the show starts its music, makes the
                                             show's chip writes and equals the show's sound,
                                             sample for sample, for one pass of the tune; intro
                                             --module plays another module just as radplay does
  radplay_cli_test.py RADPLAY INTRO guards    a crafted module that trips the player's guards
                                             plays on; each guard is reported once, with where
  radplay_cli_test.py RADPLAY INTRO refusals  modules the player refuses, unreadable files, bad
                                             command lines: one line each and the exit code
  radplay_cli_test.py RADPLAY INTRO live      playing with the output not a terminal: a line for
                                             each order entry, and the end after --loops
  radplay_cli_test.py RADPLAY INTRO screen    the play screen in a terminal: the position shown,
                                             Right moves to the next order entry, Space pauses,
                                             q quits and the terminal is given back

Sound goes to SDL's dummy driver. Every process started here is ended by its own id."""
import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time
import wave

MASTER_CLOCK_HZ = 14318180
SAMPLE_CLOCKS = 288
CHIP_RATE_HZ = 49716
ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
THEME = os.path.join(ROOT, "assets", "blocks", "rad_module.rad")


def fail(message):
    sys.exit("FAILED: " + message)


def run(args, **kwargs):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=240, **kwargs)


def samples(path):
    with wave.open(path) as w:
        data = w.readframes(w.getnframes())
    return memoryview(data).cast("h")


# ---- A module written here: header, instruments, orders, pattern table, patterns ------------

def module(orders, patterns, instruments=((1, bytes.fromhex("C0E003 00F6A8F858 080000".replace(" ", ""))),),
           flags=0x03):
    out = bytearray(b"RAD by radplay  ") + bytes([0x10, flags])
    for number, record in instruments:
        out += bytes([number]) + record
    out += bytes([0, len(orders)]) + bytes(orders)
    table = len(out)
    out += bytes(64)
    for number, lines in sorted(patterns.items()):
        out[table + 2 * number:table + 2 * number + 2] = len(out).to_bytes(2, "little")
        for i, (line, notes) in enumerate(lines):
            out.append(line | (0x80 if i == len(lines) - 1 else 0))
            for j, (channel, note, command, *parameter) in enumerate(notes):
                out += bytes([channel | (0x80 if j == len(notes) - 1 else 0), note, command])
                if command & 0x0F:
                    out += bytes(parameter)
    return bytes(out)


def write(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


# ---- show ------------------------------------------------------------------------------------

def radplay_start(radplay, folder, show_log):
    """--start-at for the moment the show starts its music: where radplay's own first second,
    started at 0, falls on the show's writes. A write comes in the show at its moment or a few
    clocks later (an IRQ held to a service's end, the part of a clock the main flow had spent),
    never earlier, and most at their moment: the least distance between the two is the start."""
    own_log = os.path.join(folder, "own.log")
    r = run([radplay, "--wav", os.path.join(folder, "own.wav"), "--opl-log", own_log,
             "--seconds", "1", THEME])
    if r.returncode != 0:
        fail(f"radplay --opl-log: {r.returncode} {r.stderr}")
    own = chip_writes(own_log)
    if not own:
        fail(f"{own_log} holds no chip write")
    clock = min(s[0] - o[0] for s, o in zip(chip_writes(show_log), own))
    return clock, f"{clock / MASTER_CLOCK_HZ:.9f}"


def chip_writes(log_path):
    with open(log_path) as f:
        return [(int(c, 16), r, v) for c, r, v in
                (line.split() for line in f if line.strip() and not line.startswith("#"))]


# The show takes its timer's IRQ at its moment, unless a BIOS service is under way: then at the
# service's end (the tick read, 30 cycles of the 30 MHz CPU, 15 master clocks at most); radplay's
# main flow idles. So a tick's writes may come up to 15 clocks later in the show, and as the
# OPL2 takes each write at its own moment of the chip's cycle, the sound can differ from there:
# the writes are what must be the show's.
IRQ_ENTRY_CLOCKS = 15


def first_sound(sound):
    return next(i for i, v in enumerate(sound) if v != 0)


def expect_show_sound(radplay, intro, folder, module_path, start, pass_seconds, what):
    show_log = os.path.join(folder, "show_music.log")
    show_wav = os.path.join(folder, "show.wav")
    args = [intro, "--headless", "--quiet", "--opl-log", show_log, "--wav", show_wav]
    if module_path != THEME:
        args += ["--module", module_path]
    r = run(args)
    if r.returncode != 0:
        fail(f"{' '.join(args)}: {r.returncode} {r.stderr}")
    ours_wav = os.path.join(folder, "ours.wav")
    ours_log = os.path.join(folder, "ours.log")
    r = run([radplay, "--wav", ours_wav, "--opl-log", ours_log, "--start-at", start[1],
             "--loops", "1", module_path])
    if r.returncode != 0:
        fail(f"radplay --wav: {r.returncode} {r.stderr}")
    count = int(pass_seconds * CHIP_RATE_HZ)
    if len(samples(ours_wav)) < count:
        fail(f"{what}: too short: radplay {len(samples(ours_wav))} samples")
    end = start[0] + int(pass_seconds * MASTER_CLOCK_HZ)
    show = [w for w in chip_writes(show_log) if start[0] <= w[0] < end]
    ours = [w for w in chip_writes(ours_log) if w[0] < end]
    late = [s[0] - o[0] for s, o in zip(show, ours)]
    print(f"{what}: {len(ours)} writes ({pass_seconds:.2f} s) from show time "
          f"{start[0] / MASTER_CLOCK_HZ:.3f} s, {sum(1 for d in late if d)} a few clocks later "
          f"in the show")
    if len(show) != len(ours):
        fail(f"{what}: {len(ours)} writes in radplay, {len(show)} in the show")
    for k, (s, o) in enumerate(zip(show, ours)):
        if s[1:] != o[1:] or not 0 <= s[0] - o[0] <= IRQ_ENTRY_CLOCKS:
            fail(f"{what}: write {k}: radplay {o}, the show {s}")
    # And the sound, sample for sample from the tune's first sound on (the writes' clocks above
    # place it in time): none of those few clocks has moved a write past the moment at which
    # its slot of the chip takes it.
    show_sound, our_sound = samples(show_wav), samples(ours_wav)
    ours_from, show_from = first_sound(our_sound), first_sound(show_sound)
    count -= ours_from
    if len(show_sound) < show_from + count:
        fail(f"{what}: the show's sound is too short")
    differing = [i for i in range(count) if our_sound[ours_from + i] != show_sound[show_from + i]]
    print(f"{what}: {count} samples from the first sound at show time "
          f"{show_from / CHIP_RATE_HZ:.4f} s, {len(differing)} differ")
    if differing:
        fail(f"{what}: the sound differs from {differing[0] / CHIP_RATE_HZ:.4f} s of the tune on")


def check_show(radplay, intro, folder):
    show_log = os.path.join(folder, "show.log")
    r = run([intro, "--headless", "--quiet", "--opl-log", show_log])
    if r.returncode != 0:
        fail(f"intro --opl-log: {r.returncode} {r.stderr}")
    start = radplay_start(radplay, folder, show_log)
    print(f"the show starts its music at master clock {start[0]} ({start[1]} s)")
    expect_show_sound(radplay, intro, folder, THEME, start, 3584 / 50.001, "the show's tune")
    # Another tune: the theme's patterns in another order.
    theme = bytearray(open(THEME, "rb").read())
    order_list = 141  # the theme's figures: its order list of 16 entries at 141-156
    theme[order_list:order_list + 16] = bytes([5, 4, 3, 0, 1, 2, 5, 4, 3, 0, 1, 2, 3, 4, 5, 0])
    other = write(folder, "other.rad", bytes(theme))
    expect_show_sound(radplay, intro, folder, other, start, 30.0, "intro --module's tune")


# ---- guards ----------------------------------------------------------------------------------

def check_guards(radplay, folder):
    c_sharp_4 = (0, 0x41, 0x10)
    tripping = module(
        orders=[0, 1, 0x85],  # the jump goes past the three entries
        patterns={
            0: [(0, [c_sharp_4, (12, 0x21, 0x10)]),  # channel 12
                (4, [(3, 0x3D, 0x10)]),              # note 13 struck
                (8, [(0, 0x00, 0x01, 127)]), (9, [(0, 0x00, 0x01, 127)]),
                (10, [(0, 0x00, 0x01, 127)]), (11, [(0, 0x00, 0x01, 127)])],  # past pitch 2751
            1: [(0, [c_sharp_4])],
        })
    path = write(folder, "tripping.rad", tripping)
    wav = os.path.join(folder, "tripping.wav")
    r = run([radplay, "--wav", wav, "--loops", "2", path])
    print(r.stdout + r.stderr)
    if r.returncode != 0:
        fail(f"exit code {r.returncode}: a module the guards correct plays on")
    corrected = [line for line in r.stderr.splitlines() if ": corrected: " in line]
    expected = [
        "order 0 (pattern 0), line 0: a note record for channel 12, above 8, is ignored (3 times)",
        "order 0 (pattern 0), line 4, channel 3: note 13 is struck, which has no pitch",
        "order 0 (pattern 0), line 11, channel 0: a slide takes the pitch to 2794, beyond 0-2751",
        "order entry 2 jumps to position 5, past the order list: play goes on at position 0 "
        "(2 times)",
    ]
    if len(corrected) != len(expected):
        fail(f"{len(corrected)} corrections reported, {len(expected)} expected")
    for line, text in zip(corrected, expected):
        if text not in line:
            fail(f"reported \"{line}\", expected \"{text}\"")
    if sum("outside the format" in line for line in r.stderr.splitlines()) != 1:
        fail("the reader's verdict is not said once")
    # Two passes of 128 lines at speed 3, and the first order entry of the next.
    ticks = re.search(r"(\d+) ticks", r.stdout)
    if not ticks or int(ticks.group(1)) != (2 * 128 + 64) * 3:
        fail(f"rendered {ticks and ticks.group(1)} ticks, not two passes and the loop's start")
    if len(samples(wav)) < (2 * 128 + 64) * 3 * 994:
        fail("the WAV is shorter than what was played")


# ---- refusals --------------------------------------------------------------------------------

def check_refusals(radplay, intro, folder):
    theme = open(THEME, "rb").read()
    cut = write(folder, "cut.rad", theme[:200])
    version = write(folder, "version.rad", theme[:16] + b"\x11" + theme[17:])
    cases = [
        ([radplay, cut], 1, "cut.rad: not a playable RAD 1.0 module: pattern table runs past the end"),
        ([radplay, version], 1, "version.rad: not a playable RAD 1.0 module: version is not 0x10"),
        ([radplay, folder], 1, "is a folder, not a file"),
        ([radplay, os.path.join(folder, "missing.rad")], 1, "missing.rad: no such file"),
        ([radplay, "--wav", os.path.join(folder, "none", "x.wav"), THEME, "--seconds", "1"], 1,
         "cannot write"),
        ([radplay], 2, "FILE is required"),
        ([radplay, "--loops", "0", THEME], 2, "--loops"),
        ([radplay, "--seconds", "many", THEME], 2, "--seconds"),
        ([radplay, "--loops", "2", "--seconds", "3", THEME], 2, "excludes"),
        ([radplay, "--bogus", THEME], 2, "--bogus"),
        ([intro, "--headless", "--module", cut], 1, "cut.rad: not a playable RAD 1.0 module"),
        ([intro, "--headless", "--module", folder], 1, "is a folder, not a file"),
    ]
    for args, code, message in cases:
        r = run(args)
        errors = r.stderr.strip().splitlines()
        print(f"{' '.join(os.path.basename(a) for a in args)}: {r.returncode}: {r.stderr.strip()}")
        if r.returncode != code or len(errors) != 1 or message not in errors[0]:
            fail(f"expected exit code {code} and one line with \"{message}\"")
    r = run([radplay, "--help"])
    if r.returncode != 0 or "--wav" not in r.stdout or "--loops" not in r.stdout:
        fail("--help")


# ---- live ------------------------------------------------------------------------------------

def check_live(radplay, folder):
    # One pattern of 64 lines at speed 1: a pass of 1.28 s and the loop's start.
    short = write(folder, "short.rad", module([0], {0: [(0, [(0, 0x41, 0x1F, 1)])]}))
    started = time.monotonic()
    r = run([radplay, "--loops", "1", short])
    wall = time.monotonic() - started
    print(r.stdout + r.stderr + f"({wall:.2f} s of wall time)")
    if r.returncode != 0:
        fail(f"exit code {r.returncode}")
    lines = r.stdout.splitlines()
    if not lines or not re.match(r"0:00\.0\d  order 0/1  pattern 0  pass 1$", lines[0]):
        fail(f"the first line is {lines[:1]}")
    if not any(re.match(r"0:01\.[23]\d  order 0/1  pattern 0  pass 2$", line) for line in lines):
        fail("no line for the second pass")
    if wall < 2.5:
        fail(f"two times 1.28 s of tune played in {wall:.2f} s: not paced by the sound")


# ---- screen ----------------------------------------------------------------------------------

SCREEN_COLUMNS, SCREEN_ROWS = 110, 30


class Terminal:
    """radplay in a pseudo-terminal, its screen read back frame by frame."""

    def __init__(self, args):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ.update(SDL_AUDIODRIVER="dummy", LANG="C.UTF-8")
            os.execv(args[0], args)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", SCREEN_ROWS, SCREEN_COLUMNS, 0, 0))
        self.output = b""
        self.code = None

    def read(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    data = os.read(self.fd, 1 << 16)
                except OSError:
                    data = b""
                if not data:
                    return False
                self.output += data
        return True

    def screen(self):
        frames = self.output.split(b"\x1b[H")
        text = frames[-1].decode("utf-8", "replace") if len(frames) > 1 else ""
        return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text)

    def wait_for(self, pattern, seconds, what):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            match = re.search(pattern, self.screen())
            if match:
                return match
            if not self.read(0.1):
                break
        fail(f"timed out waiting for {what}; the screen:\n{self.screen()}")

    def key(self, data):
        os.write(self.fd, data)

    def end(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.read(0.2)
                self.code = os.waitstatus_to_exitcode(status)
                return self.code
            self.read(0.1)
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        fail("radplay did not end after q")


def check_screen(radplay):
    term = Terminal([radplay, THEME])
    try:
        # A frame arrives in pieces: the screen is whole once its last line, the keys, is there.
        term.wait_for(r"order +0/16 +pattern +2 +line +\d+(?s:.*)space pause", 30,
                      "order 0 on the screen")
        screen = term.screen()
        print(screen)
        for text in ["Halvoma", "| 1 ", "| 9 ", "space pause"]:
            if text not in screen:
                fail(f"the screen lacks \"{text}\"")
        if not re.search(r"\n>\s*\d+ \|", screen):
            fail("no line marked as the one heard")
        term.key(b"\x1b[C")
        term.wait_for(r"order +1/16 +pattern +1 ", 30, "order 1 after Right")
        term.key(b" ")
        paused = term.wait_for(r"(\d+:\d\d\.\d\d) +pass 1 +\[paused\]", 30, "the pause")
        term.read(0.5)
        still = term.wait_for(r"(\d+:\d\d\.\d\d) +pass 1 +\[paused\]", 30, "the pause")
        if still.group(1) != paused.group(1):
            fail(f"the time moved while paused: {paused.group(1)} -> {still.group(1)}")
        term.key(b" ")
        term.wait_for(r"order +1/16 .* pass 1\s*\n", 30, "play again")
        term.key(b"q")
        code = term.end(30)
    finally:
        if term.code is None:
            try:
                os.kill(term.pid, 9)
                os.waitpid(term.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
    if code != 0:
        fail(f"exit code {code} after q")
    if not term.output.endswith(b"\x1b[?1049l") and b"\x1b[?25h\x1b[?1049l" not in term.output:
        fail("the terminal is not given back (normal screen, cursor)")
    print("q: exit code 0, the terminal given back")


def main():
    radplay, intro, check = sys.argv[1:4]
    with tempfile.TemporaryDirectory(prefix="radplay-test-") as folder:
        if check == "show":
            check_show(radplay, intro, folder)
        elif check == "guards":
            check_guards(radplay, folder)
        elif check == "refusals":
            check_refusals(radplay, intro, folder)
        elif check == "live":
            check_live(radplay, folder)
        elif check == "screen":
            check_screen(radplay)
        else:
            fail(f"unknown check {check}")
    print(f"{check}: passed")


if __name__ == "__main__":
    main()

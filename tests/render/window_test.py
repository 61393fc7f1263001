#!/usr/bin/env python3
"""The intro in its window, under Xvfb with SDL's dummy sound driver.

  window_test.py INTRO esc        Esc pressed in the window during the text writer and held
                                  until the show ends: it ends after the final fade, with
                                  exit code 0, well before its natural end
  window_test.py INTRO timeline   the whole show in real time: the same phases at the same
                                  machine times as a headless run, no frame ahead of the
                                  wall clock
  window_test.py INTRO full_screen  F11 and Alt+Enter with no window manager: the window
                                  covers the screen and comes back; Ctrl-C then ends the show
  window_test.py INTRO close      the window closed a few seconds in: the sound and the chip
                                  log are written whole up to then

All read the program's timeline as JSON (--timeline-json). Every process started here is
ended by its own id, also when the test fails."""
import ctypes
import json
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from xvfb import start_xvfb  # noqa: E402

# Show seconds: the text writer types from about 11.05 s on, its first pass ends at 36.1 s.
# The window is paced by the wall clock and never runs ahead of it, so at this wall-clock
# time after the window appeared the show is at most here, and on a busy machine somewhat
# before: in the writer's first pass either way.
ESC_AT = 16.0
# Held until the show ends, Esc is seen after the next glyph whatever the moment: the writer
# looks at port 0x60 once a glyph, and not during its holds.
AFTER_ESC = ["fade-out", "timer at the BIOS rate", "chip written", "text mode 3", "exit",
             "IRQ0 taken"]


def run(command, env, during=None):
    """Runs the program; returns its exit code, its output and its timeline."""
    with tempfile.TemporaryDirectory(prefix="intro-window-") as work:
        path = os.path.join(work, "timeline.json")
        show = subprocess.Popen(command + ["--timeline-json", path], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            if during:
                during(show)
            out, _ = show.communicate(timeout=300)
        finally:
            if show.poll() is None:
                show.kill()
                show.wait()
        timeline = None
        if os.path.exists(path):
            with open(path) as f:
                timeline = json.load(f)
    return show.returncode, out, timeline


def hold_esc(env):
    def during(show):
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                 "^intro$"], env=env, check=True, capture_output=True,
                                text=True, timeout=60).stdout.split()[0]
        time.sleep(ESC_AT)
        for command in (["windowfocus", "--sync", window], ["keydown", "Escape"]):
            subprocess.run(["xdotool", *command], env=env, check=True, timeout=30)
        try:
            show.wait(timeout=120)
        except subprocess.TimeoutExpired:
            pass
        subprocess.run(["xdotool", "keyup", "Escape"], env=env, timeout=30)
    return during


def find_window(env):
    return subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^intro$"],
                          env=env, check=True, capture_output=True, text=True,
                          timeout=60).stdout.split()[0]


def geometry(env, window):
    """The window's position and size, as the X server has them."""
    text = subprocess.run(["xdotool", "getwindowgeometry", window], env=env, check=True,
                          capture_output=True, text=True, timeout=30).stdout
    x, y = re.search(r"Position: (-?\d+),(-?\d+)", text).groups()
    w, h = re.search(r"Geometry: (\d+)x(\d+)", text).groups()
    return int(x), int(y), int(w), int(h)


def wait_for_geometry(env, window, wanted, seconds=10):
    """The geometry once it is the wanted one, or the last seen after some seconds."""
    deadline = time.monotonic() + seconds
    while True:
        seen = geometry(env, window)
        if seen == wanted or time.monotonic() > deadline:
            return seen
        time.sleep(0.1)


def close_window(display, window):
    """What a window manager's close button sends: a WM_DELETE_WINDOW message (xdotool's
    windowclose destroys the window instead, which no user does)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

    connection = x11.XOpenDisplay(display.encode())
    event = XEvent()
    event.client.type = 33  # ClientMessage
    event.client.window = int(window)
    event.client.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(connection)
    x11.XCloseDisplay(connection)


def check_full_screen(intro, env, display):
    """F11 and Alt+Enter on a bare X server, with no window manager to ask: the window covers
    the screen, and the second press puts it back where and as large as it was."""
    failures = []
    screen = tuple(int(n) for n in subprocess.run(
        ["xdotool", "getdisplaygeometry"], env=env, check=True, capture_output=True, text=True,
        timeout=30).stdout.split())

    def during(show):
        window = find_window(env)
        placed = wait_for_geometry(env, window, None, seconds=1)
        for keys in ("F11", "alt+Return"):
            subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", keys], env=env,
                           check=True, timeout=30)
            seen = wait_for_geometry(env, window, (0, 0, *screen))
            if seen != (0, 0, *screen):
                failures.append(f"{keys}: the window at {seen}, not over the screen {screen}")
            subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", keys], env=env,
                           check=True, timeout=30)
            seen = wait_for_geometry(env, window, placed)
            if seen != placed:
                failures.append(f"{keys} again: the window at {seen}, not back at {placed}")
        show.send_signal(signal.SIGINT)

    code, out, _ = run([intro], env, during)
    print(out)
    if code != 130 or "cut short" not in out:
        failures.append(f"Ctrl-C in the window: exit code {code}")
    return failures


def check_close(intro, env, display):
    """The window closed a few seconds in: the show ends there, and its sound and chip log are
    written whole up to that moment, as the program says."""
    with tempfile.TemporaryDirectory() as tmp:
        wav, log = f"{tmp}/cut.wav", f"{tmp}/cut.log"

        def during(show):
            window = find_window(env)
            time.sleep(2)
            close_window(display, window)

        code, out, _ = run([intro, "--wav", wav, "--opl-log", log], env, during)
        print(out)
        failures = [] if code == 0 else [f"exit code {code}"]
        cut = re.search(r"cut short at ([0-9.]+) s as the window closed", out)
        if not cut:
            return failures + ["no word of the show cut short by the closed window"]
        seconds = float(cut.group(1))
        data = open(wav, "rb").read() if os.path.exists(wav) else b""
        whole = (len(data) > 44 and struct.unpack("<I", data[4:8])[0] == len(data) - 8 and
                 struct.unpack("<I", data[40:44])[0] == len(data) - 44)
        if not whole or abs((len(data) - 44) / 2 / 49716 - seconds) > 0.1:
            failures.append(f"the WAV ({len(data)} bytes) is not the sound of {seconds} s")
        if not (os.path.exists(log) and open(log).read().endswith("\n")):
            failures.append("no whole chip log")
        if f"sound, up to {cut.group(1)} s, written to {wav}" not in out:
            failures.append("the program does not say the sound is cut")
        return failures


# Checks that run the window themselves, beside the two that read its timeline.
OWN_RUNS = {"full_screen": check_full_screen, "close": check_close}


def phase(timeline, name):
    return next(p for p in timeline["phases"] if p["name"] == name)


def check_esc(timeline):
    failures = []
    names = [p["name"] for p in timeline["phases"]]
    writer = phase(timeline, "text writer")
    after = names[names.index("text writer") + 1:]
    if after != AFTER_ESC:
        failures.append("after the writer: " + ", ".join(after))
    # Seen at the first glyph after the press, at the latest after the pass's 2.75 s hold.
    if writer["end"] > ESC_AT + 3.5:
        failures.append(f"the writer ended at {writer['end']:.3f} s, not after Esc at "
                        f"{ESC_AT} s at the latest")
    if writer["keyboard_reads"] >= 3 * 8 * 44:
        failures.append("the writer ran its three passes")
    return failures


def check_timeline(timeline, headless, wall_seconds):
    failures = []
    if timeline["phases"] != headless["phases"]:
        failures.append("the phases differ from the headless run's:\n" +
                        json.dumps(timeline["phases"]) + "\n---\n" +
                        json.dumps(headless["phases"]))
    window = timeline["window"]
    print(f"frames at most {window['latest_frame_ms']:.1f} ms late, "
          f"{window['earliest_frame_ms']:.1f} ms early; the show took {wall_seconds:.1f} s "
          f"of wall time for {timeline['show_seconds']:.1f} s")
    # Paced by the wall clock, no frame comes before its time; how late they come depends on
    # the machine's load, and is a figure rather than a check. A pace that is off shows in
    # the whole show's length against the wall clock.
    if window["earliest_frame_ms"] > 1:
        failures.append("frames came ahead of the wall clock")
    if not timeline["show_seconds"] <= wall_seconds < 2 * timeline["show_seconds"]:
        failures.append("the show did not keep to the wall clock")
    return failures


def main():
    intro, which = sys.argv[1], sys.argv[2]
    xvfb, display = start_xvfb()
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy",
               SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0",
               LSAN_OPTIONS=f"suppressions={suppressions}")
    try:
        if which in OWN_RUNS:
            failures = OWN_RUNS[which](intro, env, display)
        else:
            started = time.monotonic()
            code, out, timeline = run([intro], env, hold_esc(env) if which == "esc" else None)
            wall_seconds = time.monotonic() - started
    finally:
        xvfb.kill()
        xvfb.wait()
    if which in OWN_RUNS:
        if failures:
            sys.exit("\n".join(failures))
        return
    print(out)
    failures = [] if code == 0 else [f"exit code {code}"]
    if timeline is None:
        failures.append("no timeline written")
    elif which == "esc":
        failures += check_esc(timeline)
    else:
        _, _, headless = run([intro, "--headless", "--quiet"], os.environ)
        failures += check_timeline(timeline, headless, wall_seconds)
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()

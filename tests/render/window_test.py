#!/usr/bin/env python3
"""The intro in its window, under Xvfb with SDL's dummy sound driver.

  window_test.py INTRO esc        Esc typed into the window during the text writer ends the
                                  show after the final fade, with exit code 0
  window_test.py INTRO timeline   the whole show in real time: the same phases at the same
                                  machine times as a headless run, no frame a tick late
  window_test.py INTRO full_screen  F11 and Alt+Enter with no window manager: the window
                                  covers the screen and comes back; Ctrl-C then ends the show
  window_test.py INTRO close      the window closed a few seconds in: the sound and the chip
                                  log are written whole up to then

Every process started here is ended by its own id, also when the test fails."""
import ctypes
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time

TICK_MS = 1000 * 65536 / 1193182  # the BIOS tick, 54.9 ms
ESC_AT = 16.0  # show seconds: the text writer types from about 10.8 s on
# Held as a hand holds it: the writer looks at port 0x60 once a glyph, not during its 0.8 s
# hold at the end of a page.
ESC_HELD = 1.2


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             "1024x768x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        sys.exit("Xvfb gave no display")
    return xvfb, ":" + number


def phases(timeline):
    """The timeline's phase lines, without the run's CPU time."""
    return [line for line in timeline.splitlines() if re.match(r"\s+[0-9.]+ s ", line)]


def run_window(intro, env, during=None):
    """Runs the intro in its window (intro, or the intro and its options), with --timeline."""
    command = [intro] if isinstance(intro, str) else list(intro)
    show = subprocess.Popen([*command, "--timeline"], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    try:
        if during:
            during(show)
        out, err = show.communicate(timeout=200)
    finally:
        if show.poll() is None:
            show.kill()
            show.wait()
    return show.returncode, out, err


def press_esc(env):
    def during(show):
        window = find_window(env)
        started = time.monotonic()
        time.sleep(max(0.0, ESC_AT - (time.monotonic() - started)))
        for command in (["windowfocus", "--sync", window], ["keydown", "Escape"]):
            subprocess.run(["xdotool", *command], env=env, check=True, timeout=10)
        time.sleep(ESC_HELD)
        subprocess.run(["xdotool", "keyup", "Escape"], env=env, check=True, timeout=10)
    return during


def find_window(env):
    return subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^intro$"],
                          env=env, check=True, capture_output=True, text=True,
                          timeout=30).stdout.split()[0]


def geometry(env, window):
    """The window's position and size, as the X server has them."""
    text = subprocess.run(["xdotool", "getwindowgeometry", window], env=env, check=True,
                          capture_output=True, text=True, timeout=10).stdout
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


def check_esc(intro, env, display):
    code, out, err = run_window(intro, env, press_esc(env))
    print(out + err)
    failures = [] if code == 0 else [f"exit code {code}"]
    names = [re.sub(r"^\s+[0-9.]+ s\s+([0-9.]+ s)?\s+", "", line) for line in phases(out)]
    ended = float(re.search(r"show ([0-9.]+) s of machine", out).group(1))
    if not ESC_AT - 1 < ended < ESC_AT + 6:
        failures.append(f"the show ended at {ended:.3f} s, not after Esc at {ESC_AT} s")
    writer = max(i for i, n in enumerate(names) if n.startswith("text writer"))
    after = [n for n in names[writer + 1:] if not n.startswith(("timer", "chip", "IRQ0"))]
    if after != ["fade-out (64 levels)", "text mode 3 (INT 10h AH=00h)", "exit (code 0)"]:
        failures.append("after the writer: " + ", ".join(after))
    return failures


def check_timeline(intro, env, display):
    code, out, err = run_window(intro, env)
    print(out + err)
    failures = [] if code == 0 else [f"exit code {code}"]
    lines = phases(out)
    headless = subprocess.run([intro, "--headless", "--timeline", "--quiet"], check=True,
                              capture_output=True, text=True).stdout
    if lines != phases(headless):
        failures.append("the phases differ from the headless run's:\n" +
                        "\n".join(lines) + "\n---\n" + "\n".join(phases(headless)))
    late = re.search(r"frames at most ([0-9.]+) ms late", out)
    if not late or float(late.group(1)) >= TICK_MS:
        failures.append(f"frames came late by more than a tick ({TICK_MS:.1f} ms)")
    return failures


def check_full_screen(intro, env, display):
    """F11 and Alt+Enter on a bare X server, with no window manager to ask: the window covers
    the screen, and the second press puts it back where and as large as it was."""
    failures = []
    screen = tuple(int(n) for n in subprocess.run(
        ["xdotool", "getdisplaygeometry"], env=env, check=True, capture_output=True, text=True,
        timeout=10).stdout.split())

    def during(show):
        window = find_window(env)
        placed = wait_for_geometry(env, window, None, seconds=1)
        for keys in ("F11", "alt+Return"):
            subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", keys], env=env,
                           check=True, timeout=10)
            seen = wait_for_geometry(env, window, (0, 0, *screen))
            if seen != (0, 0, *screen):
                failures.append(f"{keys}: the window at {seen}, not over the screen {screen}")
            subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", keys], env=env,
                           check=True, timeout=10)
            seen = wait_for_geometry(env, window, placed)
            if seen != placed:
                failures.append(f"{keys} again: the window at {seen}, not back at {placed}")
        show.send_signal(signal.SIGINT)

    code, out, err = run_window(intro, env, during)
    print(out + err)
    if code != 130 or "cut short" not in err:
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

        code, out, err = run_window([intro, "--wav", wav, "--opl-log", log], env, during)
        print(out + err)
        failures = [] if code == 0 else [f"exit code {code}"]
        cut = re.search(r"cut short at ([0-9.]+) s as the window closed", err)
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


CHECKS = {"esc": check_esc, "timeline": check_timeline, "full_screen": check_full_screen,
          "close": check_close}


def main():
    intro, which = sys.argv[1], sys.argv[2]
    xvfb, display = start_xvfb()
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy",
               SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0",
               LSAN_OPTIONS=f"suppressions={suppressions}")
    try:
        failures = CHECKS[which](intro, env, display)
    finally:
        xvfb.kill()
        xvfb.wait()
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()

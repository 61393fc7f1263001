#!/usr/bin/env python3
"""The intro in its window, under Xvfb with SDL's dummy sound driver.

  window_test.py INTRO esc        Esc typed into the window during the text writer ends the
                                  show after the final fade, with exit code 0
  window_test.py INTRO timeline   the whole show in real time: the same phases at the same
                                  machine times as a headless run, no frame a tick late

Every process started here is ended by its own id, also when the test fails."""
import os
import re
import subprocess
import sys
import time

TICK_MS = 1000 * 65536 / 1193182  # the BIOS tick, 54.9 ms
ESC_AT = 16.0  # show seconds: the text writer types from about 11.05 s on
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
    show = subprocess.Popen([intro, "--timeline"], env=env, stdout=subprocess.PIPE,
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
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                 "^intro$"], env=env, check=True, capture_output=True,
                                text=True, timeout=30).stdout.split()[0]
        started = time.monotonic()
        time.sleep(max(0.0, ESC_AT - (time.monotonic() - started)))
        for command in (["windowfocus", "--sync", window], ["keydown", "Escape"]):
            subprocess.run(["xdotool", *command], env=env, check=True, timeout=10)
        time.sleep(ESC_HELD)
        subprocess.run(["xdotool", "keyup", "Escape"], env=env, check=True, timeout=10)
    return during


def main():
    intro, which = sys.argv[1], sys.argv[2]
    xvfb, display = start_xvfb()
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy",
               SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0",
               LSAN_OPTIONS=f"suppressions={suppressions}")
    failures = []
    try:
        code, out, err = run_window(intro, env, press_esc(env) if which == "esc" else None)
    finally:
        xvfb.kill()
        xvfb.wait()
    print(out + err)
    if code != 0:
        failures.append(f"exit code {code}")
    lines = phases(out)
    if which == "esc":
        names = [re.sub(r"^\s+[0-9.]+ s\s+([0-9.]+ s)?\s+", "", line) for line in lines]
        ended = float(re.search(r"show ([0-9.]+) s of machine", out).group(1))
        if not ESC_AT - 1 < ended < ESC_AT + 6:
            failures.append(f"the show ended at {ended:.3f} s, not after Esc at {ESC_AT} s")
        writer = max(i for i, n in enumerate(names) if n.startswith("text writer"))
        after = [n for n in names[writer + 1:] if not n.startswith(("timer", "chip", "IRQ0"))]
        if after != ["fade-out (64 levels)", "text mode 3 (INT 10h AH=00h)", "exit (code 0)"]:
            failures.append("after the writer: " + ", ".join(after))
    else:
        headless = subprocess.run([intro, "--headless", "--timeline", "--quiet"], check=True,
                                  capture_output=True, text=True).stdout
        if lines != phases(headless):
            failures.append("the phases differ from the headless run's:\n" +
                            "\n".join(lines) + "\n---\n" + "\n".join(phases(headless)))
        late = re.search(r"frames at most ([0-9.]+) ms late", out)
        if not late or float(late.group(1)) >= TICK_MS:
            failures.append(f"frames came late by more than a tick ({TICK_MS:.1f} ms)")
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The intro in its window, under Xvfb with SDL's dummy sound driver.

  window_test.py INTRO esc        Esc pressed in the window during the text writer and held
                                  until the show ends: it ends after the final fade, with
                                  exit code 0, well before its natural end
  window_test.py INTRO timeline   the whole show in real time: the same phases at the same
                                  machine times as a headless run, no frame ahead of the
                                  wall clock

Both read the program's timeline as JSON (--timeline-json). Every process started here is
ended by its own id, also when the test fails."""
import json
import os
import subprocess
import sys
import tempfile
import time

# Show seconds: the text writer types from about 10.8 s on, its first pass ends at 35.9 s.
# The window is paced by the wall clock and never runs ahead of it, so at this wall-clock
# time after the window appeared the show is at most here, and on a busy machine somewhat
# before: in the writer's first pass either way.
ESC_AT = 16.0
# Held until the show ends, Esc is seen after the next glyph whatever the moment: the writer
# looks at port 0x60 once a glyph, and not during its holds.
AFTER_ESC = ["fade-out", "timer at the BIOS rate", "chip written", "text mode 3", "exit",
             "IRQ0 taken"]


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
        started = time.monotonic()
        code, out, timeline = run([intro], env, hold_esc(env) if which == "esc" else None)
        wall_seconds = time.monotonic() - started
    finally:
        xvfb.kill()
        xvfb.wait()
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

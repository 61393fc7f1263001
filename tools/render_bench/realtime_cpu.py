#!/usr/bin/env python3
"""The CPU share of one core that the intro takes while it plays the whole show in real time,
in its window under Xvfb with SDL's dummy sound driver and software renderer: a printed
figure, not a test.

usage: realtime_cpu.py INTRO"""
import os
import resource
import subprocess
import sys
import time


def main():
    intro = sys.argv[1]
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             "1024x768x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        display = ":" + f.readline().strip()
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy",
               SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0")
    try:
        started = time.monotonic()
        show = subprocess.Popen([intro], env=env, stdout=subprocess.PIPE, text=True)
        out = show.stdout.read()
        _, status, usage = os.wait4(show.pid, 0)
        wall = time.monotonic() - started
    finally:
        xvfb.kill()
        xvfb.wait()
    cpu = usage.ru_utime + usage.ru_stime
    for line in out.splitlines():
        if line.startswith(("wall clock:", "sound:")):
            print("real-time play, " + line)
    print(f"real-time play: {wall:.1f} s, CPU {cpu:.2f} s: {100 * cpu / wall:.1f}% of one core "
          f"(exit status {os.waitstatus_to_exitcode(status)})")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""realtime_bench.py INTRO DOS_BUILD: the share of one core that the host's intro takes to play
the whole show in real time in its window, and that DOSBox takes for INTRO.EXE, side by side in
one run: each under its own Xvfb with SDL's dummy sound driver, DOSBox with the test bench's
configuration and its sound on. Best of 3, with the ratio. A benchmark, not a test.

The intro's share is its whole process over its whole run; DOSBox's is its process from the
moment INTRO.EXE starts to the moment it returns. The X servers' own shares are shown beside."""
import os
import subprocess
import sys
import time

import dosbox

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from xvfb import start_xvfb  # noqa: E402

RUNS = 3
TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def process_cpu(pid):
    """User and system time of a running process, all its threads, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS_PER_SECOND


class Intro:
    """The host's intro in its window, started at once; finish() waits for its end."""

    def __init__(self, intro):
        self.xvfb, display = start_xvfb()
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        self.started = time.monotonic()
        self.process = subprocess.Popen([intro], env=env, stdout=subprocess.DEVNULL)

    def finish(self):
        """(wall seconds, CPU seconds, the X server's CPU seconds)."""
        try:
            _, status, usage = os.wait4(self.process.pid, 0)
            wall = time.monotonic() - self.started
            self.process.returncode = os.waitstatus_to_exitcode(status)
            x_cpu = process_cpu(self.xvfb.pid)
        finally:
            self.xvfb.kill()
            self.xvfb.wait()
        if self.process.returncode != 0:
            sys.exit(f"the intro ended with exit status {self.process.returncode}")
        return wall, usage.ru_utime + usage.ru_stime, x_cpu


def one_run(intro, exe):
    """Both shows at once; (intro share, its X server's, DOSBox share, its X server's)."""
    with dosbox.Session([exe], [dosbox.run("INTRO.EXE", "A")], timeout_s=400,
                        sound=True) as box:
        x_server, emulator = box.processes[0].pid, box.processes[-1].pid
        box.wait_for("A.GO")
        started = time.monotonic()
        cpu, x_cpu = process_cpu(emulator), process_cpu(x_server)
        host = Intro(intro)
        box.wait_for("A.RC", timeout_s=300)
        dos_wall = time.monotonic() - started
        dos_cpu = process_cpu(emulator) - cpu
        dos_x_cpu = process_cpu(x_server) - x_cpu
        wall, host_cpu, host_x_cpu = host.finish()
    return host_cpu / wall, host_x_cpu / wall, dos_cpu / dos_wall, dos_x_cpu / dos_wall


def percent(share):
    return f"{100 * share:.1f} %"


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: realtime_bench.py INTRO DOS_BUILD")
    intro, exe = sys.argv[1], os.path.join(sys.argv[2], "INTRO.EXE")
    os.environ["SDL_AUDIODRIVER"] = "dummy"  # for DOSBox too
    runs = []
    for n in range(1, RUNS + 1):
        host, host_x, dos, dos_x = one_run(intro, exe)
        runs.append((host, dos))
        print(f"real-time play, run {n}: intro {percent(host)} of a core (its X server "
              f"{percent(host_x)}), DOSBox {percent(dos)} (its X server {percent(dos_x)}): "
              f"1/{dos / host:.1f}", flush=True)
    host = min(h for h, _ in runs)
    dos = min(d for _, d in runs)
    print(f"real-time play, best of {RUNS}: intro {percent(host)} of a core, DOSBox "
          f"{percent(dos)}: the intro takes 1/{dos / host:.1f} of DOSBox's CPU")


if __name__ == "__main__":
    main()

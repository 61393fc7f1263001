#!/usr/bin/env python3
"""The whole show in DOSBox against the host's, in one run that checks all it can.

    whole_show_check.py DOS_BUILD SHOW_CAPTURE DRO HOST_COSTS

The batch: a text line on the screen (screenshot), EXITSTAT.EXE, COSTS.EXE, a pause (the video
capture starts), SETTICKS.EXE (the show's start at a known phase of the refresh and of the BIOS
tick, the tick count 364 ticks before its low 16 bits wrap: dos/show_start.h),
INTRO.EXE with Esc struck during the credits (no effect there) and x while the text is typed,
EXITSTAT.EXE, DOSTIME.EXE, the text line again (screenshot). The host runs the same show from
the same tick count (show_capture, host_costs). Checked:
- the text screen at the start, and the exit: code 0; vector 8, the timer's rate, the BIOS's
  text mode 3, the ROM font and the default palette as before the show; Esc and x still in the
  BIOS keyboard buffer (exit_state_check.py);
- DOS's clock after the show: over a pause it advances as much as DOSBox's own emulated time,
  from the raw OPL capture's stamps of the marks that DOSTIME.EXE writes to the chip as it
  reads the clock (a timer left at 50 Hz and chained on every tick would make it run 2.75
  times too fast; one left unacknowledged would stop it);
- the length: from SETTICKS to EXITSTAT the count went on by the host's figure less what
  DOSBox's shorter final fade saves, to within 3 ticks (check_length). The typing runs
  across the wrap of the count's low 16 bits; a delay that ended at once there would cut the
  show short, as would a missing pass (522 ticks);
- the chip writes: DOSBox's raw OPL capture is the host's chip log, write for write;
- the costs: COSTS.EXE's DAC after each mode set is the host's, and the show's main flows take
  the host's time (the host models DOSBox's costs, platform/host/machine.h);
- the frames: DOSBox's video capture of the graphics phase against the host's screen at the
  same moments, during the decode, while the glyphs are typed in each pass and in the final
  fade (show_frames.py says how the two are lined up in time).
"""
import os
import subprocess
import sys
import tempfile
import time

import avi
import dosbox
import show_frames
from exit_state_check import (KEY_ESC, KEY_X, LINE, TEXT_SIZE, check_chip, check_clock,
                              check_screens, check_state, clock_marks, dos_times, exitstat,
                              exitstat_or)

TICKS_AT_START = 0x9FE94  # SETTICKS.EXE's (dos/show_start.h)
BIOS_TICK_CLOCKS = 12 * 65536
INSTALL_MARGIN_S = 0.002
CLOCK_PAUSE_S = 5  # the pause over which DOS's clock is timed after the show
TICKS_PER_DAY = 0x1800B0
# The flows that time the show, and how close to DOSBox's the host's must be.
# DOSBox's own time for the credits' console output varies by 3 % from run to run.
COMPARED_FLOWS = {"show_picture": 0.01, "player_init": 0.02, "opl_write": 0.02,
                  "show_credits": 0.05}
TICK_S = 65536 / 1193182


def read_costs(text):
    flows, dacs = {}, {}
    for line in text.splitlines():
        name, *fields = line.split()
        if name.startswith("dac_at") or name.startswith("dac_after"):
            dacs[name] = fields
        elif len(fields) == 2:
            flows[name] = (int(fields[0]), int(fields[1]))
    return flows, dacs


def check_costs(dos_text, host_text):
    """COSTS.EXE against host_costs: the DACs exactly, the compared flows' times."""
    dos_flows, dos_dacs = read_costs(dos_text)
    host_flows, host_dacs = read_costs(host_text)
    faults = [f"{name}: DOSBox's is not the host's" for name in dos_dacs
              if dos_dacs[name] != host_dacs.get(name)]
    if not dos_dacs:
        faults.append("COSTS.EXE wrote no DAC")
    loop = dos_flows["nothing"][1] / dos_flows["nothing"][0]  # COSTS.EXE's own loop
    print("flow                   calls     DOSBox us       host us   ratio")
    for name, (calls, pit) in dos_flows.items():
        if name.endswith("*") or name == "nothing" or name not in host_flows:
            continue
        dos_us = (pit - loop * calls) / 1.193182
        host_us = host_flows[name][1] / 1.193182
        ratio = host_us / dos_us if dos_us else 0
        print(f"{name:22} {calls:5} {dos_us:13.1f} {host_us:13.1f}   {ratio:.3f}")
        if name in COMPARED_FLOWS and abs(ratio - 1) > COMPARED_FLOWS[name]:
            faults.append(f"{name} takes {ratio:.3f} of DOSBox's time on the host")
    return faults


def check_start(host):
    """SETTICKS.EXE begins the show at the same phase of the refresh and of the BIOS tick as
    the host's begins (dos/show_start.h): the music timer's install must then fall well
    between the edges of the timer's output, or the machines could take it on different
    sides of one."""
    since = (host.timer_set - host.start) % BIOS_TICK_CLOCKS
    # The timer chip's output rises at a tick and falls half a tick later: reprogrammed while
    # it is low, it rises at once and IRQ0 comes at the install itself.
    apart = show_frames.seconds(min(abs(since - edge) for edge in
                                    (0, BIOS_TICK_CLOCKS // 2, BIOS_TICK_CLOCKS)))
    print(f"the show begun {show_frames.seconds(host.start) * 1e3:.1f} ms after the host's "
          f"power-on, at a retrace; its music timer installed {apart * 1e3:.1f} ms from an edge "
          "of the BIOS tick's timer output")
    if apart < INSTALL_MARGIN_S:
        return ["the music timer's install falls too near an edge of the timer's output: "
                "move show_start's delay"]
    return []


def check_length(host, after, dos_fade_s):
    """From SETTICKS to EXITSTAT: the host's show less the time its fade takes longer than
    DOSBox's (192 refreshes at 60 Hz against 70.007 Hz), to within 3 ticks either way: the
    fade's length rounded to ticks, where the last tick falls, the edges that the timer's
    removal may raise, and the batch's own steps after the show. A pass missing is 522 ticks
    short, a page 59."""
    host_ticks = (host.exit[1] - TICKS_AT_START) % TICKS_PER_DAY
    host_fade_s = show_frames.seconds(host.uploads[-1][1] - host.dac_reads[-1])
    dos_fade_s = dos_fade_s or 192 / 70.007
    expected = host_ticks - round((host_fade_s - dos_fade_s) / TICK_S)
    dos_ticks = (int(after.get("ticks", "0"), 16) - TICKS_AT_START) % TICKS_PER_DAY
    print(f"the show from the tick count {TICKS_AT_START:08X}, across the wrap of its low 16 "
          f"bits: {dos_ticks} ticks in DOSBox; {host_ticks} on the host "
          f"({show_frames.seconds(host.exit[0]):.3f} s), {expected} with DOSBox's shorter fade")
    if abs(dos_ticks - expected) > 3:
        return [f"the show lasted {dos_ticks} ticks, not {expected - 3} to {expected + 3}"]
    return []


def show_capture(tool, folder, moments=None):
    command = [tool, folder]
    if moments is not None:
        with open(os.path.join(folder, "moments.txt"), "w") as f:
            f.write("".join(f"{int(m)}\n" for m in moments))
        command += ["--screens-at", os.path.join(folder, "moments.txt")]
    subprocess.run(command, check=True, timeout=300)


def check_frames(tool, folder, graphics_avi, host):
    show_capture(tool, folder, [host.decode, host.uploads[0][1] + 1])
    (_, default_palette), (_, picture_palette) = host.screens(2)
    dos = show_frames.DosFrames(graphics_avi, default_palette, picture_palette)
    print(f"DOSBox's video capture of mode 0x101: {dos.count} frames at {float(dos.fps):.6f} Hz, "
          f"{len(dos.decode)} of them during the decode, {len(dos.fade)} after the typing")
    if not dos.decode or not dos.fade:
        return ["DOSBox's capture shows no decode or no fade"], [], None
    u, faults, notes, moments = show_frames.place_frames(host, dos)
    faults += show_frames.check_lower_rows(host, dos, u, moments)
    decode = show_frames.decode_moments(host, dos)
    picks = show_frames.typing_picks(host, dos, u, moments)
    fade = show_frames.fade_moments(host)
    show_capture(tool, folder, [c for _, _, c in decode] + [m for _, m, _ in picks] + fade)
    screens = host.screens(len(decode) + len(picks) + len(fade))
    more_faults, more_notes = show_frames.check_decode(host, dos, u, decode,
                                                       screens[:len(decode)])
    faults += more_faults
    notes += more_notes
    if len(picks) != 3:
        faults.append(f"{len(picks)} whole typing frames to compare, not one a pass")
    frames_of = {}
    for n, pixels, palette in avi_frames(graphics_avi, [n for n, _, _ in picks]):
        frames_of[n] = (pixels, palette)
    for (n, moment, g), screen in zip(picks, screens[len(decode):len(decode) + len(picks)]):
        same = frames_of.get(n) == screen
        notes.append(f"typing frame {n}, after glyph {g} of 1,056, at "
                     f"{show_frames.seconds(moment):.3f} s: "
                     + ("the host's screen then" if same else "NOT the host's screen then"))
        if not same:
            faults.append(f"typing frame {n} is not the host's screen at its moment")
    more_faults, more_notes, fade_s = show_frames.check_fade(host, dos, u, screens[-len(fade):])
    return faults + more_faults, notes + more_notes, fade_s


def avi_frames(path, wanted):
    wanted = set(wanted)
    for n, (pixels, palette) in enumerate(avi.frames(path, show_frames.WIDTH,
                                                     show_frames.HEIGHT)):
        if n in wanted:
            yield n, pixels, palette


def run_show(build, dro_tool, folder):
    """The batch, in DOSBox. Returns what the checks need, the captures in folder."""
    files = [f"{build}/{name}.EXE"
             for name in ("INTRO", "EXITSTAT", "COSTS", "SETTICKS", "DOSTIME")]
    steps = [["CLS", LINE], dosbox.pause("P1"),
             dosbox.run("EXITSTAT.EXE", "S0", output="S0.TXT"),
             dosbox.run("COSTS.EXE", "C"),
             dosbox.pause("P2"),
             ["SETTICKS.EXE"], dosbox.run("INTRO.EXE", "A"),
             dosbox.run("EXITSTAT.EXE", "S1", output="S1.TXT"),
             dosbox.run("DOSTIME.EXE", "T", output="T.TXT"),
             [LINE], dosbox.pause("P3")]
    faults = []
    with dosbox.Session(files, steps, timeout_s=330) as box:
        box.sleep_until(box.wait_for("P1.KEY") + 0.5)
        screen_before = box.screenshot()
        box.key("space")
        box.wait_for("P2.KEY", timeout_s=60)
        box.start_video()
        time.sleep(0.5)
        box.key("space")
        start = box.wait_for("A.GO")
        box.sleep_until(start + 0.5)
        screen_at_start = box.screenshot()
        if (screen_at_start.width, screen_at_start.height) != TEXT_SIZE:
            faults.append(f"the screen at the start is {screen_at_start.width}x"
                          f"{screen_at_start.height}, not the text screen")
        box.sleep_until(start + 1)
        box.start_opl()
        box.sleep_until(start + 5)
        box.key("Escape")
        box.sleep_until(start + 30)
        box.key("x")
        box.wait_for("A.RC", timeout_s=250)
        code = box.exit_code("A")
        box.wait_for("S1.RC")
        # DOSTIME reads the clock, waits for the space bar, reads it again.
        box.sleep_until(box.wait_for("T.GO") + CLOCK_PAUSE_S)
        box.key("space")
        box.wait_for("T.RC")
        # Stopped after EXITSTAT has read the keyboard buffer: DOSBox files the hotkey's F7.
        dro = box.stop_opl()
        marks = clock_marks(dro_tool, dro)
        if len(marks) != 2:
            faults.append(f"DOSTIME marked the OPL capture {len(marks)} times, not twice")
        else:
            first, second = dos_times(box.read("T.TXT"))
            faults += check_clock(second - first, (marks[1] - marks[0]) / 1000)
        box.sleep_until(box.wait_for("P3.KEY") + 0.5)
        videos = box.stop_video()
        screen_after = box.screenshot()
        for _ in range(10):  # until a lagging DOSBox has drawn the line
            if not check_screens(screen_before, screen_after):
                break
            time.sleep(0.5)
            screen_after = box.screenshot()
        box.key("space")
        box.wait_for("DONE.TXT")
        costs = box.read("COSTS.TXT")
        before, after = exitstat(box.read("S0.TXT")), exitstat(box.read("S1.TXT"))
        graphics = [v for v in videos if avi.info(v)[:2] == (640, 480)]
        kept = os.path.join(folder, "graphics.avi")
        if graphics:
            os.replace(graphics[0], kept)
        os.replace(dro, os.path.join(folder, "show.dro"))
    return faults, code, screen_before, screen_after, costs, before, after, \
        kept if graphics else None


def main(build, show_capture_tool, dro_tool, host_costs_tool):
    with tempfile.TemporaryDirectory(prefix="whole-show-") as folder:
        show_capture(show_capture_tool, folder)
        host = show_frames.HostShow(folder)
        start_faults = check_start(host)
        subprocess.run([host_costs_tool, os.path.join(folder, "host_costs.txt")], check=True,
                       timeout=120)
        faults, code, screen_before, screen_after, costs, before, after, graphics = \
            run_show(build, dro_tool, folder)
        faults = start_faults + faults
        print(f"exit code {code}")
        if code != 0:
            faults.append(f"exit code {code}")
        faults += check_state(exitstat_or(before), exitstat_or(after),
                              lambda keys: keys == [KEY_ESC, KEY_X])
        faults += check_screens(screen_before, screen_after)

        faults += check_chip(dro_tool, os.path.join(folder, "show.dro"),
                             os.path.join(folder, "chip.log"), tolerance_ms=1)
        with open(os.path.join(folder, "host_costs.txt")) as f:
            faults += check_costs(costs, f.read())
        fade_s = None
        if graphics is None:
            faults.append("no video capture of mode 0x101")
        else:
            frame_faults, notes, fade_s = check_frames(show_capture_tool, folder, graphics, host)
            print("\n".join(notes))
            faults += frame_faults
        faults += check_length(host, after, fade_s)
    dosbox.report(faults)


if __name__ == "__main__":
    main(*sys.argv[1:])
    print("ok")

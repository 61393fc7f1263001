"""DOSBox's frames of the graphics phase against the host's screen at the same moments.

The host's side comes from show_capture (tests/e2e/show_capture.cpp): what the graphics
phase did when (events.txt), the clock of every store of the picture decode (decode.bin), the
picture it leaves (picture.bin), the text box after each glyph (boxes.bin) and, asked for, the
whole screen with its DAC at chosen clocks (screens.bin). DOSBox's side is its video capture of
mode 0x101: one frame for each frame it drew, 70.007 a second.

Lining the two up. DOSBox's show starts at whatever phase of the BIOS tick and of the text
mode's refresh the DOS prompt left, so its graphics phase begins up to a tick, and a frame,
away from the host's; and DOSBox starts drawing the new mode about 50 ms after the mode set. But
from the music timer's installation on, both machines time everything from it: the timer chip
restarts at 50 Hz there and the BIOS tick is chained from its interrupts, and the glyphs come
one a tick. So the moment of DOSBox's frames is found from the typing: glyph g is in the first
frame DOSBox drew after the host's glyph g, on one line of time for all frames, u + n * P (P
DOSBox's frame period). u is the moment of frame 0 on the host's clock; each frame gives a
range for it, and the ranges must meet, to within TOLERANCE. At those same moments:
- the decode: DOSBox's frame is the host's screen at the moment the host had stored as many
  pixels, palette and all (the BIOS's 256 colours of mode 0x101 on both), and where the frame
  draws the decoder's front in the same band as the text box, the host's front at the frame's
  moment is DOSBox's to within TOLERANCE_PIXELS;
- the typing: each frame's text box is the host's at the frame's moment, and a whole frame in
  each pass is the host's screen then;
- the final fade: it begins at the same tick on both, but a fade level lasts 3 refreshes:
  3 / 70.007 s in DOSBox, whose mode 0x101 runs at that rate, and 3 / 60 s on the host, whose
  640x480 refreshes at a VGA monitor's 60 Hz. So each frame of DOSBox's fade is compared with
  the host's screen at the same level, and the levels with DOSBox's own frames.

DOSBox draws a frame in four bands of 120 rows at four moments, about 3.2 ms apart; the moment
found from the typing is that of the band with the text box (rows 120-239). A frame drawn while
a glyph was being stored shows a part of it: each of its pixels is the box's before or after.
"""
import bisect
import os
import struct

import avi

MASTER_CLOCK_HZ = 14318180
WIDTH, HEIGHT = 640, 480
PIXELS = WIDTH * HEIGHT
BOX_LEFT, BOX_TOP, BOX_WIDTH, BOX_HEIGHT = 412, 210, 220, 36
BAND_ROWS = 120  # DOSBox draws a frame in 4 bands
BOX_BAND = BOX_TOP // BAND_ROWS
BOX_BAND_ROWS = (BOX_BAND + 1) * BAND_ROWS - BOX_TOP  # box rows in the box's band: 30
TOLERANCE_S = 0.001
TOLERANCE_PIXELS = 1000  # 1 ms of the decode, 1.01 us a pixel
LATER_BAND_S = 0.008  # the next band is drawn within this after the box's band
FADE_LEVEL_FRAMES = 3
FADE_LEVELS = 64


def seconds(clocks):
    return clocks / MASTER_CLOCK_HZ


class HostShow:
    """show_capture's files."""

    def __init__(self, folder):
        self.folder = folder
        self.glyphs = []  # (first store, last store, x, y)
        self.uploads = []  # (first write, last write)
        self.dac_reads = []
        for line in open(os.path.join(folder, "events.txt")):
            name, *values = line.split()
            values = [int(v) for v in values]
            if name == "glyph":
                self.glyphs.append(tuple(values))
            elif name == "upload":
                self.uploads.append(tuple(values))
            elif name == "dac_read":
                self.dac_reads.append(values[0])
            else:
                setattr(self, name, values[0] if len(values) == 1 else tuple(values))
        with open(os.path.join(folder, "decode.bin"), "rb") as f:
            self.stores = [self.decode + c for c in struct.unpack(f"<{PIXELS}I", f.read())]
        with open(os.path.join(folder, "picture.bin"), "rb") as f:
            self.picture = f.read()
        with open(os.path.join(folder, "boxes.bin"), "rb") as f:
            data = f.read()
        size = BOX_WIDTH * BOX_HEIGHT
        self.boxes = [data[g * size:(g + 1) * size] for g in range(len(self.glyphs))]
        # The box before the first glyph: the picture's.
        self.box_before = box_of(self.picture)

    def screens(self, count):
        """screens.bin: count pairs of (pixels, palette in avi.frames' form)."""
        with open(os.path.join(self.folder, "screens.bin"), "rb") as f:
            data = f.read()
        size = PIXELS + 768
        return [(data[i * size:i * size + PIXELS],
                 avi.palette_of_dac(data[i * size + PIXELS:(i + 1) * size]))
                for i in range(count)]


def box_of(pixels):
    return b"".join(pixels[(BOX_TOP + r) * WIDTH + BOX_LEFT:(BOX_TOP + r) * WIDTH + BOX_LEFT +
                           BOX_WIDTH] for r in range(BOX_HEIGHT))


def rows(box, first, last):
    return box[first * BOX_WIDTH:last * BOX_WIDTH]


class DosFrames:
    """The graphics phase's frames from DOSBox's video capture: the decode's frames whole, the
    text box and the palette of every frame, the fade's frames whole."""

    def __init__(self, path, default_palette, picture_palette):
        width, height, self.fps = avi.info(path)
        if (width, height) != (WIDTH, HEIGHT):
            raise ValueError(f"{path} is {width}x{height}")
        self.decode = []  # (frame number, pixels) while the palette is the BIOS's
        self.boxes = []
        self.palettes = []
        self.fade = []  # (frame number, pixels, palette) after the picture's palette
        typing = False
        for n, (pixels, palette) in enumerate(avi.frames(path, WIDTH, HEIGHT)):
            self.boxes.append(box_of(pixels))
            self.palettes.append(palette)
            if palette == default_palette and not typing:
                self.decode.append((n, pixels))
            elif palette == picture_palette:
                typing = True
            elif typing:
                self.fade.append((n, pixels, palette))
        self.count = len(self.boxes)

    def period_clocks(self):
        return MASTER_CLOCK_HZ / float(self.fps)


def front_of(frame, picture):
    """The number of pixels DOSBox's frame shows decoded: the picture up to there, 0 after;
    None when the frame is not of that form (its bands caught the decoder in two places)."""
    at = 0
    while at < PIXELS and frame[at:at + 4096] == picture[at:at + 4096]:
        at += 4096
    while at < PIXELS and frame[at] == picture[at]:
        at += 1
    return at if frame[at:].count(0) == PIXELS - at else None


def between(shown, before, after):
    """Whether the box shown is partway from before to after: each pixel one or the other."""
    return shown not in (before, after) and all(
        p == b or p == a for p, b, a in zip(shown, before, after))


def typing_frames(dos):
    """The frames after the decode's and before the fade's."""
    return range(dos.decode[-1][0] + 1, dos.fade[0][0] if dos.fade else dos.count)


def place_frames(host, dos):
    """Finds u from the typing. Returns (u, faults, notes, moments): moments[n] is, for each
    typing frame, the host's state its box shows: ("glyph", g) after glyph g (-1: before the
    first), or ("blit", g) while glyph g was being stored."""
    period = dos.period_clocks()
    glyphs = host.glyphs
    states = [host.box_before] + host.boxes  # states[g + 1]: after glyph g
    band = lambda box, r=0, e=BOX_BAND_ROWS: rows(box, r, e)
    ranges = []  # (frame, earliest u, latest u)
    moments = {}
    unmatched = []
    state = 0
    for n in typing_frames(dos):
        box = dos.boxes[n]
        found = None
        for s in range(state, len(states)):
            if band(states[s]) == band(box):
                found = ("glyph", s)
                break
            if s + 1 < len(states) and between(band(box), band(states[s]), band(states[s + 1])):
                found = ("blit", s)
                break
        if found is None:
            unmatched.append(n)
            continue
        kind, state = found
        if kind == "glyph":
            # The state holds from the last store of the glyph that made it to the first store
            # of the next glyph that changes what the box's band shows.
            end = state
            while end + 1 < len(states) and band(states[end + 1]) == band(box):
                end += 1
            earliest = glyphs[state - 1][1] if state > 0 else host.uploads[0][1]
            latest = glyphs[end][0] if end < len(glyphs) else float("inf")
            moments[n] = ("glyph", state - 1)
        else:
            earliest, latest = glyphs[state][0], glyphs[state][1]
            moments[n] = ("blit", state)
        ranges.append((n, earliest - n * period, latest - n * period))
    faults = [f"{len(unmatched)} typing frames whose text box is none of the host's, the "
              f"first frame {unmatched[0]}"] if unmatched else []
    if not ranges:
        return 0, faults + ["no typing frame is the host's"], [], moments
    low = max(r[1] for r in ranges)
    high = min(r[2] for r in ranges)
    u = (low + high) / 2
    notes = [f"DOSBox's frames placed from the {len(ranges)} frames of the typing: frame 0 "
             f"at {seconds(u):.4f} s of the host's show, {seconds(u - host.mode_set) * 1e3:.1f} "
             f"ms after its mode set; the frames' ranges "
             + (f"meet in {seconds(high - low) * 1e3:.3f} ms" if high >= low else
                f"miss one another by {seconds(low - high) * 1e3:.3f} ms at most")]
    if seconds(low - high) > TOLERANCE_S:
        faults.append(f"the typing is not on one line of time: {seconds(low - high) * 1e3:.2f} "
                      "ms apart")
    return u, faults, notes, moments


def check_lower_rows(host, dos, u, moments):
    """The box's rows in DOSBox's next band are the host's at a moment soon after."""
    period = dos.period_clocks()
    states = [host.box_before] + host.boxes
    starts = [host.decode] + [g[1] for g in host.glyphs]
    wrong = []
    for n, (kind, g) in sorted(moments.items()):
        low = rows(dos.boxes[n], BOX_BAND_ROWS, BOX_HEIGHT)
        moment = u + n * period
        first = bisect.bisect_right(starts, moment - TOLERANCE_S * MASTER_CLOCK_HZ) - 1
        last = bisect.bisect_right(starts, moment + LATER_BAND_S * MASTER_CLOCK_HZ) - 1
        candidates = [rows(states[s], BOX_BAND_ROWS, BOX_HEIGHT)
                      for s in range(max(first, 0), last + 1)]
        shown_ok = low in candidates or any(
            between(low, candidates[i], candidates[i + 1]) for i in range(len(candidates) - 1))
        if not shown_ok:
            wrong.append(n)
    return [f"{len(wrong)} typing frames whose box's lowest rows are none of the host's near "
            f"their moment, the first frame {wrong[0]}"] if wrong else []


def decode_moments(host, dos):
    """For each decode frame: (frame, its front, the host's clock once it had stored as much)."""
    found = []
    for n, pixels in dos.decode:
        front = front_of(pixels, host.picture)
        if front is not None and front > 0:
            found.append((n, front, host.stores[front - 1] + 1))
    return found


def check_decode(host, dos, u, moments, screens):
    """moments from decode_moments, screens the host's at their clocks."""
    period = dos.period_clocks()
    faults, notes = [], []
    pixels_of = dict(dos.decode)
    for (n, front, clock), (pixels, palette) in zip(moments, screens):
        if pixels != pixels_of[n] or palette != dos.palettes[n]:
            faults.append(f"decode frame {n}: not the host's screen with {front} pixels stored")
        band = front // WIDTH // BAND_ROWS
        line = f"decode frame {n}: {front} pixels stored (row {front // WIDTH}, band {band})"
        if band == BOX_BAND:
            # Compared in pixels: an interrupt holds both decoders where they stand.
            ahead = bisect.bisect_right(host.stores, u + n * period) - front
            line += f", the host's front then {ahead:+d} pixels from it"
            if abs(ahead) > TOLERANCE_PIXELS:
                faults.append(f"decode frame {n}: the host's front is {ahead:+d} pixels off")
        else:
            line += f"; the host had stored as many {seconds(clock - u - n * period) * 1e3:+.2f} " \
                    "ms from the moment of the box's band"
        notes.append(line)
    first, last = host.stores[0], host.stores[-1]
    notes.append(f"the decode: {seconds(last - first) * 1e3:.1f} ms on the host from its first "
                 f"store to its last, {seconds(host.uploads[0][1] - host.timer_set) * 1e3:.1f} ms "
                 "from the music timer's start to the picture's palette")
    return faults, notes


def typing_picks(host, dos, u, moments):
    """One frame a pass to compare whole: the first after the pass's 60th glyph drawn at least
    LATER_BAND_S away from any glyph."""
    period = dos.period_clocks()
    starts = sorted(g[0] for g in host.glyphs)
    picks = []
    per_pass = len(host.glyphs) // 3
    for p in range(3):
        for n, (kind, g) in sorted(moments.items()):
            if kind != "glyph" or g < p * per_pass + 60:
                continue
            moment = u + n * period
            at = bisect.bisect_left(starts, moment)
            near = [abs(starts[i] - moment) for i in (at - 1, at) if 0 <= i < len(starts)]
            if min(near) > LATER_BAND_S * MASTER_CLOCK_HZ:
                picks.append((n, int(moment), g))
                break
    return picks


def fade_moments(host):
    """The host's clock right after each upload of its final fade, level 64 first."""
    return [last + 1 for first, last in host.uploads[-FADE_LEVELS:]]


def check_fade(host, dos, u, screens):
    """screens: the host's after each of its fade's uploads, level 64 first. Returns faults,
    notes and how long DOSBox's fade took, in seconds."""
    period = dos.period_clocks()
    faults, notes = [], []
    level_of = {}
    for k, (pixels, palette) in enumerate(screens):
        level_of.setdefault(palette, (FADE_LEVELS - k, pixels))
    first_seen = {}
    for n, pixels, palette in dos.fade:
        if palette not in level_of:
            continue  # after the last upload DOSBox draws text mode's memory for 50 ms
        level, host_pixels = level_of[palette]
        if pixels != host_pixels:
            faults.append(f"fade frame {n}: level {level} but not the host's screen")
        first_seen.setdefault(level, n)
    levels = sorted(first_seen, reverse=True)
    if not levels or levels[0] != FADE_LEVELS - 1 or levels[-1] != 2:
        faults.append(f"the fade shows levels {levels[:1]} to {levels[-1:]}, not 63 to 2")
        return faults, notes, None
    steps = [first_seen[levels[i + 1]] - first_seen[levels[i]] for i in range(len(levels) - 1)]
    start = host.dac_reads[-1]
    to_63 = (u + first_seen[FADE_LEVELS - 1] * period - start) / period
    # Level 63 shows from the 6th refresh, level 2 from the 189th, level 1 at the 192nd.
    dos_frames = first_seen[2] - first_seen[FADE_LEVELS - 1] + 3 * FADE_LEVEL_FRAMES
    host_s = seconds(host.uploads[-1][0] - host.uploads[-FADE_LEVELS][0]) * 64 / 63
    notes.append(f"final fade: DOSBox's frames show levels 63 to 2, each frame the host's "
                 f"screen at its level; {FADE_LEVEL_FRAMES} frames a level but for "
                 f"{sum(s != FADE_LEVEL_FRAMES for s in steps)} levels: {dos_frames} frames, "
                 f"{float(dos_frames / dos.fps):.3f} s at {float(dos.fps):.3f} Hz; the host's "
                 f"at 60 Hz {host_s:.3f} s")
    # Level 63 is uploaded at the 6th retrace after the fade's start, the tick that ended the
    # last hold on both machines: DOSBox draws it in the frame after.
    if not 2 * FADE_LEVEL_FRAMES - 2 <= to_63 <= 2 * FADE_LEVEL_FRAMES + 2:
        faults.append(f"DOSBox's fade shows level 63 {float(to_63):.1f} frames after the host's "
                      f"fade began, not about {2 * FADE_LEVEL_FRAMES}")
    return faults, notes, float(dos_frames / dos.fps)

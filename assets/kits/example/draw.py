#!/usr/bin/env python3
"""draw.py [picture.png]: draws the example kit's picture, a harbour under a low moon.

A sky that runs from night blue to a warm glow at the horizon, with stars; a shaded moon with
craters; two ranges of hills; the sea with the moon's broken reflection; a jetty with a sign
whose white board is where the greetings are typed (x 412-631, y 210-245). Smooth shading
everywhere, so that the quantiser has work to do; no dithering is needed for the stream to
fit. Standard library only: the PNG is written with zlib."""
import math
import random
import struct
import sys
import zlib

W, H = 640, 480
HORIZON = 318
BOX = (412, 210, 631, 245)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def ramp(stops, t):
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0))
    return stops[-1][1]


SKY = [(0.0, (8, 10, 40)), (0.45, (34, 30, 92)), (0.8, (142, 70, 120)), (1.0, (250, 160, 110))]
SEA = [(0.0, (60, 40, 90)), (0.25, (20, 30, 70)), (1.0, (4, 8, 24))]


def hill(x, base, height, waves):
    return base - height * sum(a * math.sin(x * f + p) for a, f, p in waves)


def draw():
    rng = random.Random(20)
    stars = {(rng.randrange(W), rng.randrange(HORIZON - 60)) for _ in range(140)}
    moon_x, moon_y, moon_r = 176.0, 128.0, 58.0
    craters = [(-18, -14, 12), (20, 6, 9), (-4, 24, 14), (24, -26, 6), (-30, 14, 5)]
    pixels = bytearray()
    for y in range(H):
        row = bytearray()
        for x in range(W):
            if y < HORIZON:
                c = ramp(SKY, y / HORIZON)
                d = math.hypot(x - moon_x, y - moon_y)
                if d < moon_r:
                    # Lit from the lower right; the craters a little darker.
                    nx, ny = (x - moon_x) / moon_r, (y - moon_y) / moon_r
                    light = 0.55 + 0.45 * max(0.0, 0.5 * nx + 0.4 * ny +
                                              math.sqrt(max(0.0, 1 - nx * nx - ny * ny)) * 0.75)
                    for cx, cy, cr in craters:
                        if math.hypot(x - moon_x - cx, y - moon_y - cy) < cr:
                            light *= 0.82
                    c = mix((90, 84, 110), (255, 246, 214), light)
                elif d < moon_r * 1.9:
                    c = mix(c, (200, 170, 190), 0.35 * (1 - (d - moon_r) / (moon_r * 0.9)) ** 2)
                elif (x, y) in stars:
                    c = (230, 232, 255)
                far = hill(x, HORIZON - 40, 26, [(1.0, 0.011, 0.3), (0.5, 0.027, 1.9)])
                near = hill(x, HORIZON - 8, 30, [(1.0, 0.007, 2.2), (0.4, 0.031, 0.5)])
                if y > near:
                    c = mix((26, 16, 46), (58, 30, 70), (y - near) / 40)
                elif y > far:
                    c = mix((70, 44, 104), (110, 64, 120), (y - far) / 60)
            else:
                t = (y - HORIZON) / (H - HORIZON)
                c = ramp(SEA, t)
                # The reflection: short bright strokes under the moon, wider further down.
                spread = 18 + 90 * t
                if abs(x - moon_x) < spread and (y // 3 + int(x / (8 + 20 * t))) % 4 == 0:
                    c = mix(c, (250, 220, 170), 0.8 * (1 - abs(x - moon_x) / spread) * (1 - 0.5 * t))
            # The jetty and the sign on its two posts.
            if 360 <= x <= 639 and 396 <= y <= 410:
                c = mix((92, 60, 44), (50, 30, 26), (y - 396) / 14)
            for post in (430, 612):
                if post <= x <= post + 8 and 246 <= y <= 440:
                    c = mix((80, 52, 40), (40, 24, 20), (x - post) / 8)
            if 402 <= x <= 639 and 200 <= y <= 255:
                frame = min(x - 402, 639 - x, y - 200, 255 - y)
                c = mix((160, 110, 70), (96, 60, 40), frame / 9)
            if BOX[0] <= x <= BOX[2] and BOX[1] <= y <= BOX[3]:
                c = (255, 255, 255)
            row += bytes(int(round(v)) for v in c)
        pixels += b"\0" + row
    return pixels


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def write_png(path, raw):
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    write_png(sys.argv[1] if len(sys.argv) > 1 else "picture.png", draw())

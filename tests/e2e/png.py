"""Reads the 8-bit paletted PNGs that DOSBox writes for Ctrl+F5: size, palette, pixel indices."""
import struct
import zlib


class Image:
    def __init__(self, width, height, palette, pixels):
        self.width = width
        self.height = height
        self.palette = palette  # list of (r, g, b), 8 bits each
        self.pixels = pixels  # bytes, palette indices, row by row

    def index(self, x, y):
        return self.pixels[y * self.width + x]

    def rgb(self, x, y):
        return self.palette[self.index(x, y)]


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, palette, header = 8, b"", [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type != 3 or interlace != 0:
        raise ValueError(f"{path}: not an 8-bit paletted, non-interlaced PNG")
    raw = zlib.decompress(idat)
    pixels = bytearray(width * height)
    previous = bytearray(width)
    for y in range(height):
        row_start = y * (width + 1)
        kind = raw[row_start]
        row = bytearray(raw[row_start + 1:row_start + 1 + width])
        for x in range(width):
            left = row[x - 1] if x else 0
            up = previous[x]
            up_left = previous[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                row[x] = (row[x] + _paeth(left, up, up_left)) & 0xFF
        pixels[y * width:(y + 1) * width] = row
        previous = row
    return Image(width, height, palette, bytes(pixels))


def dac_to_rgb(component):
    """How DOSBox widens a 6-bit DAC component in its screenshots."""
    return (component << 2) | (component >> 4)

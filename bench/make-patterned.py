#!/usr/bin/env python3
"""Writes the patterned members: the handheld's kind of graphics, where long runs of a few byte
values repeat at a row's distance.

Usage: make-patterned.py DIR

Checkerboards, stripes, bricks, hexagons, tiles and rows of runs, at several sizes, as 24-bit
BMPs, palette BMPs (8, 4 and 1 bits a pixel) and raw bytes. Nothing random: the same bytes on
every machine, every file dated 2024-01-01 12:00 UTC. Prints each file's name and size.
"""
import os
import struct
import sys

TIME = 1704110400  # 2024-01-01 12:00:00 UTC, as in the corpus

GREY_DARK = (0x55, 0x55, 0x55)
GREY_LIGHT = (0xAA, 0xAA, 0xAA)
BRICK = (0x9C, 0x3A, 0x2A)
MORTAR = (0xC8, 0xC0, 0xB0)
SHADE = (0x6E, 0x28, 0x1C)
HEX_FILL = (0x30, 0x70, 0xB0)
HEX_EDGE = (0xF0, 0xF0, 0xF0)


def bmp(width, height, bits, pixel, palette=None):
    """A bottom-up BMP. `pixel(x, y)` gives an (r, g, b) for 24 bits, else a palette index."""
    row_bytes = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        if bits == 24:
            for x in range(width):
                r, g, b = pixel(x, y)
                row += bytes((b, g, r))
        else:
            per_byte = 8 // bits
            for x0 in range(0, width, per_byte):
                value = 0
                for k in range(per_byte):
                    index = pixel(x0 + k, y) if x0 + k < width else 0
                    value |= index << (8 - bits * (k + 1))
                row.append(value)
        row += bytes(row_bytes - len(row))
        rows.append(bytes(row))
    colours = b""
    if bits != 24:
        colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
        colours += bytes(4 * (1 << bits) - len(colours))
    data = b"".join(rows)
    offset = 14 + 40 + len(colours)
    header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                       len(palette or ()), 0)
    return header + info + colours + data


# Patterns: functions of (x, y) giving a colour index; `colours` turns them into pixels.
def checker(square):
    return lambda x, y: ((x // square) + (y // square)) % 2


def stripes(width, direction):
    if direction == "h":
        return lambda x, y: (y // width) % 2
    if direction == "v":
        return lambda x, y: (x // width) % 2
    return lambda x, y: ((x + y) // width) % 2


def bricks(brick_w, brick_h, mortar):
    """0 mortar, 1 brick, 2 the brick's shaded bottom line."""

    def index(x, y):
        course, y_in = divmod(y, brick_h)
        x_in = (x + (brick_w // 2 if course % 2 else 0)) % brick_w
        if y_in < mortar or x_in < mortar:
            return 0
        return 2 if y_in == brick_h - 1 else 1

    return index


def hexagons(size):
    """Flat rows of hexagons of `size` pixels across: 1 inside, 0 on the edges."""
    w = size
    h = size * 7 // 8

    def index(x, y):
        row, y_in = divmod(y, h)
        shift = w // 2 if row % 2 else 0
        x_in = (x + shift) % w
        # distance to the hexagon's slanted edges, in integers
        dx = abs(2 * x_in - w + 1)
        dy = abs(2 * y_in - h + 1)
        edge = dx + dy // 2 >= w - 2 or dy >= h - 2
        return 0 if edge else 1

    return index


def tile(size, colours, seed):
    """A small tile of a few colours, built by a fixed linear congruential generator."""
    state = seed
    cells = []
    for _ in range(size * size // 4):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        cells.append((state >> 16) % colours)
    half = size // 2
    return lambda x, y: cells[((y % size) // 2) * half + (x % size) // 2]


def palette_of(*rgb):
    return list(rgb)


TWO_GREYS = palette_of(GREY_DARK, GREY_LIGHT)
BRICK_COLOURS = palette_of(MORTAR, BRICK, SHADE)
HEX_COLOURS = palette_of(HEX_EDGE, HEX_FILL)
TILE_COLOURS = palette_of((0x10, 0x10, 0x10), (0x58, 0x58, 0x58), (0xA0, 0xA0, 0xA0),
                          (0xE8, 0xE8, 0xE8))


def image(width, height, bits, pattern, colours):
    if bits == 24:
        return bmp(width, height, 24, lambda x, y: colours[pattern(x, y)])
    return bmp(width, height, bits, pattern, colours)


def runs(run, values, row_runs, rows, shift=0):
    """Rows of `row_runs` runs of `run` bytes of the values in turn, each row `shift` runs on."""
    out = bytearray()
    for r in range(rows):
        for k in range(row_runs):
            out += bytes((values[(k + r * shift) % len(values)],)) * run
    return bytes(out)


MEMBERS = [
    ("checker10-400x300.bmp", lambda: image(400, 300, 24, checker(10), TWO_GREYS)),
    ("checker20-400x300.bmp", lambda: image(400, 300, 24, checker(20), TWO_GREYS)),
    ("checker25-400x300.bmp", lambda: image(400, 300, 24, checker(25), TWO_GREYS)),
    ("checker16-640x480.bmp", lambda: image(640, 480, 24, checker(16), TWO_GREYS)),
    ("checker32-640x480.bmp", lambda: image(640, 480, 24, checker(32), TWO_GREYS)),
    ("checker8-128x88.bmp", lambda: image(128, 88, 24, checker(8), TWO_GREYS)),
    ("checker20-400x300-pal8.bmp", lambda: image(400, 300, 8, checker(20), TWO_GREYS)),
    ("checker16-640x480-pal8.bmp", lambda: image(640, 480, 8, checker(16), TWO_GREYS)),
    ("checker8-128x88-pal4.bmp", lambda: image(128, 88, 4, checker(8), TWO_GREYS)),
    ("checker20-400x300-pal1.bmp", lambda: image(400, 300, 1, checker(20), TWO_GREYS)),
    ("stripes-h8-400x300.bmp", lambda: image(400, 300, 24, stripes(8, "h"), TWO_GREYS)),
    ("stripes-v12-400x300.bmp", lambda: image(400, 300, 24, stripes(12, "v"), TWO_GREYS)),
    ("stripes-d10-400x300.bmp", lambda: image(400, 300, 24, stripes(10, "d"), TWO_GREYS)),
    ("stripes-d10-400x300-pal8.bmp", lambda: image(400, 300, 8, stripes(10, "d"), TWO_GREYS)),
    ("bricks-400x300.bmp", lambda: image(400, 300, 24, bricks(32, 12, 2), BRICK_COLOURS)),
    ("bricks-640x480.bmp", lambda: image(640, 480, 24, bricks(48, 16, 3), BRICK_COLOURS)),
    ("bricks-400x300-pal8.bmp", lambda: image(400, 300, 8, bricks(32, 12, 2), BRICK_COLOURS)),
    ("bricks-128x88-pal4.bmp", lambda: image(128, 88, 4, bricks(16, 8, 1), BRICK_COLOURS)),
    ("hexagons-400x300.bmp", lambda: image(400, 300, 24, hexagons(40), HEX_COLOURS)),
    ("hexagons-640x480.bmp", lambda: image(640, 480, 24, hexagons(56), HEX_COLOURS)),
    ("hexagons-400x300-pal8.bmp", lambda: image(400, 300, 8, hexagons(40), HEX_COLOURS)),
    ("tiles16-320x240.bmp", lambda: image(320, 240, 24, tile(16, 4, 7), TILE_COLOURS)),
    ("tiles16-320x240-pal8.bmp", lambda: image(320, 240, 8, tile(16, 4, 7), TILE_COLOURS)),
    ("tiles8-128x88-pal4.bmp", lambda: image(128, 88, 4, tile(8, 4, 11), TILE_COLOURS)),
    ("runs45-row1350.bin", lambda: runs(45, (0x00, 0xFF), 30, 200)),
    ("runs45-row1350-shifted.bin", lambda: runs(45, (0x11, 0xEE), 30, 200, shift=1)),
    ("runs37-row1332-3values.bin", lambda: runs(37, (0x20, 0x7F, 0xC3), 36, 150)),
    ("runs45-row900-small.bin", lambda: runs(45, (0x40, 0xC0), 20, 12)),
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, make in MEMBERS:
        path = os.path.join(folder, name)
        data = make()
        with open(path, "wb") as out:
            out.write(data)
        os.utime(path, (TIME, TIME))
        print(name, len(data))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Makes the GUI test theme's pictures from their description (pictures.txt).

    make_theme.py DESCRIPTION OUTPUT_FOLDER

Each picture is a canvas filled with one colour and then painted with shapes, in order:

    bitmap <file> <width>x<height> <fill colour>     a 24-bit Windows bitmap
    icon <file> <size> <fill colour>                 a 32-bit icon (the fill colour is transparent)
    glyphs <file> <cell width>x<cell height> <key>   a bitmap-font sheet of 3 rows of 31 cells:
                                                     cell i holds a square of colour (i, 100, 200)
                                                     inset by one pixel on the key colour
    palette <file>                                   a 256-entry palette file: entry i is red i / 2,
                                                     green 255 - i, blue i
      rect <x0>,<y0>-<x1>,<y1> <colour>              filled, right and bottom edges excluded
      round <x0>,<y0>-<x1>,<y1> <radius> <colour>    rectangle with rounded corners
      ellipse <x0>,<y0>-<x1>,<y1> <colour>
      random <seed> <percent> <colour>               paints <percent> of the pixels, picked by
                                                     a generator started from <seed>

Colours are six hexadecimal digits RRGGBB. '#' starts a comment.
"""
import os
import random
import struct
import sys


def colour(text):
    value = int(text, 16)
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255)


def corners(text):
    a, b = text.split("-")
    x0, y0 = (int(v) for v in a.split(","))
    x1, y1 = (int(v) for v in b.split(","))
    return x0, y0, x1, y1


class Canvas:
    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.pixels = [[fill] * width for _ in range(height)]

    def put(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, c)

    def round(self, x0, y0, x1, y1, r, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                cx = min(max(x, x0 + r), x1 - 1 - r)
                cy = min(max(y, y0 + r), y1 - 1 - r)
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def ellipse(self, x0, y0, x1, y1, c):
        rx, ry = (x1 - x0) / 2, (y1 - y0) / 2
        for y in range(y0, y1):
            for x in range(x0, x1):
                dx = (x + 0.5 - x0 - rx) / rx
                dy = (y + 0.5 - y0 - ry) / ry
                if dx * dx + dy * dy <= 1:
                    self.put(x, y, c)

    def random(self, seed, percent, c):
        chance = random.Random(seed)
        for y in range(self.height):
            for x in range(self.width):
                if chance.random() * 100 < percent:
                    self.put(x, y, c)


def write_bmp(path, canvas):
    stride = (canvas.width * 3 + 3) & ~3
    rows = b""
    for y in reversed(range(canvas.height)):
        row = b"".join(bytes((b, g, r)) for r, g, b in canvas.pixels[y])
        rows += row + b"\0" * (stride - len(row))
    header = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0, len(rows),
                         2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(rows), 0, 0, 54))
        out.write(header + rows)


def write_icon(path, canvas, key):
    size = canvas.width
    xor = b""
    for y in reversed(range(size)):
        xor += b"".join(bytes((b, g, r, 0 if (r, g, b) == key else 255))
                        for r, g, b in canvas.pixels[y])
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for y in reversed(range(size)):
        bits = bytearray(mask_stride)
        for x in range(size):
            if canvas.pixels[y][x] == key:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask),
                         0, 0, 0, 0)
    image = header + xor + mask
    with open(path, "wb") as out:
        out.write(struct.pack("<HHH", 0, 1, 1))
        out.write(struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22))
        out.write(image)


def write_palette(path):
    with open(path, "wb") as out:
        out.write(b"RIFF" + b"\0" * 20)
        for i in range(256):
            out.write(bytes((i, 255 - i, i // 2, 0)))  # blue, green, red, spare


def glyph_sheet(cell_w, cell_h, key):
    canvas = Canvas(cell_w * 31, cell_h * 3, key)
    for i in range(93):
        x0, y0 = (i % 31) * cell_w, (i // 31) * cell_h
        canvas.rect(x0 + 1, y0 + 1, x0 + cell_w - 1, y0 + cell_h - 1, (i, 100, 200))
    return canvas


def main(description, folder):
    pending = None

    def finish():
        if pending:
            kind, path, canvas, key = pending
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if kind == "icon":
                write_icon(path, canvas, key)
            else:
                write_bmp(path, canvas)

    for raw in open(description):
        words = raw.split("#", 1)[0].split()
        if not words:
            continue
        command, args = words[0], words[1:]
        if command in ("bitmap", "icon", "glyphs", "palette"):
            finish()
            pending = None
            path = os.path.join(folder, args[0])
            if command == "palette":
                os.makedirs(os.path.dirname(path), exist_ok=True)
                write_palette(path)
            elif command == "bitmap":
                w, h = (int(v) for v in args[1].split("x"))
                pending = ("bitmap", path, Canvas(w, h, colour(args[2])), None)
            elif command == "icon":
                size = int(args[1])
                pending = ("icon", path, Canvas(size, size, colour(args[2])), colour(args[2]))
            else:
                w, h = (int(v) for v in args[1].split("x"))
                pending = ("bitmap", path, glyph_sheet(w, h, colour(args[2])), None)
        elif command == "rect":
            pending[2].rect(*corners(args[0]), colour(args[1]))
        elif command == "round":
            pending[2].round(*corners(args[0]), int(args[1]), colour(args[2]))
        elif command == "ellipse":
            pending[2].ellipse(*corners(args[0]), colour(args[1]))
        elif command == "random":
            pending[2].random(int(args[0]), float(args[1]), colour(args[2]))
        else:
            sys.exit("unknown command: " + command)
    finish()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])

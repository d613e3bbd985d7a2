#!/usr/bin/env python3
"""Draws the builder's second predefined SEA icon (the first is the
program's own) and its drag cursors, so every image is ours and
reproducible:

  icon129.ico  a sheet of paper with a folded corner and a play triangle
  drop105.cur  the pointer with a small plus badge ("drop here")
  drop106.cur  the pointer with a red no-entry badge ("no drop here")

Each file holds one 32x32 32-bit image with alpha, the AND mask set where a
pixel is mostly transparent. Shapes are signed-distance functions, sampled
4x4 times per pixel. Usage: make_images.py output-folder
"""
import math
import os
import struct
import sys

SIZE = 32
GRID = 4


def box(x, y, x0, y0, x1, y1, r=0.0):
    """Signed distance to a rectangle with corners rounded by r (negative inside)."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - r


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def polygon(x, y, points):
    """Distance to a convex or simple polygon, negative inside (even-odd)."""
    inside = False
    best = float("inf")
    for i, (ax, ay) in enumerate(points):
        bx, by = points[i - 1]
        if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
            inside = not inside
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
    return -best if inside else best


def segment(x, y, ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) - width / 2


def shade(top, bottom, y):
    t = min(max(y / SIZE, 0.0), 1.0)
    return tuple(a + (b - a) * t for a, b in zip(top, bottom))


# A picture is a list of layers, back to front: (distance function, colour
# function). A dark rim of one pixel is drawn where the layer's edge is.
def sheet():
    rim = (60, 60, 70)
    page = [(6, 2), (20, 2), (27, 9), (27, 30), (6, 30)]
    fold = [(20, 2), (27, 9), (20, 9)]
    play = [(12, 12), (23, 18.5), (12, 25)]
    return [
        (lambda x, y: polygon(x, y, page), lambda x, y: shade((255, 255, 255), (222, 226, 234), y), rim),
        (lambda x, y: polygon(x, y, fold), lambda x, y: (196, 202, 214), rim),
        (lambda x, y: polygon(x, y, play), lambda x, y: shade((255, 170, 60), (220, 100, 20), y), (140, 60, 10)),
    ]


POINTER = [(1, 1), (1, 19), (5.5, 15), (9, 22.5), (12, 21), (8.5, 14), (14.5, 14)]


def pointer_layers():
    return [(lambda x, y: polygon(x, y, POINTER), lambda x, y: (255, 255, 255), (0, 0, 0))]


def drop_possible():
    return pointer_layers() + [
        (lambda x, y: box(x, y, 16, 18, 30, 31, 2), lambda x, y: (255, 255, 255), (0, 0, 0)),
        (lambda x, y: min(box(x, y, 22, 20.5, 24, 28.5), box(x, y, 19, 23.5, 27, 25.5)), lambda x, y: (0, 0, 0), None),
    ]


def no_drop():
    return pointer_layers() + [
        (lambda x, y: circle(x, y, 23, 24, 7.5), lambda x, y: (210, 30, 30), (120, 0, 0)),
        (lambda x, y: circle(x, y, 23, 24, 5), lambda x, y: (255, 255, 255), None),
        (lambda x, y: segment(x, y, 19.5, 20.5, 26.5, 27.5, 2.2), lambda x, y: (210, 30, 30), None),
    ]


def sample(layers, x, y):
    colour = None
    for distance, fill, rim in layers:
        d = distance(x, y)
        if d <= 0:
            colour = rim if rim is not None and d > -0.9 else fill(x, y)
    return colour


def render(layers):
    """Bottom-up rows of BGRA pixels, and the AND mask."""
    pixels = bytearray()
    mask = bytearray()
    for py in reversed(range(SIZE)):
        bits = 0
        for px in range(SIZE):
            total = [0.0, 0.0, 0.0]
            hits = 0
            for sy in range(GRID):
                for sx in range(GRID):
                    c = sample(layers, px + (sx + 0.5) / GRID, py + (sy + 0.5) / GRID)
                    if c is not None:
                        total = [t + v for t, v in zip(total, c)]
                        hits += 1
            alpha = round(255 * hits / (GRID * GRID))
            if hits:
                r, g, b = (round(t / hits) for t in total)
            else:
                r = g = b = 0
            pixels += bytes((b, g, r, alpha))
            if alpha < 128:
                bits |= 0x80000000 >> px
        mask += struct.pack(">I", bits)
    return bytes(pixels), bytes(mask)


def write(path, layers, hotspot=None):
    pixels, mask = render(layers)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    if hotspot is None:
        directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    else:
        directory = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, *hotspot, len(image), 22)
    with open(path, "wb") as out:
        out.write(directory + image)


def main():
    folder = sys.argv[1]
    write(os.path.join(folder, "icon129.ico"), sheet())
    write(os.path.join(folder, "drop105.cur"), drop_possible(), hotspot=(1, 1))
    write(os.path.join(folder, "drop106.cur"), no_drop(), hotspot=(1, 1))


if __name__ == "__main__":
    main()

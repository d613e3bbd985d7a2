#!/usr/bin/env python3
"""Draws the stub's icon: an opened parcel with an arrow rising out of it,
"this file unpacks itself". One 32x32 32-bit image with alpha, the only size
the builder replaces, so the image is exactly 40 + 32*32*4 + 32*4 = 4264 bytes.

Shapes are drawn at 8x8 samples per pixel and averaged, which gives soft
edges without any imaging library. Usage: make_icon.py output.ico
"""
import struct
import sys

SIZE = 32
SAMPLES = 8


def inside_polygon(x, y, points):
    hit = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


# Layers from back to front: (polygon, colour at the top, colour at the bottom).
BOX_BACK = [(5, 11), (16, 7), (27, 11), (16, 15)]
BOX_LEFT = [(5, 11), (16, 15), (16, 29), (5, 25)]
BOX_RIGHT = [(16, 15), (27, 11), (27, 25), (16, 29)]
FLAP_LEFT = [(5, 11), (16, 15), (12, 19), (1, 15)]
FLAP_RIGHT = [(16, 15), (27, 11), (31, 15), (20, 19)]
TAPE = [(14.6, 15.5), (17.4, 15.5), (17.4, 28.5), (14.6, 28.5)]
ARROW = [(16, 0.5), (24, 8.5), (19.5, 8.5), (19.5, 16), (12.5, 16), (12.5, 8.5), (8, 8.5)]

LAYERS = [
    (BOX_BACK, (96, 62, 30), (120, 80, 40)),
    (ARROW, (90, 170, 245), (30, 96, 196)),
    (BOX_LEFT, (224, 168, 92), (190, 130, 62)),
    (BOX_RIGHT, (200, 142, 72), (160, 104, 48)),
    (TAPE, (236, 214, 170), (214, 188, 140)),
    (FLAP_LEFT, (240, 190, 118), (214, 156, 88)),
    (FLAP_RIGHT, (226, 172, 100), (196, 138, 70)),
]
OUTLINE = (70, 44, 20)


def sample(x, y):
    """Colour and coverage of one sample point, or None when empty."""
    colour = None
    for points, top, bottom in LAYERS:
        if inside_polygon(x, y, points):
            t = min(max(y / SIZE, 0.0), 1.0)
            colour = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
    return colour


def near_edge(x, y):
    # A thin dark rim wherever a sample is filled but a neighbour at 0.6 px is not.
    if sample(x, y) is None:
        return False
    d = 0.6
    return any(sample(x + dx, y + dy) is None for dx, dy in ((d, 0), (-d, 0), (0, d), (0, -d)))


def pixel(px, py):
    r = g = b = a = 0.0
    n = SAMPLES * SAMPLES
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            c = sample(x, y)
            if c is None:
                continue
            if near_edge(x, y):
                c = OUTLINE
            r += c[0]
            g += c[1]
            b += c[2]
            a += 1
    if a == 0:
        return (0, 0, 0, 0)
    return (round(r / a), round(g / a), round(b / a), round(255 * a / n))


def main():
    rows = []
    for py in reversed(range(SIZE)):  # bottom-up, as bitmaps are stored
        row = bytearray()
        for px in range(SIZE):
            r, g, b, a = pixel(px, py)
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    xor = b"".join(rows)
    mask = bytes(SIZE * 4)  # the alpha channel decides; the AND mask is clear
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    assert len(image) == 4264
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    with open(sys.argv[1], "wb") as out:
        out.write(directory + image)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the application icon, ZM_Tasks.png: a task list on a blue tile.

Run it from this folder after changing the drawing; the PNG is kept in the
repository so the build needs no Python.
"""
import struct
import zlib

SIZE = 128
SAMPLES = 4  # per axis, for smooth edges

TILE = (32, 92, 168)
PAPER = (250, 250, 246)
INK = (70, 80, 96)
CHECK = (40, 160, 72)


def inside_rounded(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def near_segment(x, y, ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2


ROWS = (34, 62, 90)  # centres of the three task rows


def colour_at(x, y):
    """The colour of one sample point, or None outside the tile."""
    if not inside_rounded(x, y, 4, 4, 124, 124, 22):
        return None
    if not inside_rounded(x, y, 20, 14, 108, 114, 8):
        return TILE
    for i, cy in enumerate(ROWS):
        box = inside_rounded(x, y, 30, cy - 9, 48, cy + 9, 3)
        hole = inside_rounded(x, y, 33, cy - 6, 45, cy + 6, 2)
        if i < 2 and (near_segment(x, y, 32, cy, 38, cy + 7, 5) or near_segment(x, y, 38, cy + 7, 52, cy - 10, 5)):
            return CHECK
        if box and not hole:
            return INK
        if near_segment(x, y, 58, cy, 96, cy, 5):
            return INK
    return PAPER


def pixel(px, py):
    total = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            c = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            if c is not None:
                for k in range(3):
                    total[k] += c[k]
                total[3] += 1
    n = SAMPLES * SAMPLES
    if total[3] == 0:
        return (0, 0, 0, 0)
    return tuple(round(total[k] / total[3]) for k in range(3)) + (round(255 * total[3] / n),)


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    image = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open("ZM_Tasks.png", "wb") as out:
        out.write(png(SIZE, SIZE, image))

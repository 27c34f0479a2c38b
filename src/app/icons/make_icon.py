#!/usr/bin/env python3
"""Draws the application icon: a task list on a blue tile.

Writes ZM_Tasks.svg (the scalable icon) and ZM_Tasks-<N>.png for the usual
icon theme sizes, all from one description of the drawing. Run it from this
folder after changing the drawing; the files are kept in the repository so the
build needs no Python.
"""
import struct
import zlib

DESIGN = 128  # the drawing's own coordinates
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SAMPLES = 4  # per axis and pixel, for smooth edges

TILE = (32, 92, 168)
PAPER = (250, 250, 246)
INK = (70, 80, 96)
CHECK = (40, 160, 72)

TILE_BOX = (4, 4, 124, 124, 22)
PAPER_BOX = (20, 14, 108, 114, 8)
ROWS = (34, 62, 90)  # centres of the three task rows
CHECKED_ROWS = 2  # the first rows carry a tick
STROKE = 5


def box_outer(cy):
    return (30, cy - 9, 48, cy + 9, 3)


def box_inner(cy):
    return (33, cy - 6, 45, cy + 6, 2)


def tick(cy):
    return ((32, cy), (38, cy + 7), (52, cy - 10))


def row_line(cy):
    return ((58, cy), (96, cy))


# ---- raster ------------------------------------------------------------------

def inside_rounded(x, y, box):
    x0, y0, x1, y1, r = box
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def near_polyline(x, y, points, width):
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        if (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2:
            return True
    return False


def colour_at(x, y):
    """The colour of one point in design coordinates, or None outside the tile."""
    if not inside_rounded(x, y, TILE_BOX):
        return None
    if not inside_rounded(x, y, PAPER_BOX):
        return TILE
    for i, cy in enumerate(ROWS):
        if i < CHECKED_ROWS and near_polyline(x, y, tick(cy), STROKE):
            return CHECK
        if inside_rounded(x, y, box_outer(cy)) and not inside_rounded(x, y, box_inner(cy)):
            return INK
        if near_polyline(x, y, row_line(cy), STROKE):
            return INK
    return PAPER


def pixel(px, py, size):
    scale = DESIGN / size
    total = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            c = colour_at((px + (sx + 0.5) / SAMPLES) * scale, (py + (sy + 0.5) / SAMPLES) * scale)
            if c is not None:
                for k in range(3):
                    total[k] += c[k]
                total[3] += 1
    if total[3] == 0:
        return (0, 0, 0, 0)
    return tuple(round(total[k] / total[3]) for k in range(3)) + (round(255 * total[3] / SAMPLES ** 2),)


def png(size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = ([pixel(x, y, size) for x in range(size)] for y in range(size))
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


# ---- vector ------------------------------------------------------------------

def hex_colour(c):
    return "#%02x%02x%02x" % c


def rect(box, colour):
    x0, y0, x1, y1, r = box
    return f'<rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" rx="{r}" fill="{hex_colour(colour)}"/>'


def rounded_path(box):
    x0, y0, x1, y1, r = box
    return (f"M{x0 + r},{y0}H{x1 - r}A{r},{r} 0 0 1 {x1},{y0 + r}V{y1 - r}A{r},{r} 0 0 1 {x1 - r},{y1}"
            f"H{x0 + r}A{r},{r} 0 0 1 {x0},{y1 - r}V{y0 + r}A{r},{r} 0 0 1 {x0 + r},{y0}Z")


def stroke(points, colour):
    text = " ".join(f"{x},{y}" for x, y in points)
    return (f'<polyline points="{text}" fill="none" stroke="{hex_colour(colour)}" stroke-width="{STROKE}" '
            'stroke-linecap="round" stroke-linejoin="round"/>')


def svg():
    shapes = [rect(TILE_BOX, TILE), rect(PAPER_BOX, PAPER)]
    for i, cy in enumerate(ROWS):
        frame = rounded_path(box_outer(cy)) + rounded_path(box_inner(cy))
        shapes.append(f'<path d="{frame}" fill="{hex_colour(INK)}" fill-rule="evenodd"/>')
        shapes.append(stroke(row_line(cy), INK))
        if i < CHECKED_ROWS:
            shapes.append(stroke(tick(cy), CHECK))
    body = "\n  ".join(shapes)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{DESIGN}" height="{DESIGN}" '
            f'viewBox="0 0 {DESIGN} {DESIGN}">\n  {body}\n</svg>\n')


if __name__ == "__main__":
    with open("ZM_Tasks.svg", "w", encoding="ascii") as out:
        out.write(svg())
    for size in SIZES:
        with open(f"ZM_Tasks-{size}.png", "wb") as out:
            out.write(png(size))

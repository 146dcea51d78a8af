#!/usr/bin/env python3
"""Draws the interactor icons (32 x 32 RGBA PNGs) into the 32/ folder next to this script.

Run once; the PNGs are committed. Pure Python so it needs nothing beyond the interpreter.
Each icon is a rounded tile with a white symbol, supersampled for smooth edges.
"""
import math
import os
import struct
import zlib

SIZE, SAMPLES = 32, 4
TILE = (38, 112, 164)
EDGE = (22, 70, 110)
WHITE = (255, 255, 255)


def inside_polygon(x, y, poly):
    hit = False
    for i in range(len(poly)):
        (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % len(poly)]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def tile_distance(x, y):
    """Signed distance to the rounded tile, negative inside."""
    lo, hi, radius = 1.5, 30.5, 6
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return math.hypot(x - cx, y - cy) - radius


def segment_distance(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def pointer(x, y):
    arrow = [(9, 5), (9, 25), (14, 20.5), (17.5, 28), (21, 26.5), (17.5, 19), (24, 19)]
    return WHITE if inside_polygon(x, y, arrow) else None


def navigation(x, y):
    # Four arrows around a cross.
    c = 16
    if abs(x - c) < 1.6 and 8 < y < 24 or abs(y - c) < 1.6 and 8 < x < 24:
        return WHITE
    heads = [[(c, 4), (c - 5, 10), (c + 5, 10)], [(c, 28), (c - 5, 22), (c + 5, 22)],
             [(4, c), (10, c - 5), (10, c + 5)], [(28, c), (22, c - 5), (22, c + 5)]]
    return WHITE if any(inside_polygon(x, y, h) for h in heads) else None


def zoom(x, y):
    # A dashed rectangle under a magnifier.
    lens = math.hypot(x - 14, y - 14)
    if abs(lens - 7) < 1.5 or segment_distance(x, y, (19.5, 19.5), (27, 27)) < 2.2:
        return WHITE
    on_frame = (abs(x - 5) < 0.8 or abs(x - 27) < 0.8) and 5 <= y <= 27 or \
               (abs(y - 5) < 0.8 or abs(y - 27) < 0.8) and 5 <= x <= 27
    if on_frame and int((x + y) / 3) % 2 == 0 and lens > 9:
        return (190, 220, 240)
    return None


def splatting(x, y):
    # Overlapping soft blobs, brighter where they pile up.
    blobs = [(11, 12, 6), (20, 11, 5), (15, 20, 7), (23, 22, 4)]
    density = sum(math.exp(-((x - bx) ** 2 + (y - by) ** 2) / (2 * (r / 1.6) ** 2))
                  for bx, by, r in blobs)
    if density < 0.25:
        return None
    t = min(1.0, (density - 0.25) / 1.2)
    return (int(255), int(120 + 135 * t), int(40 + 180 * t))


def pixel(px, py, symbol):
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            d = tile_distance(x, y)
            if d > 0:
                continue
            colour = symbol(x, y) or (EDGE if d > -1.5 else TILE)
            for k in range(3):
                acc[k] += colour[k]
            acc[3] += 255
    if acc[3] == 0:
        return (0, 0, 0, 0)
    cover = acc[3] / 255
    alpha = int(round(acc[3] / (SAMPLES * SAMPLES)))
    return tuple(int(round(acc[k] / cover)) for k in range(3)) + (alpha,)


def png(rows):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


ICONS = {
    "plugin_interactor.png": pointer,
    "interactor_navigation.png": navigation,
    "interactor_zoom.png": zoom,
    "interactor_splatting.png": splatting,
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "32")
    os.makedirs(folder, exist_ok=True)
    for name, symbol in ICONS.items():
        rows = [[pixel(x, y, symbol) for x in range(SIZE)] for y in range(SIZE)]
        with open(os.path.join(folder, name), "wb") as out:
            out.write(png(rows))

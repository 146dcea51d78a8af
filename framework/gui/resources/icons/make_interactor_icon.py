#!/usr/bin/env python3
"""Draws the generic interactor icon (a pointer over a rounded tile), 32 x 32 RGBA PNG.

Run once; the PNG is committed. Pure Python so it needs nothing beyond the interpreter.
"""
import struct
import sys
import zlib

SIZE, SAMPLES = 32, 4
TILE = (38, 112, 164)
EDGE = (22, 70, 110)
POINTER = (255, 255, 255)
ARROW = [(9, 5), (9, 25), (14, 20.5), (17.5, 28), (21, 26.5), (17.5, 19), (24, 19)]


def inside_polygon(x, y, poly):
    hit = False
    for i in range(len(poly)):
        (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % len(poly)]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def rounded_distance(x, y, lo, hi, radius):
    """Signed distance to a rounded square, negative inside."""
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 - radius


def pixel(px, py):
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            d = rounded_distance(x, y, 1.5, 30.5, 6)
            if d > 0:
                continue
            colour = EDGE if d > -1.5 else TILE
            if inside_polygon(x, y, ARROW):
                colour = POINTER
            for k in range(3):
                acc[k] += colour[k]
            acc[3] += 255
    n = SAMPLES * SAMPLES
    alpha = acc[3] / n
    if alpha == 0:
        return (0, 0, 0, 0)
    cover = acc[3] / 255
    return tuple(int(round(acc[k] / cover)) for k in range(3)) + (int(round(alpha)),)


def png(width, height, rows):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(sys.argv[1] if len(sys.argv) > 1 else "plugin_interactor.png", "wb") as out:
        out.write(png(SIZE, SIZE, rows))

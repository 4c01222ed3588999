#!/usr/bin/env python3
"""Makes examples/geo/plan.png: the town plan the README's "From GPS and web
maps" places its marks on, 800 x 600 pixels, north up, 0.5 pixels a Web
Mercator metre, its top-left corner at 48.1420 N, 11.5650 E.

    docs/make-geo-example.py
"""
import math
import pathlib
import struct
import zlib

WIDTH, HEIGHT = 800, 600
R = 6378137.0
SCALE = 0.5
TOP, LEFT = 48.1420, 11.5650


def mercator(lat, lon):
    return R * math.radians(lon), R * math.asinh(math.tan(math.radians(lat)))


def pixel(lat, lon):
    x0, y0 = mercator(TOP, LEFT)
    x, y = mercator(lat, lon)
    return (x - x0) * SCALE, (y0 - y) * SCALE


def main():
    paper, street, edge, park, water, house = (
        (243, 238, 226), (255, 255, 255), (200, 190, 170), (190, 222, 170), (160, 200, 235),
        (222, 200, 180))
    rows = [[paper] * WIDTH for _ in range(HEIGHT)]

    def box(x0, y0, x1, y1, colour):
        for y in range(max(0, int(y0)), min(HEIGHT, int(y1))):
            for x in range(max(0, int(x0)), min(WIDTH, int(x1))):
                rows[y][x] = colour

    box(560, 0, 800, 120, park)                     # the garden north of the old town
    box(0, 520, 800, 560, water)                    # a canal along the south
    for x in (60, 210, 380, 540, 700):              # streets running north and south
        box(x - 9, 0, x + 9, HEIGHT, edge)
        box(x - 7, 0, x + 7, HEIGHT, street)
    for y in (90, 230, 370, 480):                   # streets running east and west
        box(0, y - 9, WIDTH, y + 9, edge)
        box(0, y - 7, WIDTH, y + 7, street)
    for lat, lon in ((48.1405, 11.5705), (48.1398, 11.5665), (48.1386, 11.5736),
                     (48.1374, 11.5755), (48.1351, 11.5763)):
        x, y = pixel(lat, lon)                      # the buildings the marks stand for
        box(x - 14, y - 10, x + 14, y + 10, house)
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    out = pathlib.Path(__file__).resolve().parent.parent / "examples" / "geo" / "plan.png"
    out.write_bytes(png)
    print(out, "written")
    for lat, lon in ((48.1410, 11.5660), (48.1410, 11.5780), (48.1360, 11.5660), (48.1360, 11.5780)):
        print("control point", lat, lon, "at pixel", *(round(v, 1) for v in pixel(lat, lon)))


main()

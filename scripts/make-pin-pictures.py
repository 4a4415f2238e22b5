#!/usr/bin/env python3
# Draws the footprint viewer's pin pictures into data/Img: for each pin
# number 1 to 22 a grey contact ("NN_dis.png") and a lit one ("NN.png").
# Plain circles; the number shows as the pin's tool tip.
import pathlib
import struct
import zlib

SIZE = 28
OUT = pathlib.Path(__file__).resolve().parent.parent / "data" / "Img"


def png(pixels):
    rows = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def contact(fill, rim):
    centre = (SIZE - 1) / 2
    pixels = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            d = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
            if d <= centre - 3:
                row.append(fill + (255,))
            elif d <= centre - 0.5:
                row.append(rim + (255,))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return png(pixels)


OUT.mkdir(parents=True, exist_ok=True)
idle = contact((170, 170, 170), (90, 90, 90))
lit = contact((255, 200, 0), (200, 40, 0))
for pin in range(1, 23):
    (OUT / f"{pin:02d}_dis.png").write_bytes(idle)
    (OUT / f"{pin:02d}.png").write_bytes(lit)

#!/usr/bin/env python3
"""Writes vaz_img_vaz/Pictures_ses_Photo.png, the picture the authoring tool
would leave for the element Photo on slide Pictures: 64 x 48 pixels, the left
half magenta, the right half teal, a white bar across the middle."""
import os
import struct
import zlib

WIDTH, HEIGHT = 64, 48
LEFT, RIGHT, BAR = (200, 30, 160), (30, 160, 200), (255, 255, 255)


def pixel(x, y):
    if HEIGHT // 2 - 2 <= y < HEIGHT // 2 + 2:
        return BAR
    return LEFT if x < WIDTH // 2 else RIGHT


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png():
    rows = b"".join(b"\0" + bytes(c for x in range(WIDTH) for c in pixel(x, y)) for y in range(HEIGHT))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)  # 8-bit RGB
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(os.path.join(here, "vaz_img_vaz"), exist_ok=True)
    with open(os.path.join(here, "vaz_img_vaz", "Pictures_ses_Photo.png"), "wb") as out:
        out.write(png())

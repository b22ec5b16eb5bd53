#!/usr/bin/env python3
"""Writes the pictures of the example, with nothing but the standard library:

  bilder/alpha.png    160 x 120, left half opaque green, right half blue at
                      half opacity (alpha 128)
  bilder/foto.jpg     128 x 96 baseline JPEG, four quadrants: red, blue,
                      yellow, dark grey
  bilder/zeichen.gif  64 x 48, left half red, right half the transparent colour
  vaz_img_vaz/Pictures_ses_Note.png
                      the picture the authoring tool leaves for the rich-text
                      element Note: three dark lines of "text" on pale paper
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(rel, data):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


# ---- PNG (8-bit RGBA) ---------------------------------------------------------------------------

def png(width, height, pixel):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


# ---- GIF (LZW without compression: a clear code before the table grows) -------------------------

def gif(width, height, palette, transparent, index):
    colours = b"".join(bytes(c) for c in palette)
    bits = (len(palette) - 1).bit_length()
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80 | (bits - 1), transparent, 0) + colours
    out += b"\x21\xf9\x04\x01\x00\x00" + bytes([transparent]) + b"\x00"  # transparent colour
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    min_size = 8
    clear, end = 1 << min_size, (1 << min_size) + 1
    codes = []
    pixels = [index(x, y) for y in range(height) for x in range(width)]
    for i, p in enumerate(pixels):
        if i % 250 == 0:
            codes.append(clear)
        codes.append(p)
    codes.append(end)
    acc, nbits, data = 0, 0, bytearray()
    for code in codes:  # all codes 9 bits wide: the table never reaches 512 entries
        acc |= code << nbits
        nbits += min_size + 1
        while nbits >= 8:
            data.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    if nbits:
        data.append(acc & 0xFF)
    out += bytes([min_size])
    for i in range(0, len(data), 255):
        block = data[i:i + 255]
        out += bytes([len(block)]) + block
    return out + b"\x00\x3b"


# ---- JPEG (baseline; every 8 x 8 block one colour, so only DC terms) -------------------------------

def jpeg(width, height, pixel):
    assert width % 8 == 0 and height % 8 == 0

    def segment(marker, body):
        return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body

    def ycbcr(rgb):
        r, g, b = rgb
        return (0.299 * r + 0.587 * g + 0.114 * b,
                128 - 0.168736 * r - 0.331264 * g + 0.5 * b,
                128 + 0.5 * r - 0.418688 * g - 0.081312 * b)

    out = b"\xff\xd8" + segment(0xE0, b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0")
    out += segment(0xDB, b"\x00" + bytes([1] * 64))  # quantisation: all ones
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + b"\x01\x11\x00\x02\x11\x00\x03\x11\x00")
    # DC table: the 12 size categories, 4-bit codes; AC table: end-of-block only.
    out += segment(0xC4, b"\x00" + bytes([0, 0, 0, 12] + [0] * 12) + bytes(range(12)))
    out += segment(0xC4, b"\x10" + bytes([1] + [0] * 15) + b"\x00")
    out += segment(0xDA, b"\x03\x01\x00\x02\x00\x03\x00\x00\x3f\x00")

    bits = []
    previous = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            values = ycbcr(pixel(bx, by))
            for k in range(3):
                dc = int(round(8 * (values[k] - 128)))
                diff = dc - previous[k]
                previous[k] = dc
                size = abs(diff).bit_length()
                bits += [int(b) for b in format(size, "04b")]
                if size:
                    extra = diff if diff > 0 else diff + (1 << size) - 1
                    bits += [int(b) for b in format(extra, "0%db" % size)]
                bits.append(0)  # end of block
    bits += [1] * (-len(bits) % 8)
    data = bytearray()
    for i in range(0, len(bits), 8):
        byte = int("".join(map(str, bits[i:i + 8])), 2)
        data.append(byte)
        if byte == 0xFF:
            data.append(0)
    return out + bytes(data) + b"\xff\xd9"


if __name__ == "__main__":
    write("bilder/alpha.png", png(160, 120, lambda x, y: (0, 160, 0, 255) if x < 80 else (0, 0, 255, 128)))

    def quadrant(x, y):
        if y < 48:
            return (220, 40, 40) if x < 64 else (40, 80, 220)
        return (230, 200, 0) if x < 64 else (40, 40, 40)

    write("bilder/foto.jpg", jpeg(128, 96, quadrant))
    write("bilder/zeichen.gif", gif(64, 48, [(255, 255, 255), (200, 0, 0), (0, 0, 0), (0, 0, 0)], 0,
                                     lambda x, y: 1 if x < 32 else 0))

    def note(x, y):
        line = y % 16
        if 4 <= line < 8 and 8 <= x < 248 - (y // 16) * 40:
            return (40, 40, 90, 255)
        return (250, 245, 220, 255)

    write("vaz_img_vaz/Pictures_ses_Note.png", png(256, 48, note))

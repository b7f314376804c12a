#!/usr/bin/env python3
"""Draws the program's pictures and writes them beside this script.

icon-32.png, icon-16.png: keyboard keys in the 16-colour VGA palette.
brondel.ico:             the same two images as 4-bit BMP icon entries.
gamepad.png:             43x44 RGBA, two hands holding a game pad before a screen.

Standard library only, so the pictures can be rebuilt anywhere.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The 16 colours of the VGA palette, in their usual order.
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DGRAY, LGRAY, WHITE, NAVY, BLUE = 0, 8, 7, 15, 4, 12
# Dark magenta is never drawn; in the PNGs it stands for "transparent".
CLEAR = 5

# 3x5 glyphs for the key caps.
GLYPHS = {
    "A": ["010", "101", "111", "101", "101"],
    "S": ["011", "100", "010", "001", "110"],
    "D": ["110", "101", "101", "101", "110"],
    "W": ["101", "101", "101", "111", "101"],
}


def key_cap(img, x, y, size, letter):
    """One raised key: light face, white top-left edge, dark bottom-right."""
    for j in range(size):
        for i in range(size):
            edge = i == 0 or j == 0 or i == size - 1 or j == size - 1
            if edge:
                c = BLACK
            elif i == size - 2 or j == size - 2:
                c = DGRAY
            elif i == 1 or j == 1:
                c = WHITE
            else:
                c = LGRAY
            img[y + j][x + i] = c
    if letter and size >= 9:
        glyph = GLYPHS[letter]
        gx = x + (size - 3) // 2
        gy = y + (size - 5) // 2
        for j, row in enumerate(glyph):
            for i, bit in enumerate(row):
                if bit == "1":
                    img[gy + j][gx + i] = NAVY


def draw_icon(size):
    img = [[CLEAR] * size for _ in range(size)]
    if size == 32:
        # W on top, A S D below, as a game's movement keys.
        key_cap(img, 11, 2, 11, "W")
        key_cap(img, 0, 14, 11, "A")
        key_cap(img, 11, 14, 11, "S")
        key_cap(img, 22, 14, 10, "D")
        # A blue space bar along the bottom.
        for y in range(27, 31):
            for x in range(2, 30):
                img[y][x] = BLUE if 27 < y < 30 and 2 < x < 29 else BLACK
    else:
        key_cap(img, 5, 0, 6, None)
        key_cap(img, 0, 6, 6, None)
        key_cap(img, 5, 6, 6, None)
        key_cap(img, 10, 6, 6, None)
        for y in range(13, 16):
            for x in range(1, 15):
                img[y][x] = BLUE if y == 14 and 1 < x < 14 else BLACK
    return img


def chunk(kind, data):
    body = kind + data
    return (struct.pack(">I", len(data)) + body
            + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))


def png(width, height, color_type, bit_depth, rows, extra=b""):
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def pack4(row):
    """Two 4-bit indices per byte, high nibble first, padded with 0."""
    out = bytearray()
    for i in range(0, len(row), 2):
        hi = row[i]
        lo = row[i + 1] if i + 1 < len(row) else 0
        out.append(hi << 4 | lo)
    return bytes(out)


def indexed_png(img):
    palette = b"".join(bytes(c) for c in VGA)
    alpha = bytes(0 if i == CLEAR else 255 for i in range(CLEAR + 1))
    extra = chunk(b"PLTE", palette) + chunk(b"tRNS", alpha)
    return png(len(img[0]), len(img), 3, 4, [pack4(r) for r in img], extra)


def bmp_icon_entry(img):
    """A 4-bit DIB as an icon holds it: double height, XOR rows then AND mask,
    both bottom-up, each row padded to 4 bytes."""
    size = len(img)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in VGA)
    xor_rows = b""
    and_rows = b""
    for row in reversed(img):
        pixels = pack4([BLACK if c == CLEAR else c for c in row])
        xor_rows += pixels + b"\x00" * (-len(pixels) % 4)
        bits = bytearray((size + 7) // 8)
        for x, c in enumerate(row):
            if c == CLEAR:
                bits[x // 8] |= 0x80 >> (x % 8)
        and_rows += bytes(bits) + b"\x00" * (-len(bits) % 4)
    return header + palette + xor_rows + and_rows


def ico(images):
    entries = [bmp_icon_entry(img) for img in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for img, data in zip(images, entries):
        size = len(img)
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    return out + b"".join(entries)


def draw_gamepad():
    w, h = 43, 44
    img = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def put(x, y, c):
        if 0 <= x < w and 0 <= y < h:
            img[y][x] = c + (255,) if len(c) == 3 else c

    def rect(x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                put(x, y, c)

    def ellipse(cx, cy, rx, ry, c):
        for y in range(int(cy - ry), int(cy + ry) + 1):
            for x in range(int(cx - rx), int(cx + rx) + 1):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                    put(x, y, c)

    # The screen: a dark frame, a blue picture with a little scene on it.
    rect(4, 0, 38, 22, (40, 40, 48))
    rect(6, 2, 36, 19, (24, 64, 168))
    rect(6, 15, 36, 19, (40, 140, 60))
    ellipse(30, 6, 2.5, 2.5, (250, 220, 60))
    rect(13, 11, 15, 14, (230, 60, 60))
    rect(18, 21, 24, 24, (40, 40, 48))
    # The game pad: a grey body with two grips.
    ellipse(9, 33, 7, 7, (150, 150, 160))
    ellipse(33, 33, 7, 7, (150, 150, 160))
    rect(9, 27, 33, 36, (150, 150, 160))
    rect(5, 31, 11, 32, (30, 30, 30))      # cross, across
    rect(7, 29, 8, 34, (30, 30, 30))       # cross, up and down
    ellipse(32, 30.5, 1.4, 1.4, (210, 40, 40))
    ellipse(35, 33, 1.4, 1.4, (40, 60, 210))
    rect(18, 31, 20, 32, (60, 60, 70))
    rect(23, 31, 25, 32, (60, 60, 70))
    # Two hands round the grips, thumbs on top.
    skin, shade = (236, 188, 150), (190, 140, 105)
    for cx in (6, 36):
        ellipse(cx, 39, 6, 4.5, skin)
        ellipse(cx, 42, 5, 2, shade)
        rect(cx - 4, 41, cx + 4, 43, skin)
    ellipse(12, 35, 3.2, 1.6, skin)
    ellipse(30, 35, 3.2, 1.6, skin)
    rows = [b"".join(bytes(p) for p in row) for row in img]
    return png(w, h, 6, 8, rows)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    icon32 = draw_icon(32)
    icon16 = draw_icon(16)
    write("icon-32.png", indexed_png(icon32))
    write("icon-16.png", indexed_png(icon16))
    write("brondel.ico", ico([icon32, icon16]))
    write("gamepad.png", draw_gamepad())


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the window's images, so that the build needs neither Python nor an
image editor:

  app/resources/BitBtn1Glyph.png   the import button's glyph, 32 x 16, 16 colours:
                                   enabled arrow | disabled arrow, olive background
  app/resources/MainIcon16.png     the application icon in its three sizes,
  app/resources/MainIcon32.png     256 colours with one transparent entry
  app/resources/MainIcon48.png
  app/resources/MainIcon.ico       the same three images for a Windows build
  app/resources/BitBtn1Glyph.bmp   the glyph again as a Windows bitmap resource

Run from the repository root after changing this script:  python3 tools/draw_images.py
Only the standard library is used; the PNG and ICO files are written by hand.
"""
import os
import struct
import sys
import zlib

OUT_DIR = os.path.join("app", "resources")

# The 16 colours of the classic Windows palette, in the usual order.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, OLIVE, GREY, RED, WHITE = (0, 0, 0), (128, 128, 0), (128, 128, 128), (255, 0, 0), (255, 255, 255)

# ---------------------------------------------------------------------------
# File writers


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_indexed_png(path, rows, palette, bit_depth, transparent_index=None):
    """rows: lists of palette indices. Colour type 3 (palette)."""
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    per_byte = 8 // bit_depth
    for row in rows:
        raw.append(0)  # filter: none
        for start in range(0, width, per_byte):
            byte = 0
            for i in range(per_byte):
                value = row[start + i] if start + i < width else 0
                byte |= value << (8 - bit_depth * (i + 1))
            raw.append(byte)
    data = b"\x89PNG\r\n\x1a\n"
    data += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, 3, 0, 0, 0))
    data += png_chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if transparent_index is not None:
        alpha = bytes(0 if i == transparent_index else 255 for i in range(transparent_index + 1))
        data += png_chunk(b"tRNS", alpha)
    data += png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def ico_bitmap(rows, palette, transparent_index):
    """One 8-bit icon image: header, 256-entry palette, XOR rows, AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    colours = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    colours += b"\0" * (4 * (256 - len(palette)))
    xor = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(rows):  # bottom-up
        xor += bytes(row)
        xor += b"\0" * ((4 - size % 4) % 4)
        bits = bytearray(mask_stride)
        for x, index in enumerate(row):
            if index == transparent_index:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colours + bytes(xor) + bytes(mask)


def write_indexed_bmp(path, rows, palette):
    """A 4-bit bitmap file, bottom-up, rows padded to four bytes."""
    height, width = len(rows), len(rows[0])
    stride = ((width * 4 + 31) // 32) * 4
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, index in enumerate(row):
            line[x // 2] |= index << (0 if x % 2 else 4)
        pixels += line
    colours = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 3780, 3780,
                       len(palette), 0)
    offset = 14 + len(info) + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(header + info + colours + bytes(pixels))


def write_ico(path, images):
    """images: (rows, palette, transparent_index) per size, smallest first."""
    blobs = [ico_bitmap(*image) for image in images]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (rows, _, _), blob in zip(images, blobs):
        size = len(rows)
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 8, len(blob), offset)
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(data + b"".join(blobs))


# ---------------------------------------------------------------------------
# The button glyph


def arrow_shape():
    """The set of pixels covered by the arrow, outline included, in a 16 x 16 cell.

    A shaft three pixels wide (outline, red, outline) runs from the top edge to
    row 6; the head starts just above the middle at nine pixels and narrows by
    one pixel a side every second row to a one-pixel tip in the bottom row."""
    shape = set()
    for y in range(0, 7):
        for x in (6, 7, 8):
            shape.add((x, y))
    half_widths = [4, 4, 3, 3, 2, 2, 1, 1, 0]
    for row, half in enumerate(half_widths):
        y = 7 + row
        for x in range(7 - half, 7 + half + 1):
            shape.add((x, y))
    return shape


def arrow_outline(shape):
    # The shaft leaves through the top edge, so above row 0 counts as inside.
    def inside(x, y):
        return (x, y) in shape or (y < 0 and (x, 0) in shape)

    return {(x, y) for (x, y) in shape
            if not all(inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))}


def draw_glyph():
    shape = arrow_shape()
    outline = arrow_outline(shape)
    image = [[OLIVE] * 32 for _ in range(16)]
    for (x, y) in shape:
        image[y][x] = BLACK if (x, y) in outline else RED
    # The disabled arrow: the outline etched, its white shadow one pixel down
    # and right beneath the grey line, the inside left open.
    for (x, y) in outline:
        if x + 1 < 16 and y + 1 < 16 and (x + 1, y + 1) not in outline:
            image[y + 1][16 + x + 1] = WHITE
    for (x, y) in outline:
        image[y][16 + x] = GREY
    rows = [[VGA16.index(c) for c in row] for row in image]
    write_indexed_png(os.path.join(OUT_DIR, "BitBtn1Glyph.png"), rows, VGA16, 4)
    write_indexed_bmp(os.path.join(OUT_DIR, "BitBtn1Glyph.bmp"), rows, VGA16)


# ---------------------------------------------------------------------------
# The application icon


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / float(dx * dx + dy * dy)))
    cx, cy = ax + t * dx, ay + t * dy
    return ((px - cx) ** 2 + (py - cy) ** 2) ** 0.5


def tick_coverage(x, y, points, radius):
    """Share of 4 x 4 samples of pixel (x, y) that lie on the tick's stroke."""
    hits = 0
    for sy in range(4):
        for sx in range(4):
            px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
            if any(segment_distance(px, py, *points[i], *points[i + 1]) <= radius
                   for i in range(len(points) - 1)):
                hits += 1
    return hits / 16.0


def blend(under, over, share):
    return tuple(int(round(u + (o - u) * share)) for u, o in zip(under, over))


def draw_square_and_tick(image, left, top, side, tick_points, tick_radius):
    for y in range(top, top + side):
        for x in range(left, left + side):
            edge = x in (left, left + side - 1) or y in (top, top + side - 1)
            image[y][x] = GREY if edge else WHITE
    size = len(image)
    for y in range(size):
        for x in range(size):
            share = tick_coverage(x, y, tick_points, tick_radius)
            if share == 0:
                continue
            if image[y][x] is None:
                # One bit of alpha: on the transparent ground a pixel is in or out.
                if share >= 0.5:
                    image[y][x] = RED
            else:
                image[y][x] = blend(image[y][x], RED, share)


def draw_icon_16():
    image = [[None] * 16 for _ in range(16)]
    draw_square_and_tick(image, 1, 4, 11, [(3.0, 9.0), (5.5, 11.5), (14.5, 1.5)], 1.0)
    return image


def draw_icon_band(size):
    """The 32 and 48 pixel icons: the square on a band of label-printer paper."""
    unit = size // 16  # 2 for 32 px, 3 for 48 px
    image = [[None] * size for _ in range(size)]
    top, bottom = unit, size - unit  # the band leaves one unit free above and below
    dark, pale = (0, 48, 152), (196, 222, 255)
    middle = (top + bottom - 1) / 2.0
    half = (bottom - top - 1) / 2.0
    for y in range(top, bottom):
        # Shaded like a roll: pale along the middle, darker toward both edges.
        t = abs(y - middle) / half
        colour = blend(pale, dark, t ** 1.6)
        for x in range(size):
            image[y][x] = colour
    # Feed holes: small white squares in a row along each edge of the band.
    for hole_top in (top + unit, bottom - 2 * unit):
        for x0 in range(unit, size, 2 * unit):
            for y in range(hole_top, hole_top + unit):
                for x in range(x0, min(x0 + unit, size)):
                    image[y][x] = WHITE
    side = 7 * unit
    left = (size - side) // 2
    s = unit / 2.0  # the tick was laid out for 32 pixels
    tick = [(left + 3 * s, left + 7.5 * s), (left + 6.5 * s, left + 11 * s),
            (left + 16.5 * s, left - 1.0 * s)]
    draw_square_and_tick(image, left, left, side, tick, 1.3 * s)
    return image


def index_image(image):
    """Palette rows with entry 0 transparent; at most 255 colours besides."""
    palette = [(0, 0, 0)]
    lookup = {}
    rows = []
    for row in image:
        out = []
        for colour in row:
            if colour is None:
                out.append(0)
                continue
            if colour not in lookup:
                lookup[colour] = len(palette)
                palette.append(colour)
            out.append(lookup[colour])
        rows.append(out)
    if len(palette) > 256:
        sys.exit("too many colours in an icon image: %d" % len(palette))
    return rows, palette


def draw_icons():
    images = []
    for size, image in ((16, draw_icon_16()), (32, draw_icon_band(32)), (48, draw_icon_band(48))):
        rows, palette = index_image(image)
        write_indexed_png(os.path.join(OUT_DIR, "MainIcon%d.png" % size), rows, palette, 8, 0)
        images.append((rows, palette, 0))
    write_ico(os.path.join(OUT_DIR, "MainIcon.ico"), images)


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    draw_glyph()
    draw_icons()


if __name__ == "__main__":
    main()

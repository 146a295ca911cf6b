#!/usr/bin/env python3
"""Draws the launcher's application icon and writes it as a Windows .ico file.

Usage: make_launcher_icon.py OUTPUT.ico [PREVIEW.png]

The icon holds twelve images, in this order: 768, 512 and 256 px as PNG (32-bit colour with
alpha); 48, 32 and 16 px as bitmaps at 32 bits per pixel (with alpha), then the same sizes at
8 bits per pixel (256 colours) and at 4 bits per pixel (16 colours), each with its 1-bit
transparency mask; the palettes are made of the artwork's own colours. The artwork, a blue tile with a white sound wave, is drawn
here from shapes, so the file is rebuilt from this script alone and comes out byte for byte the
same every time. PREVIEW.png, if given, receives the 256 px image for people to look at.

Python 3 standard library only.
"""

import math
import struct
import sys

from png_image import png

PNG_SIZES = (768, 512, 256)
BITMAP_SIZES = (48, 32, 16)
BITMAP_DEPTHS = (32, 8, 4)

TILE_TOP = (102, 153, 213)
TILE_BOTTOM = (38, 74, 140)
WAVE = (255, 255, 255)



def tile_colour(t):
    """The tile's gradient colour at height t (0 top, 1 bottom)."""
    return tuple(TILE_TOP[i] + (TILE_BOTTOM[i] - TILE_TOP[i]) * t for i in range(3))


def palette(shades, mixes, size):
    """Black first (the colour under transparent pixels), then `shades` steps of the tile's
    gradient each mixed with `mixes` levels of the wave's white, then white, padded with black
    to `size` colours."""
    colours = [(0, 0, 0)]
    for s in range(shades):
        tile = tile_colour(s / (shades - 1))
        for m in range(mixes):
            w = m / mixes
            colours.append(tuple(round(tile[i] * (1.0 - w) + WAVE[i] * w) for i in range(3)))
    colours.append(WAVE)
    assert len(colours) <= size
    return tuple(colours + [(0, 0, 0)] * (size - len(colours)))


PALETTE_256 = palette(21, 12, 256)
PALETTE_16 = palette(7, 2, 16)


def clamp01(x):
    return 0.0 if x < 0.0 else 1.0 if x > 1.0 else x


def rounded_square_distance(u, v, inset, radius):
    """Signed distance (in icon widths) from (u, v) to a centred rounded square."""
    half = 0.5 - inset - radius
    dx = abs(u - 0.5) - half
    dy = abs(v - 0.5) - half
    outside = math.hypot(max(dx, 0.0), max(dy, 0.0))
    inside = min(max(dx, dy), 0.0)
    return outside + inside - radius


WAVE_START, WAVE_END = 0.2, 0.8
WAVE_AMPLITUDE = 0.13
WAVE_FREQUENCY = 1.5 * 2.0 * math.pi / (WAVE_END - WAVE_START)


def wave_y(u):
    return 0.5 - WAVE_AMPLITUDE * math.sin((u - WAVE_START) * WAVE_FREQUENCY)


def wave_distance(u, v, half_width):
    """Distance (in icon widths) from (u, v) to the edge of the wave's stroke (round ends)."""
    # Newton steps towards the nearest point of the curve, starting straight above or below.
    k, a = WAVE_FREQUENCY, WAVE_AMPLITUDE
    t = u
    for _ in range(3):
        phase = (t - WAVE_START) * k
        y = 0.5 - a * math.sin(phase)
        dy = -a * k * math.cos(phase)
        ddy = a * k * k * math.sin(phase)
        gradient = (t - u) + (y - v) * dy
        curvature = 1.0 + dy * dy + (y - v) * ddy
        if curvature <= 0.0:
            break
        t -= gradient / curvature
    t = min(max(t, WAVE_START), WAVE_END)
    return math.hypot(u - t, v - wave_y(t)) - half_width


def draw(size):
    """The artwork at `size` px: rows of (r, g, b, a) tuples, top row first, straight alpha."""
    inset = 0.04 if size >= 32 else 0.0
    radius = 0.2
    half_width = max(0.045, 0.9 / size)
    pixel = 1.0 / size
    rows = []
    for y in range(size):
        v = (y + 0.5) * pixel
        t = clamp01((v - inset) / (1.0 - 2.0 * inset))
        tile = tile_colour(t)
        near_wave = abs(v - 0.5) <= WAVE_AMPLITUDE + half_width + 2.0 * pixel
        row = []
        for x in range(size):
            u = (x + 0.5) * pixel
            tile_alpha = clamp01(0.5 - rounded_square_distance(u, v, inset, radius) * size)
            if tile_alpha == 0.0:
                row.append((0, 0, 0, 0))
                continue
            wave_alpha = clamp01(0.5 - wave_distance(u, v, half_width) * size) if near_wave else 0.0
            wave_alpha *= tile_alpha
            alpha = wave_alpha + tile_alpha * (1.0 - wave_alpha)
            colour = tuple(
                round((WAVE[i] * wave_alpha + tile[i] * tile_alpha * (1.0 - wave_alpha)) / alpha)
                for i in range(3)
            )
            row.append(colour + (round(alpha * 255),))
        rows.append(row)
    return rows


def nearest(palette, colour):
    r, g, b = colour[:3]
    best, best_distance = 0, None
    for index, (pr, pg, pb) in enumerate(palette):
        distance = (pr - r) ** 2 + (pg - g) ** 2 + (pb - b) ** 2
        if best_distance is None or distance < best_distance:
            best, best_distance = index, distance
    return best


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def bitmap(rows, depth):
    """An icon bitmap: header, palette, colour rows and mask rows, bottom row first."""
    size = len(rows)
    palette = {8: PALETTE_256, 4: PALETTE_16}.get(depth, ())
    colour_rows = []
    mask_rows = []
    for row in reversed(rows):
        opaque = [p[3] >= 128 for p in row]
        if depth == 32:
            data = bytes(channel for p in row for channel in (p[2], p[1], p[0], p[3]))
        else:
            indices = [nearest(palette, p) if o else 0 for p, o in zip(row, opaque)]
            if depth == 8:
                data = bytes(indices)
            else:
                data = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, size, 2))
        colour_rows.append(padded(data))
        bits = bytearray((size + 7) // 8)
        for x, o in enumerate(opaque):
            if not o:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask_rows.append(padded(bytes(bits)))
    image = b"".join(colour_rows) + b"".join(mask_rows)
    header = struct.pack(
        "<IiiHHIIiiII", 40, size, 2 * size, 1, depth, 0, len(image), 0, 0, len(palette), 0
    )
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return header + colours + image


def icon(images):
    """images: (size, depth, data) in file order."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, depth, data in images:
        side = 0 if size >= 256 else size
        colour_count = 16 if depth == 4 else 0
        entries += struct.pack("<BBBBHHII", side, side, colour_count, 0, 1, depth, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(data for _, _, data in images)


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    images = []
    for size in PNG_SIZES:
        images.append((size, 32, png(draw(size))))
    drawn = {size: draw(size) for size in BITMAP_SIZES}
    for depth in BITMAP_DEPTHS:
        for size in BITMAP_SIZES:
            images.append((size, depth, bitmap(drawn[size], depth)))
    with open(argv[1], "wb") as out:
        out.write(icon(images))
    if len(argv) == 3:
        with open(argv[2], "wb") as out:
            out.write(images[2][2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

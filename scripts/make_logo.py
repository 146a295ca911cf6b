#!/usr/bin/env python3
"""Draws the maker's logo that the plug-in's editor shows at the top right of its window.

Usage: make_logo.py OUTPUT.png

The picture is 80 x 72 pixels and holds two frames of 80 x 36, one above the other: the upper
frame is shown while the logo button is released, the lower one while it is pressed. The
artwork, a blue badge with a white sound wave and three level bars, is drawn here from shapes,
so the file is rebuilt from this script alone and comes out byte for byte the same every time.

Python 3 standard library only.
"""

import math
import sys

from png_image import png

WIDTH, FRAME_HEIGHT = 80, 36

BADGE_TOP = (102, 153, 213)
BADGE_BOTTOM = (38, 74, 140)
PRESSED_TOP = (38, 74, 140)
PRESSED_BOTTOM = (22, 44, 90)
INK = (255, 255, 255)

SAMPLES = 4  # per axis, for anti-aliased edges


def clamp01(x):
    return 0.0 if x < 0.0 else 1.0 if x > 1.0 else x


def rounded_rect_distance(x, y, left, top, right, bottom, radius):
    """Signed distance (pixels) from (x, y) to a rounded rectangle; negative inside."""
    cx, cy = (left + right) / 2.0, (top + bottom) / 2.0
    hx, hy = (right - left) / 2.0 - radius, (bottom - top) / 2.0 - radius
    dx, dy = abs(x - cx) - hx, abs(y - cy) - hy
    return math.hypot(max(dx, 0.0), max(dy, 0.0)) + min(max(dx, dy), 0.0) - radius


def wave_y(x):
    """The sound wave's centre line: a damped sine across the badge's left part."""
    t = (x - 8.0) / 38.0
    return 18.0 - 9.0 * math.sin(t * 3.0 * math.pi) * (1.0 - 0.6 * t)


def on_wave(x, y, half_width):
    if x < 8.0 or x > 46.0:
        return False
    # Distance measured along the normal of the curve's local slope.
    slope = (wave_y(x + 0.25) - wave_y(x - 0.25)) / 0.5
    return abs(y - wave_y(x)) / math.sqrt(1.0 + slope * slope) <= half_width


BARS = ((52.0, 20.0), (60.0, 13.0), (68.0, 7.0))  # left edge, top; each 5 wide, down to 28


def on_bar(x, y):
    return any(left <= x <= left + 5.0 and top <= y <= 28.0 for left, top in BARS)


def frame(pressed):
    top_colour, bottom_colour = (PRESSED_TOP, PRESSED_BOTTOM) if pressed else (BADGE_TOP, BADGE_BOTTOM)
    shift = 1.0 if pressed else 0.0  # the pressed badge's ink sits one pixel lower
    rows = []
    for py in range(FRAME_HEIGHT):
        row = []
        for px in range(WIDTH):
            badge = ink = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    if rounded_rect_distance(x, y, 1.0, 1.0, 79.0, 35.0, 8.0) <= 0.0:
                        badge += 1.0
                        if on_wave(x, y - shift, 1.6) or on_bar(x, y - shift):
                            ink += 1.0
            badge /= SAMPLES * SAMPLES
            ink /= SAMPLES * SAMPLES
            if badge == 0.0:
                row.append((0, 0, 0, 0))
                continue
            t = clamp01(py / (FRAME_HEIGHT - 1.0))
            base = tuple(top_colour[i] + (bottom_colour[i] - top_colour[i]) * t for i in range(3))
            w = ink / badge
            colour = tuple(round(base[i] * (1.0 - w) + INK[i] * w) for i in range(3))
            row.append(colour + (round(badge * 255),))
        rows.append(row)
    return rows


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "wb") as out:
        out.write(png(frame(False) + frame(True)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

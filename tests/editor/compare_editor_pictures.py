#!/usr/bin/env python3
"""Draws one editor state natively (Cairo) and under Wine (the real Windows window, read back)
and compares the two pictures region by region: every view's rectangle from the layout JSON,
and the rest of the window. Run from CTest in the Windows lane; it needs the native build
(calvento-host, the bundle and the reference companion) and an X display, and skips (exit 77)
without them.

The state: four tools, two of them with long names and names outside ASCII, long and
non-ASCII preset names, a 19-character version, the first tool on, a preset chosen, the band
200 to 8000 Hz switched on, and the status line in red ("Comm" at 23).

What "the same" means, per region (ink: a pixel whose colour differs from the window's
background by more than INK_THRESHOLD in a channel; fonts come from two rasterizers, so
anti-aliasing and hinting differ by a pixel or so):
  - ink present in both or in neither;
  - ink extent (leftmost, rightmost, top and bottom ink pixel) within EXTENT_TOLERANCE_X
    pixels across and EXTENT_TOLERANCE_Y pixels down: a digit more or less in a field, a text
    aligned elsewhere or running on past a view show here;
  - ink amount within INK_TOLERANCE (relative, or INK_SLACK pixels for small marks): a
    different text of the same extent shows here;
  - mean ink colour within COLOUR_TOLERANCE per channel: a different text colour shows here.
Outside every view: at most OUTSIDE_INK ink pixels in each picture (a text not clipped to its
view shows here).
"""

import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77
INK_THRESHOLD = 48
EXTENT_TOLERANCE_X = 4
EXTENT_TOLERANCE_Y = 3
INK_TOLERANCE = 0.30
INK_SLACK = 12
COLOUR_TOLERANCE = 40
OUTSIDE_INK = 8

ANSWER = (
    '{"version":"1.2.3-beta.45678901",'
    '"tools":["DC removal","Gr\u00f6\u00dfe \u2013 \u00c9qualiseur f\u00fcr sehr lange Stimmen",'
    '"\u03a9\u03bc\u03ad\u03b3\u03b1","Polarity with a name far too long for its row"],'
    '"presets":[["Subtract mean","High-pass"],'
    '["Pr\u00e9r\u00e9glage num\u00e9ro un, bien plus long que son menu","b"],'
    '["\u00c4\u00f6\u00fc\u00df"],["Invert"]],"rangeMax":20000}'
)
EVENTS = [
    "--event", "click:50,90",          # tool 1 on
    "--event", "menu:400,90:1",        # its second preset
    "--event", "menu:400,130:0",       # tool 2: the long non-ASCII preset
    "--band", "200:8000",
    "--set", "Comm=0.23",
    "--event", "timer",
]


def read_png(path):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG, not interlaced."""
    data = open(path, "rb").read()
    pos, idat = 8, b""
    width = height = colour = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise ValueError("%s: unsupported PNG (depth %d, colour %d)" % (path, depth, colour))
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    bpp = 4 if colour == 6 else 3
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for r in range(height):
        kind = raw[r * (stride + 1)]
        line = bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        previous = line
    return width, height, rows


class Ink:
    """The ink of one region of a picture."""

    def __init__(self, rows, background, pixels):
        self.count = 0
        self.left = self.top = 10 ** 9
        self.right = self.bottom = -1
        total = [0, 0, 0]
        for x, y in pixels:
            p = rows[y][x]
            if max(abs(p[i] - background[i]) for i in range(3)) > INK_THRESHOLD:
                self.count += 1
                self.left, self.right = min(self.left, x), max(self.right, x)
                self.top, self.bottom = min(self.top, y), max(self.bottom, y)
                for i in range(3):
                    total[i] += p[i]
        self.colour = tuple(t // self.count for t in total) if self.count else None

    def describe(self):
        if not self.count:
            return "no ink"
        return "%d ink pixels in x %d..%d, y %d..%d, mean colour %s" % (
            self.count, self.left, self.right, self.top, self.bottom, self.colour)


def differences(native, wine):
    """Why two inks of one region are not the same (empty when they are)."""
    if native.count == 0 or wine.count == 0:
        return [] if native.count == wine.count else ["ink in one picture only"]
    found = []
    for name, a, b, limit in (("left", native.left, wine.left, EXTENT_TOLERANCE_X),
                              ("right", native.right, wine.right, EXTENT_TOLERANCE_X),
                              ("top", native.top, wine.top, EXTENT_TOLERANCE_Y),
                              ("bottom", native.bottom, wine.bottom, EXTENT_TOLERANCE_Y)):
        if abs(a - b) > limit:
            found.append("%s edge %d against %d (tolerance %d)" % (name, a, b, limit))
    allowed = max(INK_SLACK, INK_TOLERANCE * max(native.count, wine.count))
    if abs(native.count - wine.count) > allowed:
        found.append("ink %d against %d pixels (tolerance %d)" % (native.count, wine.count, allowed))
    if any(abs(native.colour[i] - wine.colour[i]) > COLOUR_TOLERANCE for i in range(3)):
        found.append("mean ink colour %s against %s" % (native.colour, wine.colour))
    return found


def compare(native_png, wine_png, layout):
    nw, nh, native = read_png(native_png)
    ww, wh, wine = read_png(wine_png)
    if (nw, nh) != (ww, wh) or (nw, nh) != (layout["frame"]["width"], layout["frame"]["height"]):
        return ["sizes differ: native %dx%d, Wine %dx%d, layout %dx%d" % (
            nw, nh, ww, wh, layout["frame"]["width"], layout["frame"]["height"])]
    background = tuple(layout["frame"]["background"][:3])
    covered = set()
    failures = []
    for view in layout["views"]:
        left, top, right, bottom = (int(round(v)) for v in view["rect"])
        pixels = [(x, y) for y in range(max(0, top), min(nh, bottom))
                  for x in range(max(0, left), min(nw, right))]
        covered.update(pixels)
        a, b = Ink(native, background, pixels), Ink(wine, background, pixels)
        found = differences(a, b)
        label = "view %d (%s %s, %s)" % (view["index"], view["class"], view["rect"],
                                         json.dumps(view.get("text", ""), ensure_ascii=False))
        if found:
            failures.append("%s: %s\n    native: %s\n    Wine:   %s" % (
                label, "; ".join(found), a.describe(), b.describe()))
    rest = [(x, y) for y in range(nh) for x in range(nw) if (x, y) not in covered]
    for name, rows in (("native", native), ("Wine", wine)):
        ink = Ink(rows, background, rest)
        if ink.count > OUTSIDE_INK:
            failures.append("outside every view, the %s picture has %s (at most %d allowed)" % (
                name, ink.describe(), OUTSIDE_INK))
    return failures


def wait_listening(process, out_path, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return False
        try:
            if "listening on" in open(out_path, encoding="utf-8", errors="replace").read():
                return True
        except OSError:
            pass
        time.sleep(0.05)
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native-build", required=True)
    parser.add_argument("--wine-host", required=True)
    parser.add_argument("--wine-bundle", required=True)
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--keep", help="folder to keep both pictures and layouts in")
    args = parser.parse_args()
    for name in ("native_build", "wine_host", "wine_bundle", "wine_run"):
        setattr(args, name, os.path.abspath(getattr(args, name)))

    native_host = os.path.join(args.native_build, "calvento-host")
    native_bundle = os.path.join(args.native_build, "Calvento.aaxplugin")
    companion = os.path.join(args.native_build, "companion", "reference-companion")
    for needed in (native_host, native_bundle, companion):
        if not os.path.exists(needed):
            print("SKIP: no native build to compare with (%s is missing); build the linux "
                  "preset first (scripts/test.sh builds what this needs)" % needed)
            return SKIP
    if not os.environ.get("DISPLAY"):
        print("SKIP: no X display for the Windows window (run under xvfb-run)")
        return SKIP

    work = tempfile.mkdtemp(prefix="calvento-pictures-")
    companion_process = None
    try:
        home = os.path.join(work, "home")
        os.makedirs(home)
        answer = os.path.join(work, "answer.txt")
        with open(answer, "w", encoding="utf-8") as f:
            f.write(ANSWER)
        out = os.path.join(work, "companion.out")
        env = dict(os.environ, HOME=home)
        companion_process = subprocess.Popen(
            [companion, "--parameters-answer", answer, "--profile", home],
            stdout=open(out, "w"), stderr=subprocess.STDOUT, env=env)
        if not wait_listening(companion_process, out):
            print("the reference companion does not listen:\n" + open(out).read())
            return 1

        native = subprocess.run(
            [native_host, "--plugin", native_bundle, "editor", "--png", "native.png",
             "--layout", "native.json"] + EVENTS,
            cwd=work, env=env, capture_output=True, text=True)
        if native.returncode != 0:
            print("native calvento-host failed (%d): %s" % (native.returncode, native.stderr))
            return 1
        wine = subprocess.run(
            [args.wine_run, args.wine_host, "--plugin",
             os.path.relpath(args.wine_bundle, work), "editor", "--png", "wine.png",
             "--layout", "wine.json"] + EVENTS,
            cwd=work, capture_output=True, text=True)
        if wine.returncode != 0:
            print("calvento-host.exe under Wine failed (%d): %s" % (wine.returncode, wine.stderr))
            return 1

        layout = json.load(open(os.path.join(work, "native.json"), encoding="utf-8"))
        wine_layout = json.load(open(os.path.join(work, "wine.json"), encoding="utf-8"))
        failures = []
        if layout != wine_layout:
            failures.append("the layouts differ:\n  native: %s\n  Wine:   %s" % (
                json.dumps(layout, ensure_ascii=False), json.dumps(wine_layout, ensure_ascii=False)))
        failures += compare(os.path.join(work, "native.png"), os.path.join(work, "wine.png"), layout)
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            for name in ("native.png", "wine.png", "native.json", "wine.json"):
                shutil.copy(os.path.join(work, name), args.keep)
        if failures:
            print("The native and the Windows pictures of one editor state differ:")
            for failure in failures:
                print("- " + failure)
            return 1
        print("The native and the Windows pictures agree in all %d views and outside them."
              % len(layout["views"]))
        return 0
    finally:
        if companion_process is not None:
            companion_process.terminate()
            try:
                companion_process.wait(10)
            except subprocess.TimeoutExpired:
                companion_process.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

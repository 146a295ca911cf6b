"""Writes PNG pictures (8-bit RGBA, "Sub" filter) with the Python standard library only.

The output depends only on the pixels, so pictures drawn at build time come out byte for byte
the same every time."""

import struct
import zlib


def png(rows):
    """PNG bytes of an RGBA picture given as rows of (r, g, b, a) tuples, top row first."""
    height = len(rows)
    width = len(rows[0]) if rows else 0

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = bytearray()
    for row in rows:
        # Filter "Sub": each byte minus the byte of the pixel to its left.
        flat = bytes(channel for p in row for channel in p)
        raw.append(1)
        raw.extend(flat[:4])
        raw.extend((flat[i] - flat[i - 4]) & 0xFF for i in range(4, len(flat)))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + chunk(b"IEND", b"")
    )

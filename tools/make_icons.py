#!/usr/bin/env python3
"""Draws the launcher's icon (a rounded square with a stylised R) and writes the icon files of
config/icons: PNGs, a PNG-based .ico and .icns, and 32x32.rgba, the raw window icon."""
import math
import os
import struct
import sys
import zlib

BACKGROUND_TOP = (36, 52, 96)
BACKGROUND_BOTTOM = (20, 31, 58)
ACCENT = (255, 196, 72)


def inside_rounded_square(x, y, size, radius):
    cx = min(max(x, radius), size - radius)
    cy = min(max(y, radius), size - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_letter(u, v):
    """The letter R on the unit square (u right, v down)."""
    stem = 0.28 <= u <= 0.40 and 0.22 <= v <= 0.78
    bowl_dist = math.hypot((u - 0.46) / 0.20, (v - 0.38) / 0.16)
    bowl = 0.72 <= bowl_dist <= 1.0 and u >= 0.40
    bowl_bar = 0.40 <= u <= 0.46 and (0.22 <= v <= 0.28 or 0.48 <= v <= 0.54)
    leg = 0.50 <= v <= 0.78 and abs((u - 0.44) - (v - 0.50) * 0.85) <= 0.06
    return stem or bowl or bowl_bar or leg


def render(size):
    radius = size * 0.22
    samples = 4
    pixels = bytearray()
    for y in range(size):
        for x in range(size):
            coverage = 0
            letter = 0
            for sy in range(samples):
                for sx in range(samples):
                    px = x + (sx + 0.5) / samples
                    py = y + (sy + 0.5) / samples
                    if inside_rounded_square(px, py, size, radius):
                        coverage += 1
                        if inside_letter(px / size, py / size):
                            letter += 1
            total = samples * samples
            t = y / max(1, size - 1)
            base = [round(a + (b - a) * t) for a, b in zip(BACKGROUND_TOP, BACKGROUND_BOTTOM)]
            if coverage:
                mix = letter / coverage
                colour = [round(b + (a - b) * mix) for a, b in zip(ACCENT, base)]
            else:
                colour = base
            pixels += bytes(colour) + bytes([round(255 * coverage / total)])
    return bytes(pixels)


def png(size, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + rgba[y * size * 4:(y + 1) * size * 4] for y in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def ico(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset + len(blobs))
        blobs += data
    return header + entries + blobs


def icns(images):
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in images)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    rendered = {size: render(size) for size in (32, 128, 256, 512)}
    pngs = {size: png(size, rgba) for size, rgba in rendered.items()}
    files = {
        "32x32.png": pngs[32],
        "128x128.png": pngs[128],
        "128x128@2x.png": pngs[256],
        "icon.png": pngs[512],
        "icon.ico": ico([(32, pngs[32]), (128, pngs[128]), (256, pngs[256])]),
        "icon.icns": icns([(b"ic07", pngs[128]), (b"ic08", pngs[256]), (b"ic09", pngs[512])]),
        "32x32.rgba": rendered[32],
    }
    for name, data in files.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "config", "icons"))

#!/usr/bin/env python3
"""Checks that the committed demo assets are what tools/make_demo_assets.py generates now, so a
change to the generator's art cannot be forgotten in demo/assets. PNG files are compared by
their decoded header and pixel rows, the other files by their text."""
import os
import struct
import sys
import tempfile
import zlib

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE_ROOT, "tools"))
import make_demo_assets  # noqa: E402

ASSETS = os.path.join(SOURCE_ROOT, "demo", "assets")
FILES = ["sprites.png", "sprites.json", "font.png", "font.fnt"]


def png_content(path):
    """(IHDR fields, uncompressed scanlines) of a PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, header, idat = 8, None, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    return header, zlib.decompress(idat)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as fresh:
        make_demo_assets.generate(fresh)
        for name in FILES:
            committed, generated = os.path.join(ASSETS, name), os.path.join(fresh, name)
            if name.endswith(".png"):
                same = png_content(committed) == png_content(generated)
            else:
                with open(committed) as a, open(generated) as b:
                    same = a.read() == b.read()
            if not same:
                failures += 1
                print(f"demo/assets/{name} differs from what tools/make_demo_assets.py makes: run it again")
    print(f"{len(FILES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

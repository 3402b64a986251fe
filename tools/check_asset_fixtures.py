#!/usr/bin/env python3
"""Checks that the committed fixtures of one asset library are what tools/make_asset_fixtures.py
generates now. PNG files (loose or inside the .pyxel archive) are compared by header and decoded
rows, everything else byte for byte, so a change of zlib's output alone is no failure.

Usage: tools/check_asset_fixtures.py pyxel|bmfont
"""
import io
import os
import struct
import sys
import tempfile
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import make_asset_fixtures  # noqa: E402


def png_content(data):
    pos, header, idat = 8, None, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    return header, zlib.decompress(idat)


def content(name, data):
    """What must match: PNG pixels, the entries of an archive, or the bytes themselves."""
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        return png_content(data)
    if name.endswith(".pyxel"):
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            return [(entry, content(entry, archive.read(entry))) for entry in archive.namelist()]
    return data


def main():
    library = sys.argv[1]
    failures = checked = 0
    with tempfile.TemporaryDirectory() as fresh:
        for generated in make_asset_fixtures.generate(fresh):
            relative = os.path.relpath(generated, fresh)
            if relative.split(os.sep)[0] != library:
                continue
            checked += 1
            with open(generated, "rb") as a, open(os.path.join(ROOT, relative), "rb") as b:
                if content(relative, a.read()) != content(relative, b.read()):
                    failures += 1
                    print(f"{relative} differs from what tools/make_asset_fixtures.py makes: run it again")
    print(f"{checked - failures} passed, {failures} failed")
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Generates the PNG decoder's table of real files: one PNG of every colour type and bit depth,
plain and interlaced, written by ImageMagick's encoder (its own filter choices, compression
levels and chunk layout, several image data chunks for the larger ones), and palette PNGs, which
the decoder refuses. Every sample comes from one formula, which core/tests/test_png_files.cpp
computes again to check each decoded pixel.

Usage: tools/make_png_fixtures.py [source root]   (default: the root above this script)
The files land in core/tests/data/png of that root. Needs ImageMagick's convert (tools/setup.sh
installs it).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
TUPLE_TYPES = {1: "GRAYSCALE", 2: "GRAYSCALE_ALPHA", 3: "RGB", 4: "RGB_ALPHA"}

# (file, width, height, colour type, bit depth, interlaced, ImageMagick quality: zlib level
# times ten plus the filter, 0 to 4 one filter for every row, 5 adaptive).
FILES = [
    ("gray1.png", 13, 11, 0, 1, False, 90),
    ("gray1_interlaced.png", 13, 11, 0, 1, True, 95),
    ("gray2.png", 13, 11, 0, 2, False, 71),
    ("gray2_interlaced.png", 13, 11, 0, 2, True, 75),
    ("gray4.png", 13, 11, 0, 4, False, 62),
    ("gray4_interlaced.png", 13, 11, 0, 4, True, 75),
    ("gray8.png", 13, 11, 0, 8, False, 93),
    ("gray8_interlaced.png", 13, 11, 0, 8, True, 14),
    ("gray16.png", 13, 11, 0, 16, False, 94),
    ("gray16_interlaced.png", 13, 11, 0, 16, True, 95),
    ("rgb8.png", 13, 11, 2, 8, False, 91),
    ("rgb8_interlaced.png", 13, 11, 2, 8, True, 92),
    ("rgb16.png", 13, 11, 2, 16, False, 93),
    ("rgb16_interlaced.png", 13, 11, 2, 16, True, 5),
    ("gray_alpha8.png", 13, 11, 4, 8, False, 94),
    ("gray_alpha8_interlaced.png", 13, 11, 4, 8, True, 90),
    ("gray_alpha16.png", 13, 11, 4, 16, False, 95),
    ("gray_alpha16_interlaced.png", 13, 11, 4, 16, True, 91),
    ("rgba8.png", 13, 11, 6, 8, False, 72),
    ("rgba8_interlaced.png", 13, 11, 6, 8, True, 95),
    ("rgba16.png", 13, 11, 6, 16, False, 63),
    ("rgba16_interlaced.png", 13, 11, 6, 16, True, 94),
    # Sizes at which some interlacing passes are empty.
    ("gray8_1x1_interlaced.png", 1, 1, 0, 8, True, 95),
    ("rgba8_3x2_interlaced.png", 3, 2, 6, 8, True, 95),
    ("gray1_9x1_interlaced.png", 9, 1, 0, 1, True, 95),
    # Larger ones, in several image data chunks.
    ("rgb8_large.png", 301, 97, 2, 8, False, 95),
    ("rgba16_large_interlaced.png", 129, 67, 6, 16, True, 95),
    # Palettes: refused.
    ("palette1.png", 13, 11, 3, 1, False, 95),
    ("palette8_interlaced.png", 13, 11, 3, 8, True, 95),
]


def sample(x, y, channel, depth):
    """The formula of core/tests/test_png_files.cpp: a sample at full bit depth."""
    h = x * 73 + y * 151 + channel * 89 + x * y * 31 + 17
    return ((h * 40503) & 0xFFFF) >> (16 - depth)


def pam(width, height, colour_type, depth):
    """A PAM file of the samples, at the PNG's bit depth (a palette PNG: gray of 2^depth levels)."""
    channels = CHANNELS[colour_type]
    maxval = (1 << depth) - 1
    header = "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n" % (
        width, height, channels, maxval, TUPLE_TYPES[channels])
    pack = ">H" if depth == 16 else ">B"
    body = b"".join(struct.pack(pack, sample(x, y, c, depth))
                    for y in range(height) for x in range(width) for c in range(channels))
    return header.encode() + body


# Files made from others by cutting their image data into chunks of another size, as some encoders
# write them (the stream itself unchanged): (file, from file, chunk size, whether the stream's last
# 4 bytes, its checksum, go in a chunk of their own followed by an empty one).
RECHUNKED = [
    ("rgba8_idat16.png", "rgba8.png", 16, False),
    ("rgb16_interlaced_idat7.png", "rgb16_interlaced.png", 7, False),
    ("gray8_checksum_apart.png", "gray8.png", 1 << 20, True),
    ("gray2_interlaced_checksum_apart.png", "gray2_interlaced.png", 1 << 20, True),
]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def rechunked(png, size, checksum_apart):
    """The PNG with its image data cut into chunks of `size` bytes, where the first one stood."""
    pos, before, stream, after = 8, b"", b"", b""
    while pos < len(png):
        (length,) = struct.unpack(">I", png[pos:pos + 4])
        kind, whole = png[pos + 4:pos + 8], png[pos:pos + 12 + length]
        if kind == b"IDAT":
            stream += png[pos + 8:pos + 8 + length]
        elif stream:
            after += whole
        else:
            before += whole
        pos += 12 + length
    tail = b""
    if checksum_apart:
        stream, tail = stream[:-4], chunk(b"IDAT", stream[-4:]) + chunk(b"IDAT", b"")
    pieces = b"".join(chunk(b"IDAT", stream[i:i + size]) for i in range(0, len(stream), size))
    return png[:8] + before + pieces + tail + after


def header_of(png):
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", png[16:29])
    chunks, pos = [], 8
    while pos < len(png):
        (length,) = struct.unpack(">I", png[pos:pos + 4])
        kind = png[pos + 4:pos + 8]
        assert zlib.crc32(png[pos + 4:pos + 8 + length]) == struct.unpack(">I", png[pos + 8 + length:pos + 12 + length])[0]
        chunks.append(kind.decode())
        pos += 12 + length
    return (width, height, colour_type, depth, interlace == 1), chunks


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "core", "tests", "data", "png")
    os.makedirs(out, exist_ok=True)
    convert = shutil.which("convert", path="/usr/bin") or "convert"
    with tempfile.TemporaryDirectory() as work:
        for name, width, height, colour_type, depth, interlaced, quality in FILES:
            source = os.path.join(work, name + ".pam")
            with open(source, "wb") as f:
                f.write(pam(width, height, colour_type, depth))
            target = os.path.join(out, name)
            subprocess.run([convert, source, "-quality", str(quality), "-interlace", "PNG" if interlaced else "None",
                            "-define", "png:color-type=%d" % colour_type, "-define", "png:bit-depth=%d" % depth,
                            "-define", "png:exclude-chunks=date,time", "PNG:" + target], check=True)
            with open(target, "rb") as f:
                got, chunks = header_of(f.read())
            wanted = (width, height, colour_type, depth, interlaced)
            if got != wanted:
                sys.exit("%s: convert wrote %s, not %s" % (name, got, wanted))
            print("%s: %d bytes, chunks %s" % (name, os.path.getsize(target), " ".join(chunks)))
    for name, source, size, checksum_apart in RECHUNKED:
        with open(os.path.join(out, source), "rb") as f:
            png = rechunked(f.read(), size, checksum_apart)
        header_of(png)
        with open(os.path.join(out, name), "wb") as f:
            f.write(png)
        print("%s: %d bytes, from %s" % (name, len(png), source))


if __name__ == "__main__":
    main()

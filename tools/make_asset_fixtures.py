#!/usr/bin/env python3
"""Generates the test fixtures of the asset libraries: a Pyxel Edit document (a ZIP archive of
"docData.json" and one PNG per layer, laid out as the editor saves it), a few hostile documents
that a loader must refuse quickly, and a BMFont font (a text description written the way common
generators write it, with its PNG page). Standard library only; the PNG writer is the demo assets'
one.

Usage: tools/make_asset_fixtures.py [source root]   (default: the root above this script)
The files land in pyxel/tests/data and bmfont/tests/data of that root.
"""
import json
import os
import struct
import sys
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_demo_assets import png_bytes  # noqa: E402

CLEAR = (0, 0, 0, 0)

# --- Pyxel Edit document -------------------------------------------------------------------------
# A 32x16 canvas of 8x8 tiles (4 columns, 2 rows, tiles numbered row by row). Layers are listed top
# first: layer 0 is hidden (white everywhere: it must not show), layer 1 is drawn at half opacity
# (blue over the left half of tile 2, green over all of tile 7), layer 2 holds one solid colour per
# tile (tile 7 left clear).
PYXEL_CANVAS = (32, 16)
PYXEL_TILE = (8, 8)
TILE_COLOURS = [(200, 0, 0, 255), (0, 200, 0, 255), (200, 0, 0, 255), (0, 0, 200, 255),
                (200, 200, 0, 255), (0, 200, 200, 255), (200, 0, 200, 255), CLEAR]
PYXEL_ANIMATIONS = [
    {"name": "walk", "baseTile": 1, "length": 3, "frameDuration": 100, "frameDurationMultipliers": [100, 50, 200]},
    {"name": "idle", "baseTile": 7, "length": 1, "frameDuration": 250, "frameDurationMultipliers": [100]},
]


def tile_box(tile):
    columns = PYXEL_CANVAS[0] // PYXEL_TILE[0]
    x, y = (tile % columns) * PYXEL_TILE[0], (tile // columns) * PYXEL_TILE[1]
    return x, y, x + PYXEL_TILE[0], y + PYXEL_TILE[1]


def layer_pixels(paint):
    """Rows of RGBA tuples: paint(x, y) gives each pixel."""
    width, height = PYXEL_CANVAS
    return [[paint(x, y) for x in range(width)] for y in range(height)]


def inside(tile, x, y, left_half=False):
    x0, y0, x1, y1 = tile_box(tile)
    if left_half:
        x1 = x0 + PYXEL_TILE[0] // 2
    return x0 <= x < x1 and y0 <= y < y1


def pyxel_layers():
    hidden = layer_pixels(lambda x, y: (255, 255, 255, 255))
    glaze = layer_pixels(lambda x, y: (0, 0, 255, 255) if inside(2, x, y, left_half=True)
                         else (0, 255, 0, 255) if inside(7, x, y) else CLEAR)
    tiles = layer_pixels(lambda x, y: TILE_COLOURS[next(t for t in range(8) if inside(t, x, y))])
    return [({"name": "Sketch", "alpha": 255, "hidden": True}, hidden),
            ({"name": "Glaze", "alpha": 128, "hidden": False}, glaze),
            ({"name": "Tiles", "alpha": 255, "hidden": False}, tiles)]


def pyxel_doc_data(layers):
    width, height = PYXEL_CANVAS
    tile_width, tile_height = PYXEL_TILE
    return {
        "name": "walker",
        "version": "0.4.8",
        "tileset": {"tileWidth": tile_width, "tileHeight": tile_height, "tilesWide": 8, "fixedWidth": True,
                    "numTiles": 0},
        "canvas": {
            "width": width, "height": height, "tileWidth": tile_width, "tileHeight": tile_height,
            "numLayers": len(layers),
            "layers": {str(i): dict(meta, blendMode="normal", soloed=False, muted=False, tileRefs={})
                       for i, (meta, _) in enumerate(layers)},
        },
        "palette": {"numColors": 0, "colors": {}, "width": 8, "height": 1},
        "animations": {str(i): animation for i, animation in enumerate(PYXEL_ANIMATIONS)},
    }


def zip_archive(entries, method=zipfile.ZIP_DEFLATED):
    """An archive of (name, bytes) entries; they carry a fixed time stamp so the output is repeatable."""
    import io
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = method
            archive.writestr(info, data)
    return out.getvalue()


def pyxel_document():
    """The .pyxel archive's bytes."""
    layers = pyxel_layers()
    entries = [("docData.json", json.dumps(pyxel_doc_data(layers), indent=1, sort_keys=True).encode())]
    entries += [(f"layer{i}.png", png_bytes(*PYXEL_CANVAS, pixels)) for i, (_, pixels) in enumerate(layers)]
    return zip_archive(entries)


def black_png(side):
    """A square 1-bit grayscale PNG, all black: 4096 x 4096 pixels take 2 KiB."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = bytes(side * (1 + (side + 7) // 8))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 1, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


# Hostile documents: each is a few kilobytes that once cost a crash, gigabytes or minutes.
def hostile_canvas(width=16, height=8, layers=0):
    return {"width": width, "height": height, "tileWidth": 8, "tileHeight": 8, "numLayers": layers,
            "layers": {str(i): {"name": f"layer {i}", "alpha": 255, "hidden": False} for i in range(layers)}}


def hostile_pyxel_documents():
    """File name -> bytes."""
    # canvas.width an array nested 100,000 levels deep.
    depth = 100000
    deep = json.dumps({"canvas": dict(hostile_canvas(), width="WIDTH")}).replace('"WIDTH"', "[" * depth + "]" * depth)
    # docData.json of 16 MiB (a valid document, then white space) from a few dozen bytes of bzip2.
    head = json.dumps({"canvas": hostile_canvas()})
    oversized = (head + " " * ((16 << 20) - len(head))).encode()
    # Five visible layers of 4096 x 4096 pixels, each its own copy of one small black PNG.
    side, layers = 4096, 5
    black = black_png(side)
    many_pixels = [("docData.json", json.dumps({"canvas": hostile_canvas(side, side, layers)}).encode())]
    many_pixels += [(f"layer{i}.png", black) for i in range(layers)]
    return {
        "deep_nesting.pyxel": zip_archive([("docData.json", deep.encode())]),
        "oversized_doc_data.pyxel": zip_archive([("docData.json", oversized)], zipfile.ZIP_BZIP2),
        "too_many_layer_pixels.pyxel": zip_archive(many_pixels),
        "not_json.pyxel": zip_archive([("docData.json", b'{"canvas": {"width": 16,, "height": 8}}')]),
    }


# --- BMFont font ---------------------------------------------------------------------------------
# A 16x8 page: 'A' red in columns 0-3, 'V' green in 4-7, '?' blue in 8-11; space has no picture.
# The pair A, V is kerned by -2. The text uses what generators write: aligned columns, trailing
# spaces, CRLF line ends, comma lists, empty quoted values, keys in another order, and a chars
# count that differs from the char lines that follow.
FONT_PAGE = (16, 8)
FONT_GLYPH_COLOURS = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), CLEAR]

FONT_TEXT = "\r\n".join([
    'info face="Fixture Sans" size=10 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
    'padding=1,1,1,1 spacing=1,1 outline=0',
    "common lineHeight=10 base=8 scaleW=16 scaleH=8 pages=1 packed=0 alphaChnl=0 redChnl=4 greenChnl=4 blueChnl=4",
    'page id=0 file="font_0.png"   ',
    "chars count=5",
    "char id=32   x=12    y=0     width=0     height=0     xoffset=0     yoffset=0     xadvance=3     page=0  chnl=15",
    "char id=63   x=8     y=0     width=4     height=8     xoffset=0     yoffset=1     xadvance=5     page=0  chnl=15",
    "char id=65   x=0     y=0     width=4     height=8     xoffset=0     yoffset=1     xadvance=5     page=0  chnl=15",
    "char xadvance=5     page=0  chnl=15 id=86   x=4     y=0     width=4     height=8     xoffset=0     yoffset=1  ",
    "kernings count=1",
    "kerning first=65  second=86  amount=-2",
    "",
])


def font_page():
    width, height = FONT_PAGE
    return png_bytes(width, height, [[FONT_GLYPH_COLOURS[x // 4] for x in range(width)] for _ in range(height)])


def generate(root):
    """Writes every fixture below root; returns their paths."""
    files = {
        os.path.join(root, "pyxel", "tests", "data", "walker.pyxel"): pyxel_document(),
        **{os.path.join(root, "pyxel", "tests", "data", "hostile", name): data
           for name, data in hostile_pyxel_documents().items()},
        os.path.join(root, "bmfont", "tests", "data", "font.fnt"): FONT_TEXT.encode(),
        os.path.join(root, "bmfont", "tests", "data", "font_0.png"): font_page(),
        # Distinct pages of 8192 x 8192 pixels (8 KB each) for the BMFont fuzz target: together they
        # pass the pixels a font may have.
        **{os.path.join(root, "bmfont", "tests", "data", f"fuzz_page_8192_{i}.png"): black_png(8192)
           for i in range(3)},
    }
    for path, data in files.items():
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return list(files)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    for path in generate(root):
        print(f"wrote {path}")


if __name__ == "__main__":
    main()

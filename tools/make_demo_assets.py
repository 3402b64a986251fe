#!/usr/bin/env python3
"""Generates the demo project's assets: a sprite atlas with its JSON sprite-sheet description,
and a bitmap font (one page image plus its BMFont text description). Standard library only.

Usage: tools/make_demo_assets.py [output directory]   (default: demo/assets beside this script)

The pictures are written as ASCII art below, one character per pixel; PALETTE maps each
character to an RGBA colour ('.' is transparent).
"""
import json
import os
import struct
import sys
import zlib

PALETTE = {
    ".": (0, 0, 0, 0),
    "G": (64, 200, 96, 255),     # player body
    "g": (32, 120, 64, 255),     # player shade
    "L": (170, 245, 180, 255),   # player highlight
    "Y": (255, 216, 48, 255),    # star
    "O": (230, 140, 20, 255),    # star rim
    "R": (150, 90, 70, 255),     # rock
    "r": (95, 55, 45, 255),      # rock edge
    "H": (200, 150, 120, 255),   # rock highlight
    "P": (240, 70, 110, 255),    # heart
    "D": (120, 80, 40, 255),     # dirt
    "d": (90, 60, 30, 255),      # dark dirt
    "T": (80, 170, 60, 255),     # grass
    "#": (255, 255, 255, 255),   # font ink (tinted when printed)
}

SPRITES = {
    "player": [
        "................................",
        "..gg........................gg..",
        "..gGg......................gGg..",
        "..gGGg....................gGGg..",
        "..gGGGg..................gGGGg..",
        "..gGGGGggggggggggggggggggGGGGg..",
        ".gGLLLLLLLLLLLLLLLLLLLLLLLLLLGg.",
        "gGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGg",
        "gGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGg",
        ".gGGGGGGGGGGGGGGGGGGGGGGGGGGGGg.",
        "..gggggggggggggggggggggggggggg..",
        "................................",
    ],
    "star": [
        ".......OO.......",
        "......OYYO......",
        "......OYYO......",
        ".....OYYYYO.....",
        "OOOOOOYYYYOOOOOO",
        "OYYYYYYYYYYYYYYO",
        ".OYYYYYYYYYYYYO.",
        "..OYYYYYYYYYYO..",
        "...OYYYYYYYYO...",
        "...OYYYYYYYYO...",
        "..OYYYYYYYYYYO..",
        "..OYYYYOOYYYYO..",
        ".OYYYOO..OOYYYO.",
        ".OYYO......OYYO.",
        "OYOO........OOYO",
        "OO............OO",
    ],
    "rock": [
        "................",
        ".....rrrrrr.....",
        "...rrRRRRRRrr...",
        "..rRRRRRRRRRRr..",
        ".rRRRHHRRRRRRRr.",
        ".rRRHHRRRRRRRRr.",
        "rRRRRRRRRRRrRRRr",
        "rRRRRRRRRRrRRRRr",
        "rRRRRRRRRRRRRRRr",
        "rRRrRRRRRRRRRRRr",
        "rRRRrRRRRRRRRRRr",
        ".rRRRRRRRRRRRRr.",
        ".rRRRRRRRRRRRRr.",
        "..rRRRRRRRRRRr..",
        "...rrRRRRRRrr...",
        ".....rrrrrr.....",
    ],
    "heart": [
        ".PP.PP..",
        "PPPPPPP.",
        "PPPPPPP.",
        "PPPPPPP.",
        ".PPPPP..",
        "..PPP...",
        "...P....",
        "........",
    ],
    "ground": [
        "TTTTTTTTTTTTTTTT",
        "TTDTTTTTTDTTTTTD",
        "DDDDDdDDDDDDdDDD",
        "DdDDDDDDDDdDDDDD",
        "DDDDDDDdDDDDDDdD",
        "DDDdDDDDDDDDDDDD",
        "DDDDDDDDDDdDDDDD",
        "dDDDDDDDDDDDDdDD",
    ],
}

# Where each picture sits in the atlas (x, y); sizes come from the art itself.
ATLAS_SIZE = (64, 32)
ATLAS_LAYOUT = {
    "player": (0, 0),
    "star": (32, 0),
    "rock": (48, 0),
    "heart": (0, 16),
    "ground": (16, 16),
}

# A 5 x 7 pixel font for the printable ASCII characters; lower-case letters with descenders
# use an eighth row. Glyphs are trimmed to their used width, so the font is proportional.
FONT_GLYPHS = {
    " ": ["...", "...", "...", "...", "...", "...", "..."],
    "!": ["#", "#", "#", "#", "#", ".", "#"],
    '"': ["#.#", "#.#", "...", "...", "...", "...", "..."],
    "#": [".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."],
    "$": ["..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."],
    "%": ["##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"],
    "&": [".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"],
    "'": ["#", "#", ".", ".", ".", ".", "."],
    "(": [".#", "#.", "#.", "#.", "#.", "#.", ".#"],
    ")": ["#.", ".#", ".#", ".#", ".#", ".#", "#."],
    "*": [".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."],
    "+": [".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."],
    ",": ["..", "..", "..", "..", "..", ".#", ".#", "#."],
    "-": [".....", ".....", ".....", "#####", ".....", ".....", "....."],
    ".": [".", ".", ".", ".", ".", ".", "#"],
    "/": [".....", "....#", "...#.", "..#..", ".#...", "#....", "....."],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    ":": [".", ".", "#", ".", ".", "#", "."],
    ";": ["..", "..", ".#", "..", "..", ".#", ".#", "#."],
    "<": ["...#", "..#.", ".#..", "#...", ".#..", "..#.", "...#"],
    "=": [".....", ".....", "#####", ".....", "#####", ".....", "....."],
    ">": ["#...", ".#..", "..#.", "...#", "..#.", ".#..", "#..."],
    "?": [".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."],
    "@": [".###.", "#...#", "....#", ".##.#", "#.#.#", "#.#.#", ".###."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", "#...#", ".#.#.", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "[": ["###", "#..", "#..", "#..", "#..", "#..", "###"],
    "\\": [".....", "#....", ".#...", "..#..", "...#.", "....#", "....."],
    "]": ["###", "..#", "..#", "..#", "..#", "..#", "###"],
    "^": ["..#..", ".#.#.", "#...#", ".....", ".....", ".....", "....."],
    "_": [".....", ".....", ".....", ".....", ".....", ".....", "#####"],
    "`": ["#.", ".#", "..", "..", "..", "..", ".."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "b": ["#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####."],
    "c": [".....", ".....", ".###.", "#....", "#....", "#...#", ".###."],
    "d": ["....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "f": ["..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."],
    "g": [".....", ".....", ".####", "#...#", "#...#", ".####", "....#", ".###."],
    "h": ["#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "i": [".#.", "...", "##.", ".#.", ".#.", ".#.", "###"],
    "j": ["...#", "....", "..##", "...#", "...#", "...#", "#..#", ".##."],
    "k": ["#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#"],
    "l": ["##.", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "m": [".....", ".....", "##.#.", "#.#.#", "#.#.#", "#...#", "#...#"],
    "n": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "p": [".....", ".....", "####.", "#...#", "#...#", "####.", "#....", "#...."],
    "q": [".....", ".....", ".####", "#...#", "#...#", ".####", "....#", "....#"],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    "s": [".....", ".....", ".####", "#....", ".###.", "....#", "####."],
    "t": [".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "v": [".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "w": [".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
    "x": [".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"],
    "y": [".....", ".....", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
    "z": [".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"],
    "{": ["..#", ".#.", ".#.", "#..", ".#.", ".#.", "..#"],
    "|": ["#", "#", "#", "#", "#", "#", "#"],
    "}": ["#..", ".#.", ".#.", "..#", ".#.", ".#.", "#.."],
    "~": [".....", ".....", ".#...", "#.#.#", "...#.", ".....", "....."],
}
FONT_CELL = (8, 8)        # one glyph per cell of the page image
FONT_COLUMNS = 16
FONT_LINE_HEIGHT = 8


def encode_png(width, height, scanlines, rgba=True):
    """A PNG file of 8-bit RGBA (or RGB) pixels from the rows' bytes, each row preceded by its
    filter type byte."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if rgba else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(scanlines), 9)) + chunk(b"IEND", b""))


def png_bytes(width, height, pixels):
    """Encodes RGBA rows (a list of lists of 4-tuples) as an 8-bit RGBA PNG file."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter type: none
        for rgba in row:
            raw.extend(rgba)
    return encode_png(width, height, raw)


def blank(width, height):
    return [[PALETTE["."] for _ in range(width)] for _ in range(height)]


def paint(canvas, art, left, top):
    for y, line in enumerate(art):
        for x, ch in enumerate(line):
            canvas[top + y][left + x] = PALETTE[ch]


def check_art(name, art):
    widths = {len(line) for line in art}
    if len(widths) != 1:
        raise ValueError(f"{name}: rows of different widths {sorted(widths)}")
    unknown = {ch for line in art for ch in line} - PALETTE.keys()
    if unknown:
        raise ValueError(f"{name}: unknown palette characters {sorted(unknown)}")


def make_atlas():
    pixels = blank(*ATLAS_SIZE)
    textures = []
    for name, (x, y) in ATLAS_LAYOUT.items():
        art = SPRITES[name]
        check_art(name, art)
        w, h = len(art[0]), len(art)
        if x + w > ATLAS_SIZE[0] or y + h > ATLAS_SIZE[1]:
            raise ValueError(f"{name}: does not fit in the atlas at ({x}, {y})")
        paint(pixels, art, x, y)
        textures.append({"name": name, "x": x, "y": y, "width": w, "height": h})
    sheet = {"width": ATLAS_SIZE[0], "height": ATLAS_SIZE[1], "textures": textures}
    return png_bytes(*ATLAS_SIZE, pixels), sheet


def make_font():
    codes = range(32, 127)
    rows = (len(codes) + FONT_COLUMNS - 1) // FONT_COLUMNS
    width, height = FONT_COLUMNS * FONT_CELL[0], rows * FONT_CELL[1]
    pixels = blank(width, height)
    glyphs = []
    for index, code in enumerate(codes):
        ch = chr(code)
        art = FONT_GLYPHS[ch]
        check_art(repr(ch), art)
        if len(art) > FONT_CELL[1] or len(art[0]) > FONT_CELL[0]:
            raise ValueError(f"{ch!r}: larger than a font cell")
        x = (index % FONT_COLUMNS) * FONT_CELL[0]
        y = (index // FONT_COLUMNS) * FONT_CELL[1]
        paint(pixels, art, x, y)
        w, h = len(art[0]), len(art)
        glyphs.append({"id": code, "x": x, "y": y, "width": w, "height": h,
                       "xoffset": 0, "yoffset": 0, "xadvance": w + 1})
    return png_bytes(width, height, pixels), bmfont_text(width, height, glyphs)


def bmfont_text(width, height, glyphs):
    """The font's BMFont text description. The page is named by its path in the project."""
    lines = ['info face="Star Catcher" size=8 bold=0 italic=0 charset="" unicode=0 stretchH=100 smooth=0 aa=1 '
             'padding=0,0,0,0 spacing=0,0 outline=0',
             f"common lineHeight={FONT_LINE_HEIGHT} base={FONT_LINE_HEIGHT} scaleW={width} scaleH={height} pages=1 "
             "packed=0",
             'page id=0 file="assets/font.png"',
             f"chars count={len(glyphs)}"]
    for g in glyphs:
        lines.append("char " + " ".join(f"{key}={g[key]}" for key in
                              ("id", "x", "y", "width", "height", "xoffset", "yoffset", "xadvance")) + " page=0 chnl=15")
    return "\n".join(lines) + "\n"


def to_json(description, list_key):
    """JSON text with one line per element of the list under list_key, easy to read and diff."""
    head = {k: v for k, v in description.items() if k != list_key}
    items = ",\n".join("    " + json.dumps(item) for item in description[list_key])
    fields = "".join(f"  {json.dumps(k)}: {json.dumps(v)},\n" for k, v in head.items())
    return "{\n" + fields + f"  {json.dumps(list_key)}: [\n" + items + "\n  ]\n}\n"


def write(path, data):
    mode = "w" if isinstance(data, str) else "wb"
    with open(path, mode) as f:
        f.write(data)


def generate(out):
    """Writes the four asset files into the directory out; returns their paths."""
    os.makedirs(out, exist_ok=True)
    atlas_png, sheet = make_atlas()
    font_png, font = make_font()
    files = {"sprites.png": atlas_png, "sprites.json": to_json(sheet, "textures"),
             "font.png": font_png, "font.fnt": font}
    paths = []
    for name, data in files.items():
        paths.append(os.path.join(out, name))
        write(paths[-1], data)
    return paths


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "demo", "assets")
    for path in generate(out):
        print(f"wrote {path}")


if __name__ == "__main__":
    main()

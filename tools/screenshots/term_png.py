"""Terminal cells to PNG: the text of a tmux capture drawn with the program's
own 8 x 15 bitmap font (the large font of src/platform/gfx_font_data.cpp,
code page 437) in the 16 PC colours. Only the standard library: the PNG is
an 8-bit palette image written with zlib and struct.

    cells = session.capture_cells()       # rows of (glyph, fg, bg), ANSI 0-15 or None
    write_png("shot.png", cells, load_font(repo))
"""
import os
import re
import struct
import zlib

GLYPH_W, GLYPH_H = 8, 15

# The PC's 16 text colours (PC colour number order).
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]

# ANSI colour number (0-7) -> PC colour number; bit 3 (bright) is the same in both.
_ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]

# Code page 437's pictures for the control codes 0x01-0x1F and 0x7F, which
# Python's cp437 codec leaves as control characters.
_LOW_GLYPHS = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def _unicode_to_cp437():
    table = {}
    for b in range(0x20, 0x100):
        table[bytes([b]).decode("cp437")] = b
    for i, ch in enumerate(_LOW_GLYPHS):
        table[ch] = i + 1
    table["⌂"] = 0x7F
    table["\u00a0"] = 0xFF
    return table


_CP437 = _unicode_to_cp437()


def load_font(repo):
    """The 256 glyphs of the large font as lists of 15 row bytes (bit 7 leftmost)."""
    path = os.path.join(repo, "src", "platform", "gfx_font_data.cpp")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start = text.index("Gfx_Font_Large_Data")
    end = text.index("};", start)
    rows = re.findall(r"\{([^{}]*)\}", text[start:end])
    glyphs = [[int(v, 16) for v in row.split(",") if v.strip()] for row in rows]
    if len(glyphs) != 256 or any(len(g) != GLYPH_H for g in glyphs):
        raise ValueError("%s: expected 256 glyphs of %d rows" % (path, GLYPH_H))
    return glyphs


def _pc_colour(ansi, default):
    if ansi is None:
        return default
    return _ANSI_TO_PC[ansi & 7] | (ansi & 8)


def render(cells, font, unmapped=None):
    """Rows of palette indexes, GLYPH_W x GLYPH_H pixels per cell. Default
    colours are light grey on black, as on the PC. A character that code
    page 437 lacks is drawn as "?" and added to the set `unmapped`."""
    out = []
    for row in cells:
        lines = [bytearray() for _ in range(GLYPH_H)]
        for glyph, fg, bg in row:
            code = _CP437.get(glyph)
            if code is None:
                code = ord("?")
                if unmapped is not None:
                    unmapped.add(glyph)
            f = _pc_colour(fg, 7)
            b = _pc_colour(bg, 0)
            bits = font[code]
            for y in range(GLYPH_H):
                v = bits[y]
                lines[y].extend(f if v & (0x80 >> x) else b for x in range(GLYPH_W))
        out.extend(lines)
    return out


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, cells, font, unmapped=None):
    pixels = render(cells, font, unmapped)
    height = len(pixels)
    width = len(pixels[0]) if pixels else 0
    raw = b"".join(b"\x00" + bytes(line) for line in pixels)
    png = b"\x89PNG\r\n\x1a\n"
    png += _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    png += _chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
    png += _chunk(b"IDAT", zlib.compress(raw, 9))
    png += _chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)

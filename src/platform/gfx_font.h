// The two bitmap fonts of the graphics layer: code page 437, fixed cells
// 8 pixels wide, one byte per glyph row with bit 7 the leftmost pixel.
// The glyph data is generated (tools/fontconv/bdf_to_gfx.py) from the public
// domain X11 misc-fixed fonts; see docs/graphics.md.
#pragma once

namespace plat {

constexpr int Gfx_Font_Width = 8;
constexpr int Gfx_Font_Large_Height = 15;  // 8x13 glyphs, one blank row above and below
constexpr int Gfx_Font_Small_Height = 10;  // 6x10 glyphs in columns 1-6

extern const unsigned char Gfx_Font_Large_Data[256][Gfx_Font_Large_Height];
extern const unsigned char Gfx_Font_Small_Data[256][Gfx_Font_Small_Height];

struct Gfx_Font {
  int Width;                   // pixels per character (the advance)
  int Height;                  // rows per character
  const unsigned char* Rows;   // 256 glyphs of Height rows each
};

extern const Gfx_Font Gfx_Large_Font;
extern const Gfx_Font Gfx_Small_Font;

}  // namespace plat

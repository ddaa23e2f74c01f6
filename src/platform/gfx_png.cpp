// The graphics screen saved as an indexed PNG with its palette.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/graphics.h"

namespace plat {

namespace {

// Only plain data lives in this frame, so libpng's longjmp on an error skips
// no destructor.
bool Write_Rows(std::FILE* F, int W, int H, int Depth, const unsigned char* Rows, std::size_t Stride,
                const png_color* Colours, int N_Colours) {
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!Png) return false;
  png_infop Info = png_create_info_struct(Png);
  if (!Info) {
    png_destroy_write_struct(&Png, nullptr);
    return false;
  }
  // No error callbacks were given, so libpng reports a failure by jumping back here; both
  // structures are then freed and the caller sees false.
  if (setjmp(png_jmpbuf(Png))) {
    png_destroy_write_struct(&Png, &Info);
    return false;
  }
  png_init_io(Png, F);
  png_set_IHDR(Png, Info, static_cast<png_uint_32>(W), static_cast<png_uint_32>(H), Depth,
               Colours ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The palette must be set before png_write_info, which writes the chunks that precede the image
  // data. Without colours the image is greyscale.
  if (Colours) png_set_PLTE(Png, Info, Colours, N_Colours);
  png_write_info(Png, Info);
  for (int Y = 0; Y < H; ++Y) png_write_row(Png, const_cast<png_bytep>(Rows + static_cast<std::size_t>(Y) * Stride));
  png_write_end(Png, Info);
  png_destroy_write_struct(&Png, &Info);
  return true;
}

}  // namespace

// Rows holds H rows of Stride bytes, already packed to Depth bits a pixel. A null palette selects
// greyscale, and N_Colours is then unused.
bool Png_Write(const std::string& Path, int W, int H, int Depth, const unsigned char* Rows, std::size_t Stride,
               const unsigned long* Palette_Rgb8, int N_Colours) {
  std::vector<png_color> Colours(static_cast<std::size_t>(Palette_Rgb8 ? N_Colours : 0));
  for (std::size_t I = 0; I < Colours.size(); ++I) {
    // Colours are packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
    Colours[I].red = (png_byte)(Palette_Rgb8[I] >> 16);
    Colours[I].green = (png_byte)(Palette_Rgb8[I] >> 8);
    Colours[I].blue = (png_byte)Palette_Rgb8[I];
  }
  std::FILE* F = std::fopen(Path.c_str(), "wb");
  if (!F) return false;
  bool Ok = Write_Rows(F, W, H, Depth, Rows, Stride, Palette_Rgb8 ? Colours.data() : nullptr, N_Colours);
  // Closing flushes the buffered bytes, so a full disk may show only here; a failed close
  // therefore counts as a failed write, and the partial file is removed.
  if (std::fclose(F) != 0) Ok = false;
  if (!Ok) std::remove(Path.c_str());
  return Ok;
}

bool Gfx_Save_Png(const std::string& Path) {
  if (!Gfx_Active()) return false;
  // Two pixels a byte, the left one in the high nibble.
  std::vector<unsigned char> Rows(Gfx_Height * Gfx_Width / 2);
  const unsigned char* Pix = Gfx_Pixels();
  // Pixels 3 and 12 side by side become the byte 0x3C, so a row takes Gfx_Width / 2 bytes, the
  // stride passed below.
  for (int I = 0; I < Gfx_Height * Gfx_Width; I += 2)
    Rows[I / 2] = (unsigned char)((Pix[I] & 0x0F) << 4 | (Pix[I + 1] & 0x0F));
  unsigned long Colours[Gfx_Colours];
  for (int I = 0; I < Gfx_Colours; ++I) Colours[I] = Gfx_Palette_Rgb8(I);
  return Png_Write(Path, Gfx_Width, Gfx_Height, 4, Rows.data(), Gfx_Width / 2, Colours, Gfx_Colours);
}

}  // namespace plat

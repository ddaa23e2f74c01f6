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
bool Write_Png(std::FILE* F, const unsigned char* Rows, const png_color* Colours) {
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!Png) return false;
  png_infop Info = png_create_info_struct(Png);
  if (!Info) {
    png_destroy_write_struct(&Png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(Png))) {
    png_destroy_write_struct(&Png, &Info);
    return false;
  }
  png_init_io(Png, F);
  png_set_IHDR(Png, Info, Gfx_Width, Gfx_Height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(Png, Info, Colours, Gfx_Colours);
  png_write_info(Png, Info);
  for (int Y = 0; Y < Gfx_Height; ++Y)
    png_write_row(Png, const_cast<png_bytep>(Rows + Y * (Gfx_Width / 2)));
  png_write_end(Png, Info);
  png_destroy_write_struct(&Png, &Info);
  return true;
}

}  // namespace

bool Gfx_Save_Png(const std::string& Path) {
  if (!Gfx_Active()) return false;
  // Two pixels a byte, the left one in the high nibble.
  std::vector<unsigned char> Rows(Gfx_Height * Gfx_Width / 2);
  const unsigned char* Pix = Gfx_Pixels();
  for (int I = 0; I < Gfx_Height * Gfx_Width; I += 2)
    Rows[I / 2] = (unsigned char)((Pix[I] & 0x0F) << 4 | (Pix[I + 1] & 0x0F));
  png_color Colours[Gfx_Colours];
  for (int I = 0; I < Gfx_Colours; ++I) {
    unsigned long Rgb = Gfx_Palette_Rgb8(I);
    Colours[I].red = (png_byte)(Rgb >> 16);
    Colours[I].green = (png_byte)(Rgb >> 8);
    Colours[I].blue = (png_byte)Rgb;
  }
  std::FILE* F = std::fopen(Path.c_str(), "wb");
  if (!F) return false;
  bool Ok = Write_Png(F, Rows.data(), Colours);
  if (std::fclose(F) != 0) Ok = false;
  if (!Ok) std::remove(Path.c_str());
  return Ok;
}

}  // namespace plat

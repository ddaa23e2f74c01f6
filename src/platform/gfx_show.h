// Showing the graphics screen on a terminal: in place as an image where the
// terminal speaks the kitty graphics protocol or sixel, elsewhere as a text
// rendering of the same picture (half-block cells in the nearest of the 16
// text colours, the screen's texts at their cells). Every picture shown is
// also saved as a PNG, whose name the text rendering puts on its last row.
#pragma once
#include <string>

namespace plat {

enum Gfx_Show_Kind { Gfx_Show_Text, Gfx_Show_Kitty, Gfx_Show_Sixel };

// The kind for this terminal: TEV_GRAPHICS=text|kitty|sixel decides when set;
// otherwise the terminal's own variables (a kitty window, terminals known to
// speak one protocol), and the text rendering inside tmux or screen, which
// pass neither on.
Gfx_Show_Kind Gfx_Show_Guess();
// The same from given variable values (tests); null for an unset variable.
Gfx_Show_Kind Gfx_Show_Guess_From(const char* Override, const char* Term, const char* Term_Program,
                                  const char* Kitty_Window, const char* Tmux);

// Rows of the picture in the text rendering; the row after them names the PNG.
constexpr int Gfx_Text_Rows = 24;

// The 80 x 25 text page (character and attribute per cell) that renders the
// screen: 80 x 24 cells of 8 x 20 pixels, each the upper half block in the
// colour of its upper half over the colour of its lower half, the screen's
// texts over them, and Comment on row 24.
void Gfx_Text_Page(unsigned char* Page, const std::string& Comment);
// The text colour (0-15) nearest to palette entry Index.
int Gfx_Text_Colour(int Index);

// The PNG name of the current screen: GFX<number of the screen>.PNG.
std::string Gfx_Png_Name();

// Terminal bytes that put the screen at the top left: the PNG file's bytes
// sent with the kitty protocol over 80 x 24 cells (image id 1, replacing the
// last), or the framebuffer as sixel.
std::string Gfx_Kitty_Image(const std::string& Png_Bytes);
std::string Gfx_Kitty_Delete();
std::string Gfx_Sixel_Image();

}  // namespace plat

// The graphics screen: a 640 x 480 framebuffer of 16 colour indices with a
// settable palette, and the drawing operations of the histogram view, the
// statistics chart and the screen dump. Our own code; the front end shows
// the framebuffer (Gfx_Pixels, Gfx_Changes) and any screen can be saved as PNG.
//
// Coordinates. Pixel coordinates count from the top left of the current
// viewport (the whole screen by default). A logical window (Gfx_Set_Window)
// maps window coordinates onto the viewport: x pixel = floor((x - X1) * W /
// (X2 - X1)) for a viewport W pixels wide, y likewise (from Y1 at the top, or
// from Y2 at the top when Y_Up), so the window's far edge falls one pixel past
// the viewport and is clipped. Without a window, coordinates are pixels
// (floored). Drawing is clipped to the viewport. Pixel coordinates beyond the
// 16-bit range are held at its ends.
//
// Outside a graphics mode nothing is drawn and every pixel reads -1.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace plat {

constexpr int Gfx_Width = 640;
constexpr int Gfx_Height = 480;
constexpr int Gfx_Colours = 16;

// Video modes: the default (text) mode, 640 x 480 in 16 colours, and the
// highest resolution the adapter has (here the same framebuffer).
constexpr int Gfx_Mode_Default = -1;
constexpr int Gfx_Mode_Max_Res = -3;
constexpr int Gfx_Mode_Vres16 = 18;

// Adapters the configuration may name; the stand-in is always a VGA.
enum Gfx_Adapter { Gfx_Mda = 1, Gfx_Cga = 2, Gfx_Ega = 4, Gfx_Mcga = 8, Gfx_Vga = 16,
                   Gfx_Hercules = 32, Gfx_Olivetti_Cga = 64, Gfx_Olivetti_Ega = 128,
                   Gfx_Olivetti_Vga = 256, Gfx_Super_Vga = 512 };

struct Gfx_Config {
  int X_Pixels;  // 0 in text mode
  int Y_Pixels;
  int Colours;   // 0 in text mode
  int Mode;      // current video mode
  int Adapter;
};

// Sets a video mode; false (and no change) for a mode the stand-in lacks.
// Entering a graphics mode clears the screen to colour 0 and restores the
// default palette, viewport, window, colour 15 and position (0, 0).
bool Gfx_Set_Mode(int Mode);
bool Gfx_Active();
Gfx_Config Gfx_Get_Config();

// Palette. A colour value has 6-bit intensities: red in bits 0-5, green in
// 8-13, blue in 16-21 (0x2A is two thirds, 0x3F full). The default is the
// usual 16-colour adapter palette (1 blue, 4 red, 6 brown, 7 light grey, 14
// yellow, 15 white, ...). The background colour is palette entry 0.
constexpr long Gfx_Rgb(int Red, int Green, int Blue) {
  return (long)(Blue & 0x3F) << 16 | (long)(Green & 0x3F) << 8 | (Red & 0x3F);
}
long Gfx_Default_Palette(int Index);
long Gfx_Palette(int Index);                  // -1 for an index outside 0-15
bool Gfx_Set_Palette(int Index, long Colour);  // false for a bad index
void Gfx_Reset_Palette();
void Gfx_Set_Bk_Color(long Colour);            // entry 0
// 8-bit 0xRRGGBB of an entry, for the front end and the PNG.
unsigned long Gfx_Palette_Rgb8(int Index);

// Viewport in screen pixels (corners inclusive, in any order, held to the
// screen): the origin of pixel coordinates, the area the window maps onto and
// the clipping rectangle. Gfx_Reset_Viewport gives the whole screen.
void Gfx_Set_Viewport(int X1, int Y1, int X2, int Y2);
void Gfx_Reset_Viewport();

// Logical window over the viewport; false (and no change) when X1 == X2 or Y1 == Y2.
bool Gfx_Set_Window(double X1, double Y1, double X2, double Y2, bool Y_Up = false);
void Gfx_Reset_Window();  // back to pixel coordinates

enum Gfx_Clear_Area { Gfx_Clear_Screen, Gfx_Clear_Viewport };
// Fills the screen or the viewport with colour 0.
void Gfx_Clear(Gfx_Clear_Area Area);

// Drawing colour (0-15; other values are taken modulo 16).
void Gfx_Set_Color(int Colour);
int Gfx_Color();

enum Gfx_Fill_Mode { Gfx_Border, Gfx_Fill_Interior };
// Both corners included.
void Gfx_Rectangle(Gfx_Fill_Mode Fill, double X1, double Y1, double X2, double Y2);
// Current position, and a line from it (both end points drawn, Bresenham)
// that moves it to the end point.
void Gfx_Move_To(double X, double Y);
void Gfx_Line_To(double X, double Y);
void Gfx_Set_Pixel(double X, double Y);
// Colour index at viewport pixel (X, Y); -1 outside the screen (clipping does
// not matter here) or outside a graphics mode.
int Gfx_Get_Pixel(int X, int Y);

// Fonts: "h15w8" (8 x 15) and "h10w8" (8 x 10), built in. Registering makes
// them selectable whatever the file named (the system's font files are never
// read); it returns the number of fonts. Gfx_Set_Font takes an option text
// of h<height> and w<width> and selects the registered font of the nearest
// height; it returns the font's index, or -1 (and no font) when none is
// registered. Without a selected font, text draws nothing and measures 0.
int Gfx_Register_Fonts(const char* File);
void Gfx_Unregister_Fonts();
int Gfx_Set_Font(const char* Options);

struct Gfx_Extent {
  int Width;   // pixels
  int Height;  // pixels (the font's cell height; 0 without a font)
};
// Code page 437 text in the current colour, the top left of its first cell at
// the current position; only the glyphs' set pixels are drawn. The position
// moves on by the text's width.
void Gfx_Out_Text(const char* Text);
Gfx_Extent Gfx_Text_Extent(const char* Text);

// For the front end: the 640 x 480 colour indices row by row (what the screen
// shows, whether or not a graphics mode is set), and a counter that changes
// whenever the picture may have changed (drawing, clearing, palette, mode).
const unsigned char* Gfx_Pixels();
unsigned long Gfx_Changes();
// Counts the screens begun: each graphics mode set and each clearing of the
// whole screen starts one (a front end names its pictures by it).
unsigned long Gfx_Screens();

// The texts on the screen, so that a text rendering can place them at their
// cells: the top left of the first cell in screen pixels, the font's cell
// height and the colour. A text goes when its cells are cleared or painted
// over by a filled rectangle, and all go with a new screen.
struct Gfx_Text_Record {
  int X, Y, Height, Colour;
  std::string Text;
};
const std::vector<Gfx_Text_Record>& Gfx_Texts();

// Writes the whole screen as an indexed PNG (4 bits a pixel, the current
// palette); false when no graphics mode is set or the file cannot be written.
bool Gfx_Save_Png(const std::string& Path);

// Writes rows of pixels (Stride bytes apart, Depth bits a pixel) as a PNG:
// indexed with the given 0xRRGGBB colours, or grey without them. A file that
// cannot be written whole is removed; false then.
bool Png_Write(const std::string& Path, int W, int H, int Depth, const unsigned char* Rows, std::size_t Stride,
               const unsigned long* Palette_Rgb8 = nullptr, int N_Colours = 0);

}  // namespace plat

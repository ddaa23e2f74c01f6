// The graphics screen: modes, palette, window and viewport, rectangles,
// lines, pixel reads, the two fonts, and the PNG file. Expected pixels come
// from the coordinates (window scaling, Bresenham's rule), glyph rows from
// the source fonts' bitmaps.
#include "platform/graphics.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "platform/gfx_font.h"

namespace {

using namespace plat;
using Points = std::set<std::pair<int, int>>;

// Screen pixels of colour C.
Points Pixels_Of(int C) {
  Points P;
  const unsigned char* F = Gfx_Pixels();
  for (int Y = 0; Y < Gfx_Height; ++Y)
    for (int X = 0; X < Gfx_Width; ++X)
      if (F[Y * Gfx_Width + X] == C) P.insert({X, Y});
  return P;
}

// How many screen pixels have colour C.
long Count_Of(int C) {
  long N = 0;
  for (int I = 0; I < Gfx_Width * Gfx_Height; ++I) N += Gfx_Pixels()[I] == C;
  return N;
}

// Every screen pixel of the rectangle (corners inclusive).
Points Box(int X1, int Y1, int X2, int Y2) {
  Points P;
  for (int Y = Y1; Y <= Y2; ++Y)
    for (int X = X1; X <= X2; ++X) P.insert({X, Y});
  return P;
}

class Graphics : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Gfx_Set_Mode(Gfx_Mode_Vres16)); }
};

TEST(Graphics_Mode, Modes_And_Configuration) {
  Gfx_Config C = Gfx_Get_Config();
  EXPECT_FALSE(Gfx_Active());
  EXPECT_EQ(C.X_Pixels, 0);
  EXPECT_EQ(C.Mode, Gfx_Mode_Default);
  EXPECT_EQ(C.Adapter, Gfx_Vga);
  EXPECT_EQ(Gfx_Get_Pixel(0, 0), -1);  // no graphics screen yet

  EXPECT_FALSE(Gfx_Set_Mode(6));  // 640 x 200 in two colours: not here
  EXPECT_FALSE(Gfx_Active());
  ASSERT_TRUE(Gfx_Set_Mode(Gfx_Mode_Vres16));
  C = Gfx_Get_Config();
  EXPECT_EQ(C.X_Pixels, 640);
  EXPECT_EQ(C.Y_Pixels, 480);
  EXPECT_EQ(C.Colours, 16);
  EXPECT_EQ(C.Mode, 18);
  EXPECT_EQ(Gfx_Color(), 15);
  EXPECT_EQ(Gfx_Get_Pixel(639, 479), 0);

  Gfx_Rectangle(Gfx_Fill_Interior, 0, 0, 639, 479);
  EXPECT_EQ(Gfx_Get_Pixel(320, 240), 15);
  // Back to text: pixels read negative and drawing does nothing.
  ASSERT_TRUE(Gfx_Set_Mode(Gfx_Mode_Default));
  EXPECT_EQ(Gfx_Get_Pixel(320, 240), -1);
  Gfx_Set_Color(3);
  Gfx_Rectangle(Gfx_Fill_Interior, 0, 0, 639, 479);
  EXPECT_TRUE(Pixels_Of(3).empty());
  // The highest-resolution mode is the same screen, cleared.
  ASSERT_TRUE(Gfx_Set_Mode(Gfx_Mode_Max_Res));
  EXPECT_EQ(Gfx_Get_Config().X_Pixels, 640);
  EXPECT_EQ(Count_Of(0), 640L * 480);
}

TEST(Graphics_Mode, Default_Palette_And_Changes) {
  // The 16-colour adapter palette in 6-bit intensities (blue in bits 16-21).
  const long Expected[16] = {0x000000, 0x2A0000, 0x002A00, 0x2A2A00, 0x00002A, 0x2A002A,
                             0x00152A, 0x2A2A2A, 0x151515, 0x3F1515, 0x153F15, 0x3F3F15,
                             0x15153F, 0x3F153F, 0x153F3F, 0x3F3F3F};
  for (int I = 0; I < 16; ++I) EXPECT_EQ(Gfx_Palette(I), Expected[I]) << I;
  EXPECT_EQ(Gfx_Palette(16), -1);
  EXPECT_EQ(Gfx_Palette(-1), -1);
  EXPECT_EQ(Gfx_Palette_Rgb8(1), 0x0000AAul);
  EXPECT_EQ(Gfx_Palette_Rgb8(6), 0xAA5500ul);
  EXPECT_EQ(Gfx_Palette_Rgb8(14), 0xFFFF55ul);
  EXPECT_EQ(Gfx_Palette_Rgb8(15), 0xFFFFFFul);

  unsigned long N = Gfx_Changes();
  // Cyan background as the histogram sets it: blue and green 0x2A, red 0.
  Gfx_Set_Bk_Color(0x2A2A00);
  EXPECT_EQ(Gfx_Palette(0), 0x2A2A00);
  EXPECT_EQ(Gfx_Palette_Rgb8(0), 0x00AAAAul);
  EXPECT_NE(Gfx_Changes(), N);
  EXPECT_TRUE(Gfx_Set_Palette(9, Gfx_Rgb(0x3F, 0, 0x10)));
  EXPECT_EQ(Gfx_Palette(9), 0x10003F);
  EXPECT_FALSE(Gfx_Set_Palette(16, 0));
  // A graphics mode starts with the default palette again.
  ASSERT_TRUE(Gfx_Set_Mode(Gfx_Mode_Vres16));
  EXPECT_EQ(Gfx_Palette(0), 0);
  EXPECT_EQ(Gfx_Palette(9), Expected[9]);
}

TEST_F(Graphics, Rectangles_Filled_And_Outlined) {
  Gfx_Set_Color(5);
  Gfx_Rectangle(Gfx_Fill_Interior, 30, 25, 10, 20);  // corners in any order
  EXPECT_EQ(Pixels_Of(5), Box(10, 20, 30, 25));
  EXPECT_EQ(Gfx_Get_Pixel(9, 20), 0);
  EXPECT_EQ(Gfx_Get_Pixel(31, 25), 0);
  EXPECT_EQ(Gfx_Get_Pixel(10, 26), 0);

  Gfx_Set_Color(6);
  Gfx_Rectangle(Gfx_Border, 100, 200, 120, 205);
  Points Edge;
  for (int X = 100; X <= 120; ++X) Edge.insert({X, 200}), Edge.insert({X, 205});
  for (int Y = 200; Y <= 205; ++Y) Edge.insert({100, Y}), Edge.insert({120, Y});
  EXPECT_EQ(Pixels_Of(6), Edge);
  EXPECT_EQ(Edge.size(), 2u * 21 + 2 * 4);
  Gfx_Set_Color(22);  // taken modulo 16
  EXPECT_EQ(Gfx_Color(), 6);
}

TEST_F(Graphics, Window_Maps_Onto_The_Screen) {
  // The histogram's window: 1024 across, 728 down, y growing downwards.
  ASSERT_TRUE(Gfx_Set_Window(0, 0, 1024, 728));
  Gfx_Set_Color(1);
  Gfx_Rectangle(Gfx_Fill_Interior, 0, 0, 1024, 40);  // title band
  Gfx_Set_Color(7);
  Gfx_Rectangle(Gfx_Fill_Interior, 0, 688, 1024, 728);  // key band
  const int Title_Last = 40 * 480 / 728;  // 26
  const int Key_First = 688 * 480 / 728;  // 453
  EXPECT_EQ(Pixels_Of(1), Box(0, 0, 639, Title_Last));
  EXPECT_EQ(Pixels_Of(7), Box(0, Key_First, 639, 479));

  // A point: x 420 of 1024 is pixel 262 (262.5 floored), y 580 of 728 is 382 (382.4).
  Gfx_Set_Color(14);
  Gfx_Set_Pixel(420, 580);
  EXPECT_EQ(Pixels_Of(14), Points({{420 * 640 / 1024, 580 * 480 / 728}}));

  EXPECT_FALSE(Gfx_Set_Window(5, 0, 5, 10));  // no width: the old window stays
  Gfx_Set_Color(2);
  Gfx_Set_Pixel(512, 364);
  EXPECT_EQ(Gfx_Get_Pixel(320, 240), 2);

  // y upwards: the window's top edge Y2 is pixel row 0.
  ASSERT_TRUE(Gfx_Set_Window(0, 0, 640, 480, true));
  Gfx_Set_Color(3);
  Gfx_Set_Pixel(5, 470);
  EXPECT_EQ(Pixels_Of(3), Points({{5, 10}}));
  // Back to pixels.
  Gfx_Reset_Window();
  Gfx_Set_Color(4);
  Gfx_Set_Pixel(600.7, 3.2);
  EXPECT_EQ(Pixels_Of(4), Points({{600, 3}}));
}

TEST_F(Graphics, Viewport_Origin_Clipping_And_Clearing) {
  Gfx_Set_Color(3);
  Gfx_Rectangle(Gfx_Fill_Interior, 0, 0, 639, 479);
  // The histogram's cleared band: window rows 41-680 in pixel rows, truncated.
  const int Top = 41 * 480 / 728, Bottom = 680 * 480 / 728;  // 27, 448
  Gfx_Set_Viewport(0, Top, 639, Bottom);
  Gfx_Clear(Gfx_Clear_Viewport);
  Gfx_Reset_Viewport();
  EXPECT_EQ(Pixels_Of(0), Box(0, Top, 639, Bottom));
  EXPECT_EQ(Gfx_Get_Pixel(0, Top - 1), 3);
  EXPECT_EQ(Gfx_Get_Pixel(639, Bottom + 1), 3);

  Gfx_Clear(Gfx_Clear_Screen);
  EXPECT_EQ(Count_Of(0), 640L * 480);

  // Origin and clip: a rectangle larger than the viewport fills just the viewport.
  Gfx_Set_Viewport(199, 149, 100, 100);  // corners in any order
  Gfx_Set_Color(2);
  Gfx_Rectangle(Gfx_Fill_Interior, -10, -10, 500, 500);
  EXPECT_EQ(Pixels_Of(2), Box(100, 100, 199, 149));
  // Pixel reads are relative to the origin and negative only off the screen.
  EXPECT_EQ(Gfx_Get_Pixel(0, 0), 2);
  EXPECT_EQ(Gfx_Get_Pixel(99, 49), 2);
  EXPECT_EQ(Gfx_Get_Pixel(100, 0), 0);  // outside the viewport, on the screen
  EXPECT_EQ(Gfx_Get_Pixel(-100, -100), 0);
  EXPECT_EQ(Gfx_Get_Pixel(-101, 0), -1);
  EXPECT_EQ(Gfx_Get_Pixel(0, -101), -1);
  EXPECT_EQ(Gfx_Get_Pixel(540, 0), -1);
  EXPECT_EQ(Gfx_Get_Pixel(539, 379), 0);
  EXPECT_EQ(Gfx_Get_Pixel(0, 380), -1);

  // A window maps onto the viewport: (5, 5) of 10 x 10 is its middle.
  ASSERT_TRUE(Gfx_Set_Window(0, 0, 10, 10));
  Gfx_Set_Color(9);
  Gfx_Set_Pixel(5, 5);
  EXPECT_EQ(Pixels_Of(9), Points({{150, 125}}));
  // Clearing the viewport clears only the viewport.
  Gfx_Reset_Viewport();
  Gfx_Set_Color(8);
  Gfx_Rectangle(Gfx_Fill_Interior, 0, 0, 1000, 1000);  // still the 10 x 10 window
  Gfx_Set_Viewport(10, 10, 19, 14);
  Gfx_Clear(Gfx_Clear_Viewport);
  Gfx_Reset_Viewport();
  EXPECT_EQ(Pixels_Of(0), Box(10, 10, 19, 14));
}

TEST_F(Graphics, Off_Screen_Pixels_Read_Negative) {
  const std::pair<int, int> Off[] = {{-1, 0}, {0, -1}, {640, 0}, {0, 480}, {-32768, 32767}};
  for (auto [X, Y] : Off) EXPECT_LT(Gfx_Get_Pixel(X, Y), 0) << X << "," << Y;
  const std::pair<int, int> On[] = {{0, 0}, {639, 0}, {0, 479}, {639, 479}};
  for (auto [X, Y] : On) EXPECT_EQ(Gfx_Get_Pixel(X, Y), 0) << X << "," << Y;
}

// Bresenham's pixels of a line whose slope has no half-way points: in each
// step of the major axis the minor coordinate is the rounded ideal one.
Points Ideal_Line(int X0, int Y0, int X1, int Y1) {
  Points P;
  int Dx = X1 - X0, Dy = Y1 - Y0;
  int N = std::max(std::abs(Dx), std::abs(Dy));
  if (N == 0) return {{X0, Y0}};
  for (int I = 0; I <= N; ++I)
    P.insert({(int)std::lround(X0 + (double)Dx * I / N), (int)std::lround(Y0 + (double)Dy * I / N)});
  return P;
}

TEST_F(Graphics, Lines_By_Bresenham) {
  struct Case {
    int X0, Y0, X1, Y1;
  };
  // Shallow and steep in all four directions, horizontal, vertical, diagonal, a point.
  const Case Cases[] = {{0, 0, 10, 4},   {10, 4, 0, 0},     {3, 2, 5, 12},   {5, 12, 3, 2},
                        {20, 30, 9, 33}, {100, 50, 103, 39}, {7, 7, 300, 7},  {7, 300, 7, 7},
                        {50, 50, 60, 60}, {60, 40, 50, 50},   {8, 9, 8, 9},    {0, 479, 639, 0}};
  for (const Case& C : Cases) {
    Gfx_Clear(Gfx_Clear_Screen);
    Gfx_Set_Color(12);
    Gfx_Move_To(C.X0, C.Y0);
    Gfx_Line_To(C.X1, C.Y1);
    Points Got = Pixels_Of(12);
    if (C.X0 == 0 && C.Y0 == 479) {
      // 639 by 479 has half-way points; check the ends, the middle and one pixel a column.
      EXPECT_EQ(Got.size(), 640u);
      EXPECT_TRUE(Got.count({0, 479}) && Got.count({639, 0}));
      EXPECT_TRUE(Got.count({320, 240}) || Got.count({320, 239}));
      continue;
    }
    EXPECT_EQ(Got, Ideal_Line(C.X0, C.Y0, C.X1, C.Y1))
        << C.X0 << "," << C.Y0 << " to " << C.X1 << "," << C.Y1;
  }
  // Written out for the first: y = 0.4 x rounded.
  Gfx_Clear(Gfx_Clear_Screen);
  Gfx_Move_To(0, 0);
  Gfx_Line_To(10, 4);
  EXPECT_EQ(Pixels_Of(12), Points({{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 2},
                                    {7, 3}, {8, 3}, {9, 4}, {10, 4}}));
  // The line goes on from where the last one ended.
  Gfx_Line_To(10, 8);
  EXPECT_EQ(Gfx_Get_Pixel(10, 8), 12);
  EXPECT_EQ(Gfx_Get_Pixel(10, 6), 12);
  EXPECT_EQ(Pixels_Of(12).size(), 11u + 4);
}

TEST_F(Graphics, Lines_Clip_At_Viewport_And_Screen) {
  Gfx_Set_Viewport(20, 30, 29, 39);
  Gfx_Set_Color(10);
  Gfx_Move_To(-5, 5);
  Gfx_Line_To(20, 5);
  EXPECT_EQ(Pixels_Of(10), Box(20, 35, 29, 35));
  Gfx_Clear(Gfx_Clear_Screen);
  Gfx_Move_To(-5, -5);
  Gfx_Line_To(15, 15);
  Points Diagonal;
  for (int I = 0; I < 10; ++I) Diagonal.insert({20 + I, 30 + I});
  EXPECT_EQ(Pixels_Of(10), Diagonal);

  // Far beyond the screen: the row is drawn end to end and the call returns.
  Gfx_Reset_Viewport();
  Gfx_Clear(Gfx_Clear_Screen);
  Gfx_Move_To(-1e12, 200);
  Gfx_Line_To(1e12, 200);
  EXPECT_EQ(Pixels_Of(10), Box(0, 200, 639, 200));
  // An outlined rectangle cut by the screen edge keeps its visible sides.
  Gfx_Clear(Gfx_Clear_Screen);
  Gfx_Rectangle(Gfx_Border, 630, 470, 700, 500);
  Points Sides = Box(630, 470, 639, 470);
  for (int Y = 470; Y <= 479; ++Y) Sides.insert({630, Y});
  EXPECT_EQ(Pixels_Of(10), Sides);
}

TEST(Graphics_Font, Glyph_Rows_Follow_The_Source_Fonts) {
  // misc-fixed 8x13 bitmaps, one blank row above: 'A', 'g' and the micro sign (0xE6).
  const unsigned char Large_A[15] = {0, 0x00, 0x00, 0x18, 0x24, 0x42, 0x42, 0x42,
                                     0x7E, 0x42, 0x42, 0x42, 0x00, 0x00, 0};
  const unsigned char Large_g[15] = {0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x44,
                                     0x44, 0x38, 0x40, 0x3C, 0x42, 0x3C, 0};
  const unsigned char Large_Mu[15] = {0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x42, 0x42,
                                      0x42, 0x42, 0x66, 0x5A, 0x40, 0x00, 0};
  // misc-fixed 6x10 bitmaps moved one column right.
  const unsigned char Small_A[10] = {0x00, 0x10, 0x28, 0x44, 0x44, 0x7C, 0x44, 0x44, 0x00, 0x00};
  const unsigned char Small_Mu[10] = {0x00, 0x00, 0x00, 0x44, 0x44, 0x44, 0x64, 0x58, 0x40, 0x00};
  for (int R = 0; R < 15; ++R) {
    EXPECT_EQ(Gfx_Font_Large_Data['A'][R], Large_A[R]) << R;
    EXPECT_EQ(Gfx_Font_Large_Data['g'][R], Large_g[R]) << R;
    EXPECT_EQ(Gfx_Font_Large_Data[0xE6][R], Large_Mu[R]) << R;
  }
  for (int R = 0; R < 10; ++R) {
    EXPECT_EQ(Gfx_Font_Small_Data['A'][R], Small_A[R]) << R;
    EXPECT_EQ(Gfx_Font_Small_Data[0xE6][R], Small_Mu[R]) << R;
  }
  // A blank is blank, and every small glyph keeps out of its cell's outer columns.
  for (int R = 0; R < 15; ++R) EXPECT_EQ(Gfx_Font_Large_Data[' '][R], 0);
  for (int C = 0; C < 256; ++C)
    for (int R = 0; R < 10; ++R) EXPECT_EQ(Gfx_Font_Small_Data[C][R] & 0x81, 0) << C;
}

TEST_F(Graphics, Fonts_Select_Measure_And_Draw) {
  // Nothing registered: no font, no text, no extent.
  EXPECT_EQ(Gfx_Set_Font("h15w8"), -1);
  Gfx_Out_Text("ESC");
  EXPECT_EQ(Count_Of(0), 640L * 480);
  EXPECT_EQ(Gfx_Text_Extent("ESC").Width, 0);

  EXPECT_EQ(Gfx_Register_Fonts("TMSRB.FON"), 2);
  EXPECT_EQ(Gfx_Set_Font("h15w8"), 0);
  Gfx_Extent E = Gfx_Text_Extent("PGUP");
  EXPECT_EQ(E.Width, 32);
  EXPECT_EQ(E.Height, 15);
  EXPECT_EQ(Gfx_Text_Extent("").Width, 0);
  EXPECT_EQ(Gfx_Set_Font("h10w8"), 1);
  E = Gfx_Text_Extent(" - Previous Step");
  EXPECT_EQ(E.Width, 16 * 8);
  EXPECT_EQ(E.Height, 10);
  EXPECT_EQ(Gfx_Set_Font("t'tms rmn'h12w8b"), 1);  // nearer 10 than 15
  EXPECT_EQ(Gfx_Set_Font("w8"), 0);               // no height: the large one

  // Text over a filled background: set glyph pixels in the text colour, the rest kept.
  Gfx_Set_Color(3);
  Gfx_Rectangle(Gfx_Fill_Interior, 0, 0, 200, 40);
  Gfx_Set_Font("h15w8");
  Gfx_Set_Color(14);
  Gfx_Move_To(40, 10);
  Gfx_Out_Text("Ag");
  Gfx_Out_Text("A");  // goes on after "Ag"
  const unsigned char* Glyphs[3] = {Gfx_Font_Large_Data['A'], Gfx_Font_Large_Data['g'],
                                    Gfx_Font_Large_Data['A']};
  for (int Ch = 0; Ch < 3; ++Ch)
    for (int R = 0; R < 15; ++R)
      for (int B = 0; B < 8; ++B)
        EXPECT_EQ(Gfx_Get_Pixel(40 + 8 * Ch + B, 10 + R), (Glyphs[Ch][R] >> (7 - B) & 1) ? 14 : 3)
            << Ch << " row " << R << " bit " << B;
  for (auto [X, Y] : Pixels_Of(14)) EXPECT_TRUE(X >= 40 && X < 64 && Y >= 10 && Y < 25) << X << "," << Y;

  // The small font at a window position, clipped at the screen's right edge.
  Gfx_Clear(Gfx_Clear_Screen);
  ASSERT_TRUE(Gfx_Set_Window(0, 0, 1024, 728));
  Gfx_Set_Font("h10w8");
  Gfx_Set_Color(15);
  Gfx_Move_To(1016, 364);  // pixel 635, 240
  Gfx_Out_Text("\xE6\xE6");
  Points Mu;
  for (int R = 0; R < 10; ++R)
    for (int B = 0; B < 5; ++B)
      if (Gfx_Font_Small_Data[0xE6][R] >> (7 - B) & 1) Mu.insert({635 + B, 240 + R});
  EXPECT_EQ(Pixels_Of(15), Mu);

  Gfx_Unregister_Fonts();
  EXPECT_EQ(Gfx_Text_Extent("A").Width, 0);
}

TEST_F(Graphics, Changes_Counter_Follows_Drawing) {
  unsigned long N = Gfx_Changes();
  Gfx_Rectangle(Gfx_Fill_Interior, 1, 1, 2, 2);
  EXPECT_GT(Gfx_Changes(), N);
  N = Gfx_Changes();
  Gfx_Move_To(5, 5);  // moving draws nothing
  EXPECT_EQ(Gfx_Changes(), N);
  Gfx_Line_To(9, 9);
  EXPECT_GT(Gfx_Changes(), N);
  N = Gfx_Changes();
  Gfx_Set_Mode(Gfx_Mode_Default);
  EXPECT_GT(Gfx_Changes(), N);
}

// The PNG read back with libpng: header, palette and every pixel.
struct Png_Picture {
  png_uint_32 Width = 0, Height = 0;
  int Depth = 0, Type = 0;
  std::vector<png_color> Palette;
  std::vector<unsigned char> Index;  // one byte a pixel
};

bool Read_Png(const char* Path, Png_Picture& P) {
  std::FILE* F = std::fopen(Path, "rb");
  if (!F) return false;
  png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  if (setjmp(png_jmpbuf(Png))) {
    png_destroy_read_struct(&Png, &Info, nullptr);
    std::fclose(F);
    return false;
  }
  png_init_io(Png, F);
  png_read_info(Png, Info);
  P.Width = png_get_image_width(Png, Info);
  P.Height = png_get_image_height(Png, Info);
  P.Depth = png_get_bit_depth(Png, Info);
  P.Type = png_get_color_type(Png, Info);
  png_colorp Pal = nullptr;
  int N = 0;
  png_get_PLTE(Png, Info, &Pal, &N);
  P.Palette.assign(Pal, Pal + N);
  png_set_packing(Png);  // indices of fewer than 8 bits to one byte each
  png_read_update_info(Png, Info);
  P.Index.resize(P.Width * P.Height);
  for (png_uint_32 Y = 0; Y < P.Height; ++Y) png_read_row(Png, &P.Index[Y * P.Width], nullptr);
  png_read_end(Png, nullptr);
  png_destroy_read_struct(&Png, &Info, nullptr);
  std::fclose(F);
  return true;
}

TEST_F(Graphics, Png_Round_Trip) {
  Gfx_Set_Bk_Color(0x2A2A00);
  ASSERT_TRUE(Gfx_Set_Palette(13, Gfx_Rgb(0x3F, 0x20, 0x01)));
  Gfx_Set_Color(13);
  Gfx_Rectangle(Gfx_Fill_Interior, 10, 20, 29, 24);
  Gfx_Set_Color(7);
  Gfx_Rectangle(Gfx_Fill_Interior, 639, 479, 630, 470);  // an odd column at the end
  Gfx_Set_Color(15);
  Gfx_Set_Pixel(1, 0);  // the low nibble of the first byte

  ASSERT_TRUE(Gfx_Save_Png("screen.png"));
  Png_Picture P;
  ASSERT_TRUE(Read_Png("screen.png", P));
  EXPECT_EQ(P.Width, 640u);
  EXPECT_EQ(P.Height, 480u);
  EXPECT_EQ(P.Depth, 4);
  EXPECT_EQ(P.Type, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(P.Palette.size(), 16u);
  auto Rgb = [](const png_color& C) { return (unsigned long)C.red << 16 | C.green << 8 | C.blue; };
  EXPECT_EQ(Rgb(P.Palette[0]), 0x00AAAAul);   // the cyan background
  EXPECT_EQ(Rgb(P.Palette[4]), 0xAA0000ul);   // red
  EXPECT_EQ(Rgb(P.Palette[13]), 0xFF8104ul);  // 0x3F, 0x20, 0x01 in 8 bits
  EXPECT_EQ(Rgb(P.Palette[15]), 0xFFFFFFul);

  Points Rect = Box(10, 20, 29, 24), Corner = Box(630, 470, 639, 479);
  int Wrong = 0;
  for (int Y = 0; Y < 480; ++Y)
    for (int X = 0; X < 640; ++X) {
      int Want = Rect.count({X, Y}) ? 13 : Corner.count({X, Y}) ? 7 : (X == 1 && Y == 0) ? 15 : 0;
      if (P.Index[Y * 640 + X] != Want && ++Wrong < 5) ADD_FAILURE() << X << "," << Y;
    }
  EXPECT_EQ(Wrong, 0);
}

TEST(Graphics_Png, Not_Written_Without_A_Screen_Or_A_Place) {
  EXPECT_FALSE(Gfx_Save_Png("text.png"));  // text mode
  EXPECT_EQ(std::fopen("text.png", "rb"), nullptr);
  ASSERT_TRUE(Gfx_Set_Mode(Gfx_Mode_Vres16));
  EXPECT_FALSE(Gfx_Save_Png("no-such-dir/screen.png"));
}

}  // namespace

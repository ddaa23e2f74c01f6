// Showing the graphics screen on a terminal: the choice of protocol, the
// text rendering of the picture with its texts at their cells, the texts a
// rendering can place, and the image sequences.
#include "platform/gfx_show.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"

namespace {

using namespace plat;

TEST(Gfx_Show, Kind_From_The_Environment) {
  const struct {
    const char *Override, *Term, *Program, *Kitty, *Tmux;
    Gfx_Show_Kind Kind;
  } Cases[] = {
      {nullptr, "xterm-256color", nullptr, nullptr, nullptr, Gfx_Show_Text},
      {nullptr, "xterm-kitty", nullptr, nullptr, nullptr, Gfx_Show_Kitty},
      {nullptr, "xterm-256color", nullptr, "3", nullptr, Gfx_Show_Kitty},
      {nullptr, "xterm-256color", "WezTerm", nullptr, nullptr, Gfx_Show_Kitty},
      {nullptr, "foot", nullptr, nullptr, nullptr, Gfx_Show_Sixel},
      {nullptr, "mlterm", nullptr, nullptr, nullptr, Gfx_Show_Sixel},
      {nullptr, "tmux-256color", nullptr, nullptr, "/tmp/tmux-0/default,1,0", Gfx_Show_Text},
      {nullptr, "screen", nullptr, "3", nullptr, Gfx_Show_Text},  // a kitty window, but inside screen
      {"sixel", "tmux-256color", nullptr, nullptr, "/tmp/x", Gfx_Show_Sixel},
      {"kitty", "xterm", nullptr, nullptr, nullptr, Gfx_Show_Kitty},
      {"text", "xterm-kitty", nullptr, "1", nullptr, Gfx_Show_Text},
      {"", "xterm-kitty", nullptr, nullptr, nullptr, Gfx_Show_Kitty},  // empty: not set
  };
  for (const auto& C : Cases)
    EXPECT_EQ(Gfx_Show_Guess_From(C.Override, C.Term, C.Program, C.Kitty, C.Tmux), C.Kind)
        << (C.Override ? C.Override : "-") << " " << C.Term;
}

class Gfx_Text : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Gfx_Set_Mode(Gfx_Mode_Vres16)); }
  void TearDown() override { Gfx_Set_Mode(Gfx_Mode_Default); }
  static void Fill(int Colour, int X1, int Y1, int X2, int Y2) {
    Gfx_Set_Color(Colour);
    Gfx_Rectangle(Gfx_Fill_Interior, X1, Y1, X2, Y2);
  }
  unsigned char Ch(int Col, int Row) const { return Page[2 * (Row * 80 + Col)]; }
  unsigned char At(int Col, int Row) const { return Page[2 * (Row * 80 + Col) + 1]; }
  unsigned char Page[4000];
};

TEST_F(Gfx_Text, Cells_Show_Their_Halves) {
  Fill(4, 80, 110, 103, 239);  // a red bar: columns 10-12, rows 5 (lower half) to 11
  Fill(14, 0, 300, 639, 300);  // a one-pixel line across row 15's upper half
  Gfx_Text_Page(Page, " Picture: GFX0001.PNG");
  EXPECT_EQ(Ch(11, 5), 0xDF);
  EXPECT_EQ(At(11, 5), 0x40);  // upper half background (0), lower half red
  for (int Row = 6; Row <= 11; ++Row) {
    EXPECT_EQ(Ch(11, Row), ' ');
    EXPECT_EQ(At(11, Row), 0x44) << Row;
  }
  EXPECT_EQ(At(11, 12), 0x00);
  EXPECT_EQ(At(9, 8), 0x00);
  EXPECT_EQ(At(13, 8), 0x00);
  EXPECT_EQ(Ch(40, 15), 0xDF);  // the thin line shows over the background
  EXPECT_EQ(At(40, 15), 0x0E);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Page) + 2 * 80 * 24, 2), " \x70");
  std::string Last;
  for (int Col = 0; Col < 21; ++Col) Last += static_cast<char>(Ch(Col, 24));
  EXPECT_EQ(Last, " Picture: GFX0001.PNG");
}

TEST_F(Gfx_Text, Texts_Are_Placed_At_Their_Cells) {
  Fill(1, 0, 0, 639, 39);  // a blue band rows 0-1
  Gfx_Register_Fonts("X.FON");
  Gfx_Set_Font("h15w8");
  Gfx_Set_Color(15);
  Gfx_Move_To(160, 22);
  Gfx_Out_Text("Hi there");
  ASSERT_EQ(Gfx_Texts().size(), 1u);
  EXPECT_EQ(Gfx_Texts()[0].X, 160);
  EXPECT_EQ(Gfx_Texts()[0].Y, 22);
  EXPECT_EQ(Gfx_Texts()[0].Colour, 15);
  Gfx_Text_Page(Page, "");
  EXPECT_EQ(Ch(20, 0), ' ');
  EXPECT_EQ(Ch(20, 1), 'H');
  EXPECT_EQ(At(20, 1), 0x1F);  // white on the band's blue
  EXPECT_EQ(Ch(21, 1), 'i');
  EXPECT_EQ(Ch(22, 1), ' ');   // blanks of the text leave the cell's picture
  EXPECT_EQ(At(22, 1), 0x11);
  EXPECT_EQ(Ch(27, 1), 'e');
  // Painted over or cleared, the text goes; a new screen takes every text.
  Fill(2, 150, 0, 300, 39);
  EXPECT_TRUE(Gfx_Texts().empty());
  Gfx_Out_Text("A");
  Gfx_Set_Viewport(0, 200, 639, 479);
  Gfx_Move_To(0, 0);
  Gfx_Out_Text("B");
  EXPECT_EQ(Gfx_Texts().size(), 2u);
  EXPECT_EQ(Gfx_Texts()[1].Y, 200);  // screen pixels, not viewport ones
  Gfx_Clear(Gfx_Clear_Viewport);
  ASSERT_EQ(Gfx_Texts().size(), 1u);
  EXPECT_EQ(Gfx_Texts()[0].Text, "A");
  const unsigned long Screen = Gfx_Screens();
  Gfx_Clear(Gfx_Clear_Screen);
  EXPECT_TRUE(Gfx_Texts().empty());
  EXPECT_EQ(Gfx_Screens(), Screen + 1);
  EXPECT_NE(Gfx_Png_Name(), "");
}

TEST_F(Gfx_Text, Colours_Follow_The_Palette) {
  EXPECT_EQ(Gfx_Text_Colour(9), 9);
  Gfx_Set_Bk_Color(Gfx_Rgb(0, 0x2A, 0x2A));  // cyan background of the histogram
  EXPECT_EQ(Gfx_Text_Colour(0), 3);
  Gfx_Text_Page(Page, "");
  EXPECT_EQ(At(0, 10), 0x33);
}

TEST_F(Gfx_Text, Image_Sequences) {
  const std::string K = Gfx_Kitty_Image(std::string(5000, 'x'));
  EXPECT_EQ(K.rfind("\x1b[H\x1b_Ga=T,f=100,i=1,", 0), 0u);
  EXPECT_NE(K.find("m=1;"), std::string::npos);  // more than one chunk of 4096
  EXPECT_NE(K.find("\x1b_Gm=0;"), std::string::npos);
  EXPECT_EQ(K.substr(K.size() - 2), "\x1b\\");
  EXPECT_NE(K.find("eHh4"), std::string::npos);  // base64 of "xxx"
  Fill(15, 0, 0, 639, 5);
  const std::string S = Gfx_Sixel_Image();
  EXPECT_EQ(S.rfind("\x1b[H\x1bP", 0), 0u);
  EXPECT_NE(S.find("#15!640~"), std::string::npos);  // the first band all white
  EXPECT_EQ(S.substr(S.size() - 2), "\x1b\\");
}

}  // namespace

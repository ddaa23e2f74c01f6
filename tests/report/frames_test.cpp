// The status frame of the main screen: the frame lines, then the board's
// figures at column + 13 in their own colour.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/program.h"
#include "platform/text_page.h"
#include "report/frames.h"
#include "ui/video.h"

namespace {

const char* const Lines[] = {"+----------+", "| Board    |", nullptr};
const char* const* Fake(int N) { return N == 0 ? Lines : nullptr; }

std::string Text(int Col, int Row, int Len) {
  std::string S;
  for (int I = 0; I < Len; ++I) S += static_cast<char>(plat::Shown_Page()[(Row * 80 + Col + I) * 2]);
  return S;
}
int Attr(int Col, int Row) { return plat::Shown_Page()[(Row * 80 + Col) * 2 + 1]; }

TEST(Status_Frame, Figures_Sit_At_Column_13_Below_The_Name) {
  Init_Display(1, nullptr, 0);
  Set_Frame_Lookup(Fake);
  std::strcpy(::Setup.Brd.Name, "A_SIXTEEN_CHARS_");
  ::Setup.Brd.Points = 64;
  ::Setup.Brd.Steps = 12;
  ::Setup.Brd.Groups = 2;
  ::Setup.Brd.Judge_R = 7;
  ::Setup.Sys.Show = 2;
  ::Setup.Sys.Prt = 1;
  Disp_Status_Frame(54, 3);
  EXPECT_EQ(Text(54, 3, 12), "+----------+");
  EXPECT_EQ(Attr(54, 3), 0x31);
  EXPECT_EQ(Text(56, 4, 16), "A_SIXTEEN_CHARS_");
  EXPECT_EQ(Text(67, 6, 4), "0064");
  EXPECT_EQ(Text(67, 8, 4), "0012");
  EXPECT_EQ(Text(67, 10, 4), "0002");
  EXPECT_EQ(Text(67, 12, 3), "7  ");
  EXPECT_EQ(Text(67, 18, 8), "LOC_COMP");
  EXPECT_EQ(Text(67, 20, 3), "ON ");
  EXPECT_EQ(Attr(67, 6), 0x3F);
}

TEST(Status_Frame, Monochrome_Uses_One_Colour_And_A_Missing_Frame_Draws_Nothing) {
  Init_Display(1, nullptr, 1);
  Set_Frame_Lookup(Fake);
  Disp_Status_Frame(54, 3);
  EXPECT_EQ(Attr(54, 3), 0x0F);
  EXPECT_EQ(Attr(67, 6), 0x0F);
  Set_Frame_Lookup(nullptr);
  Clear_Scr(0, 0, 79, 24, 0x0700 | ' ');
  Disp_Any_Frame(0, 0, 0x31, Frame_Lines(0));
  EXPECT_EQ(Text(0, 0, 5), "     ");
}

}  // namespace

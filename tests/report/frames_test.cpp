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

// A frame is a list of strings closed by nullptr, with no stored line count. The three tables
// carry different texts, so a display routine that asks for the wrong frame number fails its text
// check.
const char* const Lines[] = {"+----------+", "| Board    |", nullptr};
const char* const Test_Lines[] = {"[test frame]", nullptr};
const char* const Percent_Lines[] = {"<percent>", nullptr};
const char* const* Fake(int N) {
  switch (N) {
    case 0:
      return Lines;
    case 1:
      return Test_Lines;
    case 7:
      return Percent_Lines;
    default:
      return nullptr;
  }
}

// A page cell is two bytes, character then attribute, with 80 cells to a row. Position (54, 3) is
// cell 294, so its character is byte 588 and its attribute byte 589. Nothing checks the bounds.
std::string Text(int Col, int Row, int Len) {
  std::string S;
  for (int I = 0; I < Len; ++I) S += static_cast<char>(plat::Shown_Page()[(Row * 80 + Col + I) * 2]);
  return S;
}
int Attr(int Col, int Row) { return plat::Shown_Page()[(Row * 80 + Col) * 2 + 1]; }

// With the frame at (54, 3), the name starts at column + 2, row + 1, and the figures stand in
// column 67, two rows apart from row 6 on.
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
  // Judge_R reads as a plain 7 followed by blanks, while the three counts above it are zero-filled
  // to four digits.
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
  // Blanks are laid first, so a frame character written at (0, 0) without a lookup would show.
  Clear_Scr(0, 0, 79, 24, 0x0700 | ' ');
  Disp_Any_Frame(0, 0, 0x31, Frame_Lines(0));
  EXPECT_EQ(Text(0, 0, 5), "     ");
}

TEST(Status_Frame, Monochrome_Keeps_Characters_Only_Writes) {
  // Characters only is no colour: the colours on the screen stay, in
  // monochrome as in colour.
  for (int Mono : {0, 1}) {
    SCOPED_TRACE(Mono);
    Init_Display(1, nullptr, Mono);
    Clear_Scr(0, 0, 79, 24, 0x4700);
    Set_Frame_Lookup(Fake);
    Disp_Any_Frame(2, 2, W_CHAR_ONLY, Frame_Lines(0));
    EXPECT_EQ(Text(2, 2, 12), "+----------+");
    EXPECT_EQ(Attr(2, 2), 0x47);
  }
}

// A rate is failures * 100 / tests in seven columns: 5 failures in 6 give " 83.33%", and 8 in 8
// fill the field with "100.00%". Zero tests read as 0.00%, so the division must be skipped for
// them.
TEST(Percent_Frame, Failure_Rates_Of_The_Board_And_The_Day) {
  struct Case {
    STATIS Brd, Day;  // Os_Test, Os_Fail, Cmp_Test, Cmp_Fail, Test, Fail
    const char* Want[6];  // boards, open/short, components of Board, then of Today
  } const Cases[] = {
      {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {"  0.00%", "  0.00%", "  0.00%", "  0.00%", "  0.00%", "  0.00%"}},
      {{3, 1, 8, 8, 3, 1}, {0, 0, 0, 0, 7, 0}, {" 33.33%", " 33.33%", "100.00%", "  0.00%", "  0.00%", "  0.00%"}},
      {{4, 0, 4, 3, 4, 3}, {200, 1, 6, 1, 6, 5}, {" 75.00%", "  0.00%", " 75.00%", " 83.33%", "  0.50%", " 16.67%"}},
  };
  for (const auto& C : Cases) {
    Init_Display(1, nullptr, 0);
    Set_Frame_Lookup(Fake);
    std::strcpy(::Setup.Brd.Name, "PANEL");
    ::Board = C.Brd;
    ::Today = C.Day;
    Disp_Percent_Frame(54, 3);
    EXPECT_EQ(Text(54, 3, 9), "<percent>");
    EXPECT_EQ(Attr(54, 3), 0x1F);
    EXPECT_EQ(Text(56, 4, 16), "PANEL           ");
    // The first three rows belong to Board and the last three to Today. Whole boards come first,
    // although Test and Fail are the last fields of STATIS.
    const int Rows[] = {8, 10, 12, 16, 18, 20};
    for (int I = 0; I < 6; ++I) {
      EXPECT_EQ(Text(67, Rows[I], 7), C.Want[I]) << "row " << Rows[I];
      EXPECT_EQ(Attr(67, Rows[I]), 0x1E);
    }
  }
}

// Numbers stand three columns apart, ten to a row, on rows 18 and 20 for a frame at row 11. With
// Dir_Group 0 group 10 is at 4 + 9 * 3 = 31; with 1 the count runs from column 31 leftwards, so
// group 3 is at 31 - 6 = 25.
TEST(Test_Frame, Group_Numbers_Run_By_The_Group_Order) {
  struct Case {
    int Groups, Dir_Group;
    struct {
      int Col, Row;
      const char* Text;
    } Want[4];
  } const Cases[] = {
      // one board: no numbers below the frame
      {1, 0, {{4, 18, "   "}, {4, 20, "   "}, {31, 18, "   "}, {7, 18, "   "}}},
      {12, 0, {{4, 18, "1  "}, {31, 18, "10 "}, {4, 20, "11 "}, {7, 20, "12 "}}},
      {12, 1, {{31, 18, "1  "}, {4, 18, "10 "}, {31, 20, "11 "}, {28, 20, "12 "}}},
      {3, 1, {{31, 18, "1  "}, {25, 18, "3  "}, {22, 18, "   "}, {4, 20, "   "}}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Groups * 10 + C.Dir_Group);
    Init_Display(1, nullptr, 0);
    // Colour 0x1F is laid down beforehand because the frame and its numbers must leave attributes
    // untouched.
    Clear_Scr(0, 0, 79, 24, 0x1F00);
    Set_Frame_Lookup(Fake);
    ::Setup.Brd.Groups = static_cast<int16_t>(C.Groups);
    ::Setup.Brd.Dir_Group = static_cast<int16_t>(C.Dir_Group);
    Disp_Test_Frame(4, 11);
    EXPECT_EQ(Text(4, 11, 12), "[test frame]");
    EXPECT_EQ(Attr(4, 11), 0x1F);  // characters only
    for (const auto& W : C.Want) {
      EXPECT_EQ(Text(W.Col, W.Row, 3), W.Text) << W.Col << "," << W.Row;
      EXPECT_EQ(Attr(W.Col, W.Row), 0x1F);
    }
  }
}

}  // namespace

// The shipped English text resource file, data/USA.FON: every group and entry the program
// uses is there, with the counts its built-in tables fix, and every text fits the place where
// it is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "app/font_file.h"

namespace {

const std::string Fon_Path = std::string(TEV_SOURCE_DIR) + "/data/USA.FON";

int Len(const char* S) { return static_cast<int>(std::strlen(S)); }

// Columns a title or item takes on the screen: its "&" is not shown.
int Shown_Len(const char* S) { return Len(S) - (std::strchr(S, '&') ? 1 : 0); }

// Entries of a null-ended list, at most Max.
int Count(const char* const* List, int Max) {
  int N = 0;
  while (N < Max && List[N]) ++N;
  return N;
}

// The letters after the "&" of each text, upper-cased ('?' where a text has none).
std::string Hot_Letters(const char* const* List, int N) {
  std::string Hot;
  for (int K = 0; K < N; ++K) {
    const char* A = std::strchr(List[K], '&');
    Hot += A && A[1] ? static_cast<char>(std::toupper(static_cast<unsigned char>(A[1]))) : '?';
  }
  return Hot;
}

struct Box {
  int St_X, St_Y, End_X, End_Y;
};

// The pull-down box that the menu code places under a title at (Col, Row).
Box Menu_Box(const char* const* Items, int Col, int Row) {
  int N = Count(Items, MENU_ITEMS), Longest = 0;
  for (int K = 0; K < N; ++K) Longest = std::max(Longest, Len(Items[K]));
  Box B;
  B.St_X = std::min(Col - 2, 74 - Longest);
  B.End_X = B.St_X + Longest + 3;
  B.St_Y = std::min(Row + 1, 21 - N);
  B.End_Y = B.St_Y + N + 1;
  return B;
}

void Expect_On_Screen(const Box& B, const std::string& What) {
  EXPECT_GE(B.St_X, 0) << What;
  EXPECT_LE(B.End_X, 79) << What;
  EXPECT_GE(B.St_Y, 1) << What;
  EXPECT_LE(B.End_Y, 22) << What;
}

// A confirmation box at column Col is as wide as its prompt plus 4 (made odd).
int Confirm_Right(int Col, const char* Prompt) {
  int End = Col + 4 + Len(Prompt);
  return End % 2 == 0 ? End + 1 : End;
}

bool Blank(const char* Line, int From, int Width) {
  if (Len(Line) < From + Width) return false;
  for (int C = From; C < From + Width; ++C)
    if (Line[C] != ' ') return false;
  return true;
}

// The titles of the file, 58 characters with their "&", and the columns the bar
// gives them: from 3, each title's length plus a gap of (70 - 58) / 7 = 1.
struct Bar_Title {
  const char* Messg;
  int Col;
};
const Bar_Title Bar[] = {{"&File", 3},        {"&Edit", 9},         {"&Learn", 15}, {"&Print", 22},
                         {"&Statistics", 29}, {"&Diagnostics", 41}, {"&Config", 54}, {"&Other", 62}};

class Usa_Fon : public ::testing::Test {
 protected:
  void SetUp() override {
    Load_Scr_Font(Fon_Path.c_str());
    ASSERT_NE(Scr_Text.Menu_Title[0], nullptr) << Fon_Path << " did not load";
  }

  Box Pull_Down_Box(int Menu) { return Menu_Box(Scr_Text.Pull_Down[Menu], Bar[Menu].Col, 0); }
};

TEST_F(Usa_Fon, Menu_Bar_Has_Eight_Titles_With_Their_Alt_Letters_And_Room_Between) {
  ASSERT_EQ(Count(Scr_Text.Menu_Title, MENU_TITLES), 8);
  EXPECT_EQ(Scr_Text.Menu_Title[8], nullptr);
  for (int I = 0; I < 8; ++I) EXPECT_STREQ(Scr_Text.Menu_Title[I], Bar[I].Messg) << I;
  // The Alt keys of the menus in bar order: Alt-F, E, L, P, S, D, C, O.
  EXPECT_EQ(Hot_Letters(Scr_Text.Menu_Title, 8), "FELPSDCO");
  // At least one blank between a title's last shown column and the next title.
  for (int I = 0; I + 1 < 8; ++I)
    EXPECT_LT(Bar[I].Col + Shown_Len(Scr_Text.Menu_Title[I]), Bar[I + 1].Col) << Bar[I].Messg;
  // The last title ends before the version text at column 72.
  EXPECT_LT(Bar[7].Col + Shown_Len(Scr_Text.Menu_Title[7]) - 1, 72);
}

TEST_F(Usa_Fon, Every_Menu_Has_One_Item_And_Help_Line_Per_Command_With_Its_Hot_Letter) {
  struct Case {
    int Menu;
    int Items;
    const char* Hot;
  };
  const Case Cases[] = {{0, 7, "LSNMADX"}, {1, 4, "QDES"},     {2, 3, "OAS"}, {3, 7, "PODCLRA"},
                        {4, 5, "LCTBS"},   {5, 8, "RIMSCPWT"}, {6, 3, "PST"}, {7, 1, "N"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE("menu " + std::to_string(C.Menu));
    ASSERT_EQ(Count(Scr_Text.Pull_Down[C.Menu], MENU_ITEMS), C.Items);
    ASSERT_EQ(Count(Scr_Text.Pull_Help[C.Menu], MENU_ITEMS), C.Items);
    EXPECT_EQ(Hot_Letters(Scr_Text.Pull_Down[C.Menu], C.Items), C.Hot);
    for (int K = 0; K < C.Items; ++K) {
      EXPECT_GT(Len(Scr_Text.Pull_Down[C.Menu][K]), 0) << K;  // an empty item ends the drawing
      EXPECT_LE(Len(Scr_Text.Pull_Help[C.Menu][K]), 80) << K;
    }
    Expect_On_Screen(Pull_Down_Box(C.Menu), "pull-down");
  }
  EXPECT_EQ(Scr_Text.Pull_Down[8][0], nullptr);
  EXPECT_EQ(Scr_Text.Pull_Help[8][0], nullptr);
}

TEST_F(Usa_Fon, Sub_Menus_Have_Their_Items_In_Hot_Key_Order_And_Open_On_Screen) {
  struct Case {
    int Group;
    const char* Hot;
    int Menu, Item, Col_Offset;  // the menu item that opens it, and its column from that menu's box
  };
  const Case Cases[] = {{0, "PT+-LAIC", 1, 3, 11}, {1, "RSAP", 5, 3, 6}};
  for (const auto& C : Cases) {
    SCOPED_TRACE("sub-menu " + std::to_string(C.Group));
    const int N = Len(C.Hot);
    ASSERT_EQ(Count(Scr_Text.Sub_Menu_Item[C.Group], SUB_ITEMS), N);
    ASSERT_EQ(Count(Scr_Text.Sub_Menu_Help[C.Group], SUB_ITEMS), N);
    EXPECT_EQ(Hot_Letters(Scr_Text.Sub_Menu_Item[C.Group], N), C.Hot);
    for (int K = 0; K < N; ++K) EXPECT_LE(Len(Scr_Text.Sub_Menu_Help[C.Group][K]), 80) << K;
    // The item that opens the sub-menu carries the sub-menu marker.
    EXPECT_NE(std::strchr(Scr_Text.Pull_Down[C.Menu][C.Item], '\x10'), nullptr);
    Box Parent = Pull_Down_Box(C.Menu);
    Expect_On_Screen(Menu_Box(Scr_Text.Sub_Menu_Item[C.Group], Parent.St_X + C.Col_Offset,
                              Parent.St_Y + C.Item + 1),
                     "sub-menu box");
  }
}

TEST_F(Usa_Fon, Function_Key_Lines_Have_A_Pair_Per_Column_And_Each_Ends_Before_The_Next) {
  struct Case {
    int Group;
    std::vector<int> Cols;
  };
  const Case Cases[] = {{0, {1, 10, 19, 34, 50}},
                        {1, {1, 10, 19, 28, 40, 50, 61}},
                        {2, {1, 9, 18, 28, 40, 56}},
                        {3, {1, 10, 25, 40}}};
  for (const auto& C : Cases) {
    SCOPED_TRACE("key group " + std::to_string(C.Group));
    const int N = static_cast<int>(C.Cols.size());
    ASSERT_EQ(Count(Scr_Text.Func_Messg[C.Group], FUNC_ITEMS), N);
    for (int K = 0; K < N; ++K) {
      const char* Key = Scr_Text.Func_Key[C.Group][K];
      const char* Messg = Scr_Text.Func_Messg[C.Group][K];
      ASSERT_NE(Key, nullptr) << K;
      ASSERT_GT(Len(Key), 0) << K;
      EXPECT_EQ(Key[Len(Key) - 1], ' ') << "the description touches key " << Key;
      int Next = K + 1 < N ? C.Cols[K + 1] - 1 : 80;  // a blank before the next entry
      EXPECT_LE(C.Cols[K] + Len(Key) + Len(Messg), Next) << Key << Messg;
    }
  }
  EXPECT_EQ(Scr_Text.Func_Messg[4][0], nullptr);
}

TEST_F(Usa_Fon, Fixed_Labels_Match_Their_Positions_And_Leave_The_Value_Fields_Free) {
  struct Label {
    int Col;
    int Last;  // the last column the label may use
  };
  struct Case {
    int Group;
    std::vector<Label> Labels;
  };
  const Case Cases[] = {
      // editor title row: file name at 19, step count at 74
      {0, {{2, 17}, {60, 72}}},
      // auto learning window (10,5)-(61,15): step count at 29, learnt count at 55,
      // percentage at 40; the border at 61
      {1, {{14, 27}, {36, 53}, {28, 38}, {24, 60}}},
      // test screen title row: date at 9 (up to 10 characters), clock at 69
      {2, {{2, 7}, {34, 54}, {56, 67}, {75, 79}}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE("label group " + std::to_string(C.Group));
    ASSERT_EQ(Count(Scr_Text.Multi_Str[C.Group], MULTI_ITEMS), static_cast<int>(C.Labels.size()));
    for (size_t K = 0; K < C.Labels.size(); ++K)
      EXPECT_LE(C.Labels[K].Col + Len(Scr_Text.Multi_Str[C.Group][K]) - 1, C.Labels[K].Last)
          << Scr_Text.Multi_Str[C.Group][K];
  }
}

TEST_F(Usa_Fon, About_Box_Holds_Its_Labels_The_Version_And_The_Build_Date) {
  const char* const* About = Scr_Text.Multi_Str[3];
  ASSERT_EQ(Count(About, MULTI_ITEMS), 4);
  int W = 0;
  for (int K = 0; K < 4; ++K) W = std::max(W, Len(About[K]));
  // The box runs from column x + 14 to x + w + 20 (made odd), x the file menu's left column.
  const int X = Pull_Down_Box(0).St_X;
  int Right = X + W + 20;
  if (Right % 2 == 0) ++Right;
  EXPECT_LE(Right, 79);
  const int Border = Right - (X + 14);  // the right border, from the box's left column
  const int Cols[] = {8, 14, 4, 12};
  for (int K = 0; K < 4; ++K) EXPECT_LT(Cols[K] + Len(About[K]), Border) << About[K];
  EXPECT_LT(Cols[0] + Len(About[0]), 32);      // the version at column 32
  EXPECT_LT(Cols[1] + Len(About[1]), 20);      // the build date at column 20
  EXPECT_LT(32 + Len("4.20"), Border);
  EXPECT_LT(20 + Len("Oct  4 1999"), Border);
}

TEST_F(Usa_Fon, Dialogs_Have_A_Label_And_A_Comment_Per_Field_That_Fit_The_Dialog) {
  struct Field {
    int Col, Width, Last;  // label column in the box, value width, last screen column
  };
  struct Case {
    int Group, Box_X;
    std::vector<Field> Fields;
  };
  auto Column = [](int Col, std::vector<int> Widths, int Last) {
    std::vector<Field> F;
    for (int W : Widths) F.push_back({Col, W, Last});
    return F;
  };
  std::vector<Field> Tolerance;
  for (int Class = 0; Class < 9; ++Class) {
    Tolerance.push_back({2, 3, 34 + 25});  // low, a blank before the high field at 27
    Tolerance.push_back({27, 3, 74});      // high, before the border at 75
  }
  const Case Cases[] = {
      {0, 44, Column(2, {14, 8, 3, 5, 2, 4, 2, 3, 3, 3}, 74)},
      {1, 42, Column(2, {4, 8, 3, 3, 1, 3, 2, 2, 3, 2, 5, 10, 12, 3, 2}, 74)},
      {2, 34, Tolerance},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE("dialog " + std::to_string(C.Group));
    const int N = static_cast<int>(C.Fields.size());
    ASSERT_EQ(Count(Scr_Text.Diag_Text[C.Group], DIAG_ITEMS), N);
    ASSERT_EQ(Count(Scr_Text.Diag_Comment[C.Group], DIAG_ITEMS), N);
    for (int K = 0; K < N; ++K) {
      const char* Label = Scr_Text.Diag_Text[C.Group][K];
      EXPECT_LE(C.Box_X + C.Fields[K].Col + Len(Label) + C.Fields[K].Width - 1, C.Fields[K].Last)
          << Label;
      EXPECT_GT(Len(Scr_Text.Diag_Comment[C.Group][K]), 0) << Label;
      EXPECT_LE(Len(Scr_Text.Diag_Comment[C.Group][K]), 80) << Label;
    }
  }
}

TEST_F(Usa_Fon, Help_Lines_Zero_To_Four_Fit_The_Help_Line) {
  ASSERT_EQ(Count(Scr_Text.Help_Msg, HELP_TEXTS), 5);
  for (int K = 0; K < 5; ++K) {
    EXPECT_GT(Len(Scr_Text.Help_Msg[K]), 0) << K;
    EXPECT_LE(Len(Scr_Text.Help_Msg[K]), 80) << K;
  }
}

TEST_F(Usa_Fon, Comment_Entries_Zero_To_52_Are_All_There_And_Fit_The_Comment_Line) {
  ASSERT_GE(Count(Scr_Text.Cmt_Msg, CMT_TEXTS), 53);
  for (int K = 0; K <= 52; ++K) EXPECT_LE(Len(Scr_Text.Cmt_Msg[K]), 80) << K;
  // Entries the program uses are not left empty.
  const int Used[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                      20, 21, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36};
  for (int K : Used) EXPECT_GT(Len(Scr_Text.Cmt_Msg[K]), 0) << K;
  for (int K = 38; K <= 52; ++K) EXPECT_GT(Len(Scr_Text.Cmt_Msg[K]), 0) << K;
}

TEST_F(Usa_Fon, Questions_Ask_For_Y_Or_N_And_Their_Boxes_Fit_The_Screen) {
  const int File_X = Pull_Down_Box(0).St_X;
  const int Statistics_X = Pull_Down_Box(4).St_X;
  struct Case {
    int Entry, Col;  // the box's left column
  };
  const Case Cases[] = {{3, 16},        {3, File_X + 14}, {4, 20},  {6, File_X + 16},
                        {29, Statistics_X + 2}, {32, 14}, {33, 14}, {34, 14}, {34, 16}};
  for (const auto& C : Cases) {
    const char* Q = Scr_Text.Cmt_Msg[C.Entry];
    EXPECT_NE(std::strchr(Q, '?'), nullptr) << C.Entry << ": " << Q;
    EXPECT_NE(std::strstr(Q, "(Y/N)"), nullptr) << C.Entry << ": " << Q;
    EXPECT_LE(Confirm_Right(C.Col, Q), 79) << C.Entry << ": " << Q;
  }
}

TEST_F(Usa_Fon, Messages_That_Wait_For_A_Key_Say_So_And_Fit_Where_They_Are_Shown) {
  struct Case {
    int Entry;
    int Box_Col;  // the message box's left column, or -1 on the comment line
  };
  const Case Cases[] = {{1, -1},  {7, -1},  {8, -1},  {9, -1},  {10, -1}, {26, -1},
                        {27, 14}, {28, 14}, {31, 14}, {35, 14}, {36, 14}};
  for (const auto& C : Cases) {
    const char* M = Scr_Text.Cmt_Msg[C.Entry];
    EXPECT_NE(std::strstr(M, "any key"), nullptr) << C.Entry << ": " << M;
    if (C.Box_Col >= 0) {
      EXPECT_LE(Confirm_Right(C.Box_Col, M), 79) << C.Entry << ": " << M;
    }
  }
  // Entry 8 is also printed at column 20 inside the open/short window (border at 75), entry
  // 15 at column 12 inside the press window (border at 73).
  EXPECT_LT(20 + Len(Scr_Text.Cmt_Msg[8]), 75);
  EXPECT_LT(12 + Len(Scr_Text.Cmt_Msg[15]), 73);
  EXPECT_NE(std::strstr(Scr_Text.Cmt_Msg[15], "Esc"), nullptr);
}

TEST_F(Usa_Fon, Input_Prompts_End_With_A_Blank_And_Leave_Room_For_The_Input) {
  struct Case {
    int Entry, Input;
  };
  const Case Cases[] = {{21, 30}, {25, 50}};  // command line, file name
  for (const auto& C : Cases) {
    const char* P = Scr_Text.Cmt_Msg[C.Entry];
    ASSERT_GT(Len(P), 0) << C.Entry;
    EXPECT_EQ(P[Len(P) - 1], ' ') << C.Entry;
    EXPECT_LE(Len(P) + C.Input, 80) << C.Entry;
  }
}

TEST_F(Usa_Fon, Location_Help_Leaves_Room_For_The_Label_Ranges) {
  // The location field writes "(x..y)" over columns 4-9 and 18-23 of its help line.
  const char* Help = Scr_Text.Cmt_Msg[38 + 2];
  EXPECT_TRUE(Blank(Help, 4, 6)) << Help;
  EXPECT_TRUE(Blank(Help, 18, 6)) << Help;
}

// ---- frames

struct Field {
  int Row, Col, Width;
};

std::vector<std::string> Lines(int Frame) {
  std::vector<std::string> L;
  for (int K = 0; K < FRAME_LINES && Scr_Text.Frame[Frame][K]; ++K) L.push_back(Scr_Text.Frame[Frame][K]);
  return L;
}

void Expect_Fields_Blank(int Frame, const std::vector<Field>& Fields) {
  auto L = Lines(Frame);
  for (const auto& F : Fields) {
    ASSERT_LT(F.Row, static_cast<int>(L.size())) << "frame " << Frame << " row " << F.Row;
    // The field is blank and the frame goes on after it.
    EXPECT_TRUE(Blank(L[F.Row].c_str(), F.Col, F.Width + 1))
        << "frame " << Frame << " row " << F.Row << ": " << L[F.Row];
  }
}

TEST_F(Usa_Fon, Frames_Zero_To_Seven_Fit_The_Screen_Where_They_Are_Drawn) {
  struct Case {
    int Frame, Col, Row, Last_Row, Last_Col;  // the last row and column the frame may use
  };
  const Case Cases[] = {
      {0, 54, 3, 22, 79},  // main status frame, above the function-key line
      {1, 4, 11, 17, 53},  // test frame: the panel's group numbers start on row + 7
      {2, 4, 4, 8, 53},    // banners, left of the percentage frame
      {3, 4, 4, 8, 53},
      {4, 4, 4, 8, 53},
      {5, 4, 4, 19, 77},  // location grids: the totals on row 20
      {6, 4, 4, 19, 77},
      {7, 54, 3, 21, 79},  // percentage frame, inside the test screen's cleared area
  };
  for (const auto& C : Cases) {
    auto L = Lines(C.Frame);
    SCOPED_TRACE("frame " + std::to_string(C.Frame));
    ASSERT_FALSE(L.empty());
    EXPECT_LE(C.Row + static_cast<int>(L.size()) - 1, C.Last_Row);
    for (const auto& Line : L) EXPECT_LE(C.Col + static_cast<int>(Line.size()) - 1, C.Last_Col) << Line;
  }
  EXPECT_EQ(Scr_Text.Frame[8][0], nullptr);
}

TEST_F(Usa_Fon, Banners_Have_Five_Lines) {
  for (int Frame = 2; Frame <= 4; ++Frame) EXPECT_EQ(Lines(Frame).size(), 5u) << Frame;
}

TEST_F(Usa_Fon, Status_And_Percentage_Frames_Leave_Their_Value_Fields_Blank) {
  // Board name at (+2, +1), 16 wide; values at column + 13.
  Expect_Fields_Blank(0, {{1, 2, 16},
                          {3, 13, 4},    // points
                          {5, 13, 4},    // steps
                          {7, 13, 4},    // groups
                          {9, 13, 3},    // learning threshold
                          {11, 13, 3},   // short threshold
                          {13, 13, 3},   // open threshold
                          {15, 13, 8},   // failure view
                          {17, 13, 3}}); // printing
  Expect_Fields_Blank(7, {{1, 2, 16}, {5, 13, 7}, {7, 13, 7}, {9, 13, 7},
                          {13, 13, 7}, {15, 13, 7}, {17, 13, 7}});
  // The test frame's status fields at column + 21: group, open/short, components.
  Expect_Fields_Blank(1, {{1, 21, 4}, {3, 21, 7}, {5, 21, 8}});
}

TEST_F(Usa_Fon, Location_Grids_Have_Cells_Nine_Wide_And_Three_High_Free_For_The_Part_Numbers) {
  struct Case {
    int Frame, Rows, Cols, Cell_W, Cell_H;
    std::vector<int> Name_Cols;  // columns of part numbers in a cell, from its left border
    int Name_Rows;               // rows of part numbers in a cell, below its top border
  };
  const Case Cases[] = {{5, 5, 8, 9, 3, {1}, 2}, {6, 2, 3, 18, 6, {1, 10}, 4}};
  for (const auto& C : Cases) {
    auto L = Lines(C.Frame);
    SCOPED_TRACE("grid frame " + std::to_string(C.Frame));
    ASSERT_EQ(static_cast<int>(L.size()), C.Rows * C.Cell_H + 1);
    for (const auto& Line : L) EXPECT_EQ(static_cast<int>(Line.size()), C.Cols * C.Cell_W + 1);
    for (int R = 0; R < C.Rows; ++R)
      for (int Col = 0; Col < C.Cols; ++Col)
        for (int Name_Col : C.Name_Cols)
          for (int K = 1; K <= C.Name_Rows; ++K) {
            const std::string& Line = L[R * C.Cell_H + K];
            EXPECT_TRUE(Blank(Line.c_str(), Col * C.Cell_W + Name_Col, 8)) << Line;
          }
  }
}

}  // namespace

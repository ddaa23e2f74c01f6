// The Statistics menu on the screen: the board and day summary, the failures
// by location on the grid, the per-step lists sorted by failures with their
// paging, and the clearing of every counter with Y (and not with N).
#include "report/statistics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "edit/sorting.h"
#include "model/program.h"
#include "report/frames.h"
#include "ui/printer.h"
#include "ui/ui_fixture.h"
#include "ui/window.h"

namespace {

// Global, like the three values below, because the keyboard action is a plain function without
// arguments and can reach nothing else.
std::vector<std::string> Seen;  // a screen row as each key was read
int Look_Row = 0, Look_Col = 0, Look_Len = 80;
// Reads the shown page directly: 80 cells a row, two bytes a cell with the character first. Column
// 10 of row 10 starts at byte (10 * 80 + 10) * 2 = 1620. A Len that passes column 79 runs on into
// the next row.
std::string Screen_Text(int Col, int Row, int Len) {
  std::string S;
  for (int I = 0; I < Len; ++I) S += static_cast<char>(plat::Shown_Page()[(Row * 80 + Col + I) * 2]);
  return S;
}
void Look() { Seen.push_back(Screen_Text(Look_Col, Look_Row, Look_Len)); }

class Statistics : public ui_test::Ui {
 protected:
  // The blanked screen matters as much as the zeroed counters: tests compare cleared areas with
  // plain spaces. Seen outlives a test, so it is emptied here.
  void SetUp() override {
    Ui::SetUp();
    Set_Statis_Sort(BinInsert_Sort);
    Seen.clear();
    Board = Today = STATIS{};
    ::Setup.Brd.Loc_No = 0;
    Clear_Scr(0, 0, 79, 24, 0x0700);
  }
  // Appends a step at index Steps_ and keeps the program's step count equal to it. A block already
  // in that slot is reused. The part name is cut to eight characters and Loc to its low six bits,
  // so locations run from 0 to 63.
  S_DATA* Add_Step(const char* Part, int Hi, int Low, int Loc = 1) {
    if (!Step_Head[Steps_]) Step_Head[Steps_] = Alloc_Step();
    S_DATA* S = Init_One_Step(Step_Head[Steps_++]);
    ::Setup.Brd.Steps = static_cast<uint16_t>(Steps_);
    std::snprintf(S->Part_No, sizeof S->Part_No, "%.8s", Part);
    S->Sts.Mode = 0;
    S->Sts.Loc = static_cast<uint16_t>(Loc) & 63;
    S->Hi_Err = static_cast<uint16_t>(Hi);
    S->Low_Err = static_cast<uint16_t>(Low);
    return S;
  }
  // Keys, each read after a look at row Row.
  static void Looking(int Col, int Row, int Len, const std::vector<int>& Keys_) {
    // The place is read when an action runs, not when it is queued, so one script can watch only
    // one place. Every key consumed adds one entry to Seen, taken before that key has its effect.
    Look_Col = Col, Look_Row = Row, Look_Len = Len;
    for (int K : Keys_) {
      plat::Kbd_Put_Action(&Look);
      plat::Kbd_Put_Code(K);
    }
  }
  int Steps_ = 0;
};

TEST_F(Statistics, Summary_On_The_Screen) {
  // The fields go in pairs of tests and failures: open/short, components, total. So 4 of 200 gives
  // 2.00% and 10 of 200 gives 5.00%.
  Board = STATIS{200, 4, 200, 6, 200, 10};
  Today = STATIS{0, 0, 50, 1, 50, 1};
  Disp_Main_Statis(10, 3);
  EXPECT_EQ(Text(10, 3, 15), "Board Statistic");
  EXPECT_EQ(At(10, 3), 0x74);
  EXPECT_EQ(Text(10, 4, 30), "Total :    10/200   (  5.00%) ");
  EXPECT_EQ(Text(10, 5, 29), "O/S   :     4/200   (  2.00%)");
  EXPECT_EQ(Text(10, 6, 29), "Comp  :     6/200   (  3.00%)");
  EXPECT_EQ(At(10, 4), 0x70);
  EXPECT_EQ(Text(40, 3, 34), "Today Statistic (12-22-2026 12:00)");
  EXPECT_EQ(Text(40, 4, 29), "Total :     1/50    (  2.00%)");
  EXPECT_EQ(Text(40, 5, 29), "O/S   :     0/0     (  0.00%)") << "no tests: 0.00";
  EXPECT_EQ(Text(40, 6, 29), "Comp  :     1/50    (  2.00%)");
}

// C3 leads with 10 + 2 = 12 failures of 50 tests, 24.00%. Its mask shows as the M in front and
// does not take it off the list. Sorting moves the pointers in Step_Head, so the program would run
// in another order if the list did not put them back.
TEST_F(Statistics, Per_Step_List_Sorted_By_Failures_And_Put_Back) {
  Board.Cmp_Test = 50;
  S_DATA* A = Add_Step("R1", 5, 0);
  S_DATA* B = Add_Step("R2", 0, 0);
  S_DATA* C = Add_Step("C3", 10, 2);
  C->Sts.Mask = 1;
  S_DATA* D = Add_Step("D4", 3, 2);
  Looking(10, 10, 40, {K_DOWN, K_ESC});
  EXPECT_EQ(Statis_Comp(nullptr, 1), 0);
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0], "M C3           10         2       24.00%");
  EXPECT_EQ(Seen[1], Seen[0]) << "Down: the last step is shown already";
  // The program order is back, the window gone.
  EXPECT_EQ(Step_Head[0], A);
  EXPECT_EQ(Step_Head[1], B);
  EXPECT_EQ(Step_Head[2], C);
  EXPECT_EQ(Step_Head[3], D);
  EXPECT_EQ(Text(10, 10, 40), std::string(40, ' '));
}

// The board counts are there to mislead: by them R1 would lead with 18 failures. By today's counts
// D4 leads with 3 + 2 = 5 of 50, 10.00%.
TEST_F(Statistics, Per_Step_List_Rows_And_Today_Counts) {
  Today.Cmp_Test = 50;
  Board.Cmp_Test = 1000;
  Add_Step("R1", 9, 9)->Today_Hi_Err = 0;
  S_DATA* D = Add_Step("D4", 0, 0);
  D->Today_Hi_Err = 3;
  D->Today_Lo_Err = 2;
  std::vector<std::string> Rows;
  // A lambda that captures nothing can still use a static, so the local Rows is reached through
  // this pointer. It is valid because the action runs before Rows goes out of scope.
  static std::vector<std::string>* Out;
  Out = &Rows;
  plat::Kbd_Put_Action([] {
    // Row 8 holds the headings and row 10 the first step, so Rows[2] is the top of the list.
    for (int R = 8; R <= 13; ++R) Out->push_back(Screen_Text(10, R, 50));
  });
  plat::Kbd_Put_Code(K_ESC);
  EXPECT_EQ(Statis_Today_Comp(nullptr, 2), 0);
  ASSERT_EQ(Rows.size(), 6u);
  EXPECT_EQ(Rows[0].substr(0, 40), "  Part No.   High_Err   Low_Err    Fail%");
  EXPECT_EQ(Rows[2].substr(0, 40), "  D4           3          2       10.00%");
  EXPECT_EQ(Rows[3].substr(0, 40), "  R1           0          0        0.00%");
  EXPECT_EQ(Rows[4], std::string(50, ' ')) << "rows below the last step blank";
}

// The window shows eleven steps and a page key moves by ten, which keeps one step in view. With 30
// steps the last possible first row is S20: from S01, PgDn gives S11, then S20 instead of S21, and
// a third changes nothing. With 12 steps the list can move by one row, with 11 not at all.
TEST_F(Statistics, Paging_The_Per_Step_List) {
  struct Case {
    int Steps;
    std::vector<int> Keys;
    std::vector<std::string> First;  // the first row shown as each key is read
  } const Cases[] = {
      {12, {K_PGDN, K_PGDN, K_UP, K_HOME, K_END, K_DOWN, K_ESC}, {"S01", "S02", "S02", "S01", "S01", "S02", "S02"}},
      {11, {K_PGDN, K_END, K_DOWN, K_ESC}, {"S01", "S01", "S01", "S01"}},
      {30, {K_PGDN, K_PGDN, K_PGDN, K_PGUP, K_UP, K_DOWN, K_END, K_PGUP, K_ESC},
       {"S01", "S11", "S20", "S20", "S10", "S09", "S10", "S20", "S10"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Steps);
    // Slot 0 is kept and filled again by Add_Step. The others are set to null after being freed,
    // so that Add_Step allocates them anew, and the loop ends at the first empty slot.
    for (int I = 1; I < STEP_HEAD_SIZE && Step_Head[I]; ++I) {
      Free_Step(Step_Head[I]);
      Step_Head[I] = nullptr;
    }
    Steps_ = 0;
    // Most failures first: S01 has the most.
    for (int I = 1; I <= C.Steps; ++I) {
      char Name[16];
      std::snprintf(Name, sizeof Name, "S%02d", I);
      // S01 gets 99 failures and S30 gets 70, so the sorted order is also the order of the names.
      Add_Step(Name, 100 - I, 0);
    }
    Seen.clear();
    // Column 12 skips the two columns of the mask mark, leaving just the three letters of the
    // name.
    Looking(12, 10, 3, C.Keys);
    Statis_Comp(nullptr, 1);
    EXPECT_EQ(Seen, C.First);
  }
}

TEST_F(Statistics, Failures_On_The_Location_Grid) {
  // Static because P keeps pointers into these strings and the frame lookup hands P out.
  static const std::vector<std::string> Grid = [] {
    std::vector<std::string> L;
    for (int I = 0; I < 16; ++I) L.push_back(std::string(73, I % 3 == 0 ? '-' : ' '));
    return L;
  }();
  static std::vector<const char*> P;
  for (const auto& S : Grid) P.push_back(S.c_str());
  P.push_back(nullptr);
  Set_Frame_Lookup([](int N) -> const char* const* { return N == 5 ? P.data() : nullptr; });
  // The grid counts failing steps, not failures: R3 failed twice but adds one. R1 and R2 share
  // code 1, so it shows 2 of the 4 failing steps, 50.0, and code 12 shows 1 of 4, 25.0. R4 is part
  // of the total of 4 and is also counted as undefined.
  Add_Step("R1", 1, 0, 1);
  Add_Step("R2", 0, 1, 1);
  Add_Step("R3", 2, 0, 12);
  Add_Step("R4", 1, 1, 0);   // no location
  Add_Step("R5", 0, 0, 20);  // never failed
  std::vector<std::string> Rows;
  static std::vector<std::string>* Out;
  Out = &Rows;
  plat::Kbd_Put_Action([] {
    Out->push_back(Screen_Text(6, 5, 5));   // code 1: column 6, row 5
    Out->push_back(Screen_Text(6, 6, 5));
    Out->push_back(Screen_Text(33, 8, 5));  // code 12: column 6 + 3 * 9, row 5 + 3
    Out->push_back(Screen_Text(33, 9, 5));
    Out->push_back(Screen_Text(4, 20, 48));
    Out->push_back(Screen_Text(69, 5, 5));  // code 8: nothing
  });
  // If x or Enter closed the view, the keys after it would still be pending at the end.
  plat::Kbd_Script({'x', K_ENTER, K_ESC});
  EXPECT_EQ(Statis_Loc(nullptr, 0), 0);
  // Taken out again so that a later test does not get this grid.
  Set_Frame_Lookup(nullptr);
  ASSERT_EQ(Rows.size(), 6u);
  EXPECT_EQ(Rows[0], " 50.0");
  EXPECT_EQ(Rows[1], "    2");
  EXPECT_EQ(Rows[2], " 25.0");
  EXPECT_EQ(Rows[3], "    1");
  EXPECT_EQ(Rows[4], "Total errors:4       Location is undefined:1    ");
  EXPECT_EQ(Rows[5], "     ");
  EXPECT_EQ(plat::Kbd_Pending(), 0u) << "only Esc closes the view";
}

TEST_F(Statistics, Clearing_Asks_And_Only_Y_Clears) {
  // The int casts give the list a single element type, as K_ESC is an int.
  for (int Answer : {int{'N'}, K_ESC, int{'y'}}) {
    SCOPED_TRACE(Answer);
    Board = STATIS{1, 2, 3, 4, 5, 6};
    Today = STATIS{6, 5, 4, 3, 2, 1};
    // The step is added in the first round only; later rounds set its counts again, so each answer
    // starts from the same state.
    S_DATA* S = Steps_ ? Step_Head[0] : Add_Step("R1", 3, 2);
    S->Hi_Err = 3;
    S->Low_Err = 2;
    S->Today_Hi_Err = 1;
    S->Today_Lo_Err = 1;
    // The values 1 to 16 add up to 136, the sum expected when nothing is cleared.
    for (int B = 0; B < 16; ++B) S->Histogram.Value[B] = static_cast<uint16_t>(B + 1);
    File_Be_Saved = 1;
    std::string Prompt;
    static std::string* Out;
    Out = &Prompt;
    MENU M{};
    M.Frame.St_X = 29;
    M.Frame.St_Y = 1;
    // The box two columns right of the menu and two rows below item 4 (row 6): the prompt inside it.
    plat::Kbd_Put_Action([] { *Out = Screen_Text(33, 9, 40); });
    plat::Kbd_Put_Code(Answer);
    // The result is 27 for every answer, so only the counters tell whether anything was cleared.
    EXPECT_EQ(Delete_Statis(&M, 4), 27);
    EXPECT_EQ(Prompt.substr(0, 10), "Message 29");
    const bool Cleared = Answer == 'y';
    EXPECT_EQ(Board.Fail, Cleared ? 0 : 6);
    EXPECT_EQ(Board.Os_Test, Cleared ? 0 : 1);
    EXPECT_EQ(Today.Os_Test, Cleared ? 0 : 6);
    EXPECT_EQ(Today.Fail, Cleared ? 0 : 1);
    EXPECT_EQ(S->Hi_Err + S->Low_Err + S->Today_Hi_Err + S->Today_Lo_Err, Cleared ? 0 : 7);
    int Hist = 0;
    for (int B = 0; B < 16; ++B) Hist += S->Histogram.Value[B];
    EXPECT_EQ(Hist, Cleared ? 0 : 136);
    EXPECT_EQ(File_Be_Saved, Cleared ? 0 : 1);
  }
}

}  // namespace

// The pieces of a test run that need no measurement: the elapsed time on
// the virtual clock's ticks, the counters of a group, the group marks, the
// open/short retry lists and the discharge pass.
#include <gtest/gtest.h>

#include <vector>

#include "cycle/os_test.h"
#include "cycle/test_cycle.h"
#include "cycle_fixture.h"
#include "model/program.h"
#include "platform/vclock.h"
#include "testrun/select_fun.h"
#include "ui/video.h"

using namespace cycle_test;

namespace {

// Seeds the five-character field at column 69 of row 0. Clock() does not rewrite the whole field
// on each tick, so the seeded blank, point and zeros show through until a digit replaces them, and
// the expected strings depend on them.
void Start_Clock_Display() {
  Init_Display(1, nullptr, 0);
  Prt_Str(" 0.00", 69, 0, 0x3F, -1);
  Clock_Reset();
}

TEST(Clock, Each_Tick_Adds_54_Ms_And_The_Display_Wraps_After_65535_Ms) {
  Start_Clock_Display();
  struct Case {
    int Ticks;  // in all, from the start
    unsigned Count;
    const char* Shown;
  };
  // Ticks are totals, so the cases must stay in rising order. The display takes the count in
  // hundredths without leading zeros and leaves the characters to its left alone: 290 gives 29,
  // which turns 65.52 into 65.29, while 10064 gives 1006 and replaces all four digits.
  const Case Cases[] = {
      {1, 54, " 0.05"},       {2, 108, " 0.10"},       {19, 1026, " 1.02"},   {186, 10044, "10.04"},
      {1213, 65502, "65.50"},  // the last tick before the wrap
      {1214, 20, "65.52"},     // 65556 wraps to 20: only the units digit is written
      {1219, 290, "65.29"},    {1400, 10064, "10.06"},
  };
  int Done = 0;
  for (const auto& C : Cases) {
    while (Done < C.Ticks) Clock(), ++Done;
    EXPECT_EQ(Clock_Count(), C.Count) << C.Ticks;
    EXPECT_EQ(Text(69, 0, 5), C.Shown) << C.Ticks;
  }
  // Column 73 holds the last digit, which is rewritten on every tick, so an attribute changed by
  // Clock() would show here.
  EXPECT_EQ(Attr(73, 0), 0x3F) << "characters only";
}

TEST(Clock, Runs_On_The_Virtual_Clocks_Ticks_While_Installed) {
  Start_Clock_Display();
  plat::Set_Tick_Handler(&Clock);
  // The ticks are counted from the virtual clock itself, because the number that falls within ten
  // seconds depends on where the start lies between two ticks. At about 54.9 ms a tick it is near
  // 182, and 182 * 54 = 9828 stays below the 16-bit wrap.
  const uint32_t T0 = plat::Ticks_At(plat::V_Now());
  plat::V_Advance(10 * plat::Ps_Per_S);
  const uint32_t Ticks = plat::Ticks_At(plat::V_Now()) - T0;
  // The handler has to come off before the second advance, which checks that the count then stands
  // still; it would also keep ticking in later tests.
  plat::Set_Tick_Handler(nullptr);
  EXPECT_GE(Ticks, 181u);
  EXPECT_LE(Ticks, 183u);
  EXPECT_EQ(Clock_Count(), 54 * Ticks);
  plat::V_Advance(plat::Ps_Per_S);
  EXPECT_EQ(Clock_Count(), 54 * Ticks) << "not after it is removed";
  char Want[32];
  std::snprintf(Want, sizeof Want, "%2u.%02u", 54 * Ticks / 1000, 54 * Ticks / 10 % 100);
  EXPECT_EQ(Text(69, 0, 5), Want);
}

// The casts back to 16 bits keep a difference right across a wrap: 0 - 65535 becomes 1.
STATIS Diff(const STATIS& A, const STATIS& B) {
  return STATIS{uint16_t(A.Os_Test - B.Os_Test), uint16_t(A.Os_Fail - B.Os_Fail), uint16_t(A.Cmp_Test - B.Cmp_Test),
                uint16_t(A.Cmp_Fail - B.Cmp_Fail), uint16_t(A.Test - B.Test), uint16_t(A.Fail - B.Fail)};
}
bool Same(const STATIS& A, const STATIS& B) { return std::memcmp(&A, &B, sizeof A) == 0; }

TEST(Step_Statis, Counts_A_Group_By_Test_Type_And_Outcome) {
  struct Case {
    int Type, Os, Cmp, Redo;
    STATIS Want;  // Os_Test, Os_Fail, Cmp_Test, Cmp_Fail, Test, Fail
  };
  // Type 0 counts open/short only, type 1 components only and type 2 both. Test goes up once per
  // group in each case, and Fail goes up once even when both parts failed.
  const Case Cases[] = {
      {2, 0, 0, 0, {1, 0, 1, 0, 1, 0}}, {2, 1, 0, 0, {1, 1, 1, 0, 1, 1}}, {2, 0, 1, 0, {1, 0, 1, 1, 1, 1}},
      {2, 1, 1, 0, {1, 1, 1, 1, 1, 1}}, {0, 1, 0, 0, {1, 1, 0, 0, 1, 1}}, {1, 0, 1, 0, {0, 0, 1, 1, 1, 1}},
      {1, 0, 0, 0, {0, 0, 1, 0, 1, 0}}, {2, 1, 1, 1, {0, 0, 0, 0, 0, 0}},  // a Redo test counts nothing
  };
  for (const auto& C : Cases) {
    ::Setup.Brd.Type = static_cast<int16_t>(C.Type);
    Group_Fail[3].Os = C.Os;
    Group_Fail[3].Cmp = C.Cmp;
    Redo = C.Redo;
    // An empty list keeps the cases with Cmp set from counting errors on steps left by another
    // test.
    Cmp_Err_Tbl[0] = nullptr;
    File_Be_Saved = 1;
    // Board and Today are globals that carry over from case to case, so only the change is
    // compared.
    const STATIS B0 = Board, T0 = Today;
    Step_Statis(3);
    EXPECT_TRUE(Same(Diff(Board, B0), C.Want)) << C.Type << C.Os << C.Cmp << C.Redo;
    EXPECT_TRUE(Same(Diff(Today, T0), C.Want)) << C.Type << C.Os << C.Cmp << C.Redo;
    EXPECT_EQ(File_Be_Saved, C.Redo ? 1 : 0);
  }
  // The last case leaves Redo set, which would stop the next test from counting anything.
  Redo = 0;
}

TEST(Step_Statis, Counts_The_Listed_Steps_High_And_Low_And_Wraps) {
  S_DATA Hi = Init_Val, Lo = Init_Val, Both = Init_Val;
  Hi.Sts.Err = 1;
  Lo.Sts.Err = 2;
  Both.Sts.Err = 3;
  // Starts at the 16-bit limit so that one more high failure must wrap to 0.
  Hi.Hi_Err = 65535;
  Cmp_Err_Tbl[0] = &Hi;
  Cmp_Err_Tbl[1] = &Lo;
  Cmp_Err_Tbl[2] = &Both;
  Cmp_Err_Tbl[3] = nullptr;
  Board.Test = 65535;
  ::Setup.Brd.Type = 2;
  Group_Fail[0].Os = 0;
  Group_Fail[0].Cmp = 1;
  Step_Statis(0);
  EXPECT_EQ(Board.Test, 0) << "16-bit counters wrap";
  EXPECT_EQ(Hi.Hi_Err, 0);
  EXPECT_EQ(Hi.Today_Hi_Err, 1);
  EXPECT_EQ(Hi.Low_Err + Hi.Today_Lo_Err, 0);
  EXPECT_EQ(Lo.Low_Err, 1);
  EXPECT_EQ(Lo.Today_Lo_Err, 1);
  EXPECT_EQ(Both.Low_Err, 1) << "anything but 1 counts low";
  // A group that did not fail its component test (one whose component test
  // was skipped after an open/short failure) leaves the list of an earlier
  // group uncounted.
  Group_Fail[1].Os = 1;
  Group_Fail[1].Cmp = 0;
  Step_Statis(1);
  EXPECT_EQ(Lo.Low_Err, 1);
  EXPECT_EQ(Hi.Today_Hi_Err, 1);
}

TEST(Show_Group_Result, Ten_Groups_A_Row_From_The_Left_Or_The_Right) {
  struct Case {
    int Dir, Group, Os, Cmp, Col, Row;
    char Mark;
  };
  // Marks stand 3 columns apart and rows 2 apart. From the left, group 12 is third in the second
  // row: 4 + 2 * 3 = 10, row 21. From the right, group 3 is at 31 - 3 * 3 = 22. Either flag alone
  // gives an X.
  const Case Cases[] = {
      {0, 0, 0, 0, 4, 19, 'O'},  {0, 3, 1, 0, 13, 19, 'X'}, {0, 9, 0, 1, 31, 19, 'X'},
      {0, 12, 0, 0, 10, 21, 'O'}, {1, 0, 0, 0, 31, 19, 'O'}, {1, 3, 0, 1, 22, 19, 'X'},
      {1, 9, 0, 0, 4, 19, 'O'},  {1, 10, 1, 1, 31, 21, 'X'}, {1, 19, 0, 0, 4, 21, 'O'},
  };
  for (const auto& C : Cases) {
    Init_Display(1, nullptr, 0);
    // Wipes the marks of the case before, so that an old O or X cannot satisfy this one.
    Clear_Scr(0, 0, 79, 24, 0x1F00 | ' ');
    ::Setup.Brd.Dir_Group = static_cast<int16_t>(C.Dir);
    Group_Fail[C.Group].Os = C.Os;
    Group_Fail[C.Group].Cmp = C.Cmp;
    Show_Group_Result(4, 11, C.Group);
    EXPECT_EQ(Text(C.Col, C.Row, 1)[0], C.Mark) << C.Dir << " " << C.Group;
    EXPECT_EQ(Attr(C.Col, C.Row), 0x1F);
  }
}

// Copies up to and including the first -1. The list must contain one, as nothing else stops the
// loop.
std::vector<int16_t> Until_End(const int16_t* T) {
  std::vector<int16_t> V;
  while (*T != -1) V.push_back(*T++);
  V.push_back(-1);
  return V;
}

TEST(Setup_Retry_Table, Shorted_Pins_In_A_Row_And_The_Open_Section_As_It_Is) {
  struct Case {
    std::vector<int16_t> Table, Re_Open, Re_Short;
  };
  // The first section of the table holds the shorted pins, with a 0 after each set, and the second
  // the open ones. Mind the names: the shorted pins come out in Re_Open with the zeros dropped,
  // and the open section goes to Re_Short with its zeros kept.
  const Case Cases[] = {
      {{-1, -1}, {-1}, {-1}},
      {{12, 40, 0, -1, -1}, {12, 40, -1}, {-1}},
      {{-1, 5, 7, 0, -1}, {-1}, {5, 7, 0, -1}},
      {{3, 4, 0, 9, 10, 11, 0, -1, 5, 7, 0, 8, 9, 0, -1}, {3, 4, 9, 10, 11, -1}, {5, 7, 0, 8, 9, 0, -1}},
  };
  for (const auto& C : Cases) {
    // The filler 77 is neither a separator nor an end mark, so reading past the second -1 would
    // put it into a list.
    std::fill(std::begin(Os_Err_Tbl), std::end(Os_Err_Tbl), int16_t(77));
    std::copy(C.Table.begin(), C.Table.end(), Os_Err_Tbl);
    int16_t Re_Open[OS_ERR_TBL_SIZE], Re_Short[OS_ERR_TBL_SIZE];
    Setup_Retry_Table(Re_Open, Re_Short);
    EXPECT_EQ(Until_End(Re_Open), C.Re_Open);
    EXPECT_EQ(Until_End(Re_Short), C.Re_Short);
  }
}

// A full table: every entry but the terminators is a pin.
TEST(Setup_Retry_Table, A_Full_Table_Fits_The_Lists) {
  for (int I = 0; I < 42; ++I) Os_Err_Tbl[I] = static_cast<int16_t>(I + 1);
  Os_Err_Tbl[42] = -1;
  Os_Err_Tbl[43] = -1;
  int16_t Re_Open[OS_ERR_TBL_SIZE], Re_Short[OS_ERR_TBL_SIZE];
  Setup_Retry_Table(Re_Open, Re_Short);
  // 42 pins and the closing -1.
  EXPECT_EQ(Until_End(Re_Open).size(), 43u);
  EXPECT_EQ(Re_Short[0], -1);
}

class Dch_Pass : public Cycle_Test {};

// Only unmasked DCH steps are taken (on a retry pass those of the failed
// list); each shows its name in the status field and has its verdict cleared.
TEST_F(Dch_Pass, Takes_The_Discharge_Steps_Only) {
  Fit("R1 1 2 1k", 16);
  T_.Close_Fixture();
  S_DATA* R = Add("R1", 0, 1000, 1, 2);
  S_DATA* D1 = Add("DCH1", 25, 0, 3, 4);
  S_DATA* D2 = Add("DCH2", 25, 0, 5, 6);
  S_DATA* D3 = Add("DCH3", 25, 0, 7, 8);
  D3->Sts.Mask = 1;
  // 3 marks a step as untouched: the pass sets the verdict of each step it takes to 0.
  for (S_DATA* S : {R, D1, D2, D3}) S->Sts.Err = 3;
  WIN W = Test_Window();
  Test_DCH_Mode(&W, 1, 0, 0);
  EXPECT_EQ(R->Sts.Err, 3);
  EXPECT_EQ(D1->Sts.Err, 0);
  EXPECT_EQ(D2->Sts.Err, 0);
  EXPECT_EQ(D3->Sts.Err, 3);
  // DCH2 is the last step taken, since DCH3 is masked, and its name is padded with blanks over the
  // longer text before it.
  EXPECT_EQ(Text(25, 16, 8), "DCH2    ");

  D1->Sts.Err = D2->Sts.Err = 3;
  // With the third argument 1 the steps come from this list, which ends at the null entry, and not
  // from the whole program.
  Cmp_Err_Tbl[0] = D2;
  Cmp_Err_Tbl[1] = nullptr;
  Test_DCH_Mode(&W, 0, 1, 0);
  EXPECT_EQ(D1->Sts.Err, 3) << "not in the failed list";
  EXPECT_EQ(D2->Sts.Err, 0);

  T_.Open_Fixture();
  D2->Sts.Err = 3;
  Test_DCH_Mode(&W, 1, 0, 0);
  EXPECT_EQ(D2->Sts.Err, 3) << "an open fixture stops the pass";
  // The field is set back to Testing before the pass stops, and no step name follows.
  EXPECT_EQ(Text(25, 16, 7), "Testing");
}

}  // namespace

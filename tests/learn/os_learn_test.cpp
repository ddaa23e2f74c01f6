// Open/short learning on the simulated tester, and the two test-time checks
// against what was learnt: new shorts and broken nets.
#include "learn/os_learn.h"

#include <gtest/gtest.h>

#include <ostream>

#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "hw/hw_fixture.h"
#include "learn/os_frame.h"
#include "model/program.h"
#include "platform/kbd_buffer.h"
#include "platform/key_poll.h"
#include "platform/vclock.h"
#include "support/test_env.h"
#include "ui/keyboard.h"
#include "ui/keys.h"

namespace {

using Pins = std::vector<int>;

// A table up to and including its -1 (at most Size entries).
Pins Table(const int16_t* T, int Size) {
  Pins R;
  for (int I = 0; I < Size; ++I) {
    R.push_back(T[I]);
    if (T[I] == -1) break;
  }
  return R;
}

class Os_Test : public hw_test::Hw_Test {
 protected:
  // The board (parts of board-file lines) in a closed fixture, Points pins a
  // board; the program's board record says the same.
  void Fit(const std::string& Lines, int Points, int Groups = 1) {
    const std::string Path = Dir_.File("BOARD.CIR");
    std::ofstream(Path) << "* open/short board\n.points " << Points << "\n.groups " << Groups << "\n"
                        << Lines << "\n.end\n";
    std::string Err;
    ASSERT_TRUE(T_.Load_Board(Path, &Err)) << Err;
    ::Setup.Brd.Points = static_cast<int16_t>(Points);
    ::Setup.Brd.Groups = static_cast<int16_t>(Groups);
    ::Setup.Brd.Judge_R = 20;
    ::Setup.Brd.Short_R = 5;
    ::Setup.Brd.Open_R = 80;
    Calibrate();
    T_.Close_Fixture();
  }
  void Fault(const std::string& Text) {
    std::string Err;
    ASSERT_TRUE(T_.Add_Fault(Text, &Err)) << Err;
  }
  static void Masks(const Pins& P) {
    int I = 0;
    for (int Pin : P) Mask_Pin[I++] = static_cast<int16_t>(Pin);
    Mask_Pin[I] = -1;
  }
  static void Jumpers(const std::vector<std::pair<int, int>>& J) {
    int I = 0;
    for (auto [A, B] : J) Jump_Table[I++] = J_PIN{static_cast<int16_t>(A), static_cast<int16_t>(B)};
    Jump_Table[I] = J_PIN{-1, -1};
  }
  // Learning of the group at Base_Pin into O_Table and S_Table.
  void Learn() {
    int Max = 1024;
    Learn_Os(OS_LEARN, S_Table, &Max);
  }
  tev_test::Temp_Dir Dir_;
};

// ---------------------------------------------------------------- learning

struct Learn_Case {
  const char* Name;
  const char* Board;
  int Points;
  Pins Masked;
  std::vector<std::pair<int, int>> Jumps;
  Pins S, O;
};

void PrintTo(const Learn_Case& C, std::ostream* Os) { *Os << C.Name; }

const Learn_Case Learn_Cases[] = {
    // Traces, a jumper (in the jumper table), a 2 ohm winding: solid; 1k and
    // 100 ohm: isolated at the scan; 22 ohm: joined at the scan (below 57) but
    // not linked (not below 20), so both pins end in the open list.
    {"nets", "W1 1 2\nW2 2 3\nWJ1 4 5 R=0.5\nL1 6 7 1m R=2\nR1 7 8 1k\nR2 9 10 100\nR3 11 12 22", 14, {}, {{4, 5}},
     {4, 5, 0, 1, 2, 3, 0, 6, 7, 0, -1}, {8, 9, 10, 13, 14, 11, 12, -1}},
    // 15 ohm: linked (below 20) but not solid (not below 10): pin 2 starts a
    // group of its own, and pin 3, which only 2 reaches, lands in the open list.
    {"fifteen_ohm", "R1 1 2 15\nR2 2 3 15", 3, {}, {}, {1, 2, 0, 2, 3, 0, -1}, {3, -1}},
    {"two_ohm_net", "R1 3 7 2\nR2 7 9 2", 10, {}, {}, {3, 7, 9, 0, -1}, {1, 2, 4, 5, 6, 8, 10, -1}},
    // Jumper pin 1 alone in the work list (its partner is masked): no
    // grouping, and pin 1 is neither open nor grouped.
    {"single_connected_pin", "", 6, {2}, {{1, 2}}, {-1}, {3, 4, 5, 6, -1}},
    {"all_open", "", 8, {3}, {}, {-1}, {1, 2, 4, 5, 6, 7, 8, -1}},
    // Masked pins are off the I bus: pin 4 reads isolated without its masked
    // partner 5, and neither masked pin is in any table.
    {"masked", "W1 1 2\nW2 2 3\nR1 4 5 2", 6, {2, 5}, {}, {1, 3, 0, -1}, {4, 6, -1}},
};

class Learn_Table : public Os_Test, public ::testing::WithParamInterface<Learn_Case> {};

TEST_P(Learn_Table, TablesOfTheBoard) {
  const Learn_Case& C = GetParam();
  Fit(C.Board, C.Points);
  Masks(C.Masked);
  Jumpers(C.Jumps);
  Cofm_Learn = 1;
  Learn();
  EXPECT_EQ(Table(S_Table, S_TABLE_SIZE), C.S);
  EXPECT_EQ(Table(O_Table, O_TABLE_SIZE), C.O);
  EXPECT_EQ(Cofm_Learn, 0);
  // The matrix rests afterwards: every point on the I bus, discharged.
  EXPECT_TRUE(T_.Switches().Discharge());
}

INSTANTIATE_TEST_SUITE_P(Os, Learn_Table, ::testing::ValuesIn(Learn_Cases),
                         [](const auto& I) { return std::string(I.param.Name); });

// Group 2 of a two-board panel is learnt through Base_Pin; a short on the
// first board only does not reach it.
TEST_F(Os_Test, LearningOfASecondGroupUsesItsOwnPoints) {
  Fit("W1 1 2\nR1 3 4 2", 6, 2);
  Fault("G1:short:5,6");
  Base_Pin = 6;
  Learn();
  EXPECT_EQ(Table(S_Table, S_TABLE_SIZE), (Pins{1, 2, 0, 3, 4, 0, -1}));
  EXPECT_EQ(Table(O_Table, O_TABLE_SIZE), (Pins{5, 6, -1}));
  Base_Pin = 0;
  Learn();
  EXPECT_EQ(Table(S_Table, S_TABLE_SIZE), (Pins{1, 2, 0, 3, 4, 0, 5, 6, 0, -1}));
  EXPECT_EQ(Table(O_Table, O_TABLE_SIZE), (Pins{-1}));
}

// ------------------------------------------------------ all open / all short

struct Diag_Case {
  const char* Name;
  const char* Board;
  Pins Expected;
};

void PrintTo(const Diag_Case& C, std::ostream* Os) { *Os << C.Name; }

const Diag_Case Diag_Cases[] = {
    {"all_open", "", {-1}},
    // Every point of both boards joined: one group of the whole fixture.
    {"every_point_joined", "W1 1 2\nW2 2 3\nW3 3 4", {1, 2, 3, 4, 5, 6, 7, 8, 0, -1}},
    // Points that touch another point are listed together, over every board.
    {"one_trace", "W1 1 2", {1, 2, 5, 6, 0, -1}},
};

class Diag_Table : public Os_Test, public ::testing::WithParamInterface<Diag_Case> {};

TEST_P(Diag_Table, EveryGroupsPointsAreScanned) {
  Fit(GetParam().Board, 4, 2);
  Masks({});
  Jumpers({{1, 2}});  // jumpers are not the diagnostic's business
  O_Table[0] = 9;
  O_Table[1] = -1;
  int16_t Tbl[1026];
  int Max = 1024;
  Learn_Os(OS_ALL_OPEN_SHORT, Tbl, &Max);
  EXPECT_EQ(Table(Tbl, 1026), GetParam().Expected);
  EXPECT_EQ(Table(O_Table, O_TABLE_SIZE), (Pins{9, -1}));  // no open list
}

INSTANTIATE_TEST_SUITE_P(Os, Diag_Table, ::testing::ValuesIn(Diag_Cases),
                         [](const auto& I) { return std::string(I.param.Name); });

// ------------------------------------------------------------ new shorts

struct Short_Case {
  const char* Name;
  const char* Fault;  // "" = the good board
  int Budget;
  Pins Err;
  int Left;
};

void PrintTo(const Short_Case& C, std::ostream* Os) { *Os << C.Name; }

const Short_Case Short_Cases[] = {
    {"good_board", "", 6, {-1}, 6},
    {"two_isolated_pins", "short:12,40", 6, {12, 40, 0, -1}, 4},
    // A learnt net that now touches an isolated pin: one pin of the net stands for it.
    {"net_to_isolated_pin", "short:2,30", 6, {30, 1, 0, -1}, 4},
    {"no_budget", "short:12,40", 0, {-1}, 0},
};

class Short_Table : public Os_Test, public ::testing::WithParamInterface<Short_Case> {};

TEST_P(Short_Table, OpenFindShort) {
  const Short_Case& C = GetParam();
  Fit("W1 1 2", 40);
  Learn();
  ASSERT_EQ(Table(S_Table, S_TABLE_SIZE), (Pins{1, 2, 0, -1}));
  if (*C.Fault) Fault(C.Fault);
  int Max = C.Budget;
  Os_Err_Tbl[0] = 7;
  Open_Find_Short(O_Table, S_Table, Os_Err_Tbl, &Max);
  EXPECT_EQ(Table(Os_Err_Tbl, OS_ERR_TBL_SIZE), C.Err);
  EXPECT_EQ(Max, C.Left);
  EXPECT_TRUE(T_.Switches().Discharge());
}

INSTANTIATE_TEST_SUITE_P(Os, Short_Table, ::testing::ValuesIn(Short_Cases),
                         [](const auto& I) { return std::string(I.param.Name); });

// More shorts than the error table holds: section 1 stops with room for
// both sections' -1.
TEST_F(Os_Test, ShortGroupsStopAtTheEndOfTheErrorTable) {
  std::string Board;
  for (int P = 1; P < 30; P += 2) Board += "W" + std::to_string(P) + " " + std::to_string(P) + " " + std::to_string(P + 1) + "\n";
  Fit(Board, 30);
  int16_t Work[31];
  for (int P = 1; P <= 30; ++P) Work[P - 1] = static_cast<int16_t>(P);
  Work[30] = -1;
  int Max = 100;
  Find_Short_Link(OS_TEST, nullptr, Os_Err_Tbl, Work, &Max, 5, 5);
  Pins Err = Table(Os_Err_Tbl, OS_ERR_TBL_SIZE);
  Pins Expected;
  for (int P = 1; P < 28; P += 2) Expected.insert(Expected.end(), {P, P + 1, 0});  // 14 groups
  Expected.push_back(-1);
  EXPECT_EQ(Err, Expected);
  EXPECT_EQ(Max, 100 - 28);
}

// ------------------------------------------------------------- broken nets

struct Open_Case {
  const char* Name;
  std::vector<const char*> Faults;
  int Budget;
  Pins Open;
};

void PrintTo(const Open_Case& C, std::ostream* Os) { *Os << C.Name; }

const Open_Case Open_Cases[] = {
    {"good_board", {}, 6, {-1}},
    {"lifted_member", {"nail:7"}, 6, {5, 7, 0, -1}},
    {"lifted_middle", {"nail:6"}, 6, {5, 6, 0, -1}},
    // The reference lifted: 6 is lost, and 7 still reaches 6, so only 6 is listed.
    {"lifted_reference", {"nail:5"}, 6, {5, 6, 0, -1}},
    // A jumper's partner is never reported open against it.
    {"lifted_jumper", {"nail:2"}, 6, {-1}},
    {"budget_of_one", {"nail:6", "nail:7"}, 1, {5, 6, 0, -1}},
    {"two_lost", {"nail:6", "nail:7"}, 6, {5, 6, 7, 0, -1}},
};

class Open_Table : public Os_Test, public ::testing::WithParamInterface<Open_Case> {};

TEST_P(Open_Table, ShortFindOpen) {
  const Open_Case& C = GetParam();
  Fit("WJ1 1 2 R=0.5\nW1 5 6\nW2 6 7", 8);
  Jumpers({{1, 2}});
  Learn();
  ASSERT_EQ(Table(S_Table, S_TABLE_SIZE), (Pins{1, 2, 0, 5, 6, 7, 0, -1}));
  for (const char* F : C.Faults) Fault(F);
  Os_Err_Tbl[0] = -1;
  Fail.Abort = 1;
  Short_Find_Open(S_Table, Os_Err_Tbl + 1, C.Budget, ::Setup.Brd.Open_R);
  EXPECT_EQ(Table(Os_Err_Tbl + 1, OS_ERR_TBL_SIZE - 1), C.Open);
  EXPECT_EQ(Fail.Abort, 0);
  EXPECT_TRUE(T_.Switches().Discharge());
}

INSTANTIATE_TEST_SUITE_P(Os, Open_Table, ::testing::ValuesIn(Open_Cases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(Os_Test, NoBudgetWritesNothing) {
  Fit("W1 5 6\nW2 6 7", 8);
  Learn();
  Fault("nail:7");
  Os_Err_Tbl[1] = 33;
  Short_Find_Open(S_Table, Os_Err_Tbl + 1, 0, ::Setup.Brd.Open_R);
  EXPECT_EQ(Os_Err_Tbl[1], 33);
}

TEST_F(Os_Test, FixtureReleasedDuringTheCheckAborts) {
  Fit("W1 5 6\nW2 6 7\nW3 1 2", 8);
  Learn();
  Fault("nail:7");
  // Released as the check starts: no group is examined.
  T_.At(plat::V_Now() + 100 * plat::Ps_Per_Us, [this] { T_.Open_Fixture(); });
  Fail.Abort = 0;
  Short_Find_Open(S_Table, Os_Err_Tbl + 1, 6, ::Setup.Brd.Open_R);
  EXPECT_EQ(Fail.Abort, 1);
  EXPECT_EQ(Table(Os_Err_Tbl + 1, OS_ERR_TBL_SIZE - 1), (Pins{-1}));
}

// ------------------------------------------------------- the Learn menu

TEST_F(Os_Test, LearnMenuCommandLearnsTheBoardAndMarksTheFile) {
  Fit("W1 1 2", 4);
  File_Be_Saved = 1;
  // The key that closes the window, typed while the board is learnt.
  T_.At(plat::V_Now() + plat::Ps_Per_Ms, [] { plat::Kbd_Put_Code(K_ESC); });
  EXPECT_EQ(Os_Learn(nullptr, 0), 0);
  EXPECT_EQ(Table(S_Table, S_TABLE_SIZE), (Pins{1, 2, 0, -1}));
  EXPECT_EQ(Table(O_Table, O_TABLE_SIZE), (Pins{3, 4, -1}));
  EXPECT_EQ(File_Be_Saved, 0);
}

TEST_F(Os_Test, LearnMenuCommandEndsWithTheKeyThatStoppedTheFixtureWait) {
  Fit("W1 1 2", 4);
  T_.Open_Fixture();
  File_Be_Saved = 1;
  plat::Set_Key_Scan(Scan_Char);
  plat::Kbd_Put_Code(K_ESC);
  EXPECT_EQ(Os_Learn(nullptr, 0), K_ESC);
  EXPECT_EQ(Table(S_Table, S_TABLE_SIZE), (Pins{-1}));
  EXPECT_EQ(File_Be_Saved, 1);
}

// --------------------------------------------------------- pin tables

TEST(Os_Pins, JumperAndMaskLookups) {
  Jump_Table[0] = J_PIN{4, 9};
  Jump_Table[1] = J_PIN{-1, -1};
  Mask_Pin[0] = 0;  // an empty slot: the list goes on
  Mask_Pin[1] = 7;
  Mask_Pin[2] = -1;
  struct {
    int Pin, Partner, Jump;
  } Cases[] = {{4, 0, 1}, {9, 0, 1}, {5, 0, 0}, {4, 9, 1}, {9, 4, 1}, {4, 5, 0}, {0, 0, 0}};
  for (auto C : Cases) EXPECT_EQ(Jump_Pin(C.Pin, C.Partner), C.Jump) << C.Pin << "," << C.Partner;
  EXPECT_EQ(Is_Mask_Pin(7), 1);
  EXPECT_EQ(Is_Mask_Pin(4), 0);
  EXPECT_EQ(Is_Mask_Pin(0), 0);

  int16_t Black[8] = {9, -1};
  int16_t* End = Black + 1;
  const J_PIN Pairs[] = {{4, 9}, {7, 3}};
  for (const J_PIN& P : Pairs) Fill_Black_Pin(&P, Black, &End);
  EXPECT_EQ(Table(Black, 8), (Pins{9, 4, 3, -1}));  // 9 once, masked 7 left out
  EXPECT_EQ(End, Black + 3);
}

}  // namespace

// One test run on the simulated tester, from the settled fixture to the
// counters, the marks, the press and the lamps: retries and re-press, the
// press settings, Redo, aborts, and the runs that are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cycle/test_cycle.h"
#include "cycle_fixture.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "platform/messages.h"
#include "platform/vclock.h"
#include "testrun/select_fun.h"
#include "ui/keys.h"
#include "ui/window.h"

using namespace cycle_test;

namespace {

constexpr int T_R = 0, REG_S = 0x34;
constexpr int AUTO = 0, MANU = 1, HALF = 2;

// Four resistors and a trace; every other point isolated.
const char* const BOARD = "R1 1 2 1k\nR2 3 4 10k\nR3 5 6 470\nR4 7 8 2.2k\nW1 9 10";

class Run : public Cycle_Test {
 protected:
  explicit Run(sim::Tester_Config C = {}) : Cycle_Test(C) {}
  void SetUp() override {
    Cycle_Test::SetUp();
    Board_As(1);
  }
  void Board_As(int Groups) {
    Fit(std::string(".groups ") + std::to_string(Groups) + "\n" + BOARD, 16);
    ::Setup.Brd.Groups = static_cast<int16_t>(Groups);
    ::Setup.Brd.Type = 2;
    ::Setup.Sys.Delay = 1;
    ::Setup.Sys.Show = 0;
    ::Setup.Sys.Prt = 0;
    ::Setup.Sys.Press = MANU;
    ::Setup.Sys.Retry = 0;
    // The tables open/short learning gives this board.
    int N = 0;
    for (int P : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16}) O_Table[N++] = static_cast<int16_t>(P);
    O_Table[N] = -1;
    const int16_t S[] = {9, 10, 0, -1};
    std::copy(std::begin(S), std::end(S), S_Table);
    T_.Close_Fixture();  // start-up released the press
    if (Setup_Steps_) return;
    Setup_Steps_ = true;
    R1 = Add("R1", T_R, 1000, 1, 2);
    R2 = Add("R2", T_R, 10000, 3, 4);
    R3 = Add("R3", T_R, 470, 5, 6);
    R4 = Add("R4", T_R, 2200, 7, 8);
  }
  int Start() {
    Tr_->Clear();
    T0_ = plat::V_Now();
    return Start_Test(&W);
  }
  // How often the first pin of step S was put on the S bus (once per reading).
  int Readings_Of(const S_DATA* S, int Base = 0) const {
    const uint16_t Word = static_cast<uint16_t>((Base + S->Pin1 - 1) | 0x8000);
    int N = 0;
    for (const auto& C : Cycles())
      if (C.Write && C.Data && C.Reg == REG_S && C.Word == Word) ++N;
    return N;
  }
  // Writes of Op to the fixture 8255 control register of card Card.
  int Fix_Writes(int Op, int Card = 0) const {
    const int Port = Card ? 0x193 : Io_8255 + 3;
    int N = 0;
    for (const auto& A : Tr_->Log())
      if (A.Write && A.Port == Port && A.Value == Op) ++N;
    return N;
  }
  int Filed(const S_DATA* S) const {
    int N = 0;
    for (uint16_t V : S->Histogram.Value) N += V;
    return N;
  }
  WIN W = Test_Window();
  S_DATA *R1 = nullptr, *R2 = nullptr, *R3 = nullptr, *R4 = nullptr;
  bool Setup_Steps_ = false;
  plat::VTime T0_ = 0;
};

TEST_F(Run, A_Good_Board_Passes_And_Is_Counted) {
  ::Setup.Sys.Press = AUTO;
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(Fail.Os | Fail.Cmp | Fail.Abort, 0);
  const STATIS Want{1, 0, 1, 0, 1, 0};
  EXPECT_EQ(std::memcmp(&Board, &Want, sizeof Want), 0);
  EXPECT_EQ(std::memcmp(&Today, &Want, sizeof Want), 0);
  EXPECT_EQ(File_Be_Saved, 0);
  EXPECT_EQ(Base_Pin, 0);
  EXPECT_FALSE(T_.Panel().Micro_Switch()) << "AUTO releases the press";
  EXPECT_EQ(Test_Enable, 1);
  const auto& Lamps = T_.Panel().Lamp_Log();
  ASSERT_GE(Lamps.size(), 2u);
  EXPECT_EQ(Lamps[Lamps.size() - 2].Lamps, LAMP_TESTING);
  EXPECT_EQ(Lamps.back().Lamps, LAMP_PASS);
  EXPECT_EQ(Text(25, 12, 4), "0001");
  for (const S_DATA* S : {R1, R2, R3, R4}) EXPECT_EQ(Filed(S), 1);
}

// The elapsed time on row 0 is that of the clock-on part of the run, on the
// virtual clock: 54 ms a tick, the last four digits, wrapping after 65.535 s.
TEST_F(Run, The_Elapsed_Time_Shows_The_Runs_Virtual_Time_And_Wraps) {
  struct Case {
    int Delay;        // of step R1, 10 ms
    unsigned Lo, Hi;  // the count expected
  };
  // A tick is 54.9 ms of virtual time and counts 54: 60 s show as 58.97.
  const Case Cases[] = {{50, 430, 700}, {6000, 58500, 59700}, {7000, 68300 - 65536, 69500 - 65536}};
  for (const auto& C : Cases) {
    ::Setup.Sys.Delay = 5;  // 0.5 s of settling before the clock starts
    R1->Delay = static_cast<int16_t>(C.Delay);
    T_.Close_Fixture();
    Start();
    const plat::VTime Ms = (plat::V_Now() - T0_) / plat::Ps_Per_Ms;
    const unsigned N = Clock_Count();
    EXPECT_GE(N, C.Lo) << C.Delay;
    EXPECT_LE(N, C.Hi) << C.Delay;
    EXPECT_LT(N, Ms - 450) << "the settling wait is not timed";
    const unsigned Full = C.Delay == 7000 ? N + 65536 : N;  // what the counter would hold unwrapped
    EXPECT_EQ(Full % 54, 0u) << "whole ticks";
    char Want[32];
    std::snprintf(Want, sizeof Want, "%u.%02u", N / 1000 % 10, N / 10 % 100);
    EXPECT_EQ(Text(70, 0, 4), Want) << C.Delay;
  }
  EXPECT_EQ(Text(69, 0, 1), "6") << "left from before the wrap";
}

// Retry 2 and a board that fails every time: three passes of the failing
// step (the others once), one re-press before the second pass, the failing
// reading filed on the last pass only, the group counted once.
TEST_F(Run, Retries_Measure_Only_The_Failed_Steps_And_Re_Press_Once) {
  ::Setup.Brd.Type = 1;
  ::Setup.Sys.Retry = 2;
  Fault("value:R2=5k");
  Start();
  EXPECT_EQ(Fail.Cmp, 1);
  EXPECT_EQ(Readings_Of(R2), 3 * Readings_Of(R1));
  EXPECT_EQ(Readings_Of(R3), Readings_Of(R1));
  EXPECT_GT(Readings_Of(R1), 0);
  EXPECT_EQ(Fix_Writes(7), 1) << "the press closes once in the re-press";
  EXPECT_EQ(Fix_Writes(5), 1);
  EXPECT_EQ(Filed(R2), 1);
  EXPECT_EQ(R2->Histogram.Value[0] + R2->Histogram.Value[1], 1) << "filed low";
  EXPECT_EQ(Board.Test, 1);
  EXPECT_EQ(Board.Cmp_Fail, 1);
  EXPECT_EQ(R2->Low_Err, 1);
  EXPECT_EQ(R2->Today_Lo_Err, 1);
  EXPECT_EQ(Text(25, 16, 7), "Fail   ");
  EXPECT_TRUE(T_.Panel().Micro_Switch()) << "MANU keeps the press down";
}

// Two failing groups: the re-press comes before the second pass of the
// first group that fails, and not again.
TEST_F(Run, The_Re_Press_Comes_Once_Per_Run) {
  Board_As(3);
  ::Setup.Brd.Type = 1;
  ::Setup.Sys.Retry = 1;
  Fault("G2:value:R2=5k");
  Fault("G3:value:R4=4.7k");
  Start();
  EXPECT_EQ(Fix_Writes(7), 1);
  EXPECT_EQ(Board.Test, 3);
  EXPECT_EQ(Board.Fail, 2);
  EXPECT_EQ(R2->Low_Err, 1);
  EXPECT_EQ(R4->Hi_Err, 1);
}

// AUTO after a re-press: the press is released and stays open while time
// goes on and the port keeps being written (the down output of the re-press
// is still set), so the armed station does not start the next test by itself.
TEST_F(Run, The_Press_Stays_Open_After_A_Run_With_A_Re_Press) {
  ::Setup.Brd.Type = 1;
  ::Setup.Sys.Retry = 1;
  ::Setup.Sys.Press = AUTO;
  Fault("value:R2=5k");
  Start();
  EXPECT_EQ(Fix_Writes(7), 1) << "re-pressed";
  Hard_Delay(8000UL * 1000);  // a second of the timer, PC1 and PC5 written
  EXPECT_FALSE(T_.Panel().Micro_Switch()) << "the press closed again";
  EXPECT_EQ(Test_Enable, 1) << "armed for the next board";
}

// A group that passes on a retry is counted as passed; with Retry 0 a
// failing group fails at once.
TEST_F(Run, A_Group_That_Passes_On_A_Retry_Passes) {
  ::Setup.Brd.Type = 1;
  ::Setup.Sys.Retry = 1;
  Fault("value:R2=5k");
  // Mended while the press is up for the re-press.
  std::function<void()> Watch = [&] {
    if (!T_.Panel().Micro_Switch()) T_.Remove_Fault("value:R2=5k");
    else T_.At(plat::V_Now() + 100 * plat::Ps_Per_Us, Watch);
  };
  T_.At(plat::V_Now(), Watch);
  Start();
  EXPECT_EQ(Fail.Cmp, 0);
  EXPECT_EQ(Board.Fail, 0);
  EXPECT_EQ(Filed(R2), 1) << "the passing reading of the retry";
}

// With the open/short test failing and Os_Break on, the group gets no
// component test; with it off, it does.
TEST_F(Run, Os_Break_Skips_The_Component_Test_Of_A_Shorted_Group) {
  Fault("short:1,3");
  for (int Break : {1, 0}) {
    ::Setup.Sys.Os_Break = static_cast<int16_t>(Break);
    R4->Mea.Val = -7;
    T_.Close_Fixture();
    Start();
    EXPECT_EQ(Fail.Os, 1) << Break;
    EXPECT_EQ(R4->Mea.Val != -7, Break == 0) << Break;
    if (Break) {
      EXPECT_EQ(Board.Cmp_Test, 1) << "counted as tested by the program's type";
      EXPECT_EQ(Board.Cmp_Fail, 0);
    }
  }
}

// A group's failed steps are its own: when the last group gets no component
// test (Os_Break), the listing shows none of an earlier group's failures.
TEST_F(Run, A_Group_Without_Component_Test_Lists_No_Earlier_Failures) {
  Board_As(2);
  Fault("G1:value:R2=5.6k");
  Fault("G2:short:1,3");
  ::Setup.Sys.Os_Break = 1;
  Start();
  EXPECT_EQ(Group_Fail[0].Cmp, 1);
  EXPECT_EQ(Group_Fail[1].Os, 1);
  EXPECT_EQ(Cmp_Err_Tbl[0], nullptr) << "group 1's R2 listed under group 2";
}

// The error budget: with 6 the short is found and listed, with 0 no search
// writes anything and the group passes whatever the board.
TEST_F(Run, Err_Limit_0_Passes_The_Open_Short_Test_Whatever_The_Board) {
  Fault("short:11,12");
  for (int Limit : {6, 0}) {
    ::Setup.Sys.Err_Limit = static_cast<int16_t>(Limit);
    T_.Close_Fixture();
    Start();
    EXPECT_EQ(Fail.Os, Limit ? 1 : 0) << Limit;
    const std::vector<int16_t> Table(Os_Err_Tbl, Os_Err_Tbl + 5);
    if (Limit) {
      EXPECT_EQ(Table, (std::vector<int16_t>{11, 12, 0, -1, -1}));
    } else {
      EXPECT_EQ(Table[0], -1);
      EXPECT_EQ(Table[1], -1);
    }
  }
  EXPECT_EQ(Board.Os_Fail, 1);
  EXPECT_EQ(Board.Os_Test, 2);
}

// The press after the run: AUTO always released, MANU never, HALF after a
// pass only.
TEST_F(Run, The_Press_Setting_Decides_The_Release) {
  struct Case {
    int Press;
    bool Fault;
    bool Released;
  };
  const Case Cases[] = {{AUTO, false, true}, {AUTO, true, true},  {MANU, false, false},
                        {MANU, true, false}, {HALF, false, true}, {HALF, true, false}};
  ::Setup.Brd.Type = 1;
  for (const auto& C : Cases) {
    T_.Close_Fixture();
    if (C.Fault) Fault("value:R3=1k");
    ::Setup.Sys.Press = static_cast<int16_t>(C.Press);
    Start();
    EXPECT_EQ(!T_.Panel().Micro_Switch(), C.Released) << C.Press << C.Fault;
    EXPECT_EQ(Test_Enable, C.Released ? 1 : 0) << C.Press << C.Fault;
    if (C.Fault) T_.Remove_Fault("value:R3=1k");
  }
}

TEST_F(Run, A_Redo_Test_Counts_Nothing) {
  ::Setup.Brd.Type = 1;
  Fault("value:R3=1k");
  Redo = 1;
  Start();
  EXPECT_EQ(Fail.Cmp, 1);
  EXPECT_EQ(Board.Test, 0);
  EXPECT_EQ(Today.Fail, 0);
  EXPECT_EQ(R3->Hi_Err, 0);
  EXPECT_EQ(Redo, 0) << "cleared at the end";
  Start();
  EXPECT_EQ(Board.Test, 1);
}

// Four groups, the third failing: counted per group, marked per group
// (from the right with Dir_Group 1: group 1 at the rightmost position).
TEST_F(Run, Four_Groups_Are_Counted_And_Marked) {
  Board_As(4);
  ::Setup.Brd.Dir_Group = 1;
  Fault("G3:value:R1=2k");
  Start();
  EXPECT_EQ(Board.Test, 4);
  EXPECT_EQ(Board.Os_Test, 4);
  EXPECT_EQ(Board.Cmp_Test, 4);
  EXPECT_EQ(Board.Fail, 1);
  EXPECT_EQ(Board.Cmp_Fail, 1);
  EXPECT_EQ(Today.Fail, 1);
  EXPECT_EQ(Text(4 + 27, 19, 1), "O");
  EXPECT_EQ(Text(4 + 24, 19, 1), "O");
  EXPECT_EQ(Text(4 + 21, 19, 1), "X");
  EXPECT_EQ(Text(4 + 18, 19, 1), "O");
  EXPECT_EQ(Group_Fail[2].Cmp, 1);
  EXPECT_EQ(Group_Fail[3].Cmp, 0);
  EXPECT_EQ(Text(25, 12, 4), "0004");
}

TEST_F(Run, One_Group_Draws_No_Marks) {
  Fault("value:R1=2k");
  Start();
  for (int Col = 4; Col < 4 + 30; ++Col) {
    const std::string C = Text(Col, 19, 1);
    EXPECT_TRUE(C != "X" && C != "O") << Col;
  }
}

// The fixture opening in the second group: that group is not counted and
// the run ends there; the first group is counted.
TEST_F(Run, An_Opened_Fixture_Aborts_And_The_Group_Is_Not_Counted) {
  Board_As(3);
  ::Setup.Brd.Type = 1;
  std::function<void()> Watch = [&] {
    if (Base_Pin == 16 && R2->Mea.Val > 0) T_.Open_Fixture();
    else T_.At(plat::V_Now() + 20 * plat::Ps_Per_Us, Watch);
  };
  R2->Mea.Val = -1;
  std::function<void()> Arm = [&] {
    if (Base_Pin == 16) {
      R2->Mea.Val = -1;
      T_.At(plat::V_Now(), Watch);
    } else {
      T_.At(plat::V_Now() + 20 * plat::Ps_Per_Us, Arm);
    }
  };
  T_.At(plat::V_Now(), Arm);
  Start();
  EXPECT_EQ(Fail.Abort, 1);
  EXPECT_EQ(Board.Test, 1);
  EXPECT_EQ(Today.Test, 1);
  EXPECT_GT(Readings_Of(R2, 16), 0);
  EXPECT_EQ(Readings_Of(R3, 16), 0) << "the pass stops at the opening";
  EXPECT_EQ(Readings_Of(R1, 32), 0) << "the run stops after the group";
  EXPECT_EQ(Text(4 + 6, 19, 1), " ") << "the third group is not marked";
  EXPECT_EQ(T_.Panel().Lamp_Log().back().Lamps, LAMP_FAIL);
}

// A program with the open/short test whose board was never learnt.
TEST_F(Run, A_Board_Never_Learnt_Is_Refused) {
  O_Table[0] = -1;
  S_Table[0] = -1;
  plat::Kbd_Put_Code(' ');
  plat::Clear_Recorded_Msgs();
  EXPECT_EQ(Start(), 0);
  bool Shown = false;
  for (const auto& M : plat::Recorded_Msgs()) Shown |= M.Entry == 10;
  EXPECT_TRUE(Shown);
  EXPECT_EQ(Board.Test, 0);
  EXPECT_EQ(Readings_Of(R1), 0);
  EXPECT_FALSE(T_.Panel().Micro_Switch()) << "the press is released";
  // Components only: no tables needed.
  ::Setup.Brd.Type = 1;
  T_.Close_Fixture();
  Start();
  EXPECT_EQ(Board.Test, 1);
}

class Run_Two_Stations : public Run {
 protected:
  Run_Two_Stations() : Run(Two()) {}
  static sim::Tester_Config Two() {
    sim::Tester_Config C;
    C.Second_Io = true;
    return C;
  }
};

// The other station's press is held released (PC0) for the whole run; the
// run itself goes through the second card.
TEST_F(Run_Two_Stations, The_Run_On_The_Second_Card_Holds_The_First_Stations_Release) {
  ASSERT_EQ(IO_Flag, 1);
  IO_2nd = 1;
  T_.Close_Fixture(1);
  const std::size_t Lamps0 = T_.Panel(0).Lamp_Log().size();
  int Held = -1;
  T_.At(plat::V_Now() + 50 * plat::Ps_Per_Ms, [&] { Held = T_.Panel(0).Port_C() & 1; });
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(Fixture_Flag, 1);
  EXPECT_EQ(Held, 1);
  EXPECT_EQ(T_.Panel(0).Port_C() & 1, 0) << "reset at the end";
  EXPECT_EQ(Fail.Os | Fail.Cmp | Fail.Abort, 0);
  EXPECT_EQ(Board.Test, 1);
  EXPECT_EQ(T_.Panel(0).Lamp_Log().size(), Lamps0) << "the first station's lamps stay";
  ASSERT_FALSE(T_.Panel(1).Lamp_Log().empty());
  EXPECT_EQ(T_.Panel(1).Lamp_Log().back().Lamps, LAMP_PASS);
  EXPECT_TRUE(T_.Panel(1).Micro_Switch()) << "MANU";
  IO_2nd = 0;
}

// With two cards the polls watch both stations in turn while armed; the
// closing second fixture starts the test on the second card.
TEST_F(Run_Two_Stations, The_Polls_Watch_Both_Stations) {
  IO_2nd = 0;
  T_.Open_Fixture(0);
  T_.Open_Fixture(1);
  Test_Enable = 1;
  std::vector<int> Seen;
  for (int I = 0; I < 4; ++I) {
    EXPECT_EQ(Select_Fun(0), 0);
    Seen.push_back(IO_2nd);
  }
  EXPECT_EQ(Seen, (std::vector<int>{1, 0, 1, 0}));
  T_.Close_Fixture(1);
  int Cmd = 0;
  for (int I = 0; I < 4 && !Cmd; ++I) Cmd = Select_Fun(0);
  EXPECT_EQ(Cmd, K_F1);
  EXPECT_EQ(IO_2nd, 1);
  Test_Enable = 0;  // disarmed: the polls stay on the station under test
  Select_Fun(0);
  Select_Fun(0);
  EXPECT_EQ(IO_2nd, 1);
  IO_2nd = 0;
}

// The test screen around the runs: F1 with the fixture open waits for it,
// a closed fixture that stays closed starts nothing more, Redo does.
class Screen : public Run {
 protected:
  void SetUp() override {
    Run::SetUp();
    Set_Test_Screen_Texts(Labels, nullptr);
    Runs_Before_ = Runs();
  }
  // Esc after Polls key polls of the screen's loop (Then runs just before).
  void Esc_After(int Polls, std::function<void()> Then = nullptr) {
    Poll_Hook() = [this, Polls, Then] {
      if (++Polls_ == Polls) {
        if (Then) Then();
        plat::Kbd_Put_Code(K_ESC);
      }
    };
  }
  int Runs() {
    int N = -Runs_Before_;
    for (const auto& L : T_.Panel().Lamp_Log()) N += L.Lamps == LAMP_TESTING;
    return N;
  }
  static bool Shown(int Entry) {
    for (const auto& M : plat::Recorded_Msgs())
      if (M.Entry == Entry) return true;
    return false;
  }
  MULTI_STR Labels[2] = {{2, 0, "Date :"}, {0, 0, nullptr}};
  int Polls_ = 0;
  int Runs_Before_ = 0;
};

TEST_F(Screen, F1_With_The_Fixture_Closed_Tests_Once_Until_It_Opens) {
  std::string Row0;
  Esc_After(400, [&] { Row0 = Text(0, 0, 20); });
  EXPECT_EQ(::Test(K_F1), 0);
  EXPECT_EQ(Runs(), 1);
  EXPECT_EQ(Board.Test, 1);
  EXPECT_EQ(Row0, "  Date : 12-22-2026 ");
  EXPECT_EQ(Test_Enable, 0) << "still closed: disarmed";
}

TEST_F(Screen, Redo_Held_On_The_Closed_Fixture_Tests_Again_Without_Counting) {
  Esc_After(400, [&] { T_.Panel().Release_Button(sim::In_Redo); });
  T_.At(plat::V_Now() + 3 * plat::Ps_Per_S, [&] { T_.Panel().Hold_Button(sim::In_Redo); });
  ::Test(K_F1);
  EXPECT_GE(Runs(), 2);
  EXPECT_EQ(Board.Test, 1);
  EXPECT_EQ(Redo, 0);
}

TEST_F(Screen, F1_With_The_Fixture_Open_Waits_And_A_Key_Cancels) {
  T_.Open_Fixture();
  plat::Clear_Recorded_Msgs();
  plat::Kbd_Script({'x', K_ESC});
  ::Test(K_F1);
  EXPECT_TRUE(Shown(12));
  EXPECT_TRUE(Shown(16));
  EXPECT_EQ(Runs(), 0);
  EXPECT_EQ(Board.Test, 0);
}

TEST_F(Screen, F1_With_The_Fixture_Open_Tests_When_It_Closes) {
  T_.Open_Fixture();
  Poll_Hook() = [this] {
    ++Polls_;
    if (Polls_ == 50) T_.Close_Fixture();
    if (Polls_ == 600) plat::Kbd_Put_Code(K_ESC);
  };
  ::Test(K_F1);
  EXPECT_EQ(Runs(), 1);
  EXPECT_EQ(Board.Test, 1);
}

// The closing fixture starts the next test once it was opened (re-armed).
TEST_F(Screen, Opening_And_Closing_The_Fixture_Starts_The_Next_Test) {
  Poll_Hook() = [this] {
    ++Polls_;
    if (Polls_ == 100) T_.Open_Fixture();
    if (Polls_ == 200) T_.Close_Fixture();
    if (Polls_ == 900) plat::Kbd_Put_Code(K_ESC);
  };
  ::Test(K_F1);
  EXPECT_EQ(Runs(), 2);
  EXPECT_EQ(Board.Test, 2);
}

class Screen_No_Meas : public Cycle_Test {
 protected:
  Screen_No_Meas() : Cycle_Test(No_Card()) {}
  static sim::Tester_Config No_Card() {
    sim::Tester_Config C;
    C.Meas_Card = false;
    return C;
  }
};

TEST_F(Screen_No_Meas, F1_Without_The_Measurement_Card_Says_So_And_Waits_For_A_Key) {
  Detect();
  ASSERT_EQ(Exist_Meas_Card(0), 0);
  T_.Close_Fixture();
  plat::Clear_Recorded_Msgs();
  const std::string Before = plat::Page_Text();
  plat::Kbd_Script({' ', K_ESC});
  EXPECT_EQ(::Test(K_F1), 0);
  bool Shown = false;
  for (const auto& M : plat::Recorded_Msgs()) Shown |= M.Entry == 9;
  EXPECT_TRUE(Shown);
  EXPECT_EQ(plat::Kbd_Pending(), 0u) << "the key after the message, then Esc";
  EXPECT_EQ(Board.Test, 0);
  EXPECT_EQ(plat::Page_Text(), Before) << "the screen is restored";
}

}  // namespace

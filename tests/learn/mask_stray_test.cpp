// The mask pin editor (keys, the 100-pin limit, the list written back) and
// stray capacitance learning (which steps take part, the thresholds, the
// open fixture). The simulator has no wiring capacitance of its own here: a
// small capacitor of the board between two otherwise open points stands in
// for the fixture's stray, since the board stays on the nails when the
// simulated fixture opens.
#include "learn/mask_stray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hw/fixture.h"
#include "hw/switch_matrix.h"
#include "learn_fixture.h"
#include "model/program.h"
#include "model/ranges.h"
#include "platform/kbd_buffer.h"
#include "platform/vclock.h"
#include "ui/keys.h"
#include "ui/video.h"

namespace {

using namespace learn_test;

std::vector<int> Masks() {
  std::vector<int> R;
  for (int I = 0; I < MASK_PIN_SIZE; ++I) {
    R.push_back(Mask_Pin[I]);
    if (Mask_Pin[I] == -1) break;
  }
  return R;
}
void Set_Masks(const std::vector<int>& P) {
  int I = 0;
  for (int Pin : P) Mask_Pin[I++] = static_cast<int16_t>(Pin);
  Mask_Pin[I] = -1;
}
void Keys(const std::vector<int>& K) {
  for (int C : K) plat::Kbd_Put_Code(C);
}
std::vector<int> Rights(int N) { return std::vector<int>(static_cast<std::size_t>(N), K_RIGHT); }

class Mask_Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    Init_Display(1, nullptr, 0);
    ::Setup.Brd.Points = 64;
  }
  // The editor with these keys (Esc added at the end); its result.
  static int Edit(std::vector<int> K) {
    K.push_back(K_ESC);
    Keys(K);
    return Edit_Mask_Pin(nullptr, 0);
  }
};

TEST_F(Mask_Editor, The_List_Is_Written_Back_Sorted_With_The_Boards_Pins_Only) {
  struct Case {
    const char* Name;
    int Points;
    std::vector<int> Before;
    std::vector<int> Keys;
    std::vector<int> After;
  };
  std::vector<int> Fifth = Rights(4);
  Fifth.push_back(K_SPACE);
  std::vector<int> Up = Rights(29), Down = Rights(29), Unmask = Rights(6);
  Up.insert(Up.end(), {K_UP, K_SPACE});
  Down.insert(Down.end(), {K_DOWN, K_SPACE});
  Unmask.insert(Unmask.end(), {K_SPACE, K_RIGHT, K_SPACE});  // pin 7 off, pin 8 on
  const Case Cases[] = {
      {"beyond_points_dropped", 64, {3, 7, 70}, {}, {3, 7, -1}},
      {"masking_5", 64, {3, 7, 70}, Fifth, {3, 5, 7, -1}},
      {"up_from_30", 80, {}, Up, {1, -1}},
      {"down_from_30", 80, {}, Down, {80, -1}},
      {"unmask_and_mask", 64, {3, 7}, Unmask, {3, 8, -1}},
      {"end_and_home", 64, {}, {K_END, K_SPACE, K_HOME, K_SPACE, K_LEFT, K_UP, K_SPACE, K_SPACE}, {1, 64, -1}},
      {"right_stops_at_the_last", 3, {}, {K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_SPACE, K_DOWN, 'x'}, {3, -1}},
      // A list from elsewhere, out of order, a 0 before its end: read up to the 0.
      {"unsorted_until_0", 64, {9, 4, 0, 12}, {}, {4, 9, -1}},
  };
  for (const Case& C : Cases) {
    ::Setup.Brd.Points = static_cast<int16_t>(C.Points);
    Set_Masks(C.Before);
    EXPECT_EQ(Edit(C.Keys), 27) << C.Name;
    EXPECT_EQ(Masks(), C.After) << C.Name;
  }
}

TEST_F(Mask_Editor, At_Most_100_Pins_Are_Masked) {
  ::Setup.Brd.Points = 200;
  std::vector<int> All;
  for (int P = 1; P <= 100; ++P) All.push_back(P);
  Set_Masks(All);
  EXPECT_EQ(Edit({K_END, K_SPACE}), 27);
  All.push_back(-1);
  EXPECT_EQ(Masks(), All) << "the 101st pin is not masked";
  // One unmasked makes room for one more.
  EXPECT_EQ(Edit({K_SPACE, K_END, K_SPACE}), 27);
  std::vector<int> Want;
  for (int P = 2; P <= 100; ++P) Want.push_back(P);
  Want.insert(Want.end(), {200, -1});
  EXPECT_EQ(Masks(), Want);
}

// What the editor shows while it waits for a key.
std::string Shown, Marks;
TEST_F(Mask_Editor, Shows_The_Pin_The_Count_And_The_Map) {
  Tev.Learn = 0x1F;
  Tev.Diag = 0x4E;
  Set_Masks({2, 70});
  plat::Kbd_Put_Action([] {
    Marks.clear();
    for (int C = 9; C < 13; ++C) Marks += cycle_test::Attr(C, 4) == cycle_test::Attr(12, 4) ? '.' : '*';
  });
  Keys({K_RIGHT, K_RIGHT, K_SPACE});
  plat::Kbd_Put_Action([] {
    Shown = cycle_test::Text(17, 20, 19) + "|" + cycle_test::Text(38, 20, 20) + "|" + cycle_test::Text(9, 4, 4);
  });
  EXPECT_EQ(Edit({}), 27);
  // Pin 3 is masked now: two on the board (70 is beyond its 64 points).
  EXPECT_EQ(Shown, "Current Pin : 3    |Total Mask Pin : 2  |.**.");
  // The cursor's cell lit, the loaded mark of pin 2 in the map's colour.
  EXPECT_EQ(Marks, "*...");
}

TEST_F(Mask_Editor, No_Points_Or_A_Refused_Password_Leave_The_List) {
  ::Setup.Brd.Points = 0;
  Set_Masks({3, 70});
  Keys({' '});
  EXPECT_EQ(Edit_Mask_Pin(nullptr, 0), 0);
  EXPECT_EQ(Masks(), (std::vector<int>{3, 70, -1}));
  EXPECT_EQ(plat::Kbd_Pending(), 0u) << "a key was awaited";
  ::Setup.Brd.Points = 64;
  std::memcpy(::Setup.Brd.Password, "ABCD", 4);
  My_In = 0;
  Keys({'W', 'X', 'Y', 'Z', K_ENTER, ' '});
  EXPECT_EQ(Edit_Mask_Pin(nullptr, 0), 0);
  EXPECT_EQ(Masks(), (std::vector<int>{3, 70, -1}));
}

// ---------------------------------------------------------------- stray

class Stray : public Learn_Test {
 protected:
  S_DATA* Cap(const char* Name, int Type, double Act, int Pin1, int Pin2, float Stray_Before) {
    S_DATA* S = Add(Name, Type, static_cast<float>(Act), Pin1, Pin2);
    S->Act.Val = static_cast<float>(Act);
    S->Stray_Val = Stray_Before;
    return S;
  }
};

// The open fixture lifts the board off the nails: what a step reads then is
// the fixture's own wiring, here 12 pF between the wires of neighbouring
// points (the board's part between points 3 and 4 is not seen).
TEST_F(Stray, Small_Capacitor_Steps_Take_The_Reading_Of_The_Open_Fixture) {
  Board(".fixture CADJ=12p\nCX 3 4 60p", 8);
  S_DATA* A = Cap("C47P", T_C, 4.7e-11, 1, 2, 0);
  S_DATA* Big = Cap("C220P", T_C, 2.2e-10, 1, 2, 3e-12f);  // above 100 pF: left out
  S_DATA* Lifted = Cap("C34", T_C, 4.7e-11, 3, 4, 1e-12f);  // the board's 60 pF is off the nails
  S_DATA* Cr = Cap("CR", T_C_PAR_R, 4.7e-11, 5, 6, 0);     // C/R takes part too
  S_DATA* R = Cap("R", T_R, 1e-11, 7, 8, 0);               // not a capacitor step
  const S_DATA Before = *A;
  ::Setup.Sys.Delay = 5;  // the fixture is opened during the settling wait
  T_.At(plat::V_Now() + 100 * plat::Ps_Per_Ms, [this] { T_.Open_Fixture(); });
  EXPECT_EQ(Stray_C_Learn(nullptr, 0), 27);
  EXPECT_NEAR(A->Stray_Val / 12e-12, 1, 0.1);
  EXPECT_EQ(Big->Stray_Val, 3e-12f);
  EXPECT_NEAR(Lifted->Stray_Val / 12e-12, 1, 0.1);
  EXPECT_NEAR(Cr->Stray_Val / 12e-12, 1, 0.1);
  EXPECT_EQ(R->Stray_Val, 0.0f);
  // Only the stray value changed.
  S_DATA After = *A;
  After.Stray_Val = Before.Stray_Val;
  EXPECT_EQ(std::memcmp(&After, &Before, sizeof After), 0);
  EXPECT_EQ(Key_Waits, 1);
  EXPECT_EQ(Disc_Flag, 1);
  EXPECT_EQ(All_On_Flag, 0);
}

TEST_F(Stray, Thresholds_Of_The_Marked_Value_And_The_Reading) {
  struct Case {
    const char* Board;
    double Act;
    bool Learnt;
  } const Cases[] = {
      {".fixture CADJ=12p", 9.9e-11, true},
      // 100 pF held as a float is a little above the limit of 1e-10.
      {".fixture CADJ=12p", 1e-10, false},
      {".fixture CADJ=45p", 4.7e-11, true},  // below 50 pF read: kept
      {".fixture CADJ=56p", 4.7e-11, false},
      {hw_test::Ideal_Fixture, 4.7e-11, false},  // nothing read between the step's pins
  };
  for (const Case& C : Cases) {
    Board(C.Board, 4);
    ::Setup.Brd.Steps = 0;
    S_DATA* S = Cap("C", T_C, C.Act, 1, 2, 7e-12f);
    T_.Open_Fixture();
    EXPECT_EQ(Stray_Walk(20, 10), C.Learnt ? 1 : 0) << C.Board << " " << C.Act;
    EXPECT_EQ(S->Stray_Val != 7e-12f, C.Learnt) << C.Board << " " << C.Act;
  }
}

TEST_F(Stray, A_Closed_Fixture_Stops_The_Walk_At_Once) {
  Board("CS1 1 2 12p", 4);
  S_DATA* A = Cap("C", T_C, 4.7e-11, 1, 2, 0);
  static std::string End;
  End.clear();
  Poll_Hook() = [] { End = cycle_test::Text(42, 11, 4); };
  EXPECT_EQ(Stray_C_Learn(nullptr, 0), 27);
  EXPECT_EQ(A->Stray_Val, 0.0f);
  EXPECT_EQ(End, "End.") << "no step counter shown before it";
}

// The operator opens the fixture at the panel while the settling wait runs:
// the front end takes that key when input is fetched, which the wait does
// between its slices, so the walk then finds the fixture open.
TEST_F(Stray, The_Fixture_Opened_At_The_Panel_During_The_Wait_Is_Seen) {
  Board(".fixture CADJ=12p", 4);
  S_DATA* A = Cap("C", T_C, 4.7e-11, 1, 2, 0);
  ::Setup.Sys.Delay = 5;
  static sim::Tester* T;
  static plat::VTime From;
  static bool Opened;
  T = &T_;
  From = plat::V_Now() + 100 * plat::Ps_Per_Ms;
  Opened = false;
  Poll_Hook() = [] {
    if (!Opened && plat::V_Now() > From && plat::V_Now() < From + 300 * plat::Ps_Per_Ms) {
      T->Open_Fixture();
      Opened = true;
    }
  };
  EXPECT_EQ(Stray_C_Learn(nullptr, 0), 27);
  EXPECT_TRUE(Opened) << "input fetched during the wait";
  EXPECT_NEAR(A->Stray_Val / 12e-12, 1, 0.1);
}

TEST_F(Stray, User_Relays_Switch_Only_When_A_Step_Needs_Them_Otherwise) {
  Board(std::string(".slot 3\n") + hw_test::Ideal_Fixture, 4);  // nothing to read: only the relays count
  ::Setup.Sys.Slot = 3;
  Add("HV", T_HV, 0, 1, 2);
  T_.Open_Fixture();
  All_On_Flag = 0;
  Tr_->Clear();
  EXPECT_EQ(Stray_Walk(20, 10), 0);
  EXPECT_EQ(All_On_Flag, 0);
  for (const auto& C : Cycles()) EXPECT_FALSE(C.Write) << "register " << C.Reg;
  Add("C", T_C, 1e-9f, 1, 2);
  EXPECT_EQ(Stray_Walk(20, 10), 0);
  EXPECT_EQ(All_On_Flag, 1) << "on for the capacitor step";
}

TEST(Stray_Card, Without_The_Measurement_Card_Nothing_Is_Learnt) {
  sim::Tester_Config C;
  C.Meas_Card = false;
  sim::Tester T(C);
  T.Install();
  Init_Display(1, nullptr, 0);
  ASSERT_NE(Init_Hard(1, 0), 0);
  ::Setup.Brd.Steps = 1;
  S_DATA* S = Init_One_Step(Step_Head[0]);
  S->Sts.Mode = T_C;
  plat::Kbd_Put_Code(' ');
  EXPECT_EQ(Stray_C_Learn(nullptr, 0), 27);
  EXPECT_EQ(S->Stray_Val, 0.0f);
  EXPECT_EQ(plat::Kbd_Pending(), 0u);
}

}  // namespace

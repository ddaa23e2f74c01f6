// The pin finder, the relay test of one point, the discharge step and the
// user relays, on the simulated tester.
#include "meas/meas_switch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hw/hw_fixture.h"
#include "hw/source.h"
#include "hw/switch_matrix.h"
#include "meas/ranges.h"
#include "model/program.h"
#include "sim/board_file.h"

using namespace hw_test;

namespace {

sim::Tester_Config With_Slot(int Slot) {
  sim::Tester_Config C;
  C.Slot = Slot;
  return C;
}

class Switch_Test : public Hw_Test {
 protected:
  explicit Switch_Test(sim::Tester_Config C = {}) : Hw_Test(C) {}
  void Board(const std::string& Lines) {
    sim::Board B;
    std::string Err;
    ASSERT_TRUE(sim::Parse_Board("* board\n" + Lines + "\n.end\n", &B, &Err)) << Err;
    T_.Set_Board(B);
  }
  // Points of the board and groups of the fixture as the program's setup says.
  static void Fixture(int Points, int Groups) {
    ::Setup.Brd.Points = static_cast<int16_t>(Points);
    ::Setup.Brd.Groups = static_cast<int16_t>(Groups);
  }
  // The fixture points closed on the S bus, in order.
  std::vector<int> S_Closes() const {
    std::vector<int> R;
    for (const auto& C : Writes_To(Cycles(), 0x34))
      if (C.Word & 0x8000) R.push_back((C.Word & 0x3FF) + 1);
    return R;
  }
  // Find_Pin's table up to its -1.
  static std::vector<int> Table(const int* T) {
    std::vector<int> R;
    for (int I = 0; T[I] != -1; ++I) R.push_back(T[I]);
    return R;
  }
  // The words written to the user-relay / high-voltage register 0xF1.
  std::vector<uint16_t> G_Words() const {
    std::vector<uint16_t> R;
    for (const auto& C : Writes_To(Cycles(), 0x31)) R.push_back(C.Word);
    return R;
  }
};

// --- Find_Pin --------------------------------------------------------------

TEST_F(Switch_Test, Find_Pin_Scans_Every_Point_Cyclically_From_Its_Start) {
  Calibrate();
  Fixture(4, 2);  // eight points in all
  struct Case {
    int St_Pin;
    std::vector<int> Closes;
  } const Cases[] = {
      {0, {1, 2, 3, 4, 5, 6, 7, 8}},
      {5, {5, 6, 7, 8, 1, 2, 3, 4}},
      {8, {8, 1, 2, 3, 4, 5, 6, 7}},
      {9, {1, 2, 3, 4, 5, 6, 7, 8}},  // beyond the fixture: from the start
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.St_Pin);
    Tr_->Clear();
    int Tbl[11];
    EXPECT_EQ(Find_Pin(C.St_Pin, 10, Tbl, 20), 0) << "came back to the start";
    EXPECT_EQ(S_Closes(), C.Closes);
    EXPECT_EQ(Tbl[0], -1) << "no probe: nothing found";
    // The last position is taken off the bus and the meter inputs are back at 0/0.
    auto S = Writes_To(Cycles(), 0x34);
    ASSERT_FALSE(S.empty());
    int Last = C.Closes.back() % 8 + 1 == C.Closes.front() ? C.Closes.back() : 0;
    if (Last) {
      EXPECT_EQ(S.back().Word, Last - 1);
    }
    auto M = Writes_To(Cycles(), 0x19);
    ASSERT_FALSE(M.empty());
    EXPECT_EQ(M.back().Word & 0x3F, 0);
  }
}

TEST_F(Switch_Test, Find_Pin_Never_Reports_A_Reading_At_Full_Scale) {
  // Above about 34 ohm the threshold lies beyond the converter's range: an
  // open point (at the source's compliance) must still not count as found.
  Calibrate();
  Fixture(16, 1);
  for (int Pin_R : {20, 34, 40, 1000, 32767}) {
    SCOPED_TRACE(Pin_R);
    int Tbl[11];
    EXPECT_EQ(Find_Pin(0, 10, Tbl, Pin_R), 0);
    EXPECT_EQ(Table(Tbl), std::vector<int>{});
  }
}

TEST_F(Switch_Test, Find_Pin_With_Room_For_No_Pin_Stops_At_Once) {
  Calibrate();
  Fixture(16, 1);
  int Tbl[1] = {7};
  EXPECT_EQ(Find_Pin(3, 0, Tbl, 20), 0);
  EXPECT_EQ(Tbl[0], -1);
  EXPECT_EQ(S_Closes(), std::vector<int>{3});
}

// --- Test_SW ---------------------------------------------------------------

TEST_F(Switch_Test, Test_SW_Passes_Every_Sound_Point_And_Leaves_It_On_No_Bus) {
  Board(".points 32\nR1 1 2 1k\nW1 3 4\nC1 5 6 1u\nD1 7 8 DX\n.model DX D (IS=1n N=1.5)");
  Calibrate();
  Reset_SW(0x2000);  // the rest state keeps every point on the I bus
  for (int Pin : {1, 2, 3, 5, 7, 8}) {
    SCOPED_TRACE(Pin);
    EXPECT_EQ(Test_SW(Pin), 0);
    for (auto Bus : {sim::Sw_Bus::S, sim::Sw_Bus::I, sim::Sw_Bus::G})
      EXPECT_FALSE(T_.Switches().Closed(Bus, Pin - 1));
  }
  EXPECT_EQ(Drv.Func.SshortFS, 0);
  EXPECT_EQ(Drv.Func.IshortFS, 0);
  EXPECT_EQ(Meter.Func.GuadSel, 4);
}

// --- User relays -----------------------------------------------------------

class All_Relay_Test : public Switch_Test {
 protected:
  All_Relay_Test() : Switch_Test(With_Slot(1)) {}
};

TEST_F(All_Relay_Test, All_User_Relay_Words_Address_Every_Card_From_The_Slot_On) {
  Detect();
  struct Case {
    int Slot;
    size_t Words;
  } const Cases[] = {{0, 0}, {16, 16}, {15, 32}, {1, 256}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Slot);
    ::Setup.Sys.Slot = static_cast<int16_t>(C.Slot);
    for (bool On : {true, false}) {
      Tr_->Clear();
      On ? Meas_Spst_All_On(3) : Meas_Spst_All_Off(3);
      auto W = G_Words();
      ASSERT_EQ(W.size(), C.Words);
      for (size_t I = 0; I < W.size(); ++I) {
        int Card = C.Slot - 1 + static_cast<int>(I / 16), K = static_cast<int>(I % 16);
        EXPECT_EQ(W[I], (Card * 64 + K) | (On ? 0xE020 : 0x6020)) << I;
      }
    }
  }
}

class User_Relay_Test : public Switch_Test {
 protected:
  User_Relay_Test() : Switch_Test(With_Slot(3)) {}
};

TEST_F(User_Relay_Test, The_Relays_Of_The_Cards_Follow_The_All_On_And_Off_Words) {
  Detect();
  ::Setup.Sys.Slot = 3;
  Meas_Spst_All_On(3);
  for (int N : {0, 15, 16, 13 * 16 + 15}) EXPECT_TRUE(T_.Switches().User_Relay(N)) << N;
  // The matrix reset does not reach them.
  Reset_SW(0);
  EXPECT_TRUE(T_.Switches().User_Relay(5));
  Meas_Spst_All_Off(3);
  for (int N : {0, 15, 16, 13 * 16 + 15}) EXPECT_FALSE(T_.Switches().User_Relay(N)) << N;
}

TEST_F(User_Relay_Test, The_Rule_Switches_Only_When_The_Flag_Disagrees) {
  Detect();
  struct Case {
    int Slot, Flag, Type;
    int Words;  // words sent: 0, or +n on, -n off
    int Flag_After;
  } const Cases[] = {
      {3, 0, T_R, 14 * 16, 1},   {3, 1, T_R, 0, 1},       {3, 1, T_DCH, -14 * 16, 0},
      {3, 1, T_HV, -14 * 16, 0}, {3, 0, T_HV, 0, 0},      {3, 0, T_DCH, 0, 0},
      {3, 0, T_RLY, 14 * 16, 1}, {0, 0, T_R, 0, 0},       {0, 1, T_DCH, 0, 1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Slot << " " << C.Flag << " " << C.Type);
    ::Setup.Sys.Slot = static_cast<int16_t>(C.Slot);
    All_On_Flag = C.Flag;
    Tr_->Clear();
    User_Relays_For(C.Type);
    auto W = G_Words();
    ASSERT_EQ(static_cast<int>(W.size()), C.Words < 0 ? -C.Words : C.Words);
    for (auto X : W) EXPECT_EQ(X & 0x8000, C.Words > 0 ? 0x8000 : 0);
    EXPECT_EQ(All_On_Flag, C.Flag_After);
  }
}

// --- Meas_Discharge --------------------------------------------------------

TEST_F(User_Relay_Test, Discharge_Step_Words_In_Order) {
  Calibrate();
  ::Setup.Sys.Slot = 3;
  S_DATA Step = Init_Val;
  Step.Sts.Mode = T_DCH;
  Step.Pin1 = 1;
  Step.Pin2 = 18;
  Step.Attr.Scale = 5;
  Meas_Discharge(&Step, 2);
  const int K = 2 * 64;
  const std::vector<uint16_t> Want = {
      uint16_t(K | 0xE000),          uint16_t((64 + K + 1) | 0xE010), uint16_t((K + 9) | 0x6030),
      uint16_t((K + 15) | 0x6030),   uint16_t((K + 14) | 0x6030),     uint16_t((K + 8) | 0x6030),
      uint16_t(K | 0x6000),          uint16_t((64 + K + 1) | 0x6010),
  };
  EXPECT_EQ(G_Words(), Want);
}

}  // namespace

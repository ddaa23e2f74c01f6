// The pin finder, the relay test of one point, the discharge step and the
// user relays, on the simulated tester.
#include "meas/meas_switch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/diag_commands.h"
#include "hw/hw_fixture.h"
#include "hw/adc.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "hw/source.h"
#include "hw/switch_matrix.h"
#include "meas/meas_screen.h"
#include "model/program.h"
#include "model/ranges.h"
#include "sim/board_file.h"
#include "ui/video.h"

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
    EXPECT_EQ(S.back().Word, C.Closes.back() - 1);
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

TEST_F(Switch_Test, Test_SW_Names_The_Checks_A_Stuck_Relay_Fails) {
  Board(".points 16\nR1 1 2 1k");
  Calibrate();
  struct Case {
    sim::Sw_Bus Bus;
    bool Closed;
    int Result;
  } const Cases[] = {
      // An open S relay also breaks the S-I path of the third check.
      {sim::Sw_Bus::S, false, 1 | 4},
      {sim::Sw_Bus::G, true, 2},
      {sim::Sw_Bus::I, false, 4},
      {sim::Sw_Bus::S, true, 8},
      {sim::Sw_Bus::G, false, 1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(C.Bus) << " " << C.Closed);
    T_.Stick_Relay(C.Bus, 5, C.Closed);
    Reset_SW(0x2000);
    EXPECT_EQ(Test_SW(5), C.Result);
    EXPECT_EQ(Test_SW(6), 0) << "the next point is sound";
    T_.Unstick_All_Relays();
    Reset_SW(0x2000);
    EXPECT_EQ(Test_SW(5), 0);
  }
}

// A board of 16 points: a net of three points joined by traces, a net of
// twelve, a point behind 10 ohm and one behind 47 ohm from the first net.
const char* const Probe_Board =
    ".points 16\nW1 3 7\nW2 7 12\nR1 12 13 10\nR2 3 14 47\n"
    "W3 1 2\nW4 2 4\nW5 4 5\nW6 5 6\nW7 6 8\nW8 8 9\nW9 9 10\nW10 10 11\nW11 11 15\nW12 15 16\nW13 16 1";

TEST_F(Switch_Test, Find_Pin_Finds_Exactly_The_Points_Of_The_Probed_Net) {
  Board(Probe_Board);
  Calibrate();
  Fixture(16, 2);
  struct Case {
    int Probe, Pin_R;
    std::vector<int> Found;
  } const Cases[] = {
      {7, 20, {3, 7, 12, 13}},  // 10 ohm is below 20 ohm; 47 ohm is not
      {3, 5, {3, 7, 12}},
      {13, 20, {3, 7, 12, 13}},
      {14, 20, {14}},
      {20, 20, {20}},           // a point of the second board without a net
      {0, 20, {}},              // the probe lifted
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Probe << " " << C.Pin_R);
    T_.Set_Probe(C.Probe);
    int Tbl[11];
    EXPECT_EQ(Find_Pin(0, 10, Tbl, C.Pin_R), 0);
    EXPECT_EQ(Table(Tbl), C.Found);
  }
}

TEST_F(Switch_Test, Find_Pin_Stops_With_A_Full_Table_And_Resumes_There) {
  Board(Probe_Board);
  Calibrate();
  Fixture(16, 1);
  T_.Set_Probe(1);
  int Tbl[11];
  const std::vector<int> Net = {1, 2, 4, 5, 6, 8, 9, 10, 11, 15, 16};  // eleven points
  EXPECT_EQ(Find_Pin(0, 10, Tbl, 20), 15);
  EXPECT_EQ(Table(Tbl), std::vector<int>(Net.begin(), Net.begin() + 10));
  // From the tenth point on: the last two, then round again from the first
  // ones until the table is full once more.
  EXPECT_EQ(Find_Pin(15, 10, Tbl, 20), 10);
  EXPECT_EQ(Table(Tbl), (std::vector<int>{15, 16, 1, 2, 4, 5, 6, 8, 9, 10}));
  // With the probe lifted the scan comes back to its start.
  T_.Set_Probe(0);
  EXPECT_EQ(Find_Pin(15, 10, Tbl, 20), 0);
  EXPECT_EQ(Table(Tbl), std::vector<int>{});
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

// A discharge step between high-voltage channels 0 and 1 (step pins 1 and 2)
// of the card in slot 3, on a capacitor first charged by the card's source.
class Discharge_Test : public Switch_Test {
 protected:
  // The caution on the screen, as the program installs it.
  Discharge_Test() : Switch_Test(With_Slot(3)) { Install_Meas_Screen(); }
  static constexpr int K = 128;
  void Charge(const std::string& Parts, int Ms) {
    Board(".points 8\n.slot 3\n.hvpin 1 1\n.hvpin 2 2\n" + Parts);
    Calibrate();
    ::Setup.Sys.Slot = 3;
    // As Measure leaves the matrix for a step that connects its own pins.
    Dischg_Off();
    Set_SW(SW_S, 0, 0);
    Set_SW(SW_I, 0, 0);
    ICT_Outp(0xF1, K | 0xE000);
    ICT_Outp(0xF1, (K + 1) | 0xE010);
    ICT_Outp(0xF1, (K + 3) | 0x6030);  // 45 V compliance
    ICT_Outp(0xF1, (K + 13) | 0x6030);  // the 2 mA source on
    Hard_Delay(8000L * Ms);
    ICT_Outp(0xF1, (K + 12) | 0x6030);
    ICT_Outp(0xF1, K | 0x6000);
    ICT_Outp(0xF1, (K + 1) | 0x6010);
  }
  static S_DATA Step() {
    S_DATA S = Init_Val;
    S.Sts.Mode = T_DCH;
    S.Pin1 = 1;
    S.Pin2 = 2;
    S.Attr.Scale = 1;
    return S;
  }
  static std::string Caution() {
    std::string S;
    for (int C = 4; C < 35; ++C) S += Line_Start[10][2 * C];
    return S;
  }
  static int Caution_Attr() { return static_cast<unsigned char>(Line_Start[10][2 * 7 + 1]); }
  // The capacitor's voltage as the card's divider shows it.
  double Volts() {
    Meter.Func.VmPrAmp = 0;
    Meter.Func.VmeterP = 0;
    Meter.Func.VmeterN = 7;
    ICT_Outp(0x19, Meter.Wfunc);
    ICT_Outp(0xF1, K | 0xE000);
    ICT_Outp(0xF1, (K + 1) | 0xE010);
    ICT_Outp(0xF1, (K + 9) | 0x6030);
    Hard_Delay(8000);
    double V = AdcCnt_To_Vol(Rd_SH_Adc(9, 1).Sh.Vol, 9) * 1e-5;
    ICT_Outp(0xF1, (K + 8) | 0x6030);
    ICT_Outp(0xF1, K | 0x6000);
    ICT_Outp(0xF1, (K + 1) | 0x6010);
    return V;
  }
};

TEST_F(Discharge_Test, A_Charged_Capacitor_Is_Discharged_With_A_Warning_When_Testing) {
  Charge("C1 1 2 10u", 200);  // 40 V
  ASSERT_GT(Volts(), 30);
  S_DATA S = Step();
  EXPECT_EQ(Meas_Discharge(&S, 3), 0);
  EXPECT_EQ(Caution(), "   CAUTION HIGH VOLTAGE !!!    ");
  EXPECT_EQ(Caution_Attr(), 0x4E);
  EXPECT_LE(Volts(), 3.0);
  for (int P = 0; P < 64; ++P) EXPECT_FALSE(T_.Switches().Special(2, P)) << "every position off again: " << P;
}

TEST_F(Discharge_Test, Without_A_Screen_The_Caution_Is_Recorded_And_The_Page_Left_Alone) {
  Set_Meas_Screen({});
  Charge("C1 1 2 10u", 200);  // 40 V
  S_DATA S = Step();
  EXPECT_EQ(Meas_Discharge(&S, 3), 0);
  ASSERT_EQ(Meas_Screen_Log().size(), 1u);
  EXPECT_EQ(Meas_Screen_Log()[0].X, 4);
  EXPECT_EQ(Meas_Screen_Log()[0].Y, 10);
  EXPECT_EQ(Meas_Screen_Log()[0].Text, "   CAUTION HIGH VOLTAGE !!!    ");
  EXPECT_EQ(Caution().find("CAUTION"), std::string::npos);
}

TEST_F(Discharge_Test, Checking_Purpose_Never_Warns) {
  Charge("C1 1 2 10u", 200);
  S_DATA S = Step();
  EXPECT_EQ(Meas_Discharge(&S, 2), 0);
  EXPECT_EQ(Caution().find("CAUTION"), std::string::npos);
  EXPECT_LE(Volts(), 3.0);
}

TEST_F(Discharge_Test, A_Part_That_Discharges_Too_Slowly_Is_Reported) {
  // 50 mF: the 100 ohm needs 5 s a time constant.
  Charge("C1 1 2 50000u", 150000);
  ASSERT_GT(Volts(), 4);
  S_DATA S = Step();
  EXPECT_EQ(Meas_Discharge(&S, 3), 1);
  EXPECT_GT(Volts(), 3);
}

TEST_F(Switch_Test, Without_High_Voltage_Cards_A_Discharge_Step_Sends_Nothing) {
  Detect();
  ::Setup.Sys.Slot = 0;
  S_DATA S = Init_Val;
  S.Pin1 = 1;
  S.Pin2 = 2;
  EXPECT_EQ(Meas_Discharge(&S, 3), 0);
  EXPECT_TRUE(G_Words().empty());
  EXPECT_EQ(T_.Switches().Count(sim::Sw_Bus::G), 0u);
}

TEST_F(Discharge_Test, A_Low_Voltage_Gives_No_Warning) {
  Charge("C1 1 2 10u", 20);  // 4 V
  S_DATA S = Step();
  EXPECT_EQ(Meas_Discharge(&S, 3), 0);
  EXPECT_EQ(Caution().find("CAUTION"), std::string::npos);
}

}  // namespace

// --- the discharge walk ----------------------------------------------------

struct Walk_Case {
  const char* Name;
  bool Mask_Dch;       // the discharge step is masked
  bool Fixture_Open;   // the fixture is open when the walk starts
  bool Discharged;     // the capacitor is discharged afterwards
};

class Walk_Test : public Discharge_Test, public ::testing::WithParamInterface<Walk_Case> {};

TEST_P(Walk_Test, Measures_Unmasked_Discharge_Steps_While_The_Fixture_Is_Closed) {
  const Walk_Case& C = GetParam();
  Charge("C1 1 2 10u\nR1 3 4 1k", 200);
  T_.Close_Fixture();  // start-up in Charge releases the press
  ASSERT_GT(Volts(), 30);
  S_DATA R = Init_Val;
  R.Sts.Mode = T_R;
  R.Pin1 = 3;
  R.Pin2 = 4;
  S_DATA D = Step();
  D.Sts.Mask = C.Mask_Dch;
  S_DATA* Saved[2] = {Step_Head[0], Step_Head[1]};
  Step_Head[0] = &R;
  Step_Head[1] = &D;
  ::Setup.Brd.Steps = 2;
  if (C.Fixture_Open) T_.Open_Fixture();
  Disc_Flag = 0;
  Discharge_Walk();
  EXPECT_EQ(Disc_Flag, 1) << C.Name;
  if (C.Fixture_Open) T_.Close_Fixture();
  if (C.Discharged) EXPECT_LE(Volts(), 3.0) << C.Name;
  else EXPECT_GT(Volts(), 30) << C.Name;
  EXPECT_EQ(R.Mea.Val, 0) << "only discharge steps are measured";
  Step_Head[0] = Saved[0];
  Step_Head[1] = Saved[1];
}

INSTANTIATE_TEST_SUITE_P(Cases, Walk_Test,
                         ::testing::Values(Walk_Case{"measured", false, false, true},
                                           Walk_Case{"masked", true, false, false},
                                           Walk_Case{"fixture_open", false, true, false}),
                         [](const auto& I) { return std::string(I.param.Name); });

// The walk looks at the fixture switch once per step: single reads, not a
// wait, so the walk costs its port accesses and nothing more (a polled wait
// would skip to the next timer tick on every step).
TEST_F(Discharge_Test, A_Walk_Over_Steps_Without_Discharge_Costs_Only_Its_Reads) {
  Charge("R1 3 4 1k", 1);
  T_.Close_Fixture();
  constexpr int N = 2000;
  std::vector<S_DATA> Steps(N, Init_Val);
  S_DATA* Saved[N];
  for (int I = 0; I < N; ++I) {
    Steps[I].Sts.Mode = T_R;
    Steps[I].Pin1 = 3;
    Steps[I].Pin2 = 4;
    Saved[I] = Step_Head[I];
    Step_Head[I] = &Steps[I];
  }
  const int Old_Steps = ::Setup.Brd.Steps;
  ::Setup.Brd.Steps = N;
  const plat::VTime T0 = plat::V_Now();
  Discharge_Walk();
  const plat::VTime Spent = plat::V_Now() - T0;
  EXPECT_EQ(Spent, N * plat::Port_Access_Cost);
  ::Setup.Brd.Steps = Old_Steps;
  for (int I = 0; I < N; ++I) Step_Head[I] = Saved[I];
}

// The card model as a whole: repeatable runs, seeds, and boards it cannot
// solve or that make no sense.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hw/adc.h"
#include "hw/ict_bus.h"
#include "hw/source.h"
#include "hw/calibration.h"
#include "hw/rlc.h"
#include "hw/start_up.h"
#include "hw/switch_matrix.h"
#include "hw/hw_fixture.h"
#include "model/ranges.h"
#include "platform/state.h"
#include "platform/vclock.h"

using namespace hw_test;

namespace {

// A reading on the 1 kohm range between points 1 and 2 (S and I), with the
// guard on Guard_Point (0: none); the relays are released afterwards.
float Read_1k_Between_1_And_2(int Guard_Point = 4) {
  Dischg_Off();
  Set_SW(SW_S, 0x8000, 1);
  Set_SW(SW_I, 0x8000, 2);
  if (Guard_Point) Set_SW(SW_G, 0x8000, Guard_Point);
  H_ATTR A{};
  R_To_Mode_Range(1000, &A, 0);
  SH_SYNC Adc;
  int D = 0;
  float R = Rd_R_Value(&Adc, A, &D);
  Reset_SW(0);
  return R;
}

// One start-up and a few readings on a small board: the readings and a
// digest of the port trace.
struct Outcome {
  std::vector<float> Readings;
  uint64_t Digest = 0;
};

Outcome Run_Once(uint64_t Seed) {
  plat::Reset_All_State();
  sim::Tester T;
  T.Card()->Set_Seed(Seed);
  sim::Board B;
  std::string Err;
  EXPECT_TRUE(sim::Parse_Board("* rc\n.points 4\nR1 1 2 4.7k\nC1 3 4 100n\n.end\n", &B, &Err)) << Err;
  T.Set_Board(B);
  auto& Tr = T.Start_Trace();
  T.Install();
  EXPECT_EQ(Init_Hard(1, 0), 0);
  T.Close_Fixture();  // the nails drawn from the seed
  Dischg_Off();
  Outcome R;
  for (int Pins : {1, 3}) {
    Set_SW(SW_S, 0x8000, Pins);
    Set_SW(SW_I, 0x8000, Pins + 1);
    H_ATTR A{};
    SH_SYNC Adc;
    if (Pins == 1) {
      R_To_Mode_Range(4700, &A, 0);
      int D = 0;
      R.Readings.push_back(Rd_R_Value(&Adc, A, &D));
    } else {
      C_To_Mode_Range(1e-7f, &A, T_C);
      R.Readings.push_back(Rd_C_Value(&Adc, A));
    }
    Reset_SW(0);
  }
  for (const auto& A : Tr.Log()) R.Digest = R.Digest * 1000003u + (A.Port * 65536u + A.Value) * 2u + A.Write;
  T.Uninstall();
  return R;
}

TEST(Card_Model, Same_Seed_Same_Trace_And_Readings_Other_Seed_Other_Noise) {
  Outcome A = Run_Once(7), B = Run_Once(7), C = Run_Once(8);
  EXPECT_EQ(A.Digest, B.Digest);
  EXPECT_EQ(A.Readings, B.Readings);
  EXPECT_NE(A.Digest, C.Digest);
  for (std::size_t I = 0; I < A.Readings.size(); ++I) EXPECT_NEAR(A.Readings[I] / C.Readings[I], 1, 0.01);
}

// The same run in a fresh process (the test binary started again, with its
// own address layout) gives the same trace and readings.
TEST(Card_Model, Same_Run_In_Another_Process_Is_Bit_Identical) {
  if (const char* Out = std::getenv("TEV_CARD_RUN_OUT")) {  // the second process
    Outcome C = Run_Once(11);
    FILE* F = std::fopen(Out, "wb");
    ASSERT_NE(F, nullptr);
    std::fwrite(&C.Digest, sizeof C.Digest, 1, F);
    std::fwrite(C.Readings.data(), sizeof(float), C.Readings.size(), F);
    std::fclose(F);
    return;
  }
  const std::string Out = std::filesystem::current_path().string() + "/run.bin";
  pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    setenv("TEV_CARD_RUN_OUT", Out.c_str(), 1);
    execl("/proc/self/exe", "test_hw", "--gtest_filter=Card_Model.Same_Run_In_Another_Process_Is_Bit_Identical",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int Status = 0;
  waitpid(Child, &Status, 0);
  ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  Outcome Other;
  FILE* F = std::fopen(Out.c_str(), "rb");
  ASSERT_NE(F, nullptr);
  ASSERT_EQ(std::fread(&Other.Digest, sizeof Other.Digest, 1, F), 1u);
  float V;
  while (std::fread(&V, sizeof V, 1, F) == 1) Other.Readings.push_back(V);
  std::fclose(F);
  Outcome Here = Run_Once(11);
  EXPECT_EQ(Here.Digest, Other.Digest);
  EXPECT_EQ(Here.Readings, Other.Readings);
  EXPECT_EQ(Other.Readings.size(), 2u);
}

class Bad_Board_Test : public Hw_Test {};

TEST_F(Bad_Board_Test, Odd_Boards_Read_Finite_Values) {
  // Parts on one net, nets with no path anywhere, a zero-valued capacitor,
  // a diode model that is not in the file (the default diode).
  const char* Boards[] = {
      "R1 1 1 1k\nR2 1 2 1k",
      "R1 5 6 1k\nC1 1 7 1u\nR2 2 8 10meg",
      "C1 1 2 0\nR1 1 2 2.2k",
      "D1 1 2 nomodel\nR1 1 2 100k",
  };
  for (const char* Text : Boards) {
    sim::Board B;
    std::string Err;
    if (!sim::Parse_Board(std::string("* odd\n.points 8\n") + Text + "\n.end\n", &B, &Err)) {
      EXPECT_NE(Err.find("line"), std::string::npos) << Err;
      continue;
    }
    T_.Set_Board(B);
    Calibrate();
    float R = Read_1k_Between_1_And_2(0);
    EXPECT_TRUE(std::isfinite(R)) << Text;
    EXPECT_EQ(T_.Card()->Failed_Solves(), 0) << Text;
  }
}

// Two nets that hang from the measured nets by diodes (or a small capacitor)
// alone and meet by a resistor of 1 nohm: beside the resistor's 1 uohm floor
// their leakage is lost in rounding, the sparse LU finds no pivot and falls
// back to the dense one. The card model counts the fallback and names one of
// the two board nets; the same board with 1 ohm there counts none.
TEST_F(Bad_Board_Test, Dense_Fallbacks_Are_Counted_With_The_Floating_Net) {
  struct Case {
    const char* Text;
    bool Falls_Back;
  };
  const Case Cases[] = {
      {"R1 1 2 1k\nR2 far float 1n\nD1 float 1 DM\nD2 far 2 DM", true},
      {"R1 1 2 1k\nR2 float far 1n\nC1 float 1 1p", true},
      {"R1 1 2 1k\nR2 far float 1\nD1 float 1 DM\nD2 far 2 DM", false},
      {"R1 1 2 1k\nR2 float far 1\nC1 float 1 1p", false},
  };
  for (const Case& K : Cases) {
    sim::Board B;
    std::string Err;
    ASSERT_TRUE(sim::Parse_Board(std::string("* floating\n.points 8\n") + Ideal_Fixture + K.Text + "\n.model DM D (IS=1e-14)\n.end\n", &B, &Err)) << Err;
    T_.Set_Board(B);
    Calibrate();
    const long Before = T_.Card()->Dense_Fallbacks();
    Read_1k_Between_1_And_2(0);
    const long Fallbacks = T_.Card()->Dense_Fallbacks() - Before;
    if (K.Falls_Back) {
      EXPECT_GE(Fallbacks, 1) << K.Text;
      const std::string Net = T_.Card()->Fallback_Net();
      EXPECT_TRUE(Net == "float" || Net == "far") << K.Text << ": \"" << Net << "\"";
    } else {
      EXPECT_EQ(Fallbacks, 0) << K.Text;
    }
  }
}

}  // namespace

// Tester faults: relays of the matrix stuck open or closed, as the analog
// model sees them in a resistance reading between points 1 and 2.
struct Stuck_Case {
  const char* What;
  sim::Sw_Bus Bus;
  int Point;
  bool Closed;
  double Expect;  // ohms; 0 = no reading (over range)
};

class Stuck_Relay_Test : public Hw_Test, public ::testing::WithParamInterface<Stuck_Case> {};


TEST_P(Stuck_Relay_Test, The_Reading_Shows_The_Stuck_Relay_Until_It_Is_Freed) {
  const Stuck_Case& C = GetParam();
  sim::Board B;
  std::string Err;
  // R1 is measured; R2 runs from point 1 to point 3, R3 from point 3 to 4 (guarded).
  ASSERT_TRUE(sim::Parse_Board("* stuck\n.points 4\nR1 1 2 1k\nR2 1 3 1k\nR3 3 4 1k\n.end\n", &B, &Err)) << Err;
  T_.Set_Board(B);
  Calibrate();
  T_.Stick_Relay(C.Bus, C.Point, C.Closed);
  float R = Read_1k_Between_1_And_2();
  if (C.Expect == 0)
    EXPECT_TRUE(R > 1e5 || R < 0) << C.What << ": " << R;
  else if (C.Expect < 0)
    EXPECT_GT(std::fabs(R / 1000 - 1), 0.2) << C.What << ": " << R;
  else
    EXPECT_NEAR(R, C.Expect, C.Expect * 0.01) << C.What;
  T_.Unstick_Relay(C.Bus, C.Point);
  EXPECT_NEAR(Read_1k_Between_1_And_2(), 1000, 10) << C.What;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Stuck_Relay_Test,
    ::testing::Values(Stuck_Case{"S 1 open", sim::Sw_Bus::S, 1, false, 0},
                      Stuck_Case{"I 2 open", sim::Sw_Bus::I, 2, false, 0},
                      // The I bus also takes R2's far end: R1 parallel R2.
                      Stuck_Case{"I 3 closed", sim::Sw_Bus::I, 3, true, 500},
                      // The guard shares the current of R1 with the meter: far off.
                      Stuck_Case{"G 2 closed", sim::Sw_Bus::G, 2, true, -1},
                      // R2 ends on the guard at point 3 instead of 4: still R1 alone.
                      Stuck_Case{"G 3 closed", sim::Sw_Bus::G, 3, true, 1000},
                      // Point 3 on S: R2 has both ends on S, R3 runs to the guard.
                      Stuck_Case{"S 3 closed", sim::Sw_Bus::S, 3, true, 1000},
                      // The guard lost: R2 + R3 reach the I side through nothing else, but
                      // point 4 is on no bus, so R1 alone.
                      Stuck_Case{"G 4 open", sim::Sw_Bus::G, 4, false, 1000}),
    [](const auto& I) {
      std::string N = I.param.What;
      for (char& C : N)
        if (C == ' ') C = '_';
      return N;
    });

// The high-voltage card driven with the words of the high-voltage zener and
// discharge steps: slot 3, so K = 128; step pins 1 and 2 are channels 0 and 1.
class Hv_Card_Test : public Hw_Test {
 protected:
  static constexpr int K = 128;
  void Load(const char* Parts) {
    sim::Board B;
    std::string Err;
    ASSERT_TRUE(sim::Parse_Board(std::string("* hv\n.points 8\n.slot 3\n.hvpin 1 1\n.hvpin 2 2\n") + Parts + "\n.end\n",
                                 &B, &Err))
        << Err;
    T_.Set_Board(B);
    Calibrate();
    Dischg_Off();  // start-up leaves the board discharged through the I bus
    // Both drivers off, as the high-voltage step has them.
    Drv.Func.Sdrvout = 0;
    Drv.Func.Idrvout = 0;
    ICT_Outp(0x1A, Drv.Wfunc);
  }
  static void Control(int N) { ICT_Outp(0xF1, (K + N) | 0x6030); }
  // The source on the 45 V range with the divider on, for 0.4 s: 10 uF at
  // 2 mA reach the 45 V after 0.225 s.
  static void Charge_45_V() {
    Control(3);
    Control(13);  // source on
    Control(9);   // divider on
    Hard_Delay(8000 * 400);
  }
  static void Connect(bool On) {
    ICT_Outp(0xF1, K | (On ? 0xE000 : 0x6000));           // pin 1 to the high line
    ICT_Outp(0xF1, (K + 1) | (On ? 0xE010 : 0x6010));     // pin 2 to the low line
  }
  // The S sense line against common at gain 1 (x1/3 above range 4), in volts
  // as the program's units give it.
  double Read_Sense(int Gain_Index = 1) {
    Meter.Func.VmPrAmp = static_cast<uint16_t>(Gain_Index);
    Meter.Func.VmeterP = 0;
    Meter.Func.VmeterN = 7;
    Meter.Func.Imscale = 1;
    ICT_Outp(0x19, Meter.Wfunc);
    SH_SYNC A = Rd_SH_Adc(9, 1);
    return AdcCnt_To_Vol(A.Sh.Vol, 9) * 1e-6;
  }
};

TEST_F(Hv_Card_Test, A_24_V_Zener_Reads_A_Tenth_On_The_Sense_Line) {
  Load("D1 2 1 Z24\n.model Z24 D (BV=24 IBV=1m)");
  Connect(true);
  struct Case { int Range; double Volts; };
  // 2 mA into the zener (its knee: 24 V at 1 mA); range 0 (15 V) stops at
  // the compliance; above range 4 the meter is at x1/3.
  for (Case C : {Case{1, 24.0}, Case{4, 24.0}, Case{5, 24.0}, Case{0, 15.0}}) {
    Control(C.Range);
    Control(13);  // source on
    Control(9);   // divider on
    Hard_Delay(8000);
    EXPECT_NEAR(Read_Sense(C.Range > 4 ? 0 : 1), C.Volts / 10, 0.03 * C.Volts / 10) << C.Range;
    Control(12);
    Control(8);
  }
  // Divider off: nothing on the sense line.
  Control(13);
  Hard_Delay(8000);
  EXPECT_NEAR(Read_Sense(), 0, 0.002);
  Control(12);
  Connect(false);
}

TEST_F(Hv_Card_Test, A_Charged_Capacitor_Discharges_Through_The_100_Ohm) {
  Load("C1 1 2 10u");
  Connect(true);
  Charge_45_V();
  EXPECT_NEAR(Read_Sense(), 4.5, 0.05);
  Control(12);
  Control(7);
  Hard_Delay(8000 * 20);
  EXPECT_NEAR(Read_Sense(), 4.5, 0.05);  // holds its charge with the source off
  Control(15);  // 100 ohm across: tau = 1 ms
  Hard_Delay(8000);
  double V1 = Read_Sense();
  EXPECT_NEAR(V1, 4.5 * std::exp(-1.0), 0.15);
  Hard_Delay(8000 * 10);
  EXPECT_LT(Read_Sense(), 0.01);
  Control(14);
  Control(8);
  Connect(false);
}

// A charged part of the board that the card leaves: a capacitor alone keeps
// its charge until the card reaches it again; one with a resistor across
// discharges meanwhile (tau 0.1 s, 1 s away).
struct Away_Case {
  const char* Parts;
  double Sense_After;  // volts on the sense line when reached again
};
class Away_Test : public Hv_Card_Test, public ::testing::WithParamInterface<Away_Case> {};

TEST_P(Away_Test, A_Charge_Left_Behind_Keeps_Or_Discharges_As_Its_Board_Does) {
  Load(GetParam().Parts);
  Connect(true);
  Charge_45_V();
  EXPECT_GT(Read_Sense(), 1.9);  // 45 V, or 20 V on the 10 kohm
  Control(12);
  Connect(false);
  Hard_Delay(8000 * 1000);
  Connect(true);
  EXPECT_NEAR(Read_Sense(), GetParam().Sense_After, 0.05) << GetParam().Parts;
  Control(8);
  Connect(false);
}
INSTANTIATE_TEST_SUITE_P(Parts, Away_Test,
                         ::testing::Values(Away_Case{"C1 1 2 10u", 4.5}, Away_Case{"C1 1 2 10u\nR1 1 2 10k", 0.0}));

TEST_F(Hv_Card_Test, The_Special_Cards_Ignore_Words_For_Every_Board) {
  Load("R1 1 2 10k");
  Connect(true);
  Reset_SW(0);  // all-board words
  EXPECT_TRUE(T_.Switches().Special(2, 0));
  EXPECT_TRUE(T_.Switches().Special(2, 17));
  for (int Card = 2; Card < 16; ++Card)
    for (int R = 0; R < 16; ++R) ICT_Outp(0xF1, (Card * 64 + R) | 0xE020);
  EXPECT_TRUE(T_.Switches().User_Relay(0));
  EXPECT_TRUE(T_.Switches().User_Relay(16 * 14 - 1));
  Reset_SW(0);
  EXPECT_TRUE(T_.Switches().User_Relay(5));
}

// The probe and the points without a net, as the pin finder and the relay
// test see them: 15 mA constant current out of the S bus, S sense read
// against common.
class Probe_Test : public Hw_Test {
 protected:
  void SetUp() override {
    sim::Board B;
    std::string Err;
    ASSERT_TRUE(sim::Parse_Board("* probe\n.points 8\nW1 1 2\nR1 2 3 1k\n.end\n", &B, &Err)) << Err;
    T_.Set_Board(B);
    Calibrate();
    Dischg_Off();
    Reset_SW(0);
    Set_Source(H_ATTR{1, 0, 15, static_cast<int8_t>(0x80)}, 1500, 0);
    Meter.Func.VmeterP = 0;
    Meter.Func.VmeterN = 7;
    Meter.Func.VmPrAmp = 1;
    ICT_Outp(0x19, Meter.Wfunc);
  }
  double Sense_At(int Point) {
    Set_SW(SW_S, 0x8000, Point);
    Hard_Delay(400);
    double V = AdcCnt_To_Vol(Rd_Channel(9, 1), 9) * 1e-6;
    Set_SW(SW_S, 0, Point);
    return V;
  }
};

TEST_F(Probe_Test, The_Probed_Net_Reads_Near_Zero_Every_Other_Point_At_Compliance) {
  T_.Set_Probe(1);
  struct Case { int Point; bool Low; };
  // Points 1 and 2 are the probed net; 3 is behind 1 k; 4 and 40 touch nothing.
  for (Case C : {Case{1, true}, Case{2, true}, Case{3, false}, Case{4, false}, Case{40, false}}) {
    double V = std::fabs(Sense_At(C.Point));
    if (C.Low)
      EXPECT_LT(V, 0.02) << C.Point;
    else
      EXPECT_GT(V, 4.5) << C.Point;  // beyond the x1 range
  }
  T_.Set_Probe(40);  // a point with no net
  EXPECT_LT(std::fabs(Sense_At(40)), 0.02);
  EXPECT_GT(std::fabs(Sense_At(1)), 4.5);
  T_.Set_Probe(0);
  EXPECT_GT(std::fabs(Sense_At(40)), 4.5);
}

TEST_F(Probe_Test, The_Relays_Of_A_Point_Without_A_Net_Meet_At_Its_Wiring) {
  // The S and G relays of point 40 join the S bus to the grounded guard.
  Meter.Func.GuadSel = 4;
  Meter.Func.VmeterN = 2;
  ICT_Outp(0x19, Meter.Wfunc);
  Set_SW(SW_G, 0x8000, 40);
  EXPECT_LT(std::fabs(Sense_At(40)), 0.04);
  Set_SW(SW_G, 0, 40);
  EXPECT_GT(std::fabs(Sense_At(40)), 3.0);
}

// The drivers' limits: +-10 V and +-50 mA on the S and the I side, in every
// kind of source. The card is driven with raw control words; the checks are
// the meter input (VmeterP - VmeterN) and the voltage across R_m.
struct Limit_Case {
  const char* What;
  const char* Board;
  uint16_t Drv, Meter;
  int S_Code, I_Code;  // DC DACs 0x06 and 0x04
  int S_Pt, I_Pt, G_Pt;
  double Vm, Vm_Tol;
  double Rm, Rm_Tol;  // Rm_Tol 0: not checked
};

class Limit_Test : public Hw_Test, public ::testing::WithParamInterface<Limit_Case> {};

TEST_P(Limit_Test, The_Drivers_Stay_Within_Their_Limits) {
  const Limit_Case& C = GetParam();
  sim::Board B;
  std::string Err;
  ASSERT_TRUE(sim::Parse_Board(std::string("* limits\n.points 4\n") + Ideal_Fixture + C.Board + "\n.end\n", &B, &Err)) << Err;
  T_.Set_Board(B);
  Detect();
  T_.Close_Fixture();
  Dischg_Off();
  Reset_SW(0);
  ICT_Outp(0x1E, 0xFFFF);  // no standard resistor
  ICT_Outp(0x06, C.S_Code);
  ICT_Outp(0x05, 0);
  ICT_Outp(0x04, C.I_Code);
  ICT_Outp(0x1A, C.Drv);
  ICT_Outp(0x19, C.Meter);
  if (C.S_Pt) Set_SW(SW_S, 0x8000, C.S_Pt);
  if (C.I_Pt) Set_SW(SW_I, 0x8000, C.I_Pt);
  if (C.G_Pt) Set_SW(SW_G, 0x8000, C.G_Pt);
  Hard_Delay(8000);
  T_.Card()->Convert(0, plat::V_Now());
  EXPECT_NEAR(T_.Card()->Vm(), C.Vm, C.Vm_Tol) << C.What;
  if (C.Rm_Tol > 0) {
    EXPECT_NEAR(T_.Card()->V_Rm(), C.Rm, C.Rm_Tol) << C.What;
  }
  EXPECT_EQ(T_.Card()->Failed_Solves(), 0) << C.What;
}

// S reference at code 252: 124 x 9.7 mV + the card's 3.3 mV zero error.
constexpr double S_1V2 = 124 * 0.0097 + 0.0033;
// A 100 k load on the 10 Mohm meter range: the output stops at -10 V, so the
// I node settles where the load current equals the current through R_m.
constexpr double Vg_Node = (100 * S_1V2 - 10) / 101;

INSTANTIATE_TEST_SUITE_P(
    Drivers, Limit_Test,
    ::testing::Values(
        // Constant voltage into a short: 50 mA, not 120 mA.
        Limit_Case{"cv_short", "R1 1 2 1m", 0x5848, 0x4000, 252, 128, 1, 2, 0, 0, 1e-3, 0.05, 1e-5},
        // Constant current on the 1 ohm range asks for 1.2 A: 50 mA into 100 ohm.
        Limit_Case{"cc_current", "R1 1 2 100", 0x5840, 0x4000, 252, 128, 1, 2, 0, 5.0, 2e-3, 0.05, 1e-5},
        // 1.2 mA into 1 Mohm: held at 10 V (plus the I reference's -6.5 mV).
        Limit_Case{"cc_compliance", "R1 1 2 1meg", 0x5843, 0x4300, 252, 128, 1, 2, 0, 10.0065, 2e-3, 0.01, 1e-4},
        // The virtual ground's output at its -10 V limit (P1 = the card I node).
        Limit_Case{"vg_voltage", "R1 1 2 100k", 0x5848, 0x470F, 252, 128, 1, 2, 0, Vg_Node, 2e-3, Vg_Node + 10,
                   2e-3},
        // The virtual ground at +1.2 V into the part, its two 0.1 ohm contacts
        // and the guard's 0.01 ohm tie to common: held at 50 mA.
        Limit_Case{"vg_current", "R1 1 2 1", 0x5800, 0x800F, 128, 252, 0, 1, 2, 0.05 * (1 + 2 * 0.1 + 0.01), 2e-3,
                   -0.05, 1e-5},
        // The I current source asks for -120 mA with nothing to take it: -10 V.
        Limit_Case{"i_cc_compliance", "R1 1 2 1meg", 0x4100, 0x400F, 128, 4, 0, 2, 0, -10.0, 1e-3, 0, 0},
        // Both sources on a 15 V zener: the I side sinks more than S gives and
        // stops at -10 V; the zener takes the S current at its voltage: DAC
        // code 180 (52 steps of 9.7 mV and the 3.3 mV zero error) on 100 ohm,
        // some 5.08 mA against the knee's 1 mA.
        Limit_Case{"bi_src_zener", "D1 2 1 Z15\n.model Z15 D (BV=15 IBV=1m)", 0x4242, 0x4000, 180, 25, 1, 2, 0,
                   15.0 + 0.02585 * std::log((52 * 0.0097 + 0.0033) / 100 / 1e-3), 0.02, 0, 0}),
    [](const auto& I) { return std::string(I.param.What); });

// Charging: a resistor across a capacitor, read with the automatic delay
// (9999): the wait lasts until the capacitor has charged, so the reading is
// the resistor's. The last case is the resistor alone (no wait).
struct Cap_Case {
  double R, C;
};
class Charge_Test : public Hw_Test, public ::testing::WithParamInterface<Cap_Case> {
 protected:
  void Load(double R, double C) {
    sim::Board B;
    std::string Err;
    char Text[128];
    std::snprintf(Text, sizeof Text, "* rc\n.points 2\nR1 1 2 %g\nC1 1 2 %g\n.end\n", R, C);
    ASSERT_TRUE(sim::Parse_Board(Text, &B, &Err)) << Err;
    T_.Set_Board(B);
    Calibrate();
    Dischg_Off();
    Set_SW(SW_S, 0x8000, 1);
    Set_SW(SW_I, 0x8000, 2);
  }
};

TEST_P(Charge_Test, Automatic_Delay_Waits_And_Reads_The_Resistor) {
  const Cap_Case& K = GetParam();
  Load(K.R, K.C);
  H_ATTR A{};
  R_To_Mode_Range(static_cast<float>(K.R), &A, 0);
  SH_SYNC Adc;
  int D = 9999;
  float R = Rd_R_Value(&Adc, A, &D);
  EXPECT_NEAR(R / K.R, 1, 0.01) << K.R << " ohm, " << K.C << " F";
}
INSTANTIATE_TEST_SUITE_P(Caps, Charge_Test,
                         ::testing::Values(Cap_Case{1000, 47e-6}, Cap_Case{1000, 470e-6}, Cap_Case{100, 470e-6},
                                           Cap_Case{10000, 470e-6}, Cap_Case{1000, 4.7e-3}, Cap_Case{100000, 47e-6},
                                           Cap_Case{100000, 1e-6}, Cap_Case{10000, 1e-12}),
                         [](const auto& I) {
                           char N[64];
                           std::snprintf(N, sizeof N, "R%g_C%g", I.param.R, I.param.C);
                           std::string S = N;
                           for (char& C : S)
                             if (!std::isalnum(static_cast<unsigned char>(C))) C = '_';
                           return S;
                         });

TEST_F(Charge_Test, Big_Cap_Sees_The_Charge_Until_It_Has_Settled) {
  Load(1000, 470e-6);
  H_ATTR A{};
  R_To_Mode_Range(1000, &A, 0);
  Set_R_Mode(A);  // 150 mV through the source's 10 ohm: tau 4.7 ms
  EXPECT_EQ(Big_Cap(9, 16, 100), 1);
  Hard_Delay(8000 * 10);
  EXPECT_EQ(Big_Cap(9, 16, 100), 1);  // two time constants in
  Hard_Delay(8000 * 100);
  EXPECT_EQ(Big_Cap(9, 16, 100), 0);
  EXPECT_EQ(Big_Cap(9, 16, 10000), 0);
}

// A board whose S line, at 34 Mohm, is held by little more than the
// capacitors' step leakage: the capacitor's far end holds a FET's gate and a
// resistor to nothing. While that leakage changed with the step length, the
// line moved with every step, the steps stayed at their floor in every
// interval the program waited, and charging took millions of solves until it
// gave up. Now it settles like any other board.
sim::Board Crawl_Board() {
  sim::Board B;
  std::string Err;
  EXPECT_TRUE(sim::Parse_Board("* crawl\n.points 8\nM1 4 1 0 MP\nC2 2 1 8.8n ESR=0.88\nD3 8 8 DM\nR4 1 3 5.2meg\n"
                               ".model DM D (IS=2.52n N=1.752 RS=0.568 BV=100 IBV=100u)\n"
                               ".model MP PMOS (VTO=-2 KP=0.05)\n.end\n",
                               &B, &Err))
      << Err;
  return B;
}

// Reads the 34 Mohm setting of the crawl board three times; the seconds of tester time.
double Read_Crawl_Board() {
  const auto T0 = plat::V_Now();
  Dischg_Off();
  Set_SW(SW_S, 0x8000, 2);
  Set_SW(SW_I, 0x8000, 4);
  Set_SW(SW_G, 0x8000, 4);
  H_ATTR A{};
  R_To_Mode_Range(3.4e7f, &A, 0);
  SH_SYNC Adc;
  for (int K = 0; K < 3; ++K) {
    int D = 9999;
    EXPECT_TRUE(std::isfinite(Rd_R_Value(&Adc, A, &D)));
  }
  Reset_SW(0);
  return static_cast<double>(plat::V_Now() - T0) / static_cast<double>(plat::Ps_Per_S);
}

TEST_F(Charge_Test, A_Line_Held_Only_By_Leakage_Settles_Without_Crawling) {
  T_.Set_Board(Crawl_Board());
  Calibrate();
  const long Work_Before = T_.Card()->Charge_Work();
  const int Given_Up = T_.Card()->Charge_Given_Up();
  Read_Crawl_Board();
  EXPECT_EQ(T_.Card()->Charge_Given_Up(), Given_Up);
  EXPECT_LT(T_.Card()->Charge_Work() - Work_Before, 20000);
}

// Charging that needs more solves than its credit holds gives up: the
// failure is counted and the work stays within the credit and what the
// tester time earns back (solves, not host time). A small credit makes the
// crawl board reach it.
TEST_F(Charge_Test, Charging_Gives_Up_Within_Its_Credit_Of_Solves) {
  T_.Set_Board(Crawl_Board());
  Calibrate();
  constexpr long Budget = 50;
  constexpr double Rate = 1e3;
  sim::Card_Model& M = *T_.Card();
  M.Set_Charge_Credit(Budget, Rate);
  const long Work_Before = M.Charge_Work();
  const int Given_Up = M.Charge_Given_Up();
  const double Seconds = Read_Crawl_Board();
  const long Work = M.Charge_Work() - Work_Before;
  EXPECT_GT(M.Charge_Given_Up(), Given_Up);
  EXPECT_GE(M.Failed_Solves(), M.Charge_Given_Up());
  // One advance's last Newton iteration may run over.
  EXPECT_LE(Work, Budget + static_cast<long>(Rate * Seconds) + 200) << Seconds << " s";
  M.Set_Charge_Credit(200000, 1e6);
}

// Boards whose every solve is costly (a chain of many diodes across nets of
// their own) or whose charging cannot settle (a capacitor behind 1 Mohm of
// ESR with 1 Mohm of leakage on a zener's net): every solve, the instant
// after each change included, draws on the work credit, so a reading gives
// up with an over-range count and a give-up counted rather than crawl. The
// credit is made small here so that a small board reaches it.
struct Crawl_Case {
  const char* What;
  std::string Board;
};

std::string Diode_Chain(int Count) {
  std::string S = "* chain\n.points 3\nR1 1 2 1k\n";
  for (int K = 0; K < Count; ++K)
    S += "DX" + std::to_string(K) + " " + (K ? "N" + std::to_string(K) : std::string("2")) + " " +
         (K + 1 < Count ? "N" + std::to_string(K + 1) : std::string("3")) + " DM\n";
  return S + ".model DM D (IS=2.52n N=1.752 RS=0.568 BV=100 IBV=100u)\n.end\n";
}

TEST_F(Charge_Test, Every_Solve_Draws_On_The_Work_Credit_And_Gives_Up_Over_Range) {
  const Crawl_Case Cases[] = {
      {"diode chain", Diode_Chain(300)},
      {"esr leak", "* esr\n.points 3\nR1 1 2 1k\nDZ1 3 2 DZ\nCX 2 0 1u ESR=1e6 LEAK=1e-6\n"
                   ".model DZ D (IS=1n N=1.5 RS=2 BV=5.1 IBV=5m)\n.end\n"},
  };
  constexpr double Budget = 2e3, Rate = 1e5;
  for (const Crawl_Case& K : Cases) {
    SCOPED_TRACE(K.What);
    sim::Board B;
    std::string Err;
    ASSERT_TRUE(sim::Parse_Board(K.Board, &B, &Err)) << Err;
    T_.Set_Board(B);
    Calibrate();
    sim::Card_Model& M = *T_.Card();
    const int Given_Up = M.Charge_Given_Up(), Failed = M.Failed_Solves();
    M.Set_Work_Credit(Budget, Rate);
    const double Work_Before = M.Solver_Work();
    const auto T0 = plat::V_Now();
    Dischg_Off();
    Set_SW(SW_S, 0x8000, 1);
    Set_SW(SW_I, 0x8000, 2);
    Set_SW(SW_G, 0x8000, 3);
    H_ATTR A{};
    R_To_Mode_Range(1000, &A, 0);
    SH_SYNC Adc;
    int D = 9999;
    float R = 0;
    for (int N = 0; N < 3; ++N) R = Rd_R_Value(&Adc, A, &D);
    // Given up under this setting: the voltage channels are over range and the
    // current channels read nothing, so a resistance reads open, never a short.
    EXPECT_EQ(M.Convert(0, plat::V_Now()), 32767);
    EXPECT_EQ(M.Convert(3, plat::V_Now()), 0);
    EXPECT_GE(R, 1e9f);
    Reset_SW(0);
    const double Seconds = static_cast<double>(plat::V_Now() - T0) / static_cast<double>(plat::Ps_Per_S);
    EXPECT_GT(M.Charge_Given_Up(), Given_Up);
    EXPECT_GT(M.Failed_Solves(), Failed);
    // The credit and what the tester time earns back, with one solve over
    // (a few thousand entries on these boards).
    EXPECT_LE(M.Solver_Work() - Work_Before, Budget + Rate * Seconds + 1e4) << Seconds << " s";
    M.Set_Work_Credit(2e9, 1e9);
  }
}

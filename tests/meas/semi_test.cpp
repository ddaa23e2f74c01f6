// Diodes, IC pins, zeners and field-effect transistors on reference boards,
// measured as the measuring cycle calls the routines.
#include "meas/meas_semi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hw/rlc.h"
#include "meas/measure.h"
#include "semi_fixture.h"

using namespace semi_test;

namespace {

struct Diode_Model_Case {
  const char* Name;
  double Is, N, Rs;
};
const Diode_Model_Case Small_Signal{"small", 2.52e-9, 1.752, 0.568};
const Diode_Model_Case Rectifier{"rectifier", 7e-9, 1.8, 0.04};
const Diode_Model_Case Schottky{"schottky", 1e-6, 1.05, 0.2};

std::string Model_Line(const Diode_Model_Case& M, const std::string& Extra = "") {
  char B[160];
  std::snprintf(B, sizeof B, ".model DM D (IS=%g N=%g RS=%g%s)", M.Is, M.N, M.Rs, Extra.c_str());
  return B;
}

// The diode current that a range scale drives (amperes).
double Diode_Current(int Scale) {
  if (Scale >= 8) return Dac_Level(1500) * 1e-4 / 10;
  if (Scale == 7) return Dac_Level(1000) * 1e-4 / 10;
  return Dac_Level((1 << Scale) * 100) * 1e-4 / 100;
}

// The small-signal diode's forward voltage at the current of the default range (6).
double Small_Vf() { return Diode_V(Diode_Current(6), Small_Signal.Is, Small_Signal.N, Small_Signal.Rs); }

struct Fwd_Case {
  Diode_Model_Case M;
  int Scale;
};

class Diode_Forward : public Semi_Test, public ::testing::WithParamInterface<Fwd_Case> {};

TEST_P(Diode_Forward, Reads_The_Junction_Voltage_At_The_Range_Current) {
  const Fwd_Case& C = GetParam();
  Fit("D1 1 2 DM\n" + Model_Line(C.M));
  S_DATA S = Step(T_D, 1, 2);
  Diode_To_Mode_Range(0, &S.Attr);
  S.Attr.Scale = static_cast<int8_t>(C.Scale);
  Around(S, [&] { Meas_D_IC(&S, 3); });
  double Want = Diode_V(Diode_Current(C.Scale), C.M.Is, C.M.N, C.M.Rs);
  EXPECT_NEAR(S.Mea.Val, Want, 0.020) << C.M.Name << " scale " << C.Scale;
  EXPECT_EQ(S.Pin1, 1);
}

INSTANTIATE_TEST_SUITE_P(Models, Diode_Forward,
                         ::testing::Values(Fwd_Case{Small_Signal, 6}, Fwd_Case{Small_Signal, 2},
                                           Fwd_Case{Small_Signal, 7}, Fwd_Case{Small_Signal, 8},
                                           Fwd_Case{Rectifier, 6}, Fwd_Case{Rectifier, 4},
                                           Fwd_Case{Schottky, 6}, Fwd_Case{Schottky, 8}));

// A diode or an IC pin among other parts: the reading is its own junction's.
struct In_Circuit_Case {
  const char* Name;
  const char* Parts;
  int Type;
  int Guard;       // guard point, 0 none
  int Delay;       // the step's delay
  int Want_Delay;  // as the step keeps it
};
class Diode_In_Circuit : public Semi_Test, public ::testing::WithParamInterface<In_Circuit_Case> {};

TEST_P(Diode_In_Circuit, Reads_Its_Own_Junction) {
  const In_Circuit_Case& C = GetParam();
  Fit(std::string(C.Parts) + "\n" + Model_Line(Small_Signal));
  S_DATA S = C.Guard ? Step(C.Type, 1, 2, {C.Guard}) : Step(C.Type, 1, 2);
  Diode_To_Mode_Range(0, &S.Attr);
  S.Delay = static_cast<int16_t>(C.Delay);
  Around(S, [&] { Meas_D_IC(&S, 3); });
  EXPECT_NEAR(S.Mea.Val, Small_Vf(), 0.020);
  EXPECT_EQ(S.Delay, C.Want_Delay);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, Diode_In_Circuit,
    ::testing::Values(
        // A 1 k path from anode to cathode through net 3, guarded on that net.
        In_Circuit_Case{"guarded_network", "D1 1 2 DM\nR1 1 3 1k\nR2 3 2 1k", T_D, 3, 0, 0},
        // An input pin (2) with diodes to the supply (3) and from ground (1).
        In_Circuit_Case{"ic_pin", "D1 2 3 DM\nD2 1 2 DM\nR1 3 1 100", T_IC, 0, 0, 0},
        // 10 uF across the diode: the automatic delay is learnt (10 ohm x 10 uF
        // is far below one unit) and the reading waits until the voltage settles.
        In_Circuit_Case{"charged", "D1 1 2 DM\nC1 1 2 10u", T_D, 0, AUTO_DELAY, 0}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(Semi_Test, Orientation_Learning_Follows_The_Group_Offset) {
  Fit(".groups 2\nD1 2 1 DM\n" + Model_Line(Small_Signal) + "\nR9 3 4 1", 4);
  std::string Err;
  ASSERT_TRUE(T_.Add_Fault("G1:open:D1", &Err)) << Err;  // only the second board has one
  Base_Pin = 4;  // the second board: its points 1 and 2 are fixture points 5 and 6
  S_DATA S = Step(T_D, 1, 2);
  Diode_To_Mode_Range(0, &S.Attr);
  Around(S, [&] { Meas_D_IC(&S, 1); });
  EXPECT_EQ(S.Pin1, 2);
  EXPECT_NEAR(S.Std.Val, Small_Vf(), 0.020);
}

// Faulty parts give the readings that fail a diode step.
struct Fault_Case {
  const char* Fault;
  double Low, High;  // expected reading span, volts
};
class Diode_Fault : public Semi_Test, public ::testing::WithParamInterface<Fault_Case> {};

TEST_P(Diode_Fault, Reads_Outside_A_Forward_Voltage) {
  const Fault_Case& C = GetParam();
  Fit("D1 1 2 DM\n" + Model_Line(Small_Signal, " BV=100 IBV=100u"));
  std::string Err;
  ASSERT_TRUE(T_.Add_Fault(C.Fault, &Err)) << Err;
  S_DATA S = Step(T_D, 1, 2);
  Diode_To_Mode_Range(0, &S.Attr);
  Around(S, [&] { Meas_D_IC(&S, 3); });
  EXPECT_GE(S.Mea.Val, C.Low) << C.Fault;
  EXPECT_LE(S.Mea.Val, C.High) << C.Fault;
}

INSTANTIATE_TEST_SUITE_P(Faults, Diode_Fault,
                         ::testing::Values(Fault_Case{"open:D1", 5.0, 20.0}, Fault_Case{"reverse:D1", 5.0, 20.0},
                                           Fault_Case{"short:1,2", -0.01, 0.01}, Fault_Case{"nail:2", 5.0, 20.0}));

// Orientation learning: which way the step ends and its learnt standard.
struct Orient_Case {
  const char* Board;
  int Type;
  float Std;
  int Want_Pin1;
  bool Learnt;
};
class Diode_Orientation : public Semi_Test, public ::testing::WithParamInterface<Orient_Case> {};

TEST_P(Diode_Orientation, Keeps_The_Lower_Reading) {
  const Orient_Case& C = GetParam();
  Fit(std::string(C.Board) + "\n" + Model_Line(Small_Signal));
  S_DATA S = Step(T_D, 1, 2);
  Diode_To_Mode_Range(0, &S.Attr);
  S.Std.Val = C.Std;
  Around(S, [&] { Meas_D_IC(&S, C.Type); });
  EXPECT_EQ(S.Pin1, C.Want_Pin1);
  EXPECT_EQ(S.Pin2, 3 - C.Want_Pin1);
  if (C.Learnt) {
    EXPECT_EQ(S.Std.Val, S.Mea.Val);
    if (std::string(C.Board).rfind("D1", 0) == 0) {
      EXPECT_NEAR(S.Mea.Val, Small_Vf(), 0.020);
    }
  } else {
    EXPECT_EQ(S.Std.Val, C.Std);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Diode_Orientation,
    ::testing::Values(Orient_Case{"D1 1 2 DM", 1, 0, 1, true},  // fitted the stated way
                      Orient_Case{"D1 2 1 DM", 1, 0, 2, true},  // learnt in reverse: pins swapped
                      Orient_Case{"W1 1 2", 1, 0, 2, true},     // equal readings: swapped
                      Orient_Case{"D1 2 1 DM", 1, 0.6f, 1, false},  // a standard exists: nothing learnt
                      Orient_Case{"D1 2 1 DM", 3, 0, 1, false},     // testing never learns
                      Orient_Case{"D1 2 1 DM", 2, 0, 1, false}));

TEST_F(Semi_Test, Orientation_Learning_Swaps_The_Connected_Pins) {
  Fit("D1 2 1 DM\n" + Model_Line(Small_Signal));
  S_DATA S = Step(T_D, 1, 2);
  Diode_To_Mode_Range(0, &S.Attr);
  Around(S, [&] { Meas_D_IC(&S, 1); });
  // The second reading ran with point 2 on S and point 1 on I: their
  // close words follow the opening of the first pair.
  auto G = Cycles();
  auto S_Words = hw_test::Writes_To(G, 0x34), I_Words = hw_test::Writes_To(G, 0x36);
  auto Has = [](const std::vector<hw_test::Bus_Cycle>& W, uint16_t Word) {
    for (auto& X : W)
      if (X.Word == Word) return true;
    return false;
  };
  EXPECT_TRUE(Has(S_Words, 0x8001));  // point 2 on S
  EXPECT_TRUE(Has(I_Words, 0x8000));  // point 1 on I
}

// Zeners: the reverse voltage at the diode current, within 2 %.
struct Zen_Case {
  double Bv, Ibv, N, Rs;
  int Std;  // 10 mV units
};
class Zener : public Semi_Test, public ::testing::WithParamInterface<Zen_Case> {};

TEST_P(Zener, Reads_The_Breakdown_Voltage) {
  const Zen_Case& C = GetParam();
  char M[160];
  std::snprintf(M, sizeof M, ".model ZM D (IS=1e-14 N=%g RS=%g BV=%g IBV=%g)", C.N, C.Rs, C.Bv, C.Ibv);
  Fit(std::string("D1 2 1 ZM\n") + M);  // cathode on the step's first pin
  S_DATA S = Step(T_ZEN, 1, 2);
  S.Std.Zen.V_zen = static_cast<uint16_t>(C.Std);
  Zen_To_Mode_Range(C.Std, &S.Attr);
  float R = 0;
  Around(S, [&] { R = Meas_Zener(&S, 3); });
  double Want = Zener_V(Diode_Current(6), C.Bv, C.Ibv, C.N, C.Rs);
  EXPECT_NEAR(S.Mea.Zen.V_zen / 100.0, Want, 0.02 * Want) << C.Bv;
  EXPECT_EQ(R, S.Mea.Zen.V_zen);
}

INSTANTIATE_TEST_SUITE_P(Voltages, Zener,
                         ::testing::Values(Zen_Case{3.3, 5e-3, 1.0, 2.0, 330},    // within the x1 span
                                           Zen_Case{5.1, 5e-3, 1.0, 1.0, 510},    // switches over at 30000 counts
                                           Zen_Case{6.2, 1e-3, 1.2, 0.5, 620},
                                           Zen_Case{9.1, 5e-3, 1.0, 1.0, 910},    // both sides from the start
                                           Zen_Case{12.0, 5e-3, 1.0, 2.0, 1200}));

TEST_F(Semi_Test, Zener_Fitted_Forward_Reads_Its_Forward_Voltage) {
  Fit("D1 1 2 ZM\n.model ZM D (IS=1e-14 N=1 BV=5.1 IBV=5m)");
  S_DATA S = Step(T_ZEN, 1, 2);
  Zen_To_Mode_Range(510, &S.Attr);
  Around(S, [&] { Meas_Zener(&S, 3); });
  EXPECT_NEAR(S.Mea.Zen.V_zen / 100.0, Diode_V(Diode_Current(6), 1e-14, 1, 0), 0.020);
}

// Field-effect transistors: on-resistance with the gate on the guard (at the
// I side's potential). With the drain below the source the gate is forward
// of the source by the drop (Self_Biased).
double Fet_Current(int Level, int Scale) { return Dac_Level(Level) * 1e-4 / std::pow(10.0, Scale); }
double Jfet_R(double Beta, double Vto, bool Self_Biased) {
  double I = Fet_Current(1500, 1), K = 2 * Beta, Vov = -Vto;
  double V = Self_Biased ? -Vov + std::sqrt(Vov * Vov + 2 * I / K) : Vov - std::sqrt(Vov * Vov - 2 * I / K);
  return V / I;
}

struct Fet_Case {
  const char* Part;  // element line, drain 1 gate 3 source 2
  const char* Model;
  int Flag, Type, Amp;
  int Want_Amp;
  double Want_R;  // 0: over range expected
};
class Fet : public Semi_Test, public ::testing::WithParamInterface<Fet_Case> {};

TEST_P(Fet, Reads_The_Channel) {
  const Fet_Case& C = GetParam();
  Fit(std::string(C.Part) + "\n" + C.Model);
  S_DATA S = Step(T_FET, 1, 2, {3});
  FET_To_Mode_Range(20, &S.Attr);
  S.Attr.Amp = static_cast<int8_t>(C.Amp);
  S.Sts.Flag = static_cast<uint16_t>(C.Flag);
  Around(S, [&] { Meas_FET(&S, C.Type); });
  EXPECT_EQ(S.Attr.Amp, C.Want_Amp);
  if (C.Want_R > 0)
    EXPECT_NEAR(S.Mea.Val / C.Want_R, 1, 0.03) << S.Mea.Val;
  else
    EXPECT_GT(S.Mea.Val, 1e6f);
}

const char* NJF = ".model JN NJF (VTO=-2 BETA=10m)";
const char* PJF = ".model JP PJF (VTO=-2 BETA=10m)";
const char* NMOS = ".model MN NMOS (VTO=2 KP=50m)";
INSTANTIATE_TEST_SUITE_P(
    Cases, Fet,
    ::testing::Values(Fet_Case{"J1 1 3 2 JN", NJF, 3, 3, -15, 15, Jfet_R(10e-3, -2, false)},
                      Fet_Case{"J1 1 3 2 JN", NJF, 2, 3, 15, -15, Jfet_R(10e-3, -2, true)},
                      Fet_Case{"J1 1 3 2 JP", PJF, 2, 3, 15, -15, Jfet_R(10e-3, -2, false)},
                      Fet_Case{"J1 1 3 2 JN", NJF, 0, 1, 15, 15, Jfet_R(10e-3, -2, false)},
                      // No flag: a channel that does not conduct this way is read the other way
                      // round, and that polarity stays. An enhancement channel with its gate at
                      // the source stays off; its body diode is beyond the meter's 0.5 V span.
                      Fet_Case{"M1 1 3 2 MN", NMOS, 0, 1, 15, -15, 0},
                      Fet_Case{"M1 1 3 2 MN", NMOS, 0, 2, 15, -15, 0},
                      Fet_Case{"M1 1 3 2 MN", NMOS, 0, 3, 15, 15, 0},  // testing keeps the polarity
                      Fet_Case{"R9 1 3 1k", NJF, 0, 2, 15, -15, 0}));   // no channel at all

// The flags keep the amplitude's magnitude; -128 turned positive is 127, the
// largest the byte holds.
TEST_F(Semi_Test, Fet_Flags_Keep_The_Amplitude_Magnitude_Within_The_Byte) {
  Fit(std::string("J1 1 3 2 JN\n") + NJF);
  struct Case {
    int Flag, Amp, Want;
  } const Cases[] = {{2, -128, -128}, {2, 127, -127}, {3, -128, 127}, {3, -127, 127}, {2, 1, -1}};
  for (const auto& C : Cases) {
    S_DATA S = Step(T_FET, 1, 2, {3});
    FET_To_Mode_Range(20, &S.Attr);
    S.Attr.Amp = static_cast<int8_t>(C.Amp);
    S.Sts.Flag = static_cast<uint16_t>(C.Flag);
    Around(S, [&] { Meas_FET(&S, 3); });
    EXPECT_EQ(S.Attr.Amp, C.Want) << "flag " << C.Flag << " amp " << C.Amp;
  }
}

}  // namespace

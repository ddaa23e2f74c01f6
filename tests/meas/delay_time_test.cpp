// The tester time of steps with a delay. A part that has settled costs its
// delay, once per settling wait, and beyond that only the few charge checks
// of the wait, each of which ends at its first look; a part that does not
// settle delays a step by a bounded time. Resistors across large capacitors
// still read the resistor.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "hw/rlc.h"
#include "meas/measure.h"
#include "model/ranges.h"
#include "semi_fixture.h"

using namespace semi_test;

namespace {

constexpr plat::VTime Ms = plat::Ps_Per_Ms;
constexpr plat::VTime Us = plat::Ps_Per_Us;

const std::string Small_Diode = ".model DM D (IS=2.52e-9 N=1.752 RS=0.568)";
const std::string Zener_5V1 = ".model ZM D (IS=1e-14 N=1 RS=1 BV=5.1 IBV=5m)";
const std::string Zener_9V1 = ".model ZM D (IS=1e-14 N=1 RS=1 BV=9.1 IBV=5m)";

struct Delay_Case {
  const char* Name;
  std::string Parts;  // board lines: the part between points 1 and 2
  int Type;
  float Std;   // R ohm, D volts, ZEN and HV 10 mV units
  int Delay;   // the step's delay; AUTO_DELAY: learnt by the first measurement
  int Learnt;  // the delay the automatic delay learns
  int Waits;   // settling waits per reading: a zener read again on both sides waits twice
  int Range;   // the current range the wait steps through (diodes and zeners: 2; HV: its scale)
};

bool Zener(int Type) { return Type == T_ZEN || Type == T_HV; }

S_DATA Step_Of(const Delay_Case& C) {
  S_DATA S = meas_test::Make_Step(C.Type, Zener(C.Type) ? 0 : C.Std, 1, 2);
  if (Zener(C.Type)) {
    S.Std.Zen.V_zen = static_cast<uint16_t>(C.Std);
    if (C.Type == T_ZEN)
      Zen_To_Mode_Range(static_cast<int>(C.Std), &S.Attr);
    else
      HiVolt_Zen_To_Mode_Range(static_cast<int>(C.Std), &S.Attr);
  }
  S.Delay = static_cast<int16_t>(C.Delay);
  return S;
}

float Reading(const S_DATA& S) { return Zener(S.Sts.Mode) ? S.Mea.Zen.V_zen : S.Mea.Val; }

plat::VTime Time_Of(S_DATA* S) {
  const plat::VTime T0 = plat::V_Now();
  Measure(S, MEAS_TEST);
  return plat::V_Now() - T0;
}

// What a settling wait does besides the delay, for a part that has settled:
// a pause of 0.1 ms, a look of 0.1 ms at the voltage and one per current
// range up to the step's, one look of the charge watch (inside the delay),
// and after the reading the look at the discharge (0.1 ms for a diode, the
// delay x 50 us for a resistor); each look's conversions and bus accesses
// take 0.1 ms at most.
plat::VTime Checks(const Delay_Case& C, int Delay) {
  const int Looks = 1 + C.Range + 1 + 1;
  const plat::VTime Discharge = C.Type == T_R ? Delay * 50 * Us : 100 * Us;
  return 100 * Us + (1 + C.Range) * 100 * Us + Discharge + Looks * 100 * Us;
}

class Delayed_Step : public Semi_Test, public ::testing::WithParamInterface<Delay_Case> {};

TEST_P(Delayed_Step, Takes_Its_Delay_And_The_Normal_Measuring_Time) {
  const Delay_Case& C = GetParam();
  Fit(C.Parts + "\n");
  ::Setup.Sys.Slot = 1;  // the high-voltage card
  S_DATA S = Step_Of(C);
  if (C.Delay == AUTO_DELAY) {
    // The first measurement learns the delay: the capacitance reading of the
    // automatic delay is all it adds to a measurement with that delay.
    S_DATA Probe = S;
    Connect(Probe);
    plat::VTime A0 = plat::V_Now();
    Get_Auto_Delay(C.Type == T_R ? C.Std : 10.0f);
    const plat::VTime Auto = plat::V_Now() - A0;
    Rest(Probe);
    const plat::VTime First = Time_Of(&S);
    ASSERT_EQ(S.Delay, C.Learnt);
    S_DATA Again = S;
    const plat::VTime Second = Time_Of(&Again);
    EXPECT_LE(First, Second + Auto + Ms) << "first " << First / Us << " us, then " << Second / Us << " us";
  }
  ASSERT_GT(S.Delay, 0);
  S_DATA Plain = S;
  Plain.Delay = 0;
  const plat::VTime Normal = Time_Of(&Plain);
  const plat::VTime Took = Time_Of(&S);
  const plat::VTime Delay = C.Waits * S.Delay * 10 * Ms;
  EXPECT_GE(Took, Normal + Delay) << Took / Us << " us, " << Normal / Us << " us without the delay";
  EXPECT_LE(Took, Normal + Delay + C.Waits * Checks(C, S.Delay))
      << Took / Us << " us, " << Normal / Us << " us without the delay";
  // The part had settled: the delay changes nothing in the reading (to 0.5 %
  // and the last digit of a diode's 10 mV).
  const double Digit = C.Type == T_R ? 0 : C.Type == T_D ? 0.01 : 1;
  EXPECT_NEAR(Reading(S), Reading(Plain), std::fabs(Reading(Plain)) * 0.005 + Digit) << Reading(S);
}

const std::string Diode = "D1 1 2 DM\n" + Small_Diode;
// A diode bridged by 0.1 ohm: the automatic delay reads no capacitance there
// (impedance too low) and takes its longest diode delay, 2.
const std::string Shorted_Diode = "D1 1 2 DM\nRX 1 2 0.1\n" + Small_Diode;
const std::string Zener_Low = "D1 2 1 ZM\n" + Zener_5V1;  // cathode on the step's first pin
const std::string Zener_High = "D1 2 1 ZM\n" + Zener_9V1;
const std::string Shorted_Zener = "D1 2 1 ZM\nRX 1 2 0.1\n" + Zener_5V1;
// A 24 V zener on the high-voltage card's channels 1 and 2.
const std::string Hv_Zener = ".slot 1\n.hvpin 1 10\n.hvpin 2 11\nD1 11 10 ZH\n.model ZH D (IS=1e-14 N=1 BV=24 IBV=2m)";

INSTANTIATE_TEST_SUITE_P(
    Steps, Delayed_Step,
    ::testing::Values(Delay_Case{"diode_1", Diode, T_D, 0.67f, 1, 0, 1, 2},
                      Delay_Case{"diode_5", Diode, T_D, 0.67f, 5, 0, 1, 2},
                      Delay_Case{"diode_learnt", Shorted_Diode, T_D, 0.67f, AUTO_DELAY, 2, 1, 2},
                      // 5.1 V reads beyond 30000 counts on one side: read again on both.
                      Delay_Case{"zener_5V1_1", Zener_Low, T_ZEN, 510, 1, 0, 2, 2},
                      Delay_Case{"zener_5V1_5", Zener_Low, T_ZEN, 510, 5, 0, 2, 2},
                      // Above 7 V on both sides from the start.
                      Delay_Case{"zener_9V1_1", Zener_High, T_ZEN, 910, 1, 0, 1, 2},
                      Delay_Case{"zener_9V1_5", Zener_High, T_ZEN, 910, 5, 0, 1, 2},
                      Delay_Case{"zener_learnt", Shorted_Zener, T_ZEN, 510, AUTO_DELAY, 2, 1, 2},
                      Delay_Case{"hv_24V_1", Hv_Zener, T_HV, 2400, 1, 0, 1, 2},
                      Delay_Case{"hv_24V_5", Hv_Zener, T_HV, 2400, 5, 0, 1, 2},
                      Delay_Case{"r10_1", "RX 1 2 10", T_R, 10, 1, 0, 1, 1},
                      Delay_Case{"r1k_1", "RX 1 2 1k", T_R, 1000, 1, 0, 1, 3},
                      Delay_Case{"r1k_5", "RX 1 2 1k", T_R, 1000, 5, 0, 1, 3},
                      Delay_Case{"r47k_1", "RX 1 2 47k", T_R, 47000, 1, 0, 1, 4},
                      Delay_Case{"r47k_5", "RX 1 2 47k", T_R, 47000, 5, 0, 1, 4},
                      // 10 kohm x 1 uF = 10 ms: learns 1 (10 ms).
                      Delay_Case{"r10k_1u_learnt", "RX 1 2 10k\nCX 1 2 1u", T_R, 10000, AUTO_DELAY, 1, 1, 4}),
    [](const auto& I) { return std::string(I.param.Name); });

}  // namespace

namespace {

// What a settling wait may take for a part that does not settle, besides its
// own watch: 0.1 ms, 100 looks at the voltage and 500 per current range up to
// Range, and 100 looks at the discharge after the reading, each look of
// 0.1 ms with its conversions at most 0.2 ms.
plat::VTime Bounded_Checks(int Range) { return 100 * Us + (100 + 500 * Range + 100) * 200 * Us; }

// 1 F across the part: it charges for minutes.
struct Unsettled_Case {
  const char* Name;
  std::string Parts;
  int Type;
  float Std;
  int Delay;
  int Range;
};
class Unsettled_Step : public Semi_Test, public ::testing::WithParamInterface<Unsettled_Case> {};

TEST_P(Unsettled_Step, Delays_The_Step_At_Most_Eight_Times_Its_Delay) {
  const Unsettled_Case& C = GetParam();
  Fit(C.Parts + "\nCX 1 2 1\n");
  S_DATA S = meas_test::Make_Step(C.Type, C.Type == T_ZEN ? 0 : C.Std, 1, 2);
  if (C.Type == T_ZEN) {
    S.Std.Zen.V_zen = static_cast<uint16_t>(C.Std);
    Zen_To_Mode_Range(static_cast<int>(C.Std), &S.Attr);
  }
  S.Delay = static_cast<int16_t>(C.Delay);
  S_DATA Plain = S;
  Plain.Delay = 0;
  const plat::VTime Normal = Time_Of(&Plain);
  const plat::VTime Took = Time_Of(&S);
  const plat::VTime W = C.Delay * 10 * Ms;
  EXPECT_GE(Took, Normal + W) << Took / Us << " us";
  EXPECT_LE(Took, Normal + 8 * W + Bounded_Checks(C.Range)) << Took / Us << " us";
}

INSTANTIATE_TEST_SUITE_P(Steps, Unsettled_Step,
                         ::testing::Values(Unsettled_Case{"diode_1", Diode, T_D, 0.67f, 1, 2},
                                           Unsettled_Case{"diode_5", Diode, T_D, 0.67f, 5, 2},
                                           Unsettled_Case{"zener_9V1_5", Zener_High, T_ZEN, 910, 5, 2},
                                           Unsettled_Case{"r1k_1", "RX 1 2 1k", T_R, 1000, 1, 3},
                                           Unsettled_Case{"r1k_5", "RX 1 2 1k", T_R, 1000, 5, 3}),
                         [](const auto& I) { return std::string(I.param.Name); });

// The automatic delay of the resistance reader watches a charge it has seen
// for at most the longest automatic delay, 10 s.
TEST_F(Semi_Test, Automatic_Delay_Over_A_Part_That_Never_Settles_Ends_Within_The_Longest_Delay) {
  Fit("RX 1 2 1k\nCX 1 2 1\n");
  S_DATA S = meas_test::Make_Step(T_R, 1000, 1, 2);
  Connect(S);
  SH_SYNC Adc;
  int D = AUTO_DELAY;
  const plat::VTime T0 = plat::V_Now();
  Rd_R_Value(&Adc, S.Attr, &D);
  const plat::VTime Took = plat::V_Now() - T0;
  Rest(S);
  EXPECT_LE(Took, 10000 * Ms + Bounded_Checks(S.Attr.Scale)) << Took / Us << " us";
}

// A resistor across a large capacitor, its delay learnt or given: the wait
// lasts until the capacitor has charged, and the step reads the resistor.
struct Big_Cap_Case {
  double R, C;
  int Delay;
};
class Resistor_Over_Big_Cap : public meas_test::Meas_Test, public ::testing::WithParamInterface<Big_Cap_Case> {};

TEST_P(Resistor_Over_Big_Cap, Reads_The_Resistor) {
  const Big_Cap_Case& K = GetParam();
  Fit("RX 1 2 " + meas_test::Num(K.R) + "\nCX 1 2 " + meas_test::Num(K.C));
  S_DATA S = meas_test::Make_Step(T_R, static_cast<float>(K.R), 1, 2);
  S.Delay = static_cast<int16_t>(K.Delay);
  Measure(&S, MEAS_TEST);
  EXPECT_NEAR(S.Mea.Val / K.R, 1, 0.01) << S.Mea.Val << " with delay " << S.Delay;
  if (K.Delay == AUTO_DELAY) {
    EXPECT_GT(S.Delay, 0);
  }
  Measure(&S, MEAS_TEST);
  EXPECT_NEAR(S.Mea.Val / K.R, 1, 0.01) << S.Mea.Val << " again with delay " << S.Delay;
}

INSTANTIATE_TEST_SUITE_P(Caps, Resistor_Over_Big_Cap,
                         ::testing::Values(Big_Cap_Case{1000, 470e-6, AUTO_DELAY}, Big_Cap_Case{10000, 470e-6, AUTO_DELAY},
                                           Big_Cap_Case{100, 470e-6, AUTO_DELAY}, Big_Cap_Case{1000, 47e-6, AUTO_DELAY},
                                           Big_Cap_Case{1000, 470e-6, 5}, Big_Cap_Case{1000, 4.7e-3, AUTO_DELAY}),
                         [](const auto& I) {
                           std::string N = "R" + meas_test::Num(I.param.R) + "_C" + meas_test::Num(I.param.C) + "_" +
                                           (I.param.Delay == AUTO_DELAY ? std::string("learnt")
                                                                        : std::to_string(I.param.Delay));
                           for (char& Ch : N)
                             if (!std::isalnum(static_cast<unsigned char>(Ch)) && Ch != '_') Ch = '_';
                           return N;
                         });

}  // namespace

// The resistance, inductance and capacitance routines through the measuring
// cycle: when the stored range is used or searched, the automatic delay,
// the test voltage of DR steps, stray values and the sampling methods.
#include "meas/meas_rlc.h"

#include <gtest/gtest.h>

#include <cmath>

#include "hw/switch_matrix.h"
#include "meas/measure.h"
#include "meas_fixture.h"

using namespace meas_test;

namespace {

using Rlc_Test = Meas_Test;

// Compares the four attribute fields by which these tests tell a range left as stored from one
// that was searched.
bool Same(const H_ATTR& A, const H_ATTR& B) {
  return A.Scale == B.Scale && A.Freq == B.Freq && A.Amp == B.Amp && A.Mode == B.Mode;
}

TEST_F(Rlc_Test, Testing_Reads_A_Resistor_Once_With_Its_Stored_Range_Even_Unlearnt) {
  Fit("RX 1 2 100");
  S_DATA S = Make_Step(T_R, 1e6f, 1, 2);  // the 1 Mohm range for a 100 ohm part
  // The standard is cleared only after Make_Step has derived the attributes from 1 Mohm, so the
  // step is unlearnt but still holds that range.
  S.Std.Val = 0;
  const H_ATTR Stored = S.Attr;
  S.Mea.Val = 123.0f;
  Measure(&S, MEAS_TEST);
  EXPECT_TRUE(Same(S.Attr, Stored));
  EXPECT_NE(S.Mea.Val, 123.0f);
  // A reading within 1 % would mean that a search had found the right range, which testing must
  // not do.
  EXPECT_GT(std::fabs(S.Mea.Val / 100 - 1), 0.01) << "the wrong range does not read 100 ohm";
}

TEST_F(Rlc_Test, Learning_An_Unlearnt_Resistor_Searches_Its_Range) {
  for (double R : {47.0, 4.7e3, 470e3}) {
    Fit("RX 1 2 " + Num(R));
    S_DATA S = Make_Step(T_R, 1e7f, 1, 2);
    S.Std.Val = 0;
    Measure(&S, MEAS_LEARN);
    EXPECT_NEAR(S.Mea.Val / R, 1, 0.01) << R;
    // Want starts as a copy of the learnt attributes, so a field that R_To_Mode_Range leaves alone
    // cannot cause a mismatch.
    H_ATTR Want = S.Attr;
    R_To_Mode_Range(static_cast<float>(R), &Want, 0);
    EXPECT_TRUE(Same(S.Attr, Want)) << R << ": scale " << int{S.Attr.Scale};
  }
}

// The exact 5.0 afterwards shows that the old reading was kept. For the over-range case only a
// change is required, since the board holds a resistor for all three types.
TEST_F(Rlc_Test, A_Negative_Standard_With_A_Reading_In_Range_Is_Not_Read_Again) {
  Fit("RX 1 2 1k");
  for (int Type : {T_R, T_L, T_C}) {
    S_DATA S = Make_Step(Type, 1, 1, 2);
    S.Std.Val = -1;
    S.Mea.Val = 5.0f;
    Measure(&S, MEAS_CHECK);
    EXPECT_EQ(S.Mea.Val, 5.0f) << Type;
    S.Mea.Val = OVER_RANGE;  // an over-range reading is read again
    Measure(&S, MEAS_LEARN);
    EXPECT_NE(S.Mea.Val, OVER_RANGE) << Type;
  }
}

// The automatic delay of a resistor step from the capacitance across it.
struct Delay_Case {
  const char* Board;
  float R;
  int Delay;
};

class Auto_Delay : public Rlc_Test, public ::testing::WithParamInterface<Delay_Case> {};

TEST_P(Auto_Delay, From_R_And_The_Capacitance_Between_The_Pins) {
  const Delay_Case& P = GetParam();
  Fit(P.Board);
  Dischg_Off();
  Set_SW(SW_S, 0, 0);
  Set_SW(SW_I, 0, 0);
  Set_SW(SW_S, 0x8000, 1);
  Set_SW(SW_I, 0x8000, 2);
  EXPECT_EQ(Get_Auto_Delay(P.R), P.Delay);
}

// The second figure in each min fits RC, after its divisor, in units of 10 ms: 47 kohm x 10 uF is
// 470 ms, halved 235 ms, so 24. The first is a power of two that caps it, here 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, Auto_Delay,
    ::testing::Values(Delay_Case{"CX 1 2 22u", 0, 1},         // no resistance: 1 above 10 uF
                      Delay_Case{"CX 1 2 4.7u", 0, 0},        // else 0
                      Delay_Case{"CX 1 2 1u", 1000, 0},       // RC 1 ms: min(8, 0)
                      Delay_Case{"CX 1 2 10u", 47e3f, 16},    // RC 0.47 s / 2: min(16, 24)
                      Delay_Case{"CX 1 2 10u", 4.7e3f, 5},    // RC 47 ms: min(8, 5)
                      Delay_Case{"CX 1 2 1000u", 100e3f, 32}, // RC 100 s / 6: the range bound 2^5
                      Delay_Case{"RX 1 2 1k", 1000, 0}));     // no capacitance

TEST_F(Rlc_Test, Automatic_Delay_Is_Stored_For_Resistors_And_Left_For_L_And_C) {
  Fit("RX 1 2 47k\nCX 1 2 10u\nRY 3 4 1k\nLY 3 4 10m\nCZ 5 6 100n");
  S_DATA R = Make_Step(T_R, 47e3f, 1, 2);
  R.Delay = 9999;
  ASSERT_EQ(R.Attr.Scale, 4);
  // M_SYNC must be clear beforehand, or finding it set later would not show that the measurement
  // set it.
  ASSERT_EQ(R.Attr.Mode & M_SYNC, 0);
  Measure(&R, MEAS_TEST);
  // The same 47 kohm and 10 uF as in the delay table, now reached through Measure, which
  // overwrites the 9999.
  EXPECT_EQ(R.Delay, 16);
  EXPECT_EQ(R.Attr.Amp, 10);
  EXPECT_NE(R.Attr.Mode & M_SYNC, 0);
  EXPECT_NEAR(R.Mea.Val / 47e3, 1, 0.03);
  S_DATA L = Make_Step(T_L, 10e-3f, 3, 4);
  S_DATA C = Make_Step(T_C, 100e-9f, 5, 6);
  for (S_DATA* S : {&L, &C}) {
    S->Delay = 9999;
    Measure(S, MEAS_TEST);
    EXPECT_EQ(S->Delay, 9999);
  }
  EXPECT_NEAR(C.Mea.Val / 100e-9, 1, 0.03);
}

struct Dr_Case {
  float Volts;
  int Amp;
};

class Dr_Level : public Rlc_Test, public ::testing::WithParamInterface<Dr_Case> {};

// The amplitude counts in 10 mV: 0.7 V gives 70. The cases accept 11 to 125; 0.1 V (10), 1.26 V
// (126), zero and negative voltages fall back to 60.
TEST_P(Dr_Level, Test_Voltage_Becomes_The_Amplitude) {
  Fit("RX 1 2 1k");
  S_DATA S = Make_Step(T_DR, 1000, 1, 2);
  S.Act.Val = GetParam().Volts;
  Measure(&S, MEAS_TEST);
  EXPECT_EQ(S.Attr.Amp, GetParam().Amp);
  EXPECT_NEAR(S.Mea.Val / 1000, 1, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Cases, Dr_Level,
                         ::testing::Values(Dr_Case{0.7f, 70}, Dr_Case{1.3f, 60}, Dr_Case{0.1f, 60},
                                           Dr_Case{0.11f, 11}, Dr_Case{1.25f, 125}, Dr_Case{1.26f, 60},
                                           Dr_Case{3.0f, 60}, Dr_Case{-0.7f, 60}, Dr_Case{0, 60}));

TEST_F(Rlc_Test, Ac_Resistance_Needs_A_Standard) {
  Fit("RX 1 2 1k\nLX 1 2 10m\nRY 3 4 1k\nCY 4 5 1u\nW1 5 0");
  S_DATA P = Make_Step(T_R_PAR_L, 1000, 1, 2);
  S_DATA Q = P;
  // Q differs from P only in its standard and the marker reading. Unlike a plain T_R step, which
  // is read even with a standard of 0, it must keep the marker.
  Q.Std.Val = 0;
  Q.Mea.Val = 123.0f;
  Measure(&P, MEAS_TEST);
  Measure(&Q, MEAS_TEST);
  EXPECT_NEAR(P.Mea.Val / 1000, 1, 0.03) << "R of R/L";
  EXPECT_EQ(Q.Mea.Val, 123.0f);
}

TEST_F(Rlc_Test, Stray_Values_Are_Subtracted_From_R_And_C) {
  Fit("RX 1 2 1k\nCX 3 4 100n");
  S_DATA R = Make_Step(T_R, 1000, 1, 2);
  S_DATA C = Make_Step(T_C, 100e-9f, 3, 4);
  R.Stray_Val = 100;
  C.Stray_Val = 10e-9f;
  Measure(&R, MEAS_TEST);
  Measure(&C, MEAS_TEST);
  // 1000 - 100 ohm leaves 900, and 100 - 10 nF leaves 90. An unsubtracted value would be 11 %
  // high, outside both limits.
  EXPECT_NEAR(R.Mea.Val / 900, 1, 0.01);
  EXPECT_NEAR(C.Mea.Val / 90e-9, 1, 0.03);
}

TEST_F(Rlc_Test, Averaged_Samples_Read_The_Part) {
  Fit("CX 1 2 1n\nCY 3 4 220u\nLX 5 6 1m");
  S_DATA A = Make_Step(T_C, 1e-9f, 1, 2);
  S_DATA B = Make_Step(T_C, 220e-6f, 3, 4);  // the charge method
  S_DATA L = Make_Step(T_L, 1e-3f, 5, 6);
  // With neither bit set the step uses the charge method; the assertion keeps a change in the
  // range table from silently dropping that method from the test.
  ASSERT_EQ(B.Attr.Mode & (AC_DC | SRC_V_I), 0);
  // A count of 0 must still give a valid reading.
  for (int N : {0, 1, 3, 5}) {
    for (S_DATA* S : {&A, &B, &L}) {
      S->Avg = static_cast<uint8_t>(N);
      Measure(S, MEAS_TEST);
      EXPECT_NEAR(S->Mea.Val / S->Std.Val, 1, 0.03) << N << " samples of " << S->Std.Val;
    }
  }
}

TEST_F(Rlc_Test, A_Constant_Voltage_Dc_Capacitance_Reads_Over_Range) {
  Fit("CX 1 2 100n");
  S_DATA S = Make_Step(T_C, 100e-9f, 1, 2);
  // The mode is forced by hand: voltage source on, AC_DC clear. Testing does not search for
  // another range, so the over-range result stays.
  S.Attr.Mode = static_cast<int8_t>(C_VALUE | SRC_V_I);
  Measure(&S, MEAS_TEST);
  EXPECT_EQ(S.Mea.Val, OVER_RANGE);
}

// A range that cannot read the part: testing reads it as stored, learning
// and checking search the range after the over-range reading.
TEST_F(Rlc_Test, Over_Range_Inductance_And_Capacitance_Are_Searched_Outside_Testing) {
  Fit("LX 1 2 1\nCX 3 4 10n");
  S_DATA L = Make_Step(T_L, 1, 1, 2);
  S_DATA C = Make_Step(T_C, 10e-9f, 3, 4);
  // Only the attributes are spoilt, for 10 uH against a 1 H part and 1 uF against 10 nF; the
  // standards stay right for the final comparison.
  L_To_Mode_Range(10e-6f, &L.Attr, T_L);
  C_To_Mode_Range(1e-6f, &C.Attr, T_C);
  for (S_DATA* S : {&L, &C}) {
    // Testing works on a copy, so the checking run below starts from the same unsuitable range.
    S_DATA T = *S;
    Measure(&T, MEAS_TEST);
    EXPECT_TRUE(Same(T.Attr, S->Attr));
    // Over range can carry either sign, hence the magnitude.
    EXPECT_EQ(std::fabs(T.Mea.Val), OVER_RANGE);
    Measure(S, MEAS_CHECK);
    EXPECT_NEAR(S->Mea.Val / S->Std.Val, 1, 0.03);
  }
}

TEST_F(Rlc_Test, An_Inductor_Is_Discharged_Through_The_Guard_Bus_First) {
  Fit("LX 1 2 10m R=2");
  S_DATA S = Make_Step(T_L, 10e-3f, 1, 2);
  S.Delay = 3;
  const plat::VTime T0 = plat::V_Now();
  Measure(&S, MEAS_TEST);
  // Virtual time counts in picoseconds; with a delay of 3 the whole step must take at least 30 ms.
  EXPECT_GE(plat::V_Now() - T0, 2 * 3 * 5 * plat::Ps_Per_Ms);
  std::vector<uint16_t> G;
  for (const auto& X : Cycles())
    if (X.Write && X.Data && X.Reg == 0x31) G.push_back(X.Word);
  // Points 1 and 2 are closed on the G bus, then opened again. The step has no guards, so these
  // words come from the discharge alone.
  EXPECT_EQ(G, (std::vector<uint16_t>{0x8000, 0x8001, 0x4000, 0x4001}));
  EXPECT_NEAR(S.Mea.Val / 10e-3, 1, 0.03);
}

}  // namespace

// Bipolar transistors on reference boards: the base search, the polarity and
// orientation learning, the saturation voltage and the current gain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hw/rlc.h"
#include "meas/meas_semi.h"
#include "semi_fixture.h"

using namespace semi_test;

namespace {

const char* NPN_M = ".model QN NPN (IS=1e-14 BF=200)";
const char* PNP_M = ".model QP PNP (IS=1e-14 BF=150)";

// Saturation voltage of the transport model at forced gain Ic/Ib (BR = 1).
double Vce_Sat(double Ic, double Ib, double Bf) {
  double Br = 1, Ar = Br / (1 + Br);
  double F = Ic / Ib;
  return VT * std::log((1 / Ar + F / Br) / (1 - F / Bf));
}

// The base drive of the saturation reading for a learnt step s.
double Vce_Base_Current(int S) {
  if (S > 4) return Dac_Level(std::min((1 << (S + 2)) * 10, 10000)) * 1e-4 / 100;
  return Dac_Level((1 << (S + 2)) * 100) * 1e-4 / 1000;
}
const double Collector_I = Dac_Level(1000) * 1e-4 / 10;

// The base current the DAC makes over the one asked for (whole codes).
double Drive_Error(float Ib, bool Pnp) {
  double I = Ib, F = I <= 1e-4 ? 1e8 : I < 1e-3 ? 1e7 : 1e6;
  int Level = static_cast<int>(I * F);
  return Dac_Level(Pnp ? -Level : Level) / (Pnp ? -I * F : I * F);
}

S_DATA Tr_Step(int Base, int Coll, int Emit) {
  S_DATA S = Step(T_TR, Coll, Emit, {Base});
  TR_To_Mode_Range(0, &S.Std.Tr.V_ib, &S.Attr);
  Photo_To_Mode_Range(&S.Attr);
  S.Std.Tr.V_ib = 0;
  return S;
}

// Where the transistor's legs sit on points 1-3, and where learning must put them.
struct Learn_Case {
  const char* Q;       // element line: collector base emitter
  int Base, Coll, Emit;  // step pins before learning (Guard[0], Pin1, Pin2)
  int Want_Base, Want_Coll, Want_Emit;
  int Want_Vib;
};
class Tr_Learn : public Semi_Test, public ::testing::WithParamInterface<Learn_Case> {};

TEST_P(Tr_Learn, Finds_Base_Polarity_And_Orientation) {
  const Learn_Case& C = GetParam();
  Fit(std::string(C.Q) + "\n" + NPN_M + "\n" + PNP_M);
  S_DATA S = Tr_Step(C.Base, C.Coll, C.Emit);
  Around(S, [&] { Meas_Tr(&S, 1); });
  EXPECT_EQ(S.Guard[0], C.Want_Base);
  EXPECT_EQ(S.Pin1, C.Want_Coll);
  EXPECT_EQ(S.Pin2, C.Want_Emit);
  EXPECT_EQ(S.Std.Tr.V_ib, C.Want_Vib);
  // Saturated at the learnt drive: the model's voltage within 20 mV.
  double Bf = C.Want_Vib == 2 ? 200 : 150;
  double Want = Vce_Sat(Collector_I, Vce_Base_Current(S.Attr.Scale), Bf);
  EXPECT_NEAR(S.Mea.Tr.V_ce / 100.0, Want, 0.020) << "drive step " << int(S.Attr.Scale);
  EXPECT_LT(S.Mea.Tr.V_ce, 30);
}

INSTANTIATE_TEST_SUITE_P(
    Wirings, Tr_Learn,
    ::testing::Values(
        // As the step says: base on the guard, collector first.
        Learn_Case{"Q1 1 3 2 QN", 3, 1, 2, 3, 1, 2, 2}, Learn_Case{"Q1 1 3 2 QP", 3, 1, 2, 3, 1, 2, 3},
        // Collector and emitter exchanged: the orientation is learnt.
        Learn_Case{"Q1 2 3 1 QN", 3, 1, 2, 3, 2, 1, 2}, Learn_Case{"Q1 2 3 1 QP", 3, 1, 2, 3, 2, 1, 3},
        // The guard is really the emitter; the base is the first or the second pin.
        Learn_Case{"Q1 2 1 3 QN", 3, 1, 2, 1, 2, 3, 2}, Learn_Case{"Q1 1 2 3 QN", 3, 1, 2, 2, 1, 3, 2},
        Learn_Case{"Q1 2 1 3 QP", 3, 1, 2, 1, 2, 3, 3}, Learn_Case{"Q1 1 2 3 QP", 3, 1, 2, 2, 1, 3, 3},
        // The guard is the collector.
        Learn_Case{"Q1 3 1 2 QN", 3, 1, 2, 1, 3, 2, 2}, Learn_Case{"Q1 3 1 2 QP", 3, 1, 2, 1, 3, 2, 3}));

TEST_F(Semi_Test, Learnt_Drive_Is_The_First_Step_That_Saturates) {
  // With a gain of 200 and 9.7 mA of collector current the base needs about
  // 49 uA: 20 uA (step 1) is too little, 40 uA (step 2) too, 80 uA (step 3) saturates.
  Fit(std::string("Q1 1 3 2 QN\n") + NPN_M);
  S_DATA S = Tr_Step(3, 1, 2);
  Around(S, [&] { Meas_Tr(&S, 1); });
  EXPECT_EQ(S.Attr.Scale, 3);
  EXPECT_EQ(S.Attr.Mode, BI_SRC);
}

TEST_F(Semi_Test, Transistor_Of_The_Second_Board_Is_Reached_Through_The_Group_Offset) {
  Fit(std::string(".groups 2\nQ1 1 3 2 QN\nR9 4 2 1k\n") + NPN_M, 4);
  std::string Err;
  ASSERT_TRUE(T_.Add_Fault("G1:open:Q1", &Err)) << Err;  // only the second board has one
  Base_Pin = 4;
  S_DATA S = Tr_Step(3, 1, 2);
  Around(S, [&] { Meas_Tr(&S, 1); });
  EXPECT_EQ(S.Std.Tr.V_ib, 2);
  EXPECT_EQ(S.Pin1, 1);
  EXPECT_LT(S.Mea.Tr.V_ce, 30);
  S_DATA H = Step(T_HFE, 1, 2, {3});
  HFE_To_Mode_Range(&H.Attr);
  H.Act.Val = 10e-6f;
  H.Sts.Flag = 2;
  Around(H, [&] { Meas_HFE(&H, 3); });
  EXPECT_NEAR(H.Mea.Val / (200 * Drive_Error(10e-6f, false)), 1, 0.02);
}

// Testing and checking take the polarity from the step; faults read over range.
struct Vce_Case {
  const char* Q;
  const char* Fault;
  int Type, Flag, Vib, Vce_Std;
  int Low, High;  // expected V_ce span, 10 mV units
};
class Tr_Vce : public Semi_Test, public ::testing::WithParamInterface<Vce_Case> {};

TEST_P(Tr_Vce, Reads_The_Saturation_Voltage) {
  const Vce_Case& C = GetParam();
  Fit(std::string(C.Q) + "\n" + NPN_M + "\n" + PNP_M);
  if (*C.Fault) {
    std::string Err;
    ASSERT_TRUE(T_.Add_Fault(C.Fault, &Err)) << Err;
  }
  S_DATA S = Tr_Step(3, 1, 2);
  S.Attr.Scale = 4;  // 640 uA of base current
  S.Sts.Flag = static_cast<uint16_t>(C.Flag);
  S.Std.Tr.V_ib = static_cast<int8_t>(C.Vib);
  S.Std.Tr.V_ce = static_cast<int8_t>(C.Vce_Std);
  Around(S, [&] { Meas_Tr(&S, C.Type); });
  EXPECT_GE(S.Mea.Tr.V_ce, C.Low);
  EXPECT_LE(S.Mea.Tr.V_ce, C.High);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tr_Vce,
    ::testing::Values(
        Vce_Case{"Q1 1 3 2 QN", "", 3, 0, 2, 5, 0, 10},   // testing: learnt NPN
        Vce_Case{"Q1 1 3 2 QP", "", 3, 0, 3, 5, 0, 10},   // testing: learnt PNP
        Vce_Case{"Q1 1 3 2 QP", "", 3, 3, 2, 5, 0, 10},   // the flag overrides the learnt polarity
        Vce_Case{"Q1 1 3 2 QN", "", 3, 0, 3, 5, 127, 127},  // wrong polarity: no saturation
        Vce_Case{"Q1 1 3 2 QN", "", 2, 0, 0, 5, 0, 10},   // checking: the polarity from the base-emitter diode
        Vce_Case{"Q1 1 3 2 QP", "", 2, 0, 0, 5, 0, 10},
        Vce_Case{"Q1 1 3 2 QP", "", 2, 0, 0, 0, 0, 10},   // checking with no standard learns the drive
        Vce_Case{"Q1 1 3 2 QN", "", 2, 2, 0, 5, 0, 10},
        Vce_Case{"Q1 1 3 2 QN", "open:Q1", 3, 2, 2, 5, 127, 127},
        Vce_Case{"Q1 1 3 2 QN", "reverse:Q1", 3, 2, 2, 5, 127, 127},  // a reverse gain of 1 cannot sink 9.7 mA
        Vce_Case{"Q1 1 3 2 QN", "nail:3", 3, 2, 2, 5, 127, 127},   // no base contact
        Vce_Case{"Q1 1 3 2 QN", "short:1,2", 3, 2, 2, 5, 0, 1}));  // collector-emitter short

TEST_F(Semi_Test, Open_Transistor_Learns_No_Saturation) {
  Fit(std::string("Q1 1 3 2 QN\n") + NPN_M);
  std::string Err;
  ASSERT_TRUE(T_.Add_Fault("open:Q1", &Err)) << Err;
  S_DATA S = Tr_Step(3, 1, 2);
  Around(S, [&] { Meas_Tr(&S, 1); });
  EXPECT_EQ(S.Attr.Scale, 8);  // never fell to 0.3 V
  EXPECT_EQ(S.Mea.Tr.V_ce, 127);
}

// Current gain: the model's forward gain at the base current of the step.
S_DATA Hfe_Step(float Ib, int Flag, int Scale = 2) {
  S_DATA S = Step(T_HFE, 1, 2, {3});
  HFE_To_Mode_Range(&S.Attr);
  S.Attr.Scale = static_cast<int8_t>(Scale);
  S.Act.Val = Ib;
  S.Sts.Flag = static_cast<uint16_t>(Flag);
  return S;
}

struct Hfe_Case {
  const char* Model;
  int Flag, Type, Scale;
  float Ib;
  double Bf;  // expected gain, 0 for the over-range readings below
  float Want_Special;
  bool Collector_R = false;  // the collector through 1 k: the transistor saturates
  Hfe_Case Sat() const {
    Hfe_Case C = *this;
    C.Collector_R = true;
    C.Ib = 100e-6f;
    return C;
  }
};
class Hfe : public Semi_Test, public ::testing::WithParamInterface<Hfe_Case> {};

TEST_P(Hfe, Reads_The_Current_Gain) {
  const Hfe_Case& C = GetParam();
  Fit(std::string(C.Collector_R ? "Q1 4 3 2 QX\nR1 1 4 1k\n" : "Q1 1 3 2 QX\n") + C.Model);
  S_DATA S = Hfe_Step(C.Ib, C.Flag, C.Scale);
  Around(S, [&] { Meas_HFE(&S, C.Type); });
  if (C.Collector_R && C.Want_Special == 0) {
    // Testing does not check for saturation: the collector takes what
    // 1.23 V drives through 1 k, over 100 uA.
    EXPECT_GT(S.Mea.Val, 10);
    EXPECT_LT(S.Mea.Val, 12.5);
  } else if (C.Bf > 0)
    EXPECT_NEAR(S.Mea.Val / (C.Bf * Drive_Error(C.Ib, C.Flag == 3)), 1, 0.02) << S.Mea.Val;
  else
    EXPECT_EQ(S.Mea.Val, C.Want_Special);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Hfe,
    ::testing::Values(Hfe_Case{".model QX NPN (IS=1e-14 BF=100)", 2, 3, 2, 10e-6f, 100, 0},
                      Hfe_Case{".model QX NPN (IS=1e-14 BF=100)", 0, 2, 2, 50e-6f, 100, 0},   // any flag but P is NPN
                      Hfe_Case{".model QX NPN (IS=1e-14 BF=300)", 2, 3, 2, 20e-6f, 300, 0},
                      Hfe_Case{".model QX NPN (IS=1e-14 BF=50)", 2, 3, 1, 500e-6f, 50, 0},    // range 3 base drive
                      Hfe_Case{".model QX NPN (IS=1e-14 BF=20)", 2, 3, 1, 2e-3f, 20, 0},      // range 2 base drive
                      Hfe_Case{".model QX PNP (IS=1e-14 BF=120)", 3, 3, 2, 20e-6f, 120, 0},
                      Hfe_Case{".model QX PNP (IS=1e-14 BF=120)", 3, 2, 2, 20e-6f, 120, 0},
                      // Wrong polarity: the base-emitter junction is reverse biased.
                      Hfe_Case{".model QX PNP (IS=1e-14 BF=120)", 2, 3, 2, 20e-6f, 0, -OVER_RANGE},
                      Hfe_Case{".model QX NPN (IS=1e-14 BF=100)", 2, 3, 2, 1e-3f, 0, 0}.Sat(),
                      // 1 mA of base current wants 100 mA of collector, beyond the I side's 50 mA:
                      // the collector node falls and checking calls it saturated.
                      Hfe_Case{".model QX NPN (IS=1e-14 BF=100)", 2, 2, 2, 1e-3f, 0, OVER_RANGE}));

struct Hfe_Fault_Case {
  const char* Fault;
  float Low, High;
};
class Hfe_Fault : public Semi_Test, public ::testing::WithParamInterface<Hfe_Fault_Case> {};

TEST_P(Hfe_Fault, Reads_The_Failing_Value) {
  Fit("Q1 1 3 2 QX\n.model QX NPN (IS=1e-14 BF=100)");
  std::string Err;
  ASSERT_TRUE(T_.Add_Fault(GetParam().Fault, &Err)) << Err;
  S_DATA S = Hfe_Step(10e-6f, 2);
  Around(S, [&] { Meas_HFE(&S, 3); });
  EXPECT_GE(S.Mea.Val, GetParam().Low);
  EXPECT_LE(S.Mea.Val, GetParam().High);
}

INSTANTIATE_TEST_SUITE_P(Faults, Hfe_Fault,
                         ::testing::Values(Hfe_Fault_Case{"open:Q1", -OVER_RANGE, -OVER_RANGE},    // base floats at compliance
                                           Hfe_Fault_Case{"short:3,2", -OVER_RANGE, -OVER_RANGE},  // base shorted to emitter
                                           Hfe_Fault_Case{"nail:1", 0, 0},          // no collector: no gain
                                           Hfe_Fault_Case{"reverse:Q1", 0, 2}));    // the reverse gain of 1

struct Hfe_Level_Case {
  float Act;
  int Level, Range;
};
class Hfe_Level : public Semi_Test, public ::testing::WithParamInterface<Hfe_Level_Case> {};

TEST_P(Hfe_Level, Base_Current_Is_Limited_And_Ranged) {
  Fit("R1 1 2 1k");
  S_DATA S = Hfe_Step(GetParam().Act, 2);
  Around(S, [&] { Meas_HFE(&S, 3); });
  EXPECT_EQ(Port_S_Vol, GetParam().Level);
  EXPECT_EQ(Src_Attr.Scale, GetParam().Range);
}

INSTANTIATE_TEST_SUITE_P(Levels, Hfe_Level,
                         ::testing::Values(Hfe_Level_Case{0, 1000, 4}, Hfe_Level_Case{50e-3f, 10000, 2},
                                           Hfe_Level_Case{-1, 1000, 4}, Hfe_Level_Case{0.5e-3f, 5000, 3},
                                           Hfe_Level_Case{1e-3f, 1000, 2}, Hfe_Level_Case{4e-3f, 4000, 2},
                                           Hfe_Level_Case{std::nanf(""), 1000, 4}));

TEST_F(Semi_Test, After_Hfe_The_I_Side_Is_Back_At_Zero) {
  // The collector bias is written straight to the I DAC; the next reading
  // with the I side as a virtual ground must not see it.
  Fit("Q1 1 3 2 QX\nR1 4 5 1k\n.model QX NPN (IS=1e-14 BF=100)");
  S_DATA H = Hfe_Step(10e-6f, 2);
  Around(H, [&] { Meas_HFE(&H, 3); });
  S_DATA R = Step(T_R, 4, 5);
  R_To_Mode_Range(1000, &R.Attr, 0);
  float Ohms = 0;
  Around(R, [&] {
    SH_SYNC Adc;
    int Delay = 0;
    Ohms = Rd_R_Value(&Adc, R.Attr, &Delay);
  });
  EXPECT_NEAR(Ohms / 1000, 1, 0.01);
}

}  // namespace

// Photo-couplers and relays: the output voltage while the input is driven,
// with the input between the step's second pin and a guard pin and the
// output between its first pin and the other guard pin.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "meas/meas_semi.h"
#include "meas/measure.h"
#include "semi_fixture.h"

using namespace semi_test;

namespace {

const char* OPTO = ".model OC OPTO (VF=1.2 RS=5 CTR=1 VCESAT=0.2)";
const char* RELAY = ".model KR RELAY (RCOIL=200 VPULL=1.5 VDROP=0.5 RON=0.2)";

S_DATA Pho_Step(int Type, float Input, int Flag, int Scale = 4) {
  S_DATA S = Step(Type, 1, 2, {3, 4});
  Photo_To_Mode_Range(&S.Attr);
  S.Attr.Scale = static_cast<int8_t>(Scale);
  S.Act.Val = Input;
  S.Sts.Flag = static_cast<uint16_t>(Flag);
  return S;
}

// Output voltage of the coupler's transistor at collector current Ic.
double Opto_Vce(double Ic, double Iled) {
  double F = Ic / Iled;  // CTR 1
  return F < 1 ? -0.2 * std::log(1 - F) : 10;
}

// Turned output (reverse transfer Br, CTR 1): the magnitude of Vce at Ic.
double Opto_Vce_Rev(double Ic, double Iled, double Br) {
  return -0.2 * Br * std::log(1 - Ic / (Br * Iled));
}

struct Pho_Case {
  const char* Part;
  const char* Fault;
  int Flag, Scale;
  float Input;   // amperes
  double Want;   // volts; a negative value: at least that magnitude (the output is off)
  double Tol;
};
class Photo : public Semi_Test, public ::testing::WithParamInterface<Pho_Case> {};

TEST_P(Photo, Reads_The_Output) {
  const Pho_Case& C = GetParam();
  bool Relay = C.Part[0] == 'K';
  Fit(std::string(C.Part) + "\n" + (Relay ? RELAY : OPTO));
  if (*C.Fault) {
    std::string Err;
    ASSERT_TRUE(T_.Add_Fault(C.Fault, &Err)) << Err;
  }
  S_DATA S = Pho_Step(Relay ? T_RLY : T_PHO, C.Input, C.Flag, C.Scale);
  Around(S, [&] { Meas_Photo(&S, 3); });
  if (C.Want < 0)
    EXPECT_GT(S.Mea.Val, -C.Want);
  else
    EXPECT_NEAR(S.Mea.Val, C.Want, C.Tol);
}

const double Out_4 = Dac_Level(4000) * 1e-4 / 1000;  // output current at scale 4
const double Out_8 = Dac_Level(10000) * 1e-4 / 1000;
const double Led_5 = Dac_Level(500) * 1e-4 / 10;   // the default input current
const double Led_12 = Dac_Level(1200) * 1e-4 / 10;
const double Led_5_Rev = -Dac_Level(-500) * 1e-4 / 10;  // negative levels round towards zero
const double Out_4_Rev = -Dac_Level(-4000) * 1e-4 / 1000;

INSTANTIATE_TEST_SUITE_P(
    Cases, Photo,
    ::testing::Values(
        // Coupler: anode 2, cathode 4, collector 1, emitter 3.
        Pho_Case{"U1 2 4 1 3 OC", "", 0, 4, 0, Opto_Vce(Out_4, Led_5), 0.005},
        Pho_Case{"U1 2 4 1 3 OC", "", 0, 8, 0.012f, Opto_Vce(Out_8, Led_12), 0.005},
        Pho_Case{"U1 2 4 1 3 OC", "", 0, 8, 0.02f, Opto_Vce(Out_8, Led_5), 0.005},  // beyond 15 mA: 5 mA
        // Output source reversed: the phototransistor driven backwards, read as
        // a magnitude. Its reverse gain (BR 0.01 of the forward transfer: 50 uA
        // at 5 mA of LED current) cannot carry 0.4 mA, so the emitter-base
        // junction breaks down near BVEB (7 V, less the knee).
        Pho_Case{"U1 2 4 1 3 OC", "", 2, 4, 0, 6.75, 0.25},
        // With a reverse transfer of 0.2 it carries it, saturating over BR x VCESAT.
        Pho_Case{"U1 2 4 1 3 OR\n.model OR OPTO (VF=1.2 RS=5 CTR=1 VCESAT=0.2 BR=0.2)", "", 2, 4, 0,
                 Opto_Vce_Rev(Out_4_Rev, Led_5, 0.2), 0.005},
        Pho_Case{"U1 2 4 1 3 OC", "", 1, 4, 0, -5, 0},         // input reversed: the LED stays dark
        Pho_Case{"U1 2 4 1 3 OC", "open:U1", 0, 4, 0, -5, 0},  // no part: the output floats to compliance
        Pho_Case{"U1 2 4 1 3 OC", "nail:2", 0, 4, 0, -5, 0},   // no input contact
        Pho_Case{"U1 4 2 1 3 OC", "", 1, 4, 0, Opto_Vce(Out_4, Led_5_Rev), 0.005},  // LED fitted the other way: flag 1
        // Relay: coil 2-4, contact 1-3. 4.85 mA gives 0.97 V on the coil (below the
        // pull-in), 9.7 mA gives 1.94 V.
        Pho_Case{"K1 2 4 1 3 KR", "", 0, 4, 0.01f, 0, 0.002},
        Pho_Case{"K1 2 4 1 3 KR", "", 0, 4, 0.005f, -5, 0},
        Pho_Case{"K1 2 4 1 3 KR", "", 0, 4, 0, -5, 0},
        Pho_Case{"K1 2 4 1 3 KR", "", 1, 4, 0.01f, 0, 0.002},  // a coil does not mind the direction
        Pho_Case{"K1 2 4 1 3 KR", "open:K1", 0, 4, 0.01f, -5, 0}));

// The source levels: output Scale x 1000 (10000 from scale 8), input in
// 10 uA units within 1-15 mA else 5 mA, the flag bits negate them.
struct Level_Case {
  float Input;
  int Flag, Scale;
  int Want_In, Want_Out;
};
class Photo_Levels : public Semi_Test, public ::testing::WithParamInterface<Level_Case> {};

TEST_P(Photo_Levels, Follow_The_Step) {
  const Level_Case& C = GetParam();
  Fit("R1 1 3 1k\nR2 2 4 1k");
  S_DATA S = Pho_Step(T_PHO, C.Input, C.Flag, C.Scale);
  Around(S, [&] { Meas_Ph_Vce(&S, 3); });
  EXPECT_EQ(Port_I_Vol, C.Want_In);
  EXPECT_EQ(Port_S_Vol, C.Want_Out);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Photo_Levels,
    ::testing::Values(Level_Case{0.02f, 0, 4, 500, 4000},     // 2000 is above 1500
                      Level_Case{0.0151f, 0, 4, 500, 4000},   // just above
                      Level_Case{0.0125f, 0, 4, 1250, 4000},
                      Level_Case{0.001f, 0, 4, 100, 4000},    // the low end is in
                      Level_Case{0.00099f, 0, 4, 500, 4000},  // 99 is out
                      Level_Case{0, 0, 4, 500, 4000}, Level_Case{-0.005f, 0, 4, 500, 4000},
                      Level_Case{std::nanf(""), 0, 4, 500, 4000}, Level_Case{1e30f, 0, 4, 500, 4000},
                      Level_Case{0.008f, 1, 4, -800, 4000}, Level_Case{0.008f, 2, 4, 800, -4000},
                      Level_Case{0.008f, 3, 7, -800, -7000}, Level_Case{0.008f, 0, 8, 800, 10000},
                      Level_Case{0.008f, 0, 12, 800, 10000}, Level_Case{0.008f, 0, 1, 800, 1000}));

// A photo-coupler fitted turned (collector and emitter exchanged) fails its
// step: its output barely conducts backwards and breaks down near 7 V; a
// good one passes. The standard is the good part's reading.
TEST_F(Semi_Test, A_Turned_Photo_Coupler_Fails_Its_Step) {
  Fit(std::string("U1 2 4 1 3 OC\n") + OPTO);
  S_DATA S = Pho_Step(T_PHO, 0, 0);
  S.Std.Val = static_cast<float>(Opto_Vce(Out_4, Led_5));
  S.Tol_Low = S.Tol_Hi = 20;
  Measure(&S, MEAS_TEST);
  EXPECT_EQ(S.Sts.Err, 0u) << S.Mea.Val;
  std::string Err;
  ASSERT_TRUE(T_.Add_Fault("reverse:U1", &Err)) << Err;
  Measure(&S, MEAS_TEST);
  EXPECT_NE(S.Sts.Err, 0u) << S.Mea.Val;
  EXPECT_GT(S.Mea.Val, 1.0f);
}

TEST_F(Semi_Test, Photo_Leaves_Its_Pins_Open_And_The_Meter_At_Rest) {
  Fit(std::string("U1 2 4 1 3 OC\n") + OPTO);
  S_DATA S = Pho_Step(T_PHO, 0, 0);
  // Without the measuring cycle's rest, which would open the relays itself.
  Connect(S);
  Meas_Photo(&S, 3);
  EXPECT_EQ(Meter.Func.GuadSel, 2);
  EXPECT_EQ(Meter.Func.VmeterP, 0);
  EXPECT_EQ(Meter.Func.VmeterN, 0);
  // (The I bus is all closed at rest: that is the discharge.)
  for (auto B : {sim::Sw_Bus::S, sim::Sw_Bus::G})
    for (int P = 0; P < 8; ++P) EXPECT_FALSE(T_.Switches().Closed(B, P)) << int(B) << " " << P;
}

}  // namespace

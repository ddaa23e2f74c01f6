// Calibration of the meter against the simulated card: start-up calibrates,
// the tables lie near nominal, readings become accurate, and a card outside
// the tolerances fails the check.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "hw/adc.h"
#include "hw/calibration.h"
#include "hw/diag_screen.h"
#include "hw/ict_bus.h"
#include "hw/meter_cal.h"
#include "hw/rlc.h"
#include "hw/source.h"
#include "hw/start_up.h"
#include "hw/switch_matrix.h"
#include "hw_fixture.h"

using namespace hw_test;

namespace {

class Cal_Test : public Hw_Test {
 protected:
  // Microvolts read on the reference (P, N) through Channel at gain G.
  float Read_Ref(int P, int N, int Channel, int G) {
    Meter.Func.VmeterP = P;
    Meter.Func.VmeterN = N;
    Meter.Func.VmPrAmp = G;
    ICT_Outp(0x19, Meter.Wfunc);
    if (Channel == 10) {
      Src.Func.Ang = 3;
      ICT_Outp(0x10, Src.Wfunc);
      float T = 1 / Power_Freq;
      return AdcCnt_To_Vol(Rd_Sync_60Hz(&T, 1).Sync.VmX, 10);
    }
    return AdcCnt_To_Vol(Rd_Mid_Mean_Adc(Channel, 7), Channel);
  }
};

TEST_F(Cal_Test, Start_Up_Passes_The_Self_Test_With_Tables_Near_Nominal) {
  ASSERT_EQ(Init_Hard(1, 0), 0);
  EXPECT_EQ(Diag_Text_At(57, 13), "   Pass !");
  EXPECT_EQ(Chk_Meter(), 0);
  EXPECT_EQ(T_.Card()->Failed_Solves(), 0);
  // Measured, not nominal: each record carries the card's own gain error.
  const auto& E = T_.Card()->Errors();
  struct Rec {
    const STD_OFF_GAIN* R;
    double Gain, Error;
  } Recs[] = {
      {&VmHold[0], 1.0 / 3, E.Vpre_Gain[0]}, {&VmHold[1], 1, E.Vpre_Gain[1]}, {&VmHold[2], 5, E.Vpre_Gain[2]},
      {&VmHold[3], 10, E.Vpre_Gain[3]},      {&ImHold[0], 1.0 / 3, E.Ipre_Gain[0]}, {&ImHold[3], 10, E.Ipre_Gain[3]},
      {&Vmdc, 1, E.Vdc_Gain},                {&Imdc, 1, E.Idc_Gain},
  };
  for (const auto& R : Recs) {
    for (int K = 0; K < 2; ++K) {
      double Ratio = std::fabs(R.R->Unit[K]) * R.Gain / Nominal_Unit;
      EXPECT_NEAR(Ratio, 1 / (1 + R.Error), 0.003) << "gain " << R.Gain << " unit " << K;
    }
  }
  // The synchronous units against the nominal S / G of one line period.
  double S = Power_Freq * Nominal_Unit * 0.0044;
  EXPECT_NEAR(std::fabs(Sync[3].VmX.Unit[0]) * 10 / S, 1 / ((1 + E.Vpre_Gain[3]) * (1 + E.Int_Gain[0])), 0.01);
  EXPECT_NEAR(std::fabs(Sync[0].ImY.Unit[1]) / 3 / S, 1 / ((1 + E.Ipre_Gain[0]) * (1 + E.Int_Gain[3])), 0.01);
  // The DAC zeros were trimmed against the card's offsets.
  EXPECT_NE(Zero_S_DCV * 100 + Zero_Off, 128 * 100);
  EXPECT_NE(Zero_I_DCV, 128);
}

TEST_F(Cal_Test, Calibrated_Readings_Are_Within_Half_A_Percent_Defaults_Are_Not) {
  ASSERT_EQ(Init_Hard(1, 0), 0);
  struct Case {
    int P, N, Channel, Gain;
    double Volts;
  } Cases[] = {
      {6, 7, 9, 1, 2.5}, {7, 6, 8, 1, -2.5}, {5, 7, 9, 3, 0.1}, {5, 7, 9, 2, 0.1}, {5, 7, 10, 2, 0.1},
      {7, 6, 10, 0, -2.5},
  };
  for (const auto& C : Cases) {
    EXPECT_NEAR(Read_Ref(C.P, C.N, C.Channel, C.Gain) / 1e6, C.Volts, 0.005 * std::fabs(C.Volts))
        << "pair " << C.P << "," << C.N << " channel " << C.Channel << " gain " << C.Gain;
  }
  Default_GainOffset();
  for (const auto& C : Cases) {
    EXPECT_GT(std::fabs(Read_Ref(C.P, C.N, C.Channel, C.Gain) / 1e6 / C.Volts - 1), 0.009)
        << "pair " << C.P << "," << C.N << " channel " << C.Channel << " gain " << C.Gain;
  }
}

struct Bad_Card {
  const char* What;
  std::function<void(sim::Card_Errors&)> Set;
  int Expect;
};

class Chk_Meter_Test : public Hw_Test, public ::testing::WithParamInterface<Bad_Card> {};

TEST_P(Chk_Meter_Test, Judges_The_Calibrated_Tables) {
  GetParam().Set(T_.Card()->Errors());
  ASSERT_EQ(Init_Hard(1, 0), 0);  // start-up calibrates without checking
  EXPECT_EQ(Chk_Meter(), GetParam().Expect) << GetParam().What;
  EXPECT_EQ(RdStd_GainOffset(0), GetParam().Expect) << GetParam().What;
}

INSTANTIATE_TEST_SUITE_P(
    Cards, Chk_Meter_Test,
    ::testing::Values(Bad_Card{"inside", [](sim::Card_Errors& E) { E.Vpre_Gain[2] = 0.03; }, 0},
                      Bad_Card{"hold gain", [](sim::Card_Errors& E) { E.Vpre_Gain[2] = 0.06; }, 1},
                      Bad_Card{"current hold", [](sim::Card_Errors& E) { E.Ipre_Gain[0] = -0.06; }, 1},
                      Bad_Card{"dc voltage", [](sim::Card_Errors& E) { E.Vdc_Gain = 0.01; }, 1},
                      Bad_Card{"integrator", [](sim::Card_Errors& E) { E.Int_Gain[2] = 0.3; }, 1}),
    [](const auto& I) {
      std::string N = I.param.What;
      for (char& C : N)
        if (C == ' ') C = '_';
      return N;
    });

// Rates 0-4 exist; any other index is refused like an unknown channel.
TEST_F(Cal_Test, Chk_Gain_Off_Refuses_A_Rate_Index_It_Has_Not) {
  ASSERT_EQ(Init_Hard(1, 0), 0);
  EXPECT_EQ(Chk_Gain_Off(9, 3, 10000, 0.04f), 0);
  EXPECT_EQ(Chk_Gain_Off(10, 4, 10000, 0.2f), 0);
  for (int R : {-1, 5, 9}) EXPECT_EQ(Chk_Gain_Off(9, R, 10000, 0.04f), 1) << R;
  EXPECT_EQ(Chk_Gain_Off(10, 5, 10000, 0.2f), 1);
  EXPECT_EQ(Chk_Gain_Off(7, 1, 10000, 0.2f), 1) << "no such channel";
}

TEST_F(Cal_Test, Dc_Ranges_Check_Against_The_Standard_Resistors) {
  ASSERT_EQ(Init_Hard(1, 0), 0);
  Dischg_Off();
  EXPECT_EQ(Rd_Im_DCR(0), 0);
  EXPECT_EQ(T_.Meas()->Std_R_Selected(), 7);  // left at 10 Mohm
  // A card whose current ranges read 10 % high fails the check.
  for (int R = 2; R <= 5; ++R) Im_DCR[R] = Std_R_Tbl[R] * 1.1f;
  EXPECT_EQ(Rd_Im_DCR(0), 1);
}

TEST_F(Cal_Test, Ac_Calibration_Rows) {
  ASSERT_EQ(Init_Hard(1, 0), 0);
  for (int F = 0; F < 4; ++F) Wx[F][3] = 5;
  EXPECT_EQ(Rd_Im_ACR(5), 0);  // index 3 only
  EXPECT_NEAR(Wx[3][3], 1, 0.01);
  EXPECT_FLOAT_EQ(Wx[2][3], 5);
  EXPECT_EQ(Rd_Im_ACR(-1), 0);  // all four
  for (int F = 0; F < 4; ++F) {
    EXPECT_NEAR(Wx[F][3], 1, 0.01);
    EXPECT_NEAR(Wy[F][3], 0, 0.01);
    EXPECT_FLOAT_EQ(Wx[F][8], Wx[F][7]);
  }
}

}  // namespace

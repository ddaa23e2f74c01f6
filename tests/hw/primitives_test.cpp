// Resistance, inductance and capacitance primitives against single parts on
// the simulated board, after the start-up calibration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "hw/adc.h"
#include "hw/calibration.h"
#include "hw/rlc.h"
#include "hw/source.h"
#include "hw/switch_matrix.h"
#include "hw_fixture.h"
#include "model/ranges.h"

using namespace hw_test;

namespace {

std::string Num(double V) {
  char B[32];
  std::snprintf(B, sizeof B, "%.6g", V);
  return B;
}

class Part_Test : public Hw_Test {
 protected:
  // Parts between fixture points 1 and 2, on the S and I buses, on an ideal
  // fixture: these are the primitives' arithmetic.
  void Fit(const std::string& Lines) {
    sim::Board B;
    std::string Err;
    ASSERT_TRUE(sim::Parse_Board(std::string("* part\n.points 4\n") + Ideal_Fixture + Lines + "\n.end\n", &B, &Err)) << Err;
    T_.Set_Board(B);
    Calibrate();
    Dischg_Off();
    Set_SW(SW_S, 0x8000, 1);
    Set_SW(SW_I, 0x8000, 2);
    Set_SW(SW_S, 0, 0);  // sense through the pins' own contacts
    Set_SW(SW_I, 0, 0);
  }
};

// Resistors over the decades, by the four methods: constant voltage or
// current, synchronous or not.
struct R_Case {
  double Ohms;
  int Scale, Amp, Mode;
  double Tol;
};

class R_Test : public Part_Test, public ::testing::WithParamInterface<R_Case> {};

TEST_P(R_Test, Reads_The_Resistor) {
  const R_Case& C = GetParam();
  Fit("R1 1 2 " + Num(C.Ohms));
  H_ATTR A{static_cast<int8_t>(C.Scale), 0, static_cast<int8_t>(C.Amp), static_cast<int8_t>(C.Mode)};
  SH_SYNC Adc;
  int Delay = 0;
  float R = Rd_R_Value(&Adc, A, &Delay);
  EXPECT_NEAR(R / C.Ohms, 1, C.Tol) << R;
}

std::vector<R_Case> R_Cases() {
  std::vector<R_Case> V;
  for (int K = 0; K <= 7; ++K) {
    double R = std::pow(10.0, K);
    int S = std::clamp(K, 1, 7);
    // Constant voltage, the range the range table gives; synchronous at 100 mV.
    V.push_back({R, K >= 7 ? 8 : std::max(1, K), 15, 0x11, 0.01});
    V.push_back({R, K >= 7 ? 8 : std::max(1, K), 10, 0x15, 0.01});
    // Constant current through the range resistor of the decade.
    V.push_back({R, S, 50, 0x10, 0.01});
    V.push_back({R, S, 10, 0x14, 0.01});
    // Range edges: 3x above the decade.
    if (K < 7) V.push_back({3 * R, K >= 7 ? 8 : std::max(1, K), 15, 0x11, 0.03});
  }
  return V;
}

INSTANTIATE_TEST_SUITE_P(Decades, R_Test, ::testing::ValuesIn(R_Cases()), [](const auto& I) {
  return "R" + std::to_string(I.index) + "_mode" + std::to_string(I.param.Mode);
});

TEST_F(Part_Test, Range_Search_Lands_On_The_Table_Range) {
  for (double R : {3.3, 33.0, 4700.0, 47000.0, 150000.0, 600000.0}) {
    Fit("R1 1 2 " + Num(R));
    H_ATTR A{}, Want{};
    Search_R_Mode(&A, 0);
    R_To_Mode_Range(static_cast<float>(R), &Want, 0);
    EXPECT_EQ(A.Scale, Want.Scale) << R;
    // Beyond the first range's span the search goes synchronous at 100 mV,
    // and stays so while the range is 5 or above.
    if (R > 100000) {
      EXPECT_TRUE(A.Mode & M_SYNC) << R;
      EXPECT_EQ(A.Amp, 10) << R;
    } else {
      EXPECT_EQ(A.Mode, Want.Mode) << R;
    }
  }
}

struct L_Case {
  double Henry;
};
class L_Test : public Part_Test, public ::testing::WithParamInterface<double> {};

TEST_P(L_Test, Meas_Rx_Reads_The_Inductor) {
  double L = GetParam();
  Fit("L1 1 2 " + Num(L));
  H_ATTR A{};
  L_To_Mode_Range(static_cast<float>(L), &A, T_L);
  Set_LC_Mode(A);
  SH_SYNC Adc;
  EXPECT_NEAR(Meas_RX(&Adc, A).L / L, 1, 0.01) << "frequency index " << int(A.Freq);
}
// 100 kHz, 10 kHz, 1 kHz and 100 Hz ranges.
INSTANTIATE_TEST_SUITE_P(Freqs, L_Test, ::testing::Values(1e-5, 1e-4, 1e-3, 0.1, 10.0, 50.0));

class C_Test : public Part_Test, public ::testing::WithParamInterface<double> {};

TEST_P(C_Test, Rd_C_Value_Reads_The_Capacitor) {
  double C = GetParam();
  Fit("C1 1 2 " + Num(C));
  H_ATTR A{};
  C_To_Mode_Range(static_cast<float>(C), &A, T_C);
  SH_SYNC Adc;
  EXPECT_NEAR(Rd_C_Value(&Adc, A) / C, 1, 0.01) << "frequency index " << int(A.Freq) << " mode " << int(uint8_t(A.Mode));
}
INSTANTIATE_TEST_SUITE_P(Values, C_Test, ::testing::Values(1e-12, 1e-10, 1e-9, 1e-7, 3e-6, 2e-5, 1e-4));

}  // namespace

namespace {

// 3 % at the edge of the method's span, 1 % inside.
class Dci_Test : public Part_Test, public ::testing::WithParamInterface<double> {};

TEST_P(Dci_Test, Charge_Method_Reads_Large_Capacitors) {
  double C = GetParam();
  double Tol = C < 2e-5 ? 0.03 : 0.01;
  Fit("C1 1 2 " + Num(C));
  H_ATTR A{};
  C_To_Mode_Range(static_cast<float>(C), &A, T_C);
  ASSERT_EQ(A.Mode & (SRC_V_I | AC_DC), 0);  // the DC charge method
  SH_SYNC Adc;
  EXPECT_NEAR(Rd_C_Value(&Adc, A) / C, 1, Tol);
}
INSTANTIATE_TEST_SUITE_P(Values, Dci_Test, ::testing::Values(1.1e-5, 1e-4, 1e-3, 1e-2));

TEST_F(Part_Test, Big_Cap_Sees_Charging_Until_It_Settles) {
  Fit("C1 1 2 1000u");
  H_ATTR A{1, 0, 15, 0x11};
  Set_R_Mode(A);  // 150 mV through the 10 ohm driver: tau 10 ms
  EXPECT_EQ(Big_Cap(9, 16, 300), 1);
  Hard_Delay(8000 * 200);  // 200 ms
  EXPECT_EQ(Big_Cap(9, 16, 300), 0);
}

TEST_F(Part_Test, Delays_Wait_For_Charging_And_Read_The_Resistor) {
  struct {
    const char* Cap;
    int Delay;
  } Cases[] = {{"47u", 9999}, {"470u", 10}, {"2200u", 30}};
  for (const auto& C : Cases) {
    Fit(std::string("R1 1 2 1k\nC1 1 2 ") + C.Cap);
    H_ATTR A{};
    R_To_Mode_Range(1000, &A, 0);
    SH_SYNC Adc;
    int Delay = C.Delay;
    EXPECT_NEAR(Rd_R_Value(&Adc, A, &Delay) / 1000, 1, 0.01) << C.Cap;
    if (C.Delay == 9999) {
      EXPECT_NE(Delay, 9999);  // decided: 0 or 1
    }
  }
}

}  // namespace

namespace {

TEST_F(Part_Test, Guard_Bus_Takes_The_Parallel_Path) {
  // 10 k between the pins, and 1 k + 1 k around it through point 3.
  Fit("R1 1 2 10k\nRA 1 3 1k\nRB 3 2 1k");
  H_ATTR A{};
  SH_SYNC Adc;
  int D = 0;
  R_To_Mode_Range(1667, &A, 0);
  EXPECT_NEAR(Rd_R_Value(&Adc, A, &D), 10000.0 * 2000 / 12000, 17);  // unguarded: the parallel value
  R_To_Mode_Range(10000, &A, 0);
  Set_SW(SW_G, 0x8000, 3);
  EXPECT_NEAR(Rd_R_Value(&Adc, A, &D) / 10000, 1, 0.01);
}

}  // namespace

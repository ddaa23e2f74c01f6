// Readings through the real fixture: a jumper reads its loop through wires
// and nails, two open nails read the wiring's capacitance between them.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "hw/rlc.h"
#include "hw/switch_matrix.h"
#include "meas/measure.h"
#include "meas_fixture.h"

using namespace meas_test;

namespace {

class Fixture_Reading : public Meas_Test {};

// A 5 milliohm jumper: 2 x (RWIRE + RNAIL x factor) more, about 0.15 ohm,
// and it passes with the default jumper standard (2 ohm, -99 % / +100 %).
// Sensed on the board's net it read under range.
TEST_F(Fixture_Reading, A_Jumper_Reads_Its_Loop_And_Passes_The_Default_Standard) {
  Fit("W1 1 2 R=5m");
  S_DATA S = Make_Step(T_J, 2, 1, 2);
  S.Tol_Low = 99;
  S.Tol_Hi = 100;
  Measure(&S, MEAS_TEST);
  const double Loop = 0.005 + 2 * 0.05 + 0.02 * (T_.Card()->Nail_Factor(0) + T_.Card()->Nail_Factor(1));
  EXPECT_NEAR(S.Mea.Val, Loop, 0.03) << "about 0.15 ohm";
  EXPECT_GT(S.Mea.Val, 0.1f);
  EXPECT_EQ(S.Sts.Err, 0u) << S.Mea.Val;
}

// The capacitance between wires A and B (0-based) of an N-point fixture with
// every other wire floating, from the whole network: CWIRE from each wire to
// ground, CADJ between neighbours, CFAR between any other two; A driven, B
// held at 0 (as the virtual ground holds it), the floating wires eliminated.
double Wiring_C(int N, int A, int B, double Cwire, double Cadj, double Cfar) {
  std::vector<std::vector<double>> Y(N, std::vector<double>(N, 0.0));
  for (int I = 0; I < N; ++I) {
    Y[I][I] = Cwire;
    for (int J = 0; J < N; ++J)
      if (J != I) {
        const double C = std::abs(I - J) == 1 ? Cadj : Cfar;
        Y[I][I] += C;
        Y[I][J] = -C;
      }
  }
  // Floating wires: Y_ff V_f = -Y_fa (V_a = 1), by Gauss-Jordan.
  std::vector<int> F;
  for (int K = 0; K < N; ++K)
    if (K != A && K != B) F.push_back(K);
  const std::size_t M = F.size();
  std::vector<std::vector<double>> G(M, std::vector<double>(M + 1));
  for (std::size_t I = 0; I < M; ++I) {
    for (std::size_t J = 0; J < M; ++J) G[I][J] = Y[F[I]][F[J]];
    G[I][M] = -Y[F[I]][A];
  }
  for (std::size_t C = 0; C < M; ++C)
    for (std::size_t R = 0; R < M; ++R) {
      if (R == C) continue;
      const double X = G[R][C] / G[C][C];
      for (std::size_t K = C; K <= M; ++K) G[R][K] -= X * G[C][K];
    }
  double I_B = -Y[B][A];
  for (std::size_t I = 0; I < M; ++I) I_B -= Y[B][F[I]] * G[I][M] / G[I][I];
  return I_B;
}

// Two nails on no net: the wiring alone. Neighbouring points read CADJ (2 pF
// and a little through the others), distant ones CFAR (0.1 pF) and what the
// floating wires between and beside them couple over (0.27 pF here, as the
// whole network of the 16 wires gives it), within the converter's resolution
// on the smallest range. An ideal fixture reads under range.
TEST_F(Fixture_Reading, Open_Nails_Read_The_Wiring_Capacitance) {
  Fit("R1 1 2 1k", 16);
  struct Case {
    int P1, P2;
    double Tol;
  } const Cases[] = {{5, 6, 0.1e-12}, {5, 12, 0.03e-12}, {1, 16, 0.03e-12}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.P1 << "-" << C.P2);
    Dischg_Off();
    Set_SW(SW_S, 0x8000, C.P1);
    Set_SW(SW_I, 0x8000, C.P2);
    H_ATTR A{};
    C_To_Mode_Range(1e-12f, &A, T_C);
    SH_SYNC Adc;
    const float Got = Rd_C_Value(&Adc, A);
    const double Want = Wiring_C(16, C.P1 - 1, C.P2 - 1, 5e-12, 2e-12, 0.1e-12);
    EXPECT_NEAR(Got, Want, C.Tol) << Got;
    if (C.P2 == C.P1 + 1)
      EXPECT_NEAR(Got, 2e-12, 0.2e-12);
    else
      EXPECT_LT(Got, 0.3e-12);
    Reset_SW(0);
  }
}

}  // namespace

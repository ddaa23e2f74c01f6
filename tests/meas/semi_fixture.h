// A calibrated simulated tester with a board from board-file text, the
// connection and rest state that the measuring cycle makes around a
// semiconductor routine, and the model values the readings are checked against.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "meas_fixture.h"
#include "hw/ict_bus.h"
#include "hw/source.h"
#include "hw/switch_matrix.h"
#include "model/program.h"
#include "model/ranges.h"

namespace semi_test {

constexpr double VT = 0.025852;  // the board model's thermal voltage

// A source level as the DACs make it: whole codes of 9.7 mV (0.1 mV units),
// rounded as the source code rounds (towards zero below -48).
inline double Dac_Level(int Level) { return static_cast<double>((Level + 48) / 97 * 97); }

// Diode voltage at current I (forward) from its model parameters.
inline double Diode_V(double I, double Is, double N, double Rs) { return N * VT * std::log(I / Is + 1) + I * Rs; }
// Zener voltage at reverse current I.
inline double Zener_V(double I, double Bv, double Ibv, double N, double Rs) {
  return Bv + N * VT * std::log(I / Ibv) + I * Rs;
}

inline S_DATA Step(int Type, int Pin1, int Pin2, std::initializer_list<int> Guards = {}) {
  S_DATA S;
  std::memset(&S, 0, sizeof S);
  S.Sts.Mode = static_cast<uint16_t>(Type);
  S.Pin1 = static_cast<int16_t>(Pin1);
  S.Pin2 = static_cast<int16_t>(Pin2);
  int K = 0;
  for (int G : Guards) S.Guard[K++] = static_cast<int16_t>(G);
  return S;
}

class Semi_Test : public meas_test::Meas_Test {
 protected:
  static int Pt(int P) { return P ? P + Base_Pin : 0; }
  static bool Own_Pins(const S_DATA& S) {
    int T = S.Sts.Mode;
    return T == T_TR || T == T_PHO || T == T_RLY || T == T_HFE || T == T_DCH || T == T_HV;
  }
  // What the measuring cycle does before the routine.
  static void Connect(const S_DATA& S) {
    Dischg_Off();
    Set_SW(SW_S, 0, 0);
    Set_SW(SW_I, 0, 0);
    if (Own_Pins(S)) return;
    Set_SW(SW_S, 0x8000, Pt(S.Pin1));
    Set_SW(SW_I, 0x8000, Pt(S.Pin2));
    if (S.Guard[0]) {
      for (int K = 0; K < 10 && S.Guard[K]; ++K) Set_SW(SW_G, 0x8000, Pt(S.Guard[K]));
      Meter.Func.GuadSel = S.Attr.Mode & SRC_V_I ? 2 : 1;
      ICT_Outp(0x15, Meter.Wfunc);
      Hard_Delay(4000);
    }
  }
  // ... and after it.
  static void Rest(const S_DATA& S) {
    if (!(S.Attr.Mode & SRC_V_I)) {
      Drv.Func.SsenRef = 4;
      ICT_Outp(0x12, Drv.Wfunc);
      Drv.Func.IsenRef = 3;
      ICT_Outp(0x16, Drv.Wfunc);
    }
    Set_SW(SW_S, 0x8000, 0);
    Set_SW(SW_I, 0x8000, 0);
    Set_SW(SW_S, 0x5000, Pt(S.Pin1));
    Set_SW(SW_I, 0x5000, Pt(S.Pin2));
    if (S.Guard[0]) Set_1SW_Type(SW_G, 0);
    Dischg_On();
    Hard_Delay(4000);
  }
  template <typename F>
  void Around(S_DATA& S, F&& Routine) {
    Connect(S);
    Routine();
    Rest(S);
  }
};

}  // namespace semi_test

// A calibrated simulated tester with a board built from board-file text,
// and steps made from the blank step.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "hw/hw_fixture.h"
#include "model/program.h"
#include "model/ranges.h"
#include "sim/board_file.h"

namespace meas_test {

inline std::string Num(double V) {
  char B[32];
  std::snprintf(B, sizeof B, "%.6g", V);
  return B;
}

// A step of type Type between Pin1 and Pin2, standard Std, +-10 %, its
// attributes from the standard.
inline S_DATA Make_Step(int Type, float Std, int Pin1, int Pin2, std::initializer_list<int> Guards = {}) {
  S_DATA S = Init_Val;
  S.Sts.Mode = static_cast<uint16_t>(Type);
  S.Std.Val = Std;
  S.Pin1 = static_cast<int16_t>(Pin1);
  S.Pin2 = static_cast<int16_t>(Pin2);
  S.Tol_Low = 10;
  S.Tol_Hi = 10;
  int I = 0;
  for (int G : Guards) S.Guard[I++] = static_cast<int16_t>(G);
  Std_To_Mode_Range(&S);
  return S;
}

class Meas_Test : public hw_test::Hw_Test {
 protected:
  // Parts on a board of Points fixture points, then the start-up calibration.
  void Fit(const std::string& Lines, int Points = 8) {
    sim::Board B;
    std::string Err;
    ASSERT_TRUE(sim::Parse_Board("* meas\n.points " + std::to_string(Points) + "\n" + Lines + "\n.end\n", &B, &Err))
        << Err;
    T_.Set_Board(B);
    Calibrate();
  }
};

}  // namespace meas_test

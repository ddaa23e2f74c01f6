// Where a driver limit or a relay coil changes state while the board
// charges, the card model finds the moment and rebuilds there. A change that
// comes at once (a driver that starts at its edge, as the capacitance range's
// drive does on a ladder of R and C) must cost a few solves, not a halving
// search over the whole interval with the charging redone from its start at
// every probe, nor a charge of the whole interval under the wrong state
// before the search.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "hw/hw_fixture.h"
#include "meas/meas_switch.h"
#include "meas/measure.h"
#include "model/program.h"
#include "model/ranges.h"
#include "sim/analog/sparse_lu.h"
#include "sim/board_file.h"

using namespace hw_test;

namespace {

class Charge_Search_Test : public Hw_Test {};

// A program step with its standard, tolerances and the attributes the range tables give.
S_DATA Step(int Type, int Pin1, int Pin2, std::array<int16_t, 2> Guards, float Std, int Tol) {
  S_DATA S{};
  Init_One_Step(&S);
  S.Sts.Mode = static_cast<uint8_t>(Type);
  S.Pin1 = static_cast<int16_t>(Pin1);
  S.Pin2 = static_cast<int16_t>(Pin2);
  S.Guard[0] = Guards[0];
  S.Guard[1] = Guards[1];
  S.Tol_Low = S.Tol_Hi = static_cast<uint8_t>(Tol);
  S.Std.Val = S.Act.Val = Std;
  Std_To_Mode_Range(&S);
  return S;
}

TEST_F(Charge_Search_Test, A_Limit_Reached_At_Once_Costs_Few_Solves) {
  sim::Board B;
  std::string Err;
  ASSERT_TRUE(sim::Parse_Board("* ladder\n.points 6\nR1 2 3 100\nR2 3 1 100\nR3 3 4 470\nC4 4 1 10n\n"
                               "R5 4 5 1k\nR6 5 1 1k\nR7 5 6 2.2k\nC8 6 1 47n\n.end\n",
                               &B, &Err))
      << Err;
  T_.Set_Board(B);
  Calibrate();
  // The series resistor R3 (S on 3, I on 4, the common net 1 guarded), which
  // leaves the ladder charged, then the shunt capacitor C4 (S on 4, I on the
  // common net 1, the neighbouring nets 3 and 5 guarded), as program steps.
  S_DATA R = Step(T_R, 3, 4, {1, 0}, 470, 10);
  S_DATA S = Step(T_C, 4, 1, {3, 5}, 10e-9f, 20);
  ::Setup.Brd.Points = 6;
  Discharge_Walk();
  Measure(&R, MEAS_CHECK);
  const long Before = sim::Stats().Solves;
  Measure(&S, MEAS_CHECK);
  const long Solves = sim::Stats().Solves - Before;
  EXPECT_NEAR(S.Mea.Val / 10e-9, 1, 0.05);
  // About 110 now; charging the whole interval under the wrong state before
  // the search took about 330, the halving search over it about 1 900.
  EXPECT_LT(Solves, 200);
}

}  // namespace

// An unguarded IC pin on a board whose other nets hang from the rest by
// junctions off alone: the solver's Newton iteration there moves by rounding
// (microvolts at every iteration on a net held by picosiemens) and used to
// run out of iterations, so the step read over range, 0 V or a fraction of
// the junction, depending on parts on nets of their own.
#include <gtest/gtest.h>

#include <string>

#include "meas/meas_semi.h"
#include "meas/semi_fixture.h"
#include "sim/card_model.h"

using namespace semi_test;

namespace {

// The demo board's logic input (25) with its protection diodes to the rail
// (3) and from ground (2), beside its supply, photo-coupler and P-channel
// switch: the nets of the coupler's LED and of the switch hang by junctions
// off.
const char* const Board_Text =
    "D2   7 10 D1N4004\n"
    "C1   10 2 470u\n"
    "R4   10 11 2.2k\n"
    "DZ1  2 11 DZ5V1\n"
    "R6   13 3 100k\n"
    "U1   14 16 17 2 OC1\n"
    "R7   16 2 330\n"
    "R8   3 17 10k\n"
    "J2   23 24 3 J176\n"
    "DU2A 25 3 DPROT\n"
    "DU2B 2 25 DPROT\n"
    "R16  28 25 10k\n"
    "C12  28 2 1n\n"
    ".model D1N4004 D (IS=14.1n N=1.984 RS=33.9m BV=400 IBV=10u)\n"
    ".model DZ5V1 D (IS=1n N=1.5 RS=2 BV=5.1 IBV=5m)\n"
    ".model DPROT D (IS=1n N=1.6 RS=10 BV=20 IBV=1u)\n"
    ".model J176 PJF (VTO=-2 BETA=10m)\n"
    ".model OC1 OPTO (VF=1.2 RS=5 CTR=1 VCESAT=0.2)";

class Rounding_Island_Test : public Semi_Test {};

// The reading is DU2B's junction at the range's current (about 0.71 V; the
// rail's diode DU2A is reversed), as ngspice gives for the same circuit.
TEST_F(Rounding_Island_Test, An_Unguarded_Protection_Diode_Reads_Its_Junction) {
  Fit(Board_Text, 64);
  S_DATA S = Step(T_IC, 2, 25);
  S.Std.Val = 0.65f;
  Diode_To_Mode_Range(0, &S.Attr);
  Around(S, [&] { Meas_D_IC(&S, 3); });
  EXPECT_EQ(T_.Card()->Failed_Solves(), 0);
  EXPECT_NEAR(S.Mea.Val, 0.71, 0.02);
}

}  // namespace

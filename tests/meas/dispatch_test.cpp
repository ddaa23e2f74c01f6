// The measuring cycle hands each semiconductor step to its routine: the
// reading through Measure equals the routine's own under the same connection.
#include <gtest/gtest.h>

#include <cmath>

#include "meas/meas_semi.h"
#include "meas/measure.h"
#include "semi_fixture.h"

using namespace semi_test;

namespace {

const char* const Board =
    "D1 1 2 DM\n"
    "D2 4 3 ZM\n"  // zener, cathode on point 4
    "Q1 6 5 7 QN\n"
    ".model DM D (IS=2.52n N=1.752 RS=0.568)\n"
    ".model ZM D (IS=1e-14 N=1 BV=5.1 IBV=5m)\n"
    ".model QN NPN (IS=6.734f BF=416.4 VAF=74.03)";

struct Dispatch_Case {
  const char* Name;
  S_DATA Step;
  void (*Routine)(S_DATA*);
  double (*Reading)(const S_DATA&);
  double Tol;
};

double Val(const S_DATA& S) { return S.Mea.Val; }
double Zen(const S_DATA& S) { return S.Mea.Zen.V_zen; }
double Vce(const S_DATA& S) { return S.Mea.Tr.V_ce; }

S_DATA With_Attr(S_DATA S) {
  Std_To_Mode_Range(&S);
  return S;
}

class Dispatch : public Semi_Test, public ::testing::WithParamInterface<Dispatch_Case> {};

TEST_P(Dispatch, Measure_Reads_What_The_Routine_Reads) {
  const Dispatch_Case& C = GetParam();
  Fit(Board);
  S_DATA Direct = C.Step;
  Around(Direct, [&] { C.Routine(&Direct); });
  S_DATA Through = C.Step;
  float Result = Measure(&Through, MEAS_CHECK);
  EXPECT_NEAR(C.Reading(Through), C.Reading(Direct), C.Tol) << C.Name;
  EXPECT_NE(C.Reading(Through), 0) << C.Name;
  if (C.Step.Sts.Mode == T_ZEN) EXPECT_EQ(Result, Through.Mea.Zen.V_zen);
  else EXPECT_EQ(Result, 0);
}

S_DATA Diode_Step() {
  S_DATA S = Step(T_D, 1, 2);
  S.Std.Val = 0.65f;
  return With_Attr(S);
}
S_DATA Zener_Step() {
  S_DATA S = Step(T_ZEN, 4, 3);
  S.Std.Zen.V_zen = 510;
  return With_Attr(S);
}
S_DATA Tr_Step() {
  S_DATA S = Step(T_TR, 6, 7, {5});  // collector, emitter, base
  TR_To_Mode_Range(0, &S.Std.Tr.V_ib, &S.Attr);
  Photo_To_Mode_Range(&S.Attr);
  S.Std.Tr.V_ib = 2;
  S.Std.Tr.V_ce = 10;
  return S;
}

INSTANTIATE_TEST_SUITE_P(
    Types, Dispatch,
    ::testing::Values(
        Dispatch_Case{"diode", Diode_Step(), [](S_DATA* S) { Meas_D_IC(S, MEAS_CHECK); }, Val, 0.003},
        Dispatch_Case{"zener", Zener_Step(), [](S_DATA* S) { Meas_Zener(S, MEAS_CHECK); }, Zen, 2},
        Dispatch_Case{"transistor", Tr_Step(), [](S_DATA* S) { Meas_Tr(S, MEAS_CHECK); }, Vce, 1}),
    [](const auto& I) { return std::string(I.param.Name); });

}  // namespace

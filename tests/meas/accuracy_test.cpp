// Readings of the measuring cycle against the parts of reference boards:
// each part alone between two nails, and the same part with a parallel path
// of two like parts through a third net, with and without a guard on it.
#include <gtest/gtest.h>

#include <cmath>

#include "meas/measure.h"
#include "meas_fixture.h"

using namespace meas_test;

namespace {

enum class Net { Alone, Guarded, Unguarded };

struct Acc_Case {
  char Kind;  // 'R', 'L', 'C'
  double Value;
  double Tol;  // relative
};

std::string Name(const Acc_Case& C) {
  std::string S(1, C.Kind);
  S += "_" + Num(C.Value);
  for (char& Ch : S)
    if (Ch == '.' || Ch == '-' || Ch == '+') Ch = '_';
  return S;
}

int Type_Of(char Kind) { return Kind == 'R' ? T_R : Kind == 'L' ? T_L : T_C; }

// The part between nails 1 and 2; in a network also two like parts from
// nail 1 to nail 3 and from nail 3 to nail 2 (so the path alone would read
// 2R, 2L or C/2 and shifts an unguarded reading by a third or more).
std::string Board_Of(const Acc_Case& C, Net N) {
  const std::string V = Num(C.Value);
  std::string K(1, C.Kind);
  std::string B = K + "X 1 2 " + V + "\n";
  if (N != Net::Alone) B += K + "A 1 3 " + V + "\n" + K + "B 3 2 " + V + "\n";
  return B;
}

class Accuracy : public Meas_Test, public ::testing::WithParamInterface<std::tuple<Acc_Case, Net>> {
 protected:
  float Read(const Acc_Case& C, Net N) {
    Fit(Board_Of(C, N));
    S_DATA S = N == Net::Guarded ? Make_Step(Type_Of(C.Kind), static_cast<float>(C.Value), 1, 2, {3})
                                 : Make_Step(Type_Of(C.Kind), static_cast<float>(C.Value), 1, 2);
    Measure(&S, MEAS_LEARN);
    Measure(&S, MEAS_TEST);
    return S.Mea.Val;
  }
};

// What a real tester reads of the part: a resistor with its loop through the
// fixture (wire and nail contact of both points), a capacitor with the
// wiring's capacitance between the two neighbouring points, an inductor as it is.
double Real_Reading(const Acc_Case& C, const sim::Tester& T) {
  const sim::Fixture_Params& F = T.Loaded_Board()->Fixture;
  const sim::Card_Model& M = *const_cast<sim::Tester&>(T).Card();
  if (C.Kind == 'R') return C.Value + 2 * F.Rwire + F.Rnail * (M.Nail_Factor(0) + M.Nail_Factor(1));
  if (C.Kind == 'C') return C.Value + F.Cadj;
  return C.Value;
}

TEST_P(Accuracy, Reads_The_Part) {
  const auto& [C, N] = GetParam();
  const float M = Read(C, N);
  const double Err = std::fabs(M / Real_Reading(C, T_) - 1);
  if (N == Net::Unguarded)
    EXPECT_GT(Err, 0.2) << "the parallel path must show without the guard: " << M;
  else
    EXPECT_LT(Err, C.Tol) << M;
}

const Acc_Case Cases[] = {
    {'R', 2, 0.03},      {'R', 10, 0.01},     {'R', 47, 0.01},     {'R', 100, 0.01},   {'R', 470, 0.01},
    {'R', 1e3, 0.01},    {'R', 4.7e3, 0.01},  {'R', 10e3, 0.01},   {'R', 47e3, 0.01},  {'R', 100e3, 0.01},
    {'R', 470e3, 0.01},  {'R', 1e6, 0.01},    {'R', 3.3e6, 0.03},  {'R', 10e6, 0.03},  {'C', 100e-12, 0.03},
    {'C', 1e-9, 0.03},   {'C', 10e-9, 0.03},  {'C', 100e-9, 0.03}, {'C', 1e-6, 0.03},  {'C', 4.7e-6, 0.03},
    {'C', 10e-6, 0.03},  {'C', 100e-6, 0.03}, {'C', 1e-3, 0.03},   {'L', 10e-6, 0.03}, {'L', 100e-6, 0.03},
    {'L', 1e-3, 0.03},   {'L', 10e-3, 0.03},  {'L', 100e-3, 0.03}, {'L', 1, 0.03},
};

INSTANTIATE_TEST_SUITE_P(Parts, Accuracy,
                         ::testing::Combine(::testing::ValuesIn(Cases),
                                            ::testing::Values(Net::Alone, Net::Guarded, Net::Unguarded)),
                         [](const auto& I) {
                           const Net N = std::get<1>(I.param);
                           return Name(std::get<0>(I.param)) +
                                  (N == Net::Alone ? "_alone" : N == Net::Guarded ? "_guarded" : "_unguarded");
                         });

}  // namespace

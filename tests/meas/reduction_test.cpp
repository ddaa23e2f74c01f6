// The sample reduction of capacitance and inductance readings on the example
// of a 12 nF +-10 % capacitor read five times, in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "meas/samples.h"
#include "model/program.h"
#include "model/ranges.h"

TEST(Reduction, Five_Samples_Average_The_Three_In_Tolerance_Around_The_Middle) {
  S_DATA S = Init_Val;
  S.Sts.Mode = T_C;
  S.Std.Val = 12e-9f;
  S.Tol_Low = S.Tol_Hi = 10;
  std::vector<float> Nf = {40e-9f, 12e-9f, 10e-9f, 13e-9f, 11e-9f};
  std::sort(Nf.begin(), Nf.end());
  do {
    std::size_t I = 0;
    const float R = Reduce_Samples(&S, 5, [&] { return Nf[I++]; });
    EXPECT_NEAR(R, 12e-9, 1e-15);
    EXPECT_EQ(I, 5u);
  } while (std::next_permutation(Nf.begin(), Nf.end()));
  // 0 and 1 take a single sample, used as it is.
  for (int N : {0, 1}) {
    int Taken = 0;
    EXPECT_EQ(Reduce_Samples(&S, N, [&] { ++Taken; return 40e-9f; }), 40e-9f);
    EXPECT_EQ(Taken, 1);
  }
}

#include "meas/samples.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/program.h"
#include "model/ranges.h"

TEST(Samples, Tolerance_Edges) {
  S_DATA S = Init_Val;
  S.Std.Val = 100.0f;
  S.Tol_Low = 10;
  S.Tol_Hi = 10;
  struct Case {
    float V;
    int Want;
  };
  const Case Cases[] = {{90.0f, 2}, {90.0001f, 0}, {110.0f, 0}, {110.001f, 1}, {100.0f, 0}};
  for (const auto& C : Cases) EXPECT_EQ(Check_Out_Tol(&S, C.V), C.Want) << C.V;
  S.Tol_Low = 0;
  EXPECT_EQ(Check_Out_Tol(&S, 1.0f), 0);  // a zero tolerance disables its side
}

TEST(Samples, Closest_Reading_Rule) {
  S_DATA Old = Init_Val, Cur = Init_Val;
  Old.Std.Val = Cur.Std.Val = 100.0f;
  Old.Mea.Val = 104.0f;
  Cur.Mea.Val = 96.0f;
  EXPECT_EQ(Comp_Old_Val(&Cur, &Old), 0);  // a tie keeps the earlier reading
  Cur.Mea.Val = 97.0f;
  EXPECT_EQ(Comp_Old_Val(&Cur, &Old), 1);

  Old.Sts.Mode = Cur.Sts.Mode = T_ZEN;
  Old.Std.Zen.V_zen = Cur.Std.Zen.V_zen = 510;
  Old.Mea.Zen.V_zen = 530;
  Cur.Mea.Zen.V_zen = 495;  // below the standard, nearer
  EXPECT_EQ(Comp_Old_Val(&Cur, &Old), 1);

  Old.Sts.Mode = Cur.Sts.Mode = T_TR;
  Old.Std.Tr.V_ce = Cur.Std.Tr.V_ce = 12;
  Old.Mea.Tr.V_ce = 127;  // over range
  Cur.Mea.Tr.V_ce = -20;
  EXPECT_EQ(Comp_Old_Val(&Cur, &Old), 1);
}

TEST(Samples, Sort_And_Reduction) {
  float V[] = {3, 1, 2, 1, 5};
  Insert_Sort(V, 3);  // elements 0..3 only
  EXPECT_EQ(std::vector<float>(V, V + 5), (std::vector<float>{1, 1, 2, 3, 5}));

  S_DATA S = Init_Val;
  S.Std.Val = 10.0f;
  S.Tol_Low = 10;
  S.Tol_Hi = 10;
  struct Case {
    std::vector<float> Readings;
    float Want;
  };
  const Case Cases[] = {
      {{7.0f}, 7.0f},                          // one reading as it is
      {{10.5f, 9.5f, 20.0f}, 10.0f},           // N < 4: average of those in tolerance
      {{1, 9.6f, 12, 30, 40, 50}, 30.0f},      // N = 6: samples 2..4 examined, none in tolerance: median
      {{1, 9.8f, 10.2f, 10.6f, 50}, 10.2f},    // N = 5: samples 1..3 averaged
  };
  for (const auto& C : Cases) {
    std::size_t I = 0;
    float R = Reduce_Samples(&S, static_cast<int>(C.Readings.size()), [&] { return C.Readings[I++]; });
    EXPECT_NEAR(R, C.Want, 1e-5) << C.Readings.size();
    EXPECT_EQ(I, C.Readings.size());
  }
}

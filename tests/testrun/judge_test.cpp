#include "testrun/judge.h"

#include <gtest/gtest.h>

#include <limits>

#include "model/program.h"

TEST(Check_Tol, Limits_By_Type) {
  struct Case {
    int Type;
    float Std;  // Val, V_zen or V_ce by type
    float Mea;
    int Lo, Hi;
    int Want;
  };
  const Case Cases[] = {
      {0, 100, 90, 10, 10, 2},       {0, 100, 90.0001f, 10, 10, 0},
      {0, 100, 110, 10, 10, 0},      {0, 100, 110.001f, 10, 10, 1},
      {0, 100, 1e11f, 10, 0, 0},     {0, 100, 1e11f, 0, 10, 1},  // a zero tolerance switches its side off
      {0, 100, -5, 0, 0, 0},         {0, -100, -100, 10, 10, 3},  // negative standard: limits swap
      {4, 510, 484, 5, 5, 2},        {4, 510, 485, 5, 5, 0},
      {4, 510, 535, 5, 5, 0},        {4, 510, 536, 5, 5, 1},
      {26, 1000, 900, 10, 10, 2},    {5, 12, 127, 50, 50, 1},
      {5, 12, 6, 50, 50, 2},         {25, 100, 1e11f, 10, 10, 0},  // discharge steps always pass
  };
  for (const auto& C : Cases) {
    S_DATA S = Init_Val;
    S.Sts.Mode = static_cast<uint16_t>(C.Type);
    S.Tol_Low = static_cast<uint8_t>(C.Lo);
    S.Tol_Hi = static_cast<uint8_t>(C.Hi);
    if (C.Type == 4 || C.Type == 26) {
      S.Std.Zen.V_zen = static_cast<uint16_t>(C.Std);
      S.Mea.Zen.V_zen = static_cast<uint16_t>(C.Mea);
    } else if (C.Type == 5) {
      S.Std.Tr.V_ce = static_cast<int8_t>(C.Std);
      S.Mea.Tr.V_ce = static_cast<int8_t>(C.Mea);
    } else {
      S.Std.Val = C.Std;
      S.Mea.Val = C.Mea;
    }
    S.Sts.Err = 3;
    EXPECT_EQ(Check_Tol(&S), C.Want) << C.Type << " " << C.Mea;
    EXPECT_EQ(S.Sts.Err, C.Want);
  }
}

// A NaN compares false with every limit, so a NaN or infinite standard,
// reading or limit would pass whatever was measured: it fails both ways,
// whatever the tolerances (a discharge step still always passes).
TEST(Check_Tol, Values_That_Are_No_Number_Never_Pass) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const float Inf = std::numeric_limits<float>::infinity();
  struct Case {
    int Type;
    float Std, Mea;
    int Lo, Hi;
    int Want;
  };
  const Case Cases[] = {
      {0, NaN, 100, 10, 10, 3},   {0, 100, NaN, 10, 10, 3},  {0, NaN, NaN, 10, 10, 3},
      {0, Inf, 100, 10, 10, 3},   {0, 100, Inf, 10, 10, 3},  {0, 100, -Inf, 10, 10, 3},
      {2, 3.2e38f, 3.2e38f, 10, 10, 3},  // the upper limit is beyond the float range
      {0, NaN, 100, 0, 0, 3},     {1, 1e-3f, NaN, 0, 0, 3},  // no tolerance makes it pass
      {25, NaN, NaN, 10, 10, 0},
  };
  for (const auto& C : Cases) {
    S_DATA S = Init_Val;
    S.Sts.Mode = static_cast<uint16_t>(C.Type);
    S.Tol_Low = static_cast<uint8_t>(C.Lo);
    S.Tol_Hi = static_cast<uint8_t>(C.Hi);
    S.Std.Val = C.Std;
    S.Mea.Val = C.Mea;
    EXPECT_EQ(Check_Tol(&S), C.Want) << C.Type << " " << C.Std << " " << C.Mea;
    EXPECT_EQ(S.Sts.Err, C.Want);
  }
}

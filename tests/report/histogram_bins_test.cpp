// The bin rule at its edges: readings on the boundaries, the open sides, the
// transistor's over-range reading, the value types and the counter wrap.
#include <gtest/gtest.h>

#include "model/program.h"
#include "report/histogram.h"

namespace {

S_DATA Resistor(float Mea, int Tol_Low, int Tol_Hi) {
  S_DATA S = Init_Val;
  S.Sts.Mode = 0;
  S.Std.Val = 100;
  S.Mea.Val = Mea;
  S.Tol_Low = static_cast<uint8_t>(Tol_Low);
  S.Tol_Hi = static_cast<uint8_t>(Tol_Hi);
  return S;
}

TEST(Histogram_Bins, Edges_Of_The_Bins) {
  const struct {
    float Mea;
    int Tol_Low, Tol_Hi, Bin;
  } Cases[] = {
      // 100 ohm with 10 % either side.
      {101, 10, 10, 8}, {109, 10, 10, 12}, {114, 10, 10, 13}, {119, 10, 10, 14}, {121, 10, 10, 15},
      {99.9f, 10, 10, 7}, {91, 10, 10, 3}, {86, 10, 10, 2}, {81, 10, 10, 1}, {79, 10, 10, 0},
      // On a boundary: the nearer bin.
      {100, 10, 10, 8}, {102, 10, 10, 8}, {104, 10, 10, 9}, {110, 10, 10, 12}, {115, 10, 10, 13},
      {120, 10, 10, 14}, {98, 10, 10, 7}, {90, 10, 10, 3}, {85, 10, 10, 2}, {80, 10, 10, 1},
      // Just past a boundary.
      {120.01f, 10, 10, 15}, {79.99f, 10, 10, 0}, {110.01f, 10, 10, 13}, {89.99f, 10, 10, 2},
      // A side without tolerance takes every reading into its innermost bin.
      {500, 10, 0, 8}, {100, 10, 0, 8}, {1, 0, 10, 7}, {99.99f, 0, 10, 7}, {100, 0, 0, 8},
      // Far outside, and the ratio held at 2147483647.
      {1e30f, 10, 10, 15}, {-1e30f, 10, 10, 0},
  };
  for (const auto& C : Cases) {
    S_DATA S = Resistor(C.Mea, C.Tol_Low, C.Tol_Hi);
    EXPECT_EQ(Statis_Histogram(&S, 3), C.Bin) << C.Mea << " -" << C.Tol_Low << " +" << C.Tol_Hi;
    int Sum = 0;
    for (int i = 0; i < 16; ++i) Sum += S.Histogram.Value[i];
    EXPECT_EQ(Sum, 1);
  }
}

TEST(Histogram_Bins, Value_Types) {
  S_DATA S = Init_Val;
  S.Sts.Mode = 5;  // TR: V_ce in 10 mV; 127 is over range
  S.Std.Tr.V_ce = 30;
  S.Mea.Tr.V_ce = 127;
  S.Tol_Low = S.Tol_Hi = 20;
  float Std, Hi, Low, Mea;
  Get_Std_Hi_Low(&S, &Std, &Hi, &Low, &Mea);
  EXPECT_FLOAT_EQ(Std, 0.3f);
  EXPECT_FLOAT_EQ(Hi, 0.36f);
  EXPECT_FLOAT_EQ(Low, 0.24f);
  EXPECT_EQ(Mea, 1e11f);
  EXPECT_EQ(Statis_Histogram(&S, 3), 15);
  S.Tol_Hi = 0;
  EXPECT_EQ(Statis_Histogram(&S, 3), 8);
  S.Tol_Hi = 20;
  S.Mea.Tr.V_ce = 27;  // 0.27 V: 10 % low
  EXPECT_EQ(Statis_Histogram(&S, 3), 5);

  for (int Mode : {4, 26}) {  // ZEN and HV: volts in 10 mV
    S = Init_Val;
    S.Sts.Mode = static_cast<uint8_t>(Mode);
    S.Std.Zen.V_zen = 510;
    S.Mea.Zen.V_zen = 560;  // 9.8 % high
    S.Tol_Low = S.Tol_Hi = 10;
    Get_Std_Hi_Low(&S, &Std, &Hi, &Low, &Mea);
    EXPECT_FLOAT_EQ(Std, 5.1f);
    EXPECT_FLOAT_EQ(Mea, 5.6f);
    EXPECT_EQ(Statis_Histogram(&S, 3), 12) << Mode;
    // 5.61 V is 10 % high, but the single-precision values of 5.61 and 5.1
    // put the ratio just above 110: past the upper limit.
    S.Mea.Zen.V_zen = 561;
    EXPECT_EQ(Statis_Histogram(&S, 3), 13) << Mode;
  }
}

TEST(Histogram_Bins, Counter_Wraps_And_Other_Codes_Change_Nothing) {
  S_DATA S = Resistor(100, 10, 10);
  S.Histogram.Value[8] = 65535;
  File_Be_Saved = 1;
  for (int Type : {0, 1, 2, 4, -1}) {
    EXPECT_EQ(Statis_Histogram(&S, Type), -1);
    EXPECT_EQ(S.Histogram.Value[8], 65535);
    EXPECT_EQ(File_Be_Saved, 1);
  }
  EXPECT_EQ(Statis_Histogram(&S, 3), 8);
  EXPECT_EQ(S.Histogram.Value[8], 0);
  EXPECT_EQ(File_Be_Saved, 0);
  // Clearing leaves the saved flag alone.
  S.Histogram.Value[3] = 9;
  File_Be_Saved = 1;
  Clear_Histogram(&S);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(S.Histogram.Value[i], 0);
  EXPECT_EQ(File_Be_Saved, 1);
}

}  // namespace

/*
 * Checks how Statis_Histogram sorts a step's reading into one of 16 bins by its deviation from the
 * standard. Steps start from Init_Val and get a standard, a reading and tolerances before the
 * call. Type 3 counts the reading and returns its bin, while a refused one returns -1.
 */
#include "report/histogram.h"

#include <gtest/gtest.h>

#include "model/program.h"

TEST(Histogram, Bins_By_Deviation) {
  struct Case {
    float Mea;
    int Bin;
  };
  // Standard 100, tolerances 10 %: the bins are 2 % wide inside, 5 % outside.
  const Case Cases[] = {
      {100, 8},    {102, 8},   {102.5f, 9},  {110, 12},  {110.5f, 13}, {115, 13},
      {116, 14},   {120, 14},  {121, 15},    {1e11f, 15}, {99.9f, 7},  {98, 7},
      {97.5f, 6},  {90, 3},    {89, 2},      {85, 2},     {84, 1},     {80, 1},
      {79, 0},     {-50, 0},
  };
  // A reading of 102.5 is past the 2 % edge, so it moves from bin 8 to 9. File_Be_Saved starts at
  // 1 to prove that counting clears it.
  for (const auto& C : Cases) {
    S_DATA S = Init_Val;
    S.Sts.Mode = 0;
    S.Std.Val = 100;
    S.Mea.Val = C.Mea;
    S.Tol_Low = S.Tol_Hi = 10;
    File_Be_Saved = 1;
    EXPECT_EQ(Statis_Histogram(&S, 3), C.Bin) << C.Mea;
    EXPECT_EQ(S.Histogram.Value[C.Bin], 1) << C.Mea;
    EXPECT_EQ(File_Be_Saved, 0);
  }
}

TEST(Histogram, What_Is_Not_Counted_And_Open_Sides) {
  S_DATA S = Init_Val;
  S.Sts.Mode = 0;
  S.Std.Val = 100;
  S.Mea.Val = 150;
  S.Tol_Low = 10;
  S.Tol_Hi = 0;
  EXPECT_EQ(Statis_Histogram(&S, 3), 8);  // no upper tolerance: every high reading is Vh1
  S.Mea.Val = 50;
  S.Tol_Low = 0;
  EXPECT_EQ(Statis_Histogram(&S, 3), 7);
  EXPECT_EQ(Statis_Histogram(&S, 2), -1);  // not a test reading
  S.Sts.Mask = 1;
  EXPECT_EQ(Statis_Histogram(&S, 3), -1);
  // The mask is lifted so that the next -1 can come only from the zero standard.
  S.Sts.Mask = 0;
  S.Std.Val = 0;
  EXPECT_EQ(Statis_Histogram(&S, 3), -1);

  S = Init_Val;
  S.Sts.Mode = 5;  // TR: an over-range reading lands beyond the upper tolerance
  S.Std.Tr.V_ce = 20;
  S.Mea.Tr.V_ce = 127;
  S.Tol_Low = S.Tol_Hi = 50;
  EXPECT_EQ(Statis_Histogram(&S, 3), 15);
  Clear_Histogram(&S);
  EXPECT_EQ(S.Histogram.Value[15], 0);
}

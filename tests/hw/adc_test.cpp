// The A/D readers and the reading rules of the primitives, with the converter
// input fixed by the test (the analog model unplugged).
#include <gtest/gtest.h>

#include <cmath>

#include "hw/adc.h"
#include "hw/calibration.h"
#include "hw/rlc.h"
#include "hw/source.h"
#include "hw_fixture.h"
#include "model/ranges.h"

using namespace hw_test;

namespace {

class Adc_Test : public Hw_Test {
 protected:
  void SetUp() override {
    Detect();
    Default_GainOffset();
  }
  // The converter reads Value on every channel, or By_Channel[ch].
  void Feed(int Value) {
    T_.Meas()->Adc_Input = [Value](int, plat::VTime) { return static_cast<int16_t>(Value); };
  }
  void Feed(int Vol, int Cur) {
    T_.Meas()->Adc_Input = [Vol, Cur](int Ch, plat::VTime) {
      return static_cast<int16_t>(Ch == 9 ? Vol : Ch == 13 ? Cur : 0);
    };
  }
  int Conversions() { return T_.Meas()->Conversions(); }
};

TEST_F(Adc_Test, Mean_Clears_The_Two_Low_Bits_And_Is_Never_Zero) {
  struct {
    int Raw, N, Expect;
  } Cases[] = {{0, 0, 1}, {-5, 1, -7}, {6, 3, 5}, {32767, 2, 32765}, {-32767, 1, -32767}, {3, -4, 1}};
  for (const auto& C : Cases) {
    Feed(C.Raw);
    int Before = Conversions();
    EXPECT_EQ(Rd_ADC_Cnt(C.N), C.Expect) << C.Raw;
    EXPECT_EQ(Conversions() - Before, std::max(std::abs(C.N), 1)) << C.Raw;
  }
}

TEST_F(Adc_Test, A_Conversion_That_Never_Ends_Reads_Minus_One_At_Once) {
  Feed(1000);
  T_.Meas()->Conversion_Time = plat::Ps_Per_S;
  int Before = Conversions();
  EXPECT_EQ(Rd_ADC_Cnt(5), -1);
  EXPECT_EQ(Conversions() - Before, 1);
}

TEST_F(Adc_Test, Channel_Offsets_Apply_Only_With_A_Positive_Count) {
  Feed(41);
  Dir_Adc.Offset = 100;
  Vmdc.Offset = 20;
  EXPECT_EQ(Rd_Channel(7, -1), 41);
  EXPECT_EQ(Rd_Channel(7, 1), 41 - 100);
  EXPECT_EQ(Rd_Channel(0, 2), 41 - 20);
  Feed(21);
  EXPECT_EQ(Rd_Channel(0, 1), 1);  // 21 - 20 = 1; a zero would also read 1
  Vmdc.Offset = 21;
  EXPECT_EQ(Rd_Channel(0, 1), 1);
}

TEST_F(Adc_Test, Counts_To_Microvolts) {
  EXPECT_EQ(AdcCnt_To_Vol(0, 3), 1.0E-30f);
  EXPECT_EQ(AdcCnt_To_Vol(32767, 0), 4999999.0f);
  Meter.Func.VmPrAmp = 1;
  EXPECT_EQ(AdcCnt_To_Vol(32767, 9), -4999999.0f);
  EXPECT_EQ(AdcCnt_To_Vol(-32767, 9), 4999999.0f);
  EXPECT_EQ(AdcCnt_To_Vol(100, 20), AdcCnt_To_Vol(100, 7));  // above 15: the converter's record
  // The positive and negative gains are chosen by the count's sign.
  Vmdc.Unit[0] = 100;
  Vmdc.Unit[1] = -200;
  EXPECT_EQ(AdcCnt_To_Vol(10, 0), 1000.0f);
  EXPECT_EQ(AdcCnt_To_Vol(-10, 0), -2000.0f);
  // Synchronous counts are per line period.
  Off_Times = 2;
  Src.Func.Ang = 3;
  EXPECT_FLOAT_EQ(AdcCnt_To_Vol(2000, 11), std::trunc(1000 * Sync[1].VmY.Unit[0]));
  // No integration set (a frequency index outside 0-3): the count saturates with its sign.
  const bool Positive = AdcCnt_To_Vol(2000, 11) > 0;
  Off_Times = 0;
  const float Pos = AdcCnt_To_Vol(2000, 11), Neg = AdcCnt_To_Vol(-2000, 11);
  EXPECT_GE(std::fabs(Pos), 2.1e9f);
  EXPECT_EQ(Pos > 0, Positive);
  EXPECT_EQ(Pos, -Neg);
  Off_Times = 2;
  // Before any calibration the records are zero: every count reads +-1.
  Vmdc = {};
  EXPECT_EQ(AdcCnt_To_Vol(500, 0), -1.0f);
  EXPECT_EQ(AdcCnt_To_Vol(-500, 0), 1.0f);
}

TEST_F(Adc_Test, Median_Takes_At_Most_50_Readings_And_Ignores_Outliers) {
  Feed(801);
  int Before = Conversions();
  EXPECT_EQ(Rd_Mid_Mean_Adc(7, 100), 801);
  EXPECT_EQ(Conversions() - Before, 50 * 3);
  // One wild reading of seven does not move the median.
  int N = 0;
  T_.Meas()->Adc_Input = [&N](int, plat::VTime) { return static_cast<int16_t>(N++ / 3 == 2 ? 30001 : 401); };
  EXPECT_EQ(Rd_Mid_Mean_Adc(7, 7), 401);
}

TEST_F(Adc_Test, Vi_Ratio_Rules) {
  H_ATTR Cv{3, 0, 15, 0x11}, Cc{3, 0, 15, 0x10};
  Meter.Func.VmPrAmp = Meter.Func.ImPrAmp = 3;
  struct {
    int Vol, Cur;
    bool Cv;
    float Expect;  // 0: a value, compared with Vol / Cur x 1000
  } Cases[] = {
      {1000, 15, true, OVER_RANGE},     // no current
      {1000, -1000, true, OVER_RANGE},  // opposite signs, voltage larger
      {1000, -2000, true, -OVER_RANGE},
      {20209, 101, true, OVER_RANGE},  // ratio 200.1
      {20001, 101, true, 0},           // ratio 198
      {97, 20001, true, -OVER_RANGE},  // ratio 0.0048
      {105, 20001, true, 0},
      {31773, 1001, false, OVER_RANGE},  // a current source at full scale
      {31773, 1001, true, 0},
  };
  for (const auto& C : Cases) {
    Feed(C.Vol, C.Cur);
    SH_SYNC Adc;
    float R = VI_R_Value(&Adc, C.Cv ? Cv : Cc);
    int V = ((C.Vol) & ~3) + 1, I = ((C.Cur) & ~3) + 1;
    if (C.Expect != 0)
      EXPECT_EQ(R, C.Expect) << C.Vol << "/" << C.Cur;
    else
      EXPECT_NEAR(R, 1000.0 * V / I, 1e-3 * 1000.0 * V / I) << C.Vol << "/" << C.Cur;
  }
}

TEST_F(Adc_Test, Cal_R_Range_Moves_The_Range_By_Decades) {
  struct {
    int Counts, Mode, Scale, Expect;
  } Cases[] = {
      {300, 0x10, 5, 3},    // current source: 300 -> 30 000 in two decades, range down by 2
      {300, 0x11, 2, 4},    // voltage source: range up by 2
      {31001, 0x10, 5, 6},  // over range: one up for a current source
      {31001, 0x11, 5, 4},
  };
  for (const auto& C : Cases) {
    Feed(C.Counts, C.Counts);
    H_ATTR A{static_cast<int8_t>(C.Scale), 0, 10, static_cast<int8_t>(C.Mode)};
    Cal_R_Range(&A, 0);
    EXPECT_EQ(A.Scale, C.Expect) << C.Counts << " mode " << C.Mode;
  }
}

TEST_F(Adc_Test, Sync_60Hz_Averages_Readings_Within_One_Line_Period) {
  Feed(1001);
  for (float Periods : {1.0f, 0.25f}) {
    float T = Periods / Power_Freq;
    int Before = Conversions();
    SH_SYNC R = Rd_Sync_60Hz(&T, 1);
    EXPECT_EQ(Conversions() - Before, Periods == 1 ? 1 : 4);
    EXPECT_EQ(R.Sync.VmX, 1001 - static_cast<int>(std::trunc(Sync[Meter.Func.VmPrAmp].VmX.Offset * Off_Times)));
    EXPECT_EQ(R.Sync.ImX, 0);  // not asked for
  }
}

}  // namespace

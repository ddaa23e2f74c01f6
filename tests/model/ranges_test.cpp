/*
 * Feeds component values into the range-selection functions and compares the scale, frequency,
 * amplitude and mode they leave in an H_ATTR with expected rows. Many rows sit on or next to a
 * limit where the range changes. The table rows start from Fresh, whose Freq of 9 shows whether a
 * function wrote that field at all, and Expect compares all four fields. The last test goes
 * through Std_To_Mode_Range, which picks the rule from the step type.
 */
#include "model/ranges.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/program.h"

namespace {
struct Want {
  int Scale, Freq, Amp, Mode;
};

H_ATTR Fresh() {
  H_ATTR A;
  A.Scale = 0;
  A.Freq = 9;  // untouched marker
  A.Amp = 0;
  A.Mode = 0;
  return A;
}

void Expect(const H_ATTR& A, const Want& W, const char* What, double V) {
  EXPECT_EQ(int{A.Scale}, W.Scale) << What << " " << V;
  EXPECT_EQ(int{A.Freq}, W.Freq) << What << " " << V;
  EXPECT_EQ(int{A.Amp}, W.Amp) << What << " " << V;
  // The cast makes the byte comparable even if the field is signed: 0x93 in a signed byte would
  // read as -109.
  EXPECT_EQ(static_cast<uint8_t>(A.Mode), W.Mode) << What << " " << V;
}
}  // namespace

TEST(Ranges, Resistor_Bounds) {
  struct Case {
    float R;
    int Delay;
    Want W;
  };
  // A limit belongs to the range above it: 99.99 ohm takes scale 1, 100 ohm scale 2. At 10 M the
  // scale goes from 6 straight to 8.
  const Case Cases[] = {
      {99.99f, 0, {1, 9, 15, 0x11}},   {100.0f, 0, {2, 9, 15, 0x11}},
      {999.9f, 0, {2, 9, 15, 0x11}},   {1000.0f, 0, {3, 9, 15, 0x11}},
      {10e3f, 0, {4, 9, 15, 0x11}},    {10e3f, 3, {4, 9, 10, 0x15}},  // slow step: synchronous
      {249e3f, 0, {5, 9, 15, 0x11}},   {250e3f, 0, {5, 9, 10, 0x15}},
      {2e6f, 0, {6, 9, 10, 0x15}},     {9.99e6f, 0, {6, 9, 10, 0x15}},
      {10e6f, 0, {8, 9, 30, 0x14}},    {1e9f, 0, {8, 9, 30, 0x14}},
  };
  for (const auto& C : Cases) {
    H_ATTR A = Fresh();
    R_To_Mode_Range(C.R, &A, C.Delay);
    Expect(A, C.W, "R", C.R);
  }
}

TEST(Ranges, Dr_Rc_And_Series_Parallel_Resistors) {
  H_ATTR A = Fresh();
  DR_To_Mode_Range(20e6f, &A);
  Expect(A, {8, 9, 60, 0x15}, "DR", 20e6);
  // A is used again without a reset, so this call must itself replace the amplitude of 60 left by
  // the one before.
  RC_To_Mode_Range(199.9f, &A);
  Expect(A, {1, 9, 10, 0x15}, "R/C", 199.9);
  RC_To_Mode_Range(200.0f, &A);
  EXPECT_EQ(A.Scale, 2);

  struct Case {
    float R;
    int Type;
    Want W;
  };
  const Case Cases[] = {
      {100.0f, T_R_PAR_L, {1, 3, 100, 0x93}},  {200e3f, T_R_PAR_L, {5, 2, 30, 0x93}},
      {20e3f, T_R_SER_C, {4, 3, 50, 0x13}},    {50.0f, T_R_SER_L, {1, 0, 30, 0x13}},
      {5e6f, T_R_SER_L, {6, 0, 30, 0x13}},
  };
  for (const auto& C : Cases) {
    H_ATTR B = Fresh();
    RX_To_Range(C.R, &B, C.Type);
    Expect(B, C.W, "RX", C.R);
  }
}

TEST(Ranges, Inductor_Tables) {
  struct Case {
    float L;
    int Type;
    Want W;
  };
  // The type counts as much as the value: 0.1 H gives scale 2 and Freq 1 as T_L, but scale 4 and
  // Freq 3 as T_L_SER_R.
  const Case Cases[] = {
      {1e-3f, T_L, {1, 1, 30, 0x23}},        // float 1 mH lies just above 1e-3: 1 kHz range
      {50e-6f, T_L, {2, 3, 50, 0x23}},       // below 80 uH: 100 kHz
      {5e-6f, T_L, {1, 3, 100, 0x23}},       // smallest range at 100 kHz: higher amplitude
      {0.1f, T_L, {2, 1, 30, 0x23}},
      {100.0f, T_L, {4, 0, 30, 0x23}},
      {1e-6f, T_L_PAR_R, {1, 3, 100, 0xA3}},
      {1e-3f, T_L_PAR_R, {1, 1, 30, 0xA3}},
      {200.0f, T_L_SER_R, {4, 0, 30, 0x23}},
      {0.1f, T_L_SER_R, {4, 3, 50, 0x23}},
  };
  for (const auto& C : Cases) {
    H_ATTR A = Fresh();
    L_To_Mode_Range(C.L, &A, C.Type);
    Expect(A, C.W, "L", C.L);
  }
}

TEST(Ranges, Capacitor_Tables_And_Large_Capacitors) {
  struct Case {
    float C;
    int Type;
    Want W;
  };
  // Where mode 0xC0 begins depends on the type: 20 uF already has it as T_C, while 40 uF as
  // T_C_PAR_R still has 0xC3.
  const Case Cases[] = {
      {100e-9f, T_C, {2, 1, 30, 0xC3}},       // 100 nF at 1 kHz
      {1e-9f, T_C, {3, 2, 30, 0xC3}},         // 1 nF at 10 kHz
      {1e-6f, T_C, {1, 1, 30, 0xC3}},
      {10e-6f, T_C, {1, 0, 30, 0xC3}},        // float 10 uF lies just below the 1e-5 limit
      {20e-6f, T_C, {2, 0, 30, 0xC0}},        // above it: charge method, Scale 1 + (C < 1e-4)
      {1e-3f, T_C, {1, 0, 30, 0xC0}},
      {1e-6f, T_C_PAR_R, {1, 2, 30, 0xC3}},
      {40e-6f, T_C_PAR_R, {1, 0, 30, 0xC3}},
      {100e-6f, T_C_PAR_R, {2, 0, 30, 0xC0}},  // float 100 uF is below 1e-4
      {1e-12f, T_C_SER_R, {6, 2, 30, 0x43}},
  };
  for (const auto& C : Cases) {
    H_ATTR A = Fresh();
    C_To_Mode_Range(C.C, &A, C.Type);
    Expect(A, C.W, "C", C.C);
  }
}

TEST(Ranges, Fixed_Attribute_Functions) {
  H_ATTR A = Fresh();
  Zen_To_Mode_Range(700, &A);
  Expect(A, {6, 0, 50, 0x80}, "ZEN", 700);
  Zen_To_Mode_Range(701, &A);
  Expect(A, {6, 0, 50, 0x88}, "ZEN", 701);
  // The scale is 1 at 999 and 6 at 5000; a negative voltage gets the lowest range too.
  HiVolt_Zen_To_Mode_Range(999, &A);
  EXPECT_EQ(A.Scale, 1);
  HiVolt_Zen_To_Mode_Range(5000, &A);
  EXPECT_EQ(A.Scale, 6);
  HiVolt_Zen_To_Mode_Range(-5, &A);
  EXPECT_EQ(A.Scale, 1);
  FET_To_Mode_Range(1000.0f, &A);
  EXPECT_EQ(A.Scale, 2);
  EXPECT_EQ(A.Mode, 0x10);
}

TEST(Ranges, Std_To_Mode_Range_By_Type) {
  S_DATA S = Init_Val;
  S.Sts.Mode = T_TR;
  S.Sts.Flag = 3;
  Std_To_Mode_Range(&S);
  EXPECT_EQ(S.Attr.Scale, 4);
  EXPECT_EQ(S.Attr.Mode, 8);
  EXPECT_EQ(S.Std.Tr.V_ib, 3);  // PNP

  S = Init_Val;
  S.Sts.Mode = T_HV;
  // In 16 bits this is 40000 - 65536 = -25536, which ends in the lowest range like the -5 in the
  // test above.
  S.Std.Zen.V_zen = 40000;  // beyond the signed range: reads as negative
  Std_To_Mode_Range(&S);
  EXPECT_EQ(S.Attr.Scale, 1);

  S = Init_Val;
  S.Sts.Mode = T_C_SER_L;
  // The 5 is a marker: as T_C the same 1 uF would set scale 1, so its survival shows that this
  // type leaves the scale alone.
  S.Attr.Scale = 5;
  S.Std.Val = 1e-6f;
  Std_To_Mode_Range(&S);
  EXPECT_EQ(S.Attr.Scale, 5);

  S = Init_Val;
  S.Sts.Mode = T_J;
  // Expected to give the scale and mode of a resistor below 100 ohm.
  S.Std.Val = 0.5f;
  Std_To_Mode_Range(&S);
  EXPECT_EQ(S.Attr.Scale, 1);
  EXPECT_EQ(S.Attr.Mode, 0x11);
}

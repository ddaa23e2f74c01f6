/*
 * Checks how component values become text: four significant digits with a prefix and unit, or a
 * fixed mark when the value is out of range. The mode passed along picks the unit and, for
 * Disp_Real, the member of VALUE that is read. Small helpers supply the buffer and return a
 * string, so the cases can stand in tables. The ohm sign also depends on the global Conout, which
 * one test changes and must put back.
 */
#include "report/value_text.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/printer.h"

namespace {
std::string R2S(double V, int Mode) {
  char B[16];
  Real_To_Str(V, Mode, B);
  return B;
}
std::string Real(VALUE V, int Mode) {
  char B[16];
  Disp_Real(B, &V, Mode);
  return B;
}
VALUE F(float X) {
  VALUE V;
  V.Val = X;
  return V;
}
}  // namespace

TEST(Value_Text, Real_To_Str_Digits_Prefixes_And_Units) {
  struct Case {
    double V;
    int Mode;
    const char* Want;
  };
  // A $ stands where no prefix fits, at either end: 5e12 gives 5.000$ and 1e-20 gives 10.00$.
  const Case Cases[] = {
      {1, 0, "1.000 \xEA"},        {999.95, 0, "1.000K\xEA"},  // rounding carries into the prefix
      {4700, 0, "4.700K\xEA"},     {0.5, 3, "500.0mV"},
      {1e-7, 2, "100.0nF"},        {12, 3, "12.00 V"},
      {1e-12, 2, "1.000pF"},       {5e12, 0, "5.000$\xEA"},
      {0.05, 1, "50.00mH"},        {0.005, 1, "5.000mH"},
      {0.0005, 1, "500.0uH"},      {-4700, 0, "4.700K\xEA"},  // the sign is ignored
      {2.2e6, 0, "2.200M\xEA"},    {1e30, 0, "1.000$\xEA"},   // far beyond the table
      {1, 23, "1.000  "},          {1e-20, 2, "10.00$F"},
  };
  for (const auto& C : Cases) EXPECT_EQ(R2S(C.V, C.Mode), C.Want) << C.V;
}

TEST(Value_Text, Printer_Ohm_Sign) {
  // The ohm sign follows Conout: the printer stream while a report prints.
  FILE* const Saved = Conout;
  // The checks below are EXPECTs, which carry on after a failure, so Conout is always restored.
  Conout = Std_Prn();
  EXPECT_EQ(R2S(1000, 0), "1.000K\xD5");
  Conout = Std_Out();
  EXPECT_EQ(R2S(1000, 0), "1.000K\xEA");
  Conout = Saved;
}

TEST(Value_Text, Disp_Real_By_Type) {
  VALUE Zen;
  Zen.Zen.V_fr = 0;
  Zen.Zen.V_zen = 1234;
  VALUE Tr_Over, Tr_Neg;
  // The third field counts steps of 10 mV: 65 reads 650.0mV, while 127 is shown as over range and
  // -20 as 0.
  Tr_Over.Tr = {0, 0, 127, 2};
  Tr_Neg.Tr = {0, 0, -20, 2};
  VALUE Tr_Ok;
  Tr_Ok.Tr = {0, 0, 65, 2};
  struct Case {
    VALUE V;
    int Mode;
    const char* Want;
  };
  const Case Cases[] = {
      {Zen, 4, "12.34 V"},          {Zen, 26, "12.34 V"},
      {Tr_Over, 5, "+++++++"},      {Tr_Neg, 5, "      0"},
      {Tr_Ok, 5, "650.0mV"},        {F(-5), 0, "      0"},
      {F(0), 2, "      0"},          {F(1.0E11f), 0, "+++++++"},
      {F(-1.0E11f), 0, "-------"},  {F(9.9e10f), 0, "99.00G\xEA"},
      {F(4700), 0, "4.700K\xEA"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Real(C.V, C.Mode), C.Want) << C.Want;
}

TEST(Value_Text, Type_Names_And_Number_Lengths) {
  char B[8];
  Disp_Test_Mode(B, 0);
  EXPECT_STREQ(B, "  R ");  // right-aligned in three columns
  Disp_Test_Mode(B, 9);
  EXPECT_STREQ(B, "R/C ");
  Disp_Test_Mode(B, 4);
  EXPECT_STREQ(B, "ZEN ");
  Disp_Test_Mode(B, 27);
  EXPECT_STREQ(B, "    ");
  EXPECT_EQ(Get_Num_Len(0), 1);
  EXPECT_EQ(Get_Num_Len(1024), 4);
  // The minus sign takes a place too.
  EXPECT_EQ(Get_Num_Len(-5), 2);
}

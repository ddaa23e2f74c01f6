/*
 * Checks how a pin's part in a step becomes a name suffix. Check_Pin compares the pin with the
 * step's pins and returns a role, 0 for no match. Append_Pin_Type then turns that role and the
 * step type into the suffix.
 */
#include "report/pin_owner.h"

#include <gtest/gtest.h>

#include <string>

#include "model/program.h"

TEST(Pin_Owner, Roles_By_Type) {
  struct Case {
    int Type, Pin;
    int Role;
    const char* Suffix;
  };
  // Steps on pins 10 and 20 with guard 30.
  const Case Cases[] = {
      {3, 10, 1, "-P"},  {3, 20, 2, "-N"},  {24, 10, 1, "-P"}, {4, 10, 1, "-N"}, {4, 20, 2, "-P"},
      {5, 10, 1, "-C"},  {5, 20, 2, "-E"},  {5, 30, 4, "-B"},  {23, 10, 1, "-C"}, {23, 30, 0, ""},
      {0, 10, 1, ""},    {0, 30, 0, ""},    {3, 30, 0, ""},
  };
  // Type 4 swaps the -P and -N of type 3, and the guard counts as a base for type 5 but not for
  // 23.
  for (const auto& C : Cases) {
    S_DATA S = Init_Val;
    S.Sts.Mode = static_cast<uint16_t>(C.Type);
    S.Pin1 = 10;
    S.Pin2 = 20;
    S.Guard[0] = 30;
    const S_DATA* P = &S;
    int Role = Check_Pin(&P, C.Pin);
    EXPECT_EQ(Role, C.Role) << C.Type << "/" << C.Pin;
    char Buf[32] = "D1";
    Append_Pin_Type(&P, Buf, Role);
    EXPECT_EQ(std::string(Buf), std::string("D1") + C.Suffix) << C.Type << "/" << C.Pin;
  }
}

TEST(Pin_Owner, Transistor_Base_Tested_First) {
  S_DATA S = Init_Val;
  S.Sts.Mode = 5;
  S.Pin1 = 7;
  S.Guard[0] = 7;  // a base that is also named as the collector reads as the base
  const S_DATA* P = &S;
  EXPECT_EQ(Check_Pin(&P, 7), 4);
}

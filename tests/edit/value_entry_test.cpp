/*
 * Checks how typed text becomes a value: the prefix ends the number, so 4K7 reads as 4000, and the
 * mode decides whether M means 1e6 or 1e-3.
 */
#include "edit/value_entry.h"

#include <gtest/gtest.h>

TEST(Value_Entry, Typed_Values) {
  struct Case {
    const char* Text;
    int Mode;
    double Want;
  };
  const Case Cases[] = {
      {"4.7K", 0, 4700},     {"4K7", 0, 4000},    {"10U", 2, 1e-5},   {"2.2M", 0, 2.2e6},
      {"2.2M", 1, 2.2e-3},   {"2.2M", 17, 2.2e6}, {"-5", 0, 0},       {"", 0, 0},
      {"100", 0, 100},       {"4.700K\xEA", 0, 4700}, {"47 P", 2, 47},  // the blank comes first
      {"1G", 0, 1e9},        {"12.34 V", 4, 12.34},
  };
  for (const auto& C : Cases) EXPECT_DOUBLE_EQ(Text_To_Value(C.Text, C.Mode), C.Want) << C.Text;
  EXPECT_EQ(Cal_Unit("ABC", 0), 4);
}

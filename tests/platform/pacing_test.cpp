// The virtual clock at its limit.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/vclock.h"

namespace {

// The clock stops at its last value instead of wrapping to 0.
TEST(Virtual_Clock, Never_Wraps) {
  plat::V_Skip_To(plat::VTime_Last - 5);
  plat::V_Advance(10);
  EXPECT_EQ(plat::V_Now(), plat::VTime_Last);
  plat::V_Advance(UINT64_MAX);
  EXPECT_EQ(plat::V_Now(), plat::VTime_Last);
  plat::V_Skip_To(plat::VTime_Never);
  EXPECT_EQ(plat::V_Now(), plat::VTime_Last);
}

}  // namespace

// The virtual clock the simulator runs on.
#include "platform/vclock.h"

#include <gtest/gtest.h>

namespace {

using namespace plat;

TEST(VClock, Tick_Rate_And_Edges) {
  EXPECT_EQ(Ticks_At(0), 0u);
  EXPECT_EQ(Ticks_At(Ps_Per_S), 18u);
  EXPECT_EQ(Ticks_At(3600 * Ps_Per_S), 65543u);  // 18.2065 a second
  VTime E = Next_Tick_Edge(0);
  EXPECT_EQ(Ticks_At(E), 1u);
  EXPECT_EQ(Ticks_At(E - 1), 0u);
  EXPECT_EQ(Next_Tick_Edge(E), Next_Tick_Edge(E + 1));
}

TEST(VClock, Midnight_Wrap) {
  Set_Tick_Start(Ticks_Per_Day - 1);
  EXPECT_EQ(Ticks_At(0), Ticks_Per_Day - 1);
  EXPECT_EQ(Ticks_At(Next_Tick_Edge(0)), 0u);
  EXPECT_EQ(Ticks_Between(Ticks_Per_Day - 1, 3), 4u);
  EXPECT_EQ(Ticks_Between(5, 9), 4u);
}

TEST(VClock, Reading_And_Skipping) {
  VTime T0 = V_Now();
  Bios_Ticks();
  EXPECT_EQ(V_Now() - T0, Port_Access_Cost);
  V_Skip_To(T0);  // never backwards
  EXPECT_EQ(V_Now(), T0 + Port_Access_Cost);
  V_Skip_To(VTime_Never);
  EXPECT_EQ(V_Now(), T0 + Port_Access_Cost);
}

int Ticks_Seen = 0;
void Count_Tick() {
  ++Ticks_Seen;
  V_Advance(Ps_Per_Ms);  // a handler that takes time is not re-entered
}

TEST(VClock, Tick_Handler_Runs_Once_Per_Edge) {
  Ticks_Seen = 0;
  Set_Tick_Handler(&Count_Tick);
  for (int I = 0; I < 1000; ++I) V_Advance(Ps_Per_Ms);  // 1 s in small steps
  EXPECT_EQ(Ticks_Seen, 18);
  V_Skip_To(V_Now() + 10 * Ps_Per_S);  // a jump passes its edges too
  EXPECT_GE(Ticks_Seen, 18 + 182);
  EXPECT_LE(Ticks_Seen, 18 + 183);
  Set_Tick_Handler(nullptr);
}

}  // namespace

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

// The count from the exact fraction, worked out here on its own.
uint64_t Exact_Ticks(VTime T) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(T) * 1193182 /
                               (static_cast<unsigned __int128>(65536) * Ps_Per_S));
}

// Each look must give the exact count whatever was asked before it: forward,
// back to an earlier tick, far ahead and near the end of the clock.
TEST(VClock, Ticks_Exact_In_Any_Order_Of_Looks) {
  Set_Tick_Start(0);
  const VTime Day = 86400 * Ps_Per_S;
  const VTime Looks[] = {0,
                         1,
                         Ps_Per_S,
                         Ps_Per_S - 1,
                         Next_Tick_Edge(0) - 1,
                         Next_Tick_Edge(0),
                         3 * Day + 17,
                         2,
                         Day / 2,
                         Day / 2 - 1,
                         VTime_Last - 1,
                         VTime_Last,
                         Next_Tick_Edge(Day) - 1,
                         Next_Tick_Edge(Day),
                         0};
  for (VTime T : Looks) {
    SCOPED_TRACE(T);
    EXPECT_EQ(Ticks_At(T), Exact_Ticks(T) % Ticks_Per_Day);
    const VTime E = Next_Tick_Edge(T);
    if (Exact_Ticks(T) + 1 < Exact_Ticks(VTime_Last)) {
      EXPECT_GT(E, T);
      EXPECT_EQ(Exact_Ticks(E), Exact_Ticks(T) + 1);
      EXPECT_EQ(Exact_Ticks(E - 1), Exact_Ticks(T));
    }
  }
}

TEST(VClock, Tick_Handler_Counts_Edges_Of_Long_Jumps) {
  Ticks_Seen = 0;
  const VTime T0 = V_Now();
  Set_Tick_Handler(&Count_Tick);
  V_Skip_To(T0 + 3600 * Ps_Per_S);  // one hour: the handler's own time adds no edge here
  const int Hour = Ticks_Seen;
  Set_Tick_Handler(nullptr);
  EXPECT_EQ(static_cast<uint64_t>(Hour), Exact_Ticks(T0 + 3600 * Ps_Per_S) - Exact_Ticks(T0));
}

#include "sim/i8254.h"

#include <gtest/gtest.h>

#include "support/test_env.h"

namespace {

[[gnu::used]] bool (*const Env_Link)(const std::string&) = &tev_test::File_Exists;

using plat::VTime;
using sim::Counter;
using sim::Edge_Train;
using sim::I8254;

constexpr VTime P = 125000;  // 8 MHz
const Edge_Train Clock{0, P};

// Writes a control word and a two-byte count at time T.
void Program(I8254& C, int N, int Mode, unsigned Count, VTime T) {
  C.Write(3, static_cast<uint8_t>((N << 6) | (Mode << 1) | 0x30), T);
  C.Write(N, Count & 0xFF, T);
  C.Write(N, (Count >> 8) & 0xFF, T);
}

TEST(Edge_Train, Counts_Edges_In_Half_Open_Intervals) {
  Edge_Train E{100, 10};
  EXPECT_EQ(E.Count(0, 100), 1u);
  EXPECT_EQ(E.Count(100, 110), 1u);
  EXPECT_EQ(E.Count(101, 109), 0u);
  EXPECT_EQ(E.Nth_After(100, 1), 110u);
  EXPECT_EQ(E.Nth_After(50, 3), 120u);
  EXPECT_EQ(Edge_Train{}.Count(0, 1000), 0u);
}

TEST(I8254, Mode_0_Interrupts_On_Terminal_Count_And_Pauses_With_The_Gate) {
  I8254 C;
  C.C[0].Set_Input(Clock, 0);
  Program(C, 0, 0, 10, 0);
  EXPECT_FALSE(C.C[0].Out(0));
  // Loaded on the first edge, out high 10 edges later.
  EXPECT_FALSE(C.C[0].Out(10 * P));
  EXPECT_TRUE(C.C[0].Out(11 * P));
  EXPECT_EQ(C.C[0].Next_Out_Change(0), 11 * P);
  // Count keeps going down past zero.
  EXPECT_EQ(C.C[0].Count(13 * P), 0xFFFE);
  // Gate low halts the count.
  Program(C, 0, 0, 100, 20 * P);
  C.C[0].Set_Gate(false, 31 * P);  // 10 edges counted
  EXPECT_EQ(C.C[0].Count(90 * P), 90);
  C.C[0].Set_Gate(true, 100 * P);
  EXPECT_EQ(C.C[0].Count(110 * P), 80);
  EXPECT_EQ(C.C[0].Next_Out_Change(110 * P), 190 * P);
}

TEST(I8254, Mode_1_Is_A_Retriggerable_One_Shot) {
  I8254 C;
  C.C[2].Set_Input(Clock, 0);
  C.C[2].Set_Gate(false, 0);
  Program(C, 2, 1, 5, 0);
  EXPECT_TRUE(C.C[2].Out(100 * P));  // no trigger yet
  C.C[2].Set_Gate(true, 10 * P + 1);
  EXPECT_TRUE(C.C[2].Out(10 * P + 2));
  EXPECT_FALSE(C.C[2].Out(11 * P));
  EXPECT_FALSE(C.C[2].Out(15 * P));
  EXPECT_TRUE(C.C[2].Out(16 * P));
  // A new rising gate starts it again.
  C.C[2].Set_Gate(false, 20 * P + 1);
  C.C[2].Set_Gate(true, 20 * P + 2);
  EXPECT_FALSE(C.C[2].Out(22 * P));
  EXPECT_TRUE(C.C[2].Out(26 * P));
}

TEST(I8254, Mode_2_And_3_Counts_And_Cascade) {
  I8254 C;
  for (auto& X : C.C) X.Set_Input(Clock, 0);
  Program(C, 1, 2, 4, 0);  // rate generator: low for one clock every 4
  EXPECT_TRUE(C.C[1].Out(1 * P));
  EXPECT_EQ(C.C[1].Count(2 * P), 3);
  EXPECT_FALSE(C.C[1].Out(4 * P));
  EXPECT_TRUE(C.C[1].Out(5 * P));
  EXPECT_FALSE(C.C[1].Out(8 * P));
  Edge_Train T = C.C[1].Output_Train(0);
  EXPECT_EQ(T.First, 4 * P);
  EXPECT_EQ(T.Period, 4 * P);
  // Square wave of 8: high 4, low 4; counter 2 counting its periods.
  Program(C, 1, 3, 8, 0);
  EXPECT_TRUE(C.C[1].Out(4 * P));
  EXPECT_FALSE(C.C[1].Out(5 * P));
  EXPECT_TRUE(C.C[1].Out(9 * P));
  C.C[2].Set_Input(C.C[1].Output_Train(0), 0);
  Program(C, 2, 0, 3, 0);
  // Falling edges of counter 1 at 5, 13, 21, 29: load, then 3 counts.
  EXPECT_FALSE(C.C[2].Out(28 * P));
  EXPECT_TRUE(C.C[2].Out(29 * P));
  // Gate low stops the square wave with out high.
  C.C[1].Set_Gate(false, 30 * P);
  EXPECT_TRUE(C.C[1].Out(35 * P));
  EXPECT_FALSE(C.C[1].Output_Train(35 * P).Running());
}

// The falling edges of a mode 2 or 3 counter's output, as Output_Train gives
// them, are the edges Out shows, and a train taken later (after the load, in
// the middle of a period) names the same edges from then on: the cards keep
// a cascaded counter's input train for as long as the counter feeding it
// keeps its settings.
TEST(I8254, Output_Train_Names_The_Falling_Edges_Whenever_It_Is_Taken) {
  struct Case {
    int Mode;
    unsigned N;
    VTime Load;  // time of the count write
  };
  const Case Cases[] = {{2, 2, 0},  {2, 3, 7},      {2, 5, 3 * P},     {2, 16000, P / 2}, {3, 2, 0},
                        {3, 3, 11}, {3, 6, 2 * P}, {3, 7, 5 * P + 1}, {3, 544, 0}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(testing::Message() << "mode " << K.Mode << " N " << K.N << " load " << K.Load);
    I8254 C;
    C.C[1].Set_Input(Clock, 0);
    Program(C, 1, K.Mode, K.N, K.Load);
    const Edge_Train First = C.C[1].Output_Train(K.Load);
    ASSERT_TRUE(First.Running());
    EXPECT_EQ(First.Period, K.N * P);
    // Out falls at each edge of the train and at no other input edge.
    const VTime Span = 3 * K.N * P + K.Load + P;
    uint64_t Falls = 0;
    for (VTime E = P; E <= Span; E += P) {
      const bool Fell = C.C[1].Out(E - 1) && !C.C[1].Out(E);
      if (Fell) {
        ++Falls;
        EXPECT_EQ(First.Nth_After(E - 1, 1), E);
      }
    }
    EXPECT_EQ(Falls, First.Count(K.Load, Span));
    // Taken again later, anywhere in a period, it goes on with the same edges.
    for (VTime Later : {K.Load + P + 1, K.Load + K.N * P / 2 + 3, K.Load + 2 * K.N * P + P - 1}) {
      const Edge_Train Again = C.C[1].Output_Train(Later);
      EXPECT_EQ(Again.Period, First.Period);
      for (uint64_t J = 1; J <= 3; ++J) EXPECT_EQ(Again.Nth_After(Later, J), First.Nth_After(Later, J));
    }
  }
}

TEST(I8254, Latch_And_Read_Back) {
  I8254 C;
  C.C[1].Set_Input(Clock, 0);
  Program(C, 1, 2, 1000, 0);
  C.Write(3, 0x40, 101 * P);  // latch counter 1: 100 edges after the load
  // Reading later still gives the latched count, low byte first.
  uint8_t Lo = C.Read(1, 500 * P), Hi = C.Read(1, 500 * P);
  EXPECT_EQ(Lo | Hi << 8, 900);
  EXPECT_NE(C.Read(1, 500 * P) | C.Read(1, 500 * P) << 8, 900);  // the latch is released
  // Read-back 0xE4: status of counter 1.
  C.Write(3, 0xE4, 600 * P);
  uint8_t S = C.Read(1, 600 * P);
  EXPECT_EQ(S & 0x3F, 0x34);  // low/high, mode 2
  EXPECT_EQ(S & 0x80, 0x80);
  EXPECT_EQ(S & 0x40, 0);     // count loaded
}

}  // namespace

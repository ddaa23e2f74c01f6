#include "hw/diag_io.h"

#include <gtest/gtest.h>

#include "hw/diag_screen.h"
#include "hw/ict_bus.h"
#include "hw_fixture.h"
#include "platform/messages.h"
#include "platform/vclock.h"

using namespace hw_test;

namespace {

// Window at (22, 8): labels at column 25, results at column 41.
constexpr int Res_X = 41, Row_Ict = 11, Row_Fix = 13, Row_Timer = 15;

struct Clock_Case {
  uint32_t Hz;
  int Result;
  const char* Text;
};
class Timer_Test : public ::testing::TestWithParam<Clock_Case> {};

TEST_P(Timer_Test, Counts_One_Second_Against_The_Tick) {
  sim::Tester T({0, false, true, 0, GetParam().Hz});
  T.Install();
  ASSERT_EQ(Exist_IO_Card(-1), 1);
  ASSERT_NE(Exist_Timer(-1), 0);
  EXPECT_EQ(Test_IO_Timer(Res_X, Row_Timer), GetParam().Result);
  EXPECT_EQ(Diag_Text_At(Res_X, Row_Timer), GetParam().Text);
}
// 1 s is 18.2 ticks; a clock 11 % slow needs 20, one 16 % fast 15.
INSTANTIATE_TEST_SUITE_P(Clocks, Timer_Test,
                         ::testing::Values(Clock_Case{8000000, 0, "Pass !"}, Clock_Case{7200000, 1, "Too Slow"},
                                           Clock_Case{9500000, 1, "Too Fast"}),
                         [](const auto& I) { return "Hz" + std::to_string(I.param.Hz); });

TEST(Timer_Midnight, Tick_Counts_Wrap_At_Midnight) {
  // The timer test starts 5 ticks before midnight and ends after it.
  plat::Set_Tick_Start(plat::Ticks_Per_Day - 5);
  sim::Tester T;
  T.Install();
  ASSERT_EQ(Exist_IO_Card(-1), 1);
  ASSERT_NE(Exist_Timer(-1), 0);
  EXPECT_EQ(Test_IO_Timer(Res_X, Row_Timer), 0);
  EXPECT_EQ(Diag_Text_At(Res_X, Row_Timer), "Pass !");
}

TEST(Timer_Midnight, Detection_Gives_Up_After_Two_Ticks_Across_Midnight) {
  // A timer four times too slow needs 3 ticks for its 10 ms window: absent,
  // also when the window spans midnight.
  plat::Set_Tick_Start(plat::Ticks_Per_Day - 2);
  sim::Tester T({0, false, true, 0, 500000});
  T.Install();
  ASSERT_EQ(Exist_IO_Card(-1), 1);
  EXPECT_EQ(Exist_Timer(-1), 0);
}

TEST(Timer_Absent, No_Timer_Fails_At_Once) {
  EXPECT_EQ(Test_IO_Timer(Res_X, Row_Timer), 1);
  EXPECT_EQ(Diag_Text_At(Res_X, Row_Timer), "No timer");
}

class Diag_Test : public Hw_Test {};

TEST_F(Diag_Test, Detection_Passes_Without_A_Key_Prompt) {
  EXPECT_EQ(Diag_IO(-1), 0);
  EXPECT_EQ(IO_Flag, 0);
  EXPECT_EQ(Diag_Text_At(Res_X, Row_Ict), "Pass !");
  EXPECT_EQ(Diag_Text_At(Res_X, Row_Fix), "Pass !");
  EXPECT_EQ(Diag_Text_At(Res_X, Row_Timer), "Pass !");
  EXPECT_TRUE(plat::Recorded_Msgs().empty());
  // Fixture commands 0 and 3 at the end: PC0 clear, PC1 set.
  EXPECT_EQ(T_.Panel(0).Port_C() & 0x03, 0x02);
  EXPECT_FALSE(T_.Panel(0).Press_Closed());
}

TEST_F(Diag_Test, A_Failed_8255_Skips_The_Timer_Test) {
  // The data port's high byte floats: the card is still found, its 8255 fails.
  struct Floating : sim::Port_Device {
    uint8_t In8(uint16_t, plat::VTime) override { return 0xFF; }
    void Out8(uint16_t, uint8_t, plat::VTime) override {}
  } F;
  T_.Bus().Map(0x101, &F);
  EXPECT_EQ(Diag_IO(-1), 1);
  EXPECT_EQ(Diag_Text_At(Res_X, Row_Ict), "Fail !");
  EXPECT_EQ(Diag_Text_At(25, Row_Timer), "I/O Timer is not found !");
  EXPECT_EQ(Diag_Text_At(Res_X, Row_Timer), "");
  ASSERT_FALSE(plat::Recorded_Msgs().empty());
  EXPECT_EQ(plat::Recorded_Msgs().back().Entry, 7);
}

TEST_F(Diag_Test, Menu_Mode_Waits_Between_Patterns_And_Asks_For_A_Key) {
  ASSERT_EQ(Exist_IO_Card(-1), 1);
  ASSERT_NE(Exist_Timer(-1), 0);
  plat::VTime T0 = plat::V_Now();
  EXPECT_EQ(Diag_IO(1), 0);
  // 16 patterns of 30 ms and the 1 s timer test.
  EXPECT_GE(plat::V_Now() - T0, 16 * 30 * plat::Ps_Per_Ms + plat::Ps_Per_S);
  ASSERT_EQ(plat::Recorded_Msgs().size(), 1u);
  EXPECT_EQ(plat::Recorded_Msgs()[0].Entry, 7);
}

class Diag_Two_Test : public Hw_Test {
 protected:
  Diag_Two_Test() : Hw_Test({1, true, true}) {}
};

TEST_F(Diag_Two_Test, Finds_And_Tests_The_Second_Card) {
  EXPECT_EQ(Diag_IO(-1), 0);
  EXPECT_EQ(IO_Flag, 1);
  EXPECT_EQ(IO_2nd, 0);
  EXPECT_EQ(Diag_Text_At(25, 9), "Test 2nd I/O Card .");
  // The second card's 8255s were exercised at their fixed ports.
  bool Seen_180 = false, Seen_192 = false;
  for (const auto& A : Tr_->Log()) {
    Seen_180 |= A.Write && A.Port == 0x180 && A.Value == 0x80;
    Seen_192 |= A.Write && A.Port == 0x192 && A.Value == 0x80;
  }
  EXPECT_TRUE(Seen_180);
  EXPECT_TRUE(Seen_192);
  EXPECT_EQ(T_.Panel(1).Port_C() & 0x03, 0x02);
}

}  // namespace

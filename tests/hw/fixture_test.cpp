/*
 * Runs the fixture code against a simulated tester on virtual time. A test typically queues a
 * press, key or switch event for a later moment, then makes a blocking call such as Check_Fix or
 * Set_Fix_Off, whose own waiting lets the queued event happen. Events therefore have to be queued
 * before the call that waits for them. Results are read from the simulated panel, the port trace,
 * the recorded messages and shared globals such as Test_Enable, Disc_Flag and IO_2nd.
 */
#include "hw/fixture.h"

#include <gtest/gtest.h>

#include "hw/ict_bus.h"
#include "hw/rest_state.h"
#include "hw/start_up.h"
#include "model/program.h"
#include "hw_fixture.h"
#include "platform/key_poll.h"
#include "platform/messages.h"
#include "platform/vclock.h"
#include "sim/panel.h"

using namespace hw_test;
using plat::Ps_Per_Ms;

namespace {

class Fixture_Test : public Hw_Test {
 protected:
  void SetUp() override {
    Detect();
    // Messages left by detection are dropped, so the tests see only what their own calls show.
    plat::Clear_Recorded_Msgs();
  }
  // Searches the whole record, not just the last message, so a comment still counts after the line
  // has been cleared.
  bool Comment_Shown(int Entry) {
    for (const auto& M : plat::Recorded_Msgs())
      if (M.Kind == plat::Msg_Kind::Comment && M.Entry == Entry) return true;
    return false;
  }
};

TEST_F(Fixture_Test, Set_Fix_Off_On_An_Open_Fixture_Waits_5_Ticks) {
  uint32_t T0 = plat::Ticks_At(plat::V_Now());
  Set_Fix_Off();
  uint32_t Ticks = plat::Ticks_At(plat::V_Now()) - T0;
  EXPECT_GE(Ticks, 5u);
  // Whole tick numbers are compared, so one tick more than the 5 is accepted.
  EXPECT_LE(Ticks, 6u);
  EXPECT_EQ(Test_Enable, 1);
  EXPECT_EQ(T_.Panel(0).Port_C() & 1, 0);  // PC0 back at 0
  EXPECT_FALSE(Comment_Shown(14));
}

TEST_F(Fixture_Test, Set_Fix_Off_Releases_A_Closed_Press) {
  T_.Press(sim::Button::Start);
  plat::V_Advance(200 * Ps_Per_Ms);
  // Without a press that is really closed here, the release below would prove nothing.
  ASSERT_TRUE(T_.Panel(0).Micro_Switch());
  Set_Fix_Off();
  EXPECT_FALSE(T_.Panel(0).Press_Closed());
  EXPECT_EQ(Test_Enable, 1);
  EXPECT_TRUE(Comment_Shown(14));  // closed while the press travelled up
  const auto& Last = plat::Recorded_Msgs().back();
  EXPECT_TRUE(Last.Kind == plat::Msg_Kind::Comment && Last.Entry == -1 && Last.Text.empty())
      << "the comment line is cleared once the fixture has opened";
}

TEST_F(Fixture_Test, Set_Fix_Off_Waits_As_Long_As_The_Micro_Switch_Sticks) {
  T_.Stick_Micro_Switch(true);
  plat::VTime Unstick = plat::V_Now() + 5 * plat::Ps_Per_S;
  T_.At(Unstick, [this] { T_.Stick_Micro_Switch(false); });
  Set_Fix_Off();
  EXPECT_GE(plat::V_Now(), Unstick);
  EXPECT_TRUE(Comment_Shown(14));
  EXPECT_EQ(Test_Enable, 1);
}

TEST_F(Fixture_Test, Check_Fix_On_A_Closed_Fixture_Returns_At_Once) {
  T_.Close_Fixture();
  // Preset to 1 so that an unchanged flag shows the early return leaves it alone; the wait that
  // ends on a key brings it to 0.
  Disc_Flag = 1;
  EXPECT_EQ(Check_Fix(1), 0);
  EXPECT_EQ(Disc_Flag, 1);
  EXPECT_TRUE(plat::Recorded_Msgs().empty());
}

int Esc_After_Polls() {
  // The count lasts for the whole process: polls 1 and 2 give 0, the third and all later ones give
  // 27, the Esc code.
  static int N = 0;
  return ++N >= 3 ? 27 : 0;
}

TEST_F(Fixture_Test, Check_Fix_Ends_On_A_Key) {
  Disc_Flag = 1;
  plat::Set_Key_Scan(&Esc_After_Polls);
  EXPECT_EQ(Check_Fix(1), 27);
  EXPECT_TRUE(Comment_Shown(12));
  EXPECT_EQ(Disc_Flag, 0);
}

TEST_F(Fixture_Test, Check_Fix_Waits_For_The_Press_Closed_By_Start) {
  T_.At(plat::V_Now() + 2 * plat::Ps_Per_S, [this] { T_.Press(sim::Button::Start); });
  plat::VTime T0 = plat::V_Now();
  EXPECT_EQ(Check_Fix(1), 0);
  plat::VTime Took = plat::V_Now() - T0;
  // Pressed after 2 s, closed after the press's travel.
  EXPECT_GE(Took, 2 * plat::Ps_Per_S + T_.Panel(0).Travel);
  // The closing has to be noticed within 1 ms of virtual time.
  EXPECT_LE(Took, 2 * plat::Ps_Per_S + T_.Panel(0).Travel + Ps_Per_Ms);
  // Then waiting for it to open again, opened by hand.
  T_.At(plat::V_Now() + Ps_Per_Ms, [this] { T_.Open_Fixture(); });
  EXPECT_EQ(Check_Fix(0), 0);
  EXPECT_TRUE(Comment_Shown(13));
  EXPECT_FALSE(T_.Panel(0).Micro_Switch());
}

TEST_F(Fixture_Test, The_Press_Follows_Port_C) {
  // The command is an 8255 bit set/reset word: bit number times two, plus the new level. So 7 = 3
  // * 2 + 1 sets PC3, 6 clears it and 5 = 2 * 2 + 1 sets PC2.
  Set_Fix(7);  // PC3 set: down
  plat::V_Advance(T_.Panel(0).Travel + Ps_Per_Ms);
  EXPECT_EQ(plat::Inp(Fix_In) & FIX_USW, FIX_USW);
  Set_Fix(6);
  Set_Fix(5);  // PC2 up with PC3 reset
  plat::V_Advance(T_.Panel(0).Travel + Ps_Per_Ms);
  EXPECT_EQ(plat::Inp(Fix_In) & FIX_USW, 0);
}

TEST_F(Fixture_Test, Panel_Buttons_Read_At_Fix_In) {
  const std::pair<sim::Button, int> Cases[] = {
      {sim::Button::Release, FIX_RELEASE}, {sim::Button::Print, FIX_PRINT}, {sim::Button::Redo, FIX_REDO}};
  for (auto [B, Mask] : Cases) {
    // Held for 50 ms, so the first read sees the button down; the 60 ms step then passes its
    // release before the next button is tried.
    T_.Press(B, 0, 50 * Ps_Per_Ms);
    EXPECT_EQ(plat::Inp(Fix_In) & 0x3F, Mask);
    plat::V_Advance(60 * Ps_Per_Ms);
    EXPECT_EQ(plat::Inp(Fix_In) & 0x3F, 0);
  }
}

class Second_Card_Test : public Hw_Test {
 protected:
  Second_Card_Test() : Hw_Test({0, true, true}) {}
};

TEST_F(Second_Card_Test, Detection_Finds_Both_Cards) {
  Detect();
  EXPECT_EQ(IO_Flag, 1);
  EXPECT_EQ(Exist_IO_Card_2nd(0), 1);
  // Probing the second card leaves the first one selected.
  EXPECT_EQ(IO_2nd, 0);
}

TEST_F(Second_Card_Test, Set_Fix_Addresses_The_Second_Card) {
  Detect();
  IO_2nd = 1;
  Set_Fix(7);
  const auto& L = Tr_->Log();
  // A single access means one bit command, with nothing sent to the first card.
  ASSERT_EQ(L.size(), 1u);
  EXPECT_EQ(L[0].Port, 0x193);
  EXPECT_EQ(L[0].Value, 0x07);
  EXPECT_EQ(T_.Panel(1).Port_C() & 0x08, 0x08);
  EXPECT_EQ(T_.Panel(0).Port_C() & 0x08, 0);
  IO_2nd = 0;
}

TEST_F(Second_Card_Test, Check_Fix_2nd_Returns_When_The_Second_Station_Closes) {
  Detect();
  T_.At(plat::V_Now() + plat::Ps_Per_S, [this] { T_.Close_Fixture(1); });
  EXPECT_EQ(Check_Fix_2nd(1), 0);
  // The first station is still open, so closing the second alone ended the wait.
  EXPECT_FALSE(T_.Panel(0).Micro_Switch());
  // Open waits for both.
  T_.Close_Fixture(0);
  T_.At(plat::V_Now() + plat::Ps_Per_S, [this] { T_.Open_Fixture(1); });
  // The first station opens last, at 2 s; a wait that watched only the second would end after 1 s.
  T_.At(plat::V_Now() + 2 * plat::Ps_Per_S, [this] { T_.Open_Fixture(0); });
  plat::VTime T0 = plat::V_Now();
  EXPECT_EQ(Check_Fix_2nd(0), 0);
  EXPECT_GE(plat::V_Now() - T0, 2 * plat::Ps_Per_S);
}

TEST_F(Fixture_Test, Hard_Default_Sts_Releases_The_Press_And_Lights_Idle) {
  // Starts closed, so the open switch below shows a real release.
  T_.Close_Fixture();
  Hard_Default_Sts();
  EXPECT_FALSE(T_.Panel(0).Micro_Switch());
  EXPECT_EQ(T_.Panel(0).Lamps(), LAMP_IDLE);
  EXPECT_EQ(Test_Enable, 1);
}

}  // namespace

namespace {

// Uses a bare tester with no Detect call, so Init_Hard alone has to bring the station to its
// armed, idle state.
TEST(Start_Up, Armed_Station_Sees_The_Press_Closed_By_The_Start_Key) {
  sim::Tester T;
  T.Install();
  EXPECT_EQ(Init_Hard(1, 0), 0);
  EXPECT_EQ(Test_Enable, 1);
  EXPECT_EQ(T.Panel(0).Lamps(), LAMP_IDLE);
  T.At(plat::V_Now() + 500 * plat::Ps_Per_Ms, [&T] { sim::Panel_Key(T, sim::Key_F11); });
  EXPECT_EQ(Check_Fix(1), 0);
  EXPECT_TRUE(T.Panel(0).Micro_Switch());
}

}  // namespace

namespace {
// The settling wait: Delay tenths of a second; a negative setting (a damaged
// configuration) waits nothing instead of an unsigned eternity.
TEST_F(Fixture_Test, The_Settling_Wait_Takes_Delay_Tenths_Of_A_Second) {
  for (int Delay : {3, 0, -1}) {
    ::Setup.Sys.Delay = static_cast<int16_t>(Delay);
    const plat::VTime T0 = plat::V_Now();
    Settling_Wait();
    const plat::VTime Spent = plat::V_Now() - T0;
    // A Delay of 3 wants 300 ms and passes below 302 ms; 0 and -1 both want 0 and pass below 2 ms.
    const plat::VTime Want = Delay > 0 ? Delay * 100 * Ps_Per_Ms : 0;
    EXPECT_GE(Spent, Want) << Delay;
    EXPECT_LT(Spent, Want + 2 * Ps_Per_Ms) << Delay;
  }
}
}  // namespace

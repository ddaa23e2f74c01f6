// Pacing of the virtual clock against a fake wall clock: each wait paced from
// where it starts, the screen flushed while the program works or sleeps, the
// unpaced start, idle polls that wait for input, and a clock that never wraps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/kbd_buffer.h"
#include "platform/state.h"
#include "platform/text_page.h"
#include "platform/vclock.h"
#include "platform/vpacer.h"

namespace {

using plat::Ps_Per_Ms;
using plat::Ps_Per_S;
using plat::VTime;

constexpr std::uint64_t Ns_Per_Ms = 1000000;
constexpr std::uint64_t Ns_Per_S = 1000 * Ns_Per_Ms;

// The fake wall clock: it moves only when the test or a sleep moves it.
std::uint64_t Wall = 0;
std::uint64_t Slept = 0;
std::vector<std::uint64_t> Flushes;  // wall time of every page flush
// The fake front end: a blocking poll takes Wait_Ns and may bring a key.
int Blocking_Polls = 0;
std::uint64_t Wait_Ns = 0;
int Key_On_Wait = 0;  // the key arrives with this blocking poll (1 = the first)

class Pacing : public ::testing::Test {
 protected:
  void SetUp() override {
    Wall = 1000 * Ns_Per_S;
    Slept = 0;
    Flushes.clear();
    Blocking_Polls = 0;
    Wait_Ns = 100 * Ns_Per_Ms;
    Key_On_Wait = 0;
    plat::Set_Wall_Clock([] { return Wall; },
                         [](std::uint64_t Ns) {
                           Wall += Ns;
                           Slept += Ns;
                         });
    plat::Set_Page_Flush([](bool) { Flushes.push_back(Wall); });
  }
  static void Front_End() {
    plat::Set_Kbd_Poll([](bool Wait) {
      if (!Wait) return;
      Wall += Wait_Ns;
      if (++Blocking_Polls == Key_On_Wait) plat::Kbd_Put_Code('A');
    });
  }
  // Work that moves the virtual clock by Step at a time, costing Wall_Per
  // of wall time each, for Total of virtual time.
  static void Work(VTime Total, VTime Step, std::uint64_t Wall_Per) {
    for (VTime Done = 0; Done < Total; Done += Step) {
      plat::V_Advance(Step);
      Wall += Wall_Per;
    }
  }
  // Paced at Speed and past the unpaced start.
  static void Paced(double Speed) {
    plat::Pace_Interactive(Speed);
    plat::Pace_Key_Poll();
  }
  // The longest stretch of wall time from From to To without a flush.
  static std::uint64_t Longest_Without_Flush(std::uint64_t From, std::uint64_t To) {
    std::uint64_t Last = From, Longest = 0;
    for (std::uint64_t F : Flushes) {
      if (F < From) continue;
      Longest = std::max(Longest, F - Last);
      Last = F;
    }
    return std::max(Longest, To - Last);
  }
};

// A 1.6 s self-test takes its 1.6 s whatever came before it: neither idle
// wall time nor work slower than real time is banked and spent unpaced.
TEST_F(Pacing, Each_Wait_Is_Paced_From_Where_It_Starts) {
  struct Case {
    const char* Before;
    VTime Before_Virtual;       // virtual time of what came before
    std::uint64_t Before_Wall;  // its wall time
    double Speed;
  } const Cases[] = {
      {"nothing", 0, 0, 1.0},
      {"20 s with the clock standing", 0, 20 * Ns_Per_S, 1.0},
      {"20 s of work that moved the clock 2 s", 2 * Ps_Per_S, 20 * Ns_Per_S, 1.0},
      {"20 s idle at double speed", 0, 20 * Ns_Per_S, 2.0},
  };
  for (const Case& C : Cases) {
    plat::Reset_All_State();
    SetUp();
    Paced(C.Speed);
    if (C.Before_Virtual) Work(C.Before_Virtual, Ps_Per_Ms, C.Before_Wall / (C.Before_Virtual / Ps_Per_Ms));
    else Wall += C.Before_Wall;
    const std::uint64_t Start = Wall;
    Work(1600 * Ps_Per_Ms, 10 * plat::Ps_Per_Us, 0);  // the self-test: its waits cost no host time
    const double Want = 1.6 / C.Speed;
    EXPECT_NEAR(double(Wall - Start) / Ns_Per_S, Want, 0.03) << C.Before;
  }
}

// While the pacer sleeps through a long wait, and while unpaced work runs,
// what was drawn reaches the terminal at least every 20 ms.
TEST_F(Pacing, The_Page_Is_Flushed_While_The_Program_Sleeps_Or_Works) {
  struct Case {
    const char* What;
    double Speed;  // 0: full speed
    bool Past_Start;
    VTime Step;
    std::uint64_t Wall_Per_Step;
    VTime Total;
  } const Cases[] = {
      {"one 3 s wait, paced", 1.0, true, 3 * Ps_Per_S, 0, 3 * Ps_Per_S},
      {"many short waits, paced", 1.0, true, 100 * plat::Ps_Per_Us, 0, Ps_Per_S},
      {"work slower than real time, paced", 1.0, true, plat::Ps_Per_Us, 3000, Ps_Per_S / 10},
      {"work at full speed", 0.0, true, plat::Ps_Per_Us, 1000, Ps_Per_S / 4},
      {"the unpaced start", 1.0, false, plat::Ps_Per_Us, 1000, Ps_Per_S / 4},
  };
  for (const Case& C : Cases) {
    plat::Reset_All_State();
    SetUp();
    plat::Pace_Interactive(C.Speed);
    if (C.Past_Start) plat::Pace_Key_Poll();
    const std::uint64_t Start = Wall;
    Work(C.Total, C.Step, C.Wall_Per_Step);
    EXPECT_GT(Wall - Start, 100 * Ns_Per_Ms) << C.What;
    EXPECT_LE(Longest_Without_Flush(Start, Wall), plat::Pace_Flush_Ns + Ns_Per_Ms) << C.What;
  }
}

// Tests and batch runs: pure virtual time, no sleep, no flush.
TEST_F(Pacing, Off_Nothing_Sleeps_Or_Flushes) {
  Work(5 * Ps_Per_S, Ps_Per_Ms, 0);
  EXPECT_EQ(Slept, 0u);
  EXPECT_TRUE(Flushes.empty());
}

// The start-up calibration behind its text runs unpaced; the first key poll
// (the main screen, or a failure window) starts the pacing.
TEST_F(Pacing, The_Start_Is_Unpaced_Until_The_First_Key_Poll) {
  plat::Pace_Interactive(1.0);
  EXPECT_TRUE(plat::Pace_Held());
  Work(5200 * Ps_Per_Ms, 10 * plat::Ps_Per_Us, 0);
  EXPECT_EQ(Slept, 0u);
  EXPECT_FALSE(plat::Kbd_Hit());
  EXPECT_FALSE(plat::Pace_Held());
  Work(Ps_Per_S, 10 * plat::Ps_Per_Us, 0);
  EXPECT_NEAR(double(Slept) / Ns_Per_S, 1.0, 0.01);
}

TEST_F(Pacing, A_Read_Key_Also_Ends_The_Unpaced_Start) {
  plat::Pace_Interactive(1.0);
  plat::Kbd_Put_Code('x');
  EXPECT_EQ(plat::Kbd_Getch(), 'x');
  EXPECT_FALSE(plat::Pace_Held());
}

// A loop that only polls (the main screen) waits for input in the front end
// instead of spinning, and the virtual clock goes on with the wall clock:
// at full speed it stays near real time, however long nobody types.
TEST_F(Pacing, Idle_Polls_Wait_For_Input_And_Keep_Virtual_Time_Near_The_Wall) {
  struct Case {
    const char* What;
    double Speed;
  } const Cases[] = {{"full speed", 0.0}, {"paced", 1.0}};
  for (const Case& C : Cases) {
    plat::Reset_All_State();
    SetUp();
    Front_End();
    plat::Pace_Interactive(C.Speed);
    const std::uint64_t Start = Wall;
    const VTime V0 = plat::V_Now();
    // The main loop: a key poll, then reads of the panel that the simulated
    // bus skips to the next tick edge. Ten minutes of nobody typing.
    int Loops = 0;
    while (Wall - Start < 600 * Ns_Per_S && ++Loops < 100000) {
      ASSERT_FALSE(plat::Kbd_Hit()) << C.What;
      plat::V_Skip_To(plat::Next_Tick_Edge(plat::V_Now()));
    }
    const double Wall_S = double(Wall - Start) / Ns_Per_S;
    const double Virtual_S = double(plat::V_Now() - V0) / Ps_Per_S;
    EXPECT_GE(Wall_S, 600.0) << C.What;  // not a spin: wall time passes in the loop
    EXPECT_GE(Virtual_S, Wall_S * 0.99) << C.What;
    EXPECT_LE(Virtual_S, Wall_S * 1.6) << C.What;
  }
}

// A poll between two pieces of work is not idle: no wait for input there.
TEST_F(Pacing, Polls_Between_Work_Do_Not_Wait) {
  Front_End();
  plat::Pace_Interactive(0.0);
  for (int I = 0; I < 50; ++I) {
    EXPECT_FALSE(plat::Kbd_Hit());
    Work(5 * Ps_Per_Ms, plat::Ps_Per_Us, 2000);  // a measurement: 10 ms of wall time
  }
  EXPECT_EQ(Blocking_Polls, 0);
}

// The idle wait returns the key that ended it at once.
TEST_F(Pacing, A_Key_That_Ends_An_Idle_Wait_Is_Returned_By_That_Poll) {
  Front_End();
  plat::Pace_Interactive(0.0);
  Key_On_Wait = 1;
  EXPECT_FALSE(plat::Kbd_Hit());
  EXPECT_TRUE(plat::Kbd_Hit());
  EXPECT_EQ(Blocking_Polls, 1);
}

// Waiting in a key read moves the virtual clock by the wall time the wait
// took (times the speed); tests and batch runs keep pure virtual time.
TEST_F(Pacing, A_Key_Read_Waits_On_The_Clock_With_The_Wall) {
  struct Case {
    const char* What;
    bool Interactive;
    double Speed;
    VTime Want;
  } const Cases[] = {
      {"full speed", true, 0.0, 300 * Ps_Per_Ms},
      {"paced", true, 1.0, 300 * Ps_Per_Ms},
      {"paced at double speed", true, 2.0, 600 * Ps_Per_Ms},
      {"not interactive", false, 1.0, 0},
  };
  for (const Case& C : Cases) {
    plat::Reset_All_State();
    SetUp();
    Front_End();
    Key_On_Wait = 3;
    if (C.Interactive) plat::Pace_Interactive(C.Speed);
    const VTime V0 = plat::V_Now();
    EXPECT_EQ(plat::Kbd_Getch(), 'A') << C.What;
    EXPECT_EQ(plat::V_Now() - V0, C.Want) << C.What;
    // The wait is not owed afterwards: the next stretch sleeps only its own time.
    const std::uint64_t Before = Slept;
    Work(10 * Ps_Per_Ms, Ps_Per_Ms, 0);
    if (C.Interactive && C.Speed > 0) {
      EXPECT_NEAR(double(Slept - Before) / Ns_Per_Ms, 10.0 / C.Speed, 2.5) << C.What;
    }
  }
}

// A run without input (tev32 --ui headless) ends at its first wait for a key.
TEST_F(Pacing, Without_Input_The_First_Idle_Poll_Or_Key_Read_Runs_Out) {
  plat::Set_Kbd_Poll(plat::Kbd_Poll_No_Input);
  plat::Set_Kbd_Starved([] { throw std::runtime_error("out"); });
  plat::Kbd_Put_Code('k');
  EXPECT_TRUE(plat::Kbd_Hit());
  EXPECT_EQ(plat::Kbd_Getch(), 'k');
  EXPECT_FALSE(plat::Kbd_Hit());  // one empty poll may be between work
  EXPECT_THROW(plat::Kbd_Hit(), std::runtime_error);
  EXPECT_THROW(plat::Kbd_Getch(), std::runtime_error);
}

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

#include "platform/vpacer.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/state.h"
#include "platform/text_page.h"
#include "platform/vclock.h"

namespace plat {
namespace {

enum class Mode { Off, Paced, Full };

std::uint64_t Host_Now() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}
void Host_Sleep(std::uint64_t Ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(Ns)); }

Wall_Now_Fn Now_Fn = Host_Now;
Wall_Sleep_Fn Sleep_Fn = Host_Sleep;
Mode Current = Mode::Off;
double Rate = 1.0;
bool Held = false;
// Where the pacing of the current stretch started, on both clocks.
std::uint64_t Anchor_Wall = 0;
VTime Anchor_V = 0;
std::uint64_t Last_Flush = 0;
VTime Last_Look_V = 0;
unsigned Moves = 0;
bool Inside = false;

// Sleeping in small amounts costs more than it saves.
constexpr std::uint64_t Slack_Ns = 2000000;
// The wall clock is read at every 64th move of the virtual clock, or when it
// moved by a millisecond or more: a port access costs less than reading it.
constexpr unsigned Look_Every = 64;
constexpr VTime Look_Step = Ps_Per_Ms;

void Reset() {
  Now_Fn = Host_Now;
  Sleep_Fn = Host_Sleep;
  Current = Mode::Off;
  Rate = 1.0;
  Held = false;
  Anchor_Wall = Last_Flush = 0;
  Anchor_V = Last_Look_V = 0;
  Moves = 0;
  Inside = false;
}
const bool Registered = Register_Reset(&Reset, 0);

void Anchor(std::uint64_t Wall) {
  Anchor_Wall = Wall;
  Anchor_V = V_Now();
  Last_Look_V = Anchor_V;
  Moves = 0;
}

// The terminal limits the rate itself; this only makes sure it is asked.
void Flush(std::uint64_t Wall) {
  Page_Flush(false);
  Last_Flush = Wall;
}

void Pace(VTime Now) {
  if (Inside) return;
  if (++Moves < Look_Every && Now - Last_Look_V < Look_Step) return;
  Moves = 0;
  Last_Look_V = Now;
  Inside = true;
  std::uint64_t W = Now_Fn();
  if (Current == Mode::Paced && !Held) {
    std::uint64_t Due = Anchor_Wall + static_cast<std::uint64_t>(double(Now - Anchor_V) / 1000.0 / Rate);
    if (Due > W + Slack_Ns) {
      // Sleep in pieces, each after a flush, so the screen keeps up.
      while (W < Due) {
        Flush(W);
        Sleep_Fn(std::min(Due - W, Pace_Flush_Ns));
        W = Now_Fn();
      }
    } else if (W > Due + Pace_Max_Lag_Ns) {
      // Behind the wall clock (idle, or work slower than real time): the
      // next wait is paced from here, not run off unpaced.
      Anchor_Wall = W;
      Anchor_V = Now;
    }
  }
  if (W - Last_Flush >= Pace_Flush_Ns) Flush(W);
  Inside = false;
}

}  // namespace

void Set_Wall_Clock(Wall_Now_Fn Now, Wall_Sleep_Fn Sleep) {
  Now_Fn = Now ? Now : Host_Now;
  Sleep_Fn = Sleep ? Sleep : Host_Sleep;
}

std::uint64_t Wall_Ns() { return Now_Fn(); }

void Pace_Interactive(double Speed) {
  Current = Speed > 0 ? Mode::Paced : Mode::Full;
  Rate = Speed > 0 ? Speed : 1.0;
  Held = true;
  std::uint64_t W = Now_Fn();
  Anchor(W);
  Last_Flush = W;
  Set_Pacer(&Pace);
}

void Pace_Off() {
  Current = Mode::Off;
  Held = false;
  Set_Pacer(nullptr);
}

bool Pace_Held() { return Current != Mode::Off && Held; }

void Pace_Key_Poll() {
  if (Current == Mode::Off || !Held) return;
  Held = false;
  Anchor(Now_Fn());
}

void Pace_Input_Waited(std::uint64_t Ns) {
  if (Current == Mode::Off) return;
  const double Scale = Current == Mode::Paced ? Rate : 1.0;
  Inside = true;
  V_Advance(static_cast<VTime>(double(Ns) * 1000.0 * Scale));
  Inside = false;
  Anchor(Now_Fn());
}

}  // namespace plat

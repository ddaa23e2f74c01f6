#include "platform/vpacer.h"

#include <chrono>
#include <thread>

#include "platform/vclock.h"

namespace plat {
namespace {
using Clock = std::chrono::steady_clock;
Clock::time_point Wall_Start;
VTime Virtual_Start = 0;
double Rate = 1.0;
// Sleeping in small amounts costs more than it saves.
constexpr VTime Slack = 2 * Ps_Per_Ms;

void Pace(VTime Now) {
  VTime Ahead_Of = Virtual_Start + static_cast<VTime>(
                                       std::chrono::duration<double>(Clock::now() - Wall_Start).count() * Rate *
                                       static_cast<double>(Ps_Per_S));
  if (Now > Ahead_Of + Slack)
    std::this_thread::sleep_for(std::chrono::duration<double>(double(Now - Ahead_Of) / Rate / double(Ps_Per_S)));
}
}  // namespace

void Pace_Virtual_Time(bool On, double Speed) {
  Wall_Start = Clock::now();
  Virtual_Start = V_Now();
  Rate = Speed > 0 ? Speed : 1.0;
  Set_Pacer(On ? &Pace : nullptr);
}

}  // namespace plat

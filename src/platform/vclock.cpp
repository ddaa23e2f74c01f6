#include "platform/vclock.h"

#include <chrono>

#include "platform/bios_ticks.h"
#include "platform/state.h"

namespace plat {
namespace detail {
VTime Now_Ps = 0;
}  // namespace detail
namespace {
using detail::Now_Ps;
uint32_t Tick_Start = 0;
Pacer_Fn Pacer = nullptr;
Tick_Fn Tick_Handler = nullptr;
bool Wall_Ticks = false;
std::chrono::steady_clock::time_point Wall_Start;
bool In_Tick_Handler = false;

// Tick rate as a fraction: 1 193 182 ticks per 65 536 s.
constexpr unsigned __int128 Tick_Num = 1193182;
constexpr unsigned __int128 Tick_Den = static_cast<unsigned __int128>(65536) * Ps_Per_S;

uint64_t Raw_Ticks_Exact(VTime T) { return static_cast<uint64_t>(T * Tick_Num / Tick_Den); }

// The first time whose raw tick count reaches K (at most VTime_Never).
VTime Edge_Of(uint64_t K) {
  unsigned __int128 E = (static_cast<unsigned __int128>(K) * Tick_Den + Tick_Num - 1) / Tick_Num;
  return E > VTime_Never ? VTime_Never : static_cast<VTime>(E);
}

// The tick interval last asked about: every time in [Win_Lo, Win_Hi) has the
// raw count Win_Raw. The clock moves by a microsecond at a time and a tick
// lasts 55 ms, so nearly every look is answered without the wide division.
VTime Win_Lo = 0, Win_Hi = 0;
uint64_t Win_Raw = 0;

void Find_Window(VTime T) {
  Win_Raw = Raw_Ticks_Exact(T);
  Win_Lo = Edge_Of(Win_Raw);
  Win_Hi = Edge_Of(Win_Raw + 1);
}

uint64_t Raw_Ticks(VTime T) {
  if (T < Win_Lo || T >= Win_Hi) Find_Window(T);
  // T == VTime_Never lies past the last window's end.
  return T < Win_Hi ? Win_Raw : Raw_Ticks_Exact(T);
}

void Reset() {
  Now_Ps = 0;
  Tick_Start = 0;
  Pacer = nullptr;
  Tick_Handler = nullptr;
  In_Tick_Handler = false;
  Wall_Ticks = false;
}

void Moved(VTime From) {
  // Within one tick interval no edge is passed.
  if (Tick_Handler && !In_Tick_Handler && (From < Win_Lo || Now_Ps >= Win_Hi)) {
    // From first: the window then stays on the present time.
    const uint64_t Before = Raw_Ticks(From);
    const uint64_t Edges = Raw_Ticks(Now_Ps) - Before;
    In_Tick_Handler = true;
    for (uint64_t I = 0; I < Edges && Tick_Handler; ++I) Tick_Handler();
    In_Tick_Handler = false;
  }
  if (Pacer) Pacer(Now_Ps);
}
const bool Registered = Register_Reset(&Reset, 0);
}  // namespace

void V_Advance(VTime Dt) {
  VTime From = Now_Ps;
  // Stops short of the end instead of wrapping to 0 (213 days at real time).
  Now_Ps = Dt < VTime_Last - Now_Ps ? Now_Ps + Dt : VTime_Last;
  Moved(From);
}

void V_Skip_To(VTime T) {
  if (T <= Now_Ps || T == VTime_Never) return;
  VTime From = Now_Ps;
  Now_Ps = T;
  Moved(From);
}

uint32_t Ticks_At(VTime T) {
  return static_cast<uint32_t>((Tick_Start + Raw_Ticks(T)) % Ticks_Per_Day);
}

uint32_t Bios_Ticks() {
  if (Tick_Source_Fn S = Tick_Source()) return S();
  uint32_t R = Ticks_At(Now_Ps);
  if (Wall_Ticks) {
    auto Ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - Wall_Start);
    R = Ticks_At(static_cast<VTime>(Ns.count()) * 1000);
  }
  V_Advance(Port_Access_Cost);
  return R;
}

uint32_t Ticks_Between(uint32_t T0, uint32_t T1) {
  return T1 >= T0 ? T1 - T0 : T1 + Ticks_Per_Day - T0;
}

VTime Next_Tick_Edge(VTime T) {
  if (T >= Win_Lo && T < Win_Hi) return Win_Hi;
  Find_Window(T);
  return T < Win_Hi ? Win_Hi : Edge_Of(Raw_Ticks_Exact(T) + 1);
}

void Set_Tick_Start(uint32_t Ticks) { Tick_Start = Ticks % Ticks_Per_Day; }

void Use_Wall_Clock_Ticks(bool On) {
  Wall_Ticks = On;
  Wall_Start = std::chrono::steady_clock::now();
}

void Set_Pacer(Pacer_Fn Fn) { Pacer = Fn; }
void Set_Tick_Handler(Tick_Fn Fn) { Tick_Handler = Fn; }

}  // namespace plat

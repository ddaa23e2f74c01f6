// The virtual clock of the program. Every port access, tick-count read and
// key poll moves it on a little; simulated timers and the BIOS tick count are
// derived from it, so waits are deterministic and need no host time.
#pragma once
#include <cstdint>

namespace plat {

// Picoseconds since start-up. 8 MHz counts (125 000 ps) and 6.4 MHz counts
// (156 250 ps) are whole numbers in this unit.
using VTime = uint64_t;

constexpr VTime Ps_Per_Us = 1000000;
constexpr VTime Ps_Per_Ms = 1000 * Ps_Per_Us;
constexpr VTime Ps_Per_S = 1000 * Ps_Per_Ms;
constexpr VTime VTime_Never = UINT64_MAX;
// The clock never passes this (about 213 days): it stops there rather than
// wrap to 0 and make every later wait and timer wrong.
constexpr VTime VTime_Last = UINT64_MAX - 1;

// Cost of one port access (an ISA I/O cycle) and of one tick or key poll.
constexpr VTime Port_Access_Cost = Ps_Per_Us;

namespace detail {
extern VTime Now_Ps;  // read through V_Now
}
// Read on every port access, so inline.
inline VTime V_Now() { return detail::Now_Ps; }
// Moves the clock on by Dt (at most to VTime_Last).
void V_Advance(VTime Dt);
// Moves the clock forward to T; an earlier T changes nothing.
void V_Skip_To(VTime T);

// BIOS tick count (0000:046C): 1 193 182 / 65 536 ticks a second (18.2),
// wrapping to 0 at midnight (0x1800B0 ticks a day).
constexpr uint32_t Ticks_Per_Day = 0x1800B0;
uint32_t Ticks_At(VTime T);
// Reads the count as the program does; costs one access of virtual time.
uint32_t Bios_Ticks();
// Ticks from T0 to T1 across the midnight wrap.
uint32_t Ticks_Between(uint32_t T0, uint32_t T1);
// The first time after T at which the tick count changes.
VTime Next_Tick_Edge(VTime T);
// The tick count at virtual time 0 (default 0).
void Set_Tick_Start(uint32_t Ticks);
// With real tester cards the BIOS tick count must follow the wall clock (the
// cards' timers run in real time): Bios_Ticks then counts from the moment
// this is switched on.
void Use_Wall_Clock_Ticks(bool On);

// Called once for every BIOS tick edge the clock passes (the timer-tick
// interrupt of a test run); not re-entered while it runs. nullptr removes it.
using Tick_Fn = void (*)();
void Set_Tick_Handler(Tick_Fn Fn);

// Called after every move of the clock with the new time: the interactive
// program paces virtual time against the wall clock through it.
using Pacer_Fn = void (*)(VTime Now);
void Set_Pacer(Pacer_Fn Fn);

}  // namespace plat

// Pacing of the virtual clock against the wall clock for interactive runs.
//
// Paced (speed N): whenever virtual time runs ahead of the wall clock times
// N, the program sleeps until the wall clock catches up, so waits, beeps and
// the elapsed-time display look real. Time the program spends behind (slow
// work, idle) is not banked: each wait is paced from where it starts.
// Full speed: nothing is slept. In both, what the program has drawn is
// flushed to the terminal at least every 20 ms of wall time while it works
// or sleeps, and a wait for input moves the virtual clock on with the wall
// clock. An interactive run starts unpaced and is paced from the first key
// poll on: the start-up calibration behind its text is not watched.
// Tests and batch runs never pace (pure virtual time).
#pragma once
#include <cstdint>

namespace plat {

// Monotonic wall clock in nanoseconds and a sleep; tests put fakes in.
// Nulls: the host's.
using Wall_Now_Fn = std::uint64_t (*)();
using Wall_Sleep_Fn = void (*)(std::uint64_t Ns);
void Set_Wall_Clock(Wall_Now_Fn Now, Wall_Sleep_Fn Sleep);
std::uint64_t Wall_Ns();

// Interactive pacing: Speed > 0 paces virtual time at Speed times the wall
// clock, Speed 0 runs at full speed. Unpaced until the first key poll.
void Pace_Interactive(double Speed);
// Pure virtual time (the state after a reset).
void Pace_Off();
// True while the interactive start is still unpaced.
bool Pace_Held();

// Flushes at least this often (wall time) while the program works.
constexpr std::uint64_t Pace_Flush_Ns = 20000000;
// Lag behind the wall clock that is forgotten instead of made up.
constexpr std::uint64_t Pace_Max_Lag_Ns = 20000000;

// From the keyboard buffer: a key poll (the first one starts the pacing) and
// a wait of the front end for input that took Ns of wall time.
void Pace_Key_Poll();
void Pace_Input_Waited(std::uint64_t Ns);

}  // namespace plat

// Start-up state of the program's globals.
// Every module that owns global state registers one function that puts that
// state into its start-up form; tests call Reset_All_State() before each case.
#pragma once

namespace plat {

using Reset_Fn = void (*)();

// Registers Fn; lower Order runs first. Returns true so it can initialise a static.
bool Register_Reset(Reset_Fn Fn, int Order = 50);

// Runs every registered reset function in order.
void Reset_All_State();

}  // namespace plat

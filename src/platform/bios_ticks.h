// The BIOS tick count (0000:046C) comes from the virtual clock (vclock.h);
// tests may put a source of their own in its place.
#pragma once
#include <cstdint>

#include "platform/vclock.h"

namespace plat {

using Tick_Source_Fn = std::uint32_t (*)();
void Set_Tick_Source(Tick_Source_Fn Fn);  // null = the virtual clock
Tick_Source_Fn Tick_Source();

// Host monotonic milliseconds (front-end pacing only, never program logic).
std::uint64_t Host_Ms();

}  // namespace plat

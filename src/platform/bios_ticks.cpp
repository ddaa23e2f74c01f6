/*
 * Holds one replaceable tick source, null at start and again after a state reset, beside a
 * monotonic host clock that only moves forward.
 */
#include "platform/bios_ticks.h"

#include <chrono>

#include "platform/state.h"

namespace plat {
namespace {
Tick_Source_Fn Source = nullptr;
void Reset() { Source = nullptr; }
const bool Registered = Register_Reset(&Reset, 0);
}  // namespace

void Set_Tick_Source(Tick_Source_Fn Fn) { Source = Fn; }
Tick_Source_Fn Tick_Source() { return Source; }

std::uint64_t Host_Ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace plat

#include "platform/console_out.h"

#include <unistd.h>

#include "platform/bios_ticks.h"
#include "platform/state.h"

namespace plat {
namespace {
Console_Fn Sink = nullptr;
void Reset() { Sink = nullptr; }
const bool Registered = Register_Reset(&Reset, 0);
}  // namespace

void Set_Console_Sink(Console_Fn Fn) { Sink = Fn; }

int Console_Write(const char* Buffer, unsigned Count) {
  if (Sink) return Sink(Buffer, Count);
  unsigned Done = 0;
  while (Done < Count) {
    ssize_t N = ::write(1, Buffer + Done, Count - Done);
    if (N <= 0) return -1;
    Done += static_cast<unsigned>(N);
  }
  return static_cast<int>(Count);
}

// A wait for the tick count jumps to its next change (the pacer of an
// interactive run then lets the wall clock catch up).
void Tick_Wait_Hint() {
  if (!Tick_Source()) V_Skip_To(Next_Tick_Edge(V_Now()));
}

}  // namespace plat

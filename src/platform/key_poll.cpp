/*
 * Charges every poll Port_Access_Cost of virtual time before calling the installed function, so a
 * loop that only polls still moves the clock; the registered Reset removes both functions.
 */
#include "platform/key_poll.h"

#include "platform/state.h"
#include "platform/vclock.h"

namespace plat {
namespace {
Key_Fn Scan = nullptr;
Key_Fn Wait = nullptr;
void Reset() {
  Scan = nullptr;
  Wait = nullptr;
}
const bool Registered = Register_Reset(&Reset, 0);
}  // namespace

void Set_Key_Scan(Key_Fn F) { Scan = F; }
void Set_Key_Wait(Key_Fn F) { Wait = F; }

int Key_Scan() {
  V_Advance(Port_Access_Cost);
  return Scan ? Scan() : 0;
}

int Key_Wait() {
  V_Advance(Port_Access_Cost);
  return Wait ? Wait() : 27;
}

}  // namespace plat

/*
 * Releases the fixture press and waits on its micro-switch. Set_Fix_Off blocks until the switch is
 * open and then arms Test_Enable; the check functions also end on a key, and clear Disc_Flag when
 * they find the fixture open while waiting for it to close. Check_Fix reads the card IO_2nd
 * selects, Check_Fix_2nd accepts the switch of either card.
 */
#include "hw/fixture.h"

#include "hw/ict_bus.h"
#include "model/program.h"
#include "platform/key_poll.h"
#include "platform/messages.h"
#include "platform/port_io.h"
#include "platform/state.h"
#include "platform/vclock.h"

int Test_Enable, Disc_Flag;

namespace {
void Reset() { Test_Enable = Disc_Flag = 0; }
const bool Registered = plat::Register_Reset(&Reset, 30);

bool Closed() { return plat::Inp(Active_Fix_In()) & FIX_USW; }
bool Either_Closed() {
  bool A = plat::Inp(Fix_In) & FIX_USW;
  bool B = plat::Inp(Io2_Ctrl) & FIX_USW;
  return A || B;
}
}  // namespace

void Set_Fix(int Op) { plat::Outp(Active_Fix_Ctrl(), static_cast<uint8_t>(Op)); }

void Set_Fix_Off() {
  Set_Fix(1);
  uint32_t T0 = plat::Bios_Ticks();
  bool Shown = false;
  for (;;) {
    uint32_t T = plat::Bios_Ticks();
    if (Closed()) {
      // The comment stays on the line; it is shown once, not at every poll.
      if (!Shown) plat::Msg_Comment(14);
      Shown = true;
      continue;
    }
    // T0 is not restarted: an open switch is accepted once more than 4 ticks (about 0.2 s) have
    // passed since the release, and a closed one holds the loop.
    if (plat::Ticks_Between(T0, T) > 4) break;
  }
  Set_Fix(0);
  // Once the fixture has opened the request to open it no longer holds.
  if (Shown) plat::Msg_Comment_Text("");
  Test_Enable = Closed() ? 0 : 1;
}

void Settling_Wait() {
  // A setting of 5 gives 5 * 100 * 8000 = 4000000 counts, half a second; negative settings count
  // as 0.
  const long Tenths = Setup.Sys.Delay > 0 ? Setup.Sys.Delay : 0;
  Hard_Delay(static_cast<unsigned long>(Tenths) * 100UL * 8000UL);
}

int Check_Fix(int Fix) {
  int K;
  if (Fix) {
    if (!Closed()) {
      plat::Msg_Comment(12);
      Disc_Flag = 0;
    }
    // A key ends the wait and is returned; 0 means the switch closed first.
    do K = plat::Key_Scan();
    while (!K && !Closed());
  } else {
    if (Closed()) plat::Msg_Comment(13);
    do K = plat::Key_Scan();
    while (!K && Closed());
  }
  return K;
}

int Check_Fix_2nd(int Fix) {
  int K;
  if (Fix) {
    if (!Either_Closed()) {
      plat::Msg_Comment(12);
      Disc_Flag = 0;
    }
    do K = plat::Key_Scan();
    while (!K && !Either_Closed());
  } else {
    bool A = plat::Inp(Fix_In) & FIX_USW, B = plat::Inp(Io2_Ctrl) & FIX_USW;
    if (A || B) plat::Msg_Comment(13);
    do K = plat::Key_Scan();
    while (!K && Either_Closed());
  }
  return K;
}

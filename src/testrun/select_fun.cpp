/*
 * Merges keyboard and fixture panel into one key code per poll. A typed key comes first, then
 * Pre_Result, then a start, then Print or Release. Prt_On and Release_On persist between polls so
 * that a held button gives one command.
 */
#include "testrun/select_fun.h"

#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "platform/port_io.h"
#include "platform/state.h"
#include "ui/keyboard.h"
#include "ui/keys.h"

int Redo;

namespace {
int Prt_On, Release_On;

void Reset() { Redo = Prt_On = Release_On = 0; }
const bool Registered = plat::Register_Reset(&Reset, 40);

int Panel() { return plat::Inp(Active_Fix_In()); }

// The bit reads 1 on five reads in a row, with a wait of 500 timer counts
// before each of the last three.
bool Confirmed(int Mask) {
  for (int I = 0; I < 5; ++I) {
    if (I >= 2) Hard_Delay(500);
    if (!(Panel() & Mask)) return false;
  }
  return true;
}
}  // namespace

void Select_Fun_Reset() { Reset(); }

int Check_Start() {
  int In = Panel();
  if (!(In & FIX_USW)) return 0;
  if (Test_Enable == 1) {
    if (Confirmed(FIX_USW)) {
      Redo = (Panel() & FIX_REDO) ? 1 : 0;
      return K_F1;
    }
    return 0;
  }
  Redo = (In & FIX_REDO) ? 1 : 0;
  return Redo ? K_F1 : 0;
}

int Check_Other() {
  // Waits for a button reported by an earlier poll to be let go; without this it would be reported
  // again.
  if (Prt_On) {
    while (Panel() & FIX_PRINT) {
    }
    Prt_On = 0;
  }
  if (Release_On) {
    while (Panel() & FIX_RELEASE) {
    }
    Release_On = 0;
  }
  int Cmd = 0;
  if ((Panel() & FIX_RELEASE) && Confirmed(FIX_RELEASE)) {
    Release_On = 1;
    if (Test_Enable) Cmd = K_F5;
  }
  if ((Panel() & FIX_PRINT) && Confirmed(FIX_PRINT)) {
    Prt_On = 1;
    // Print replaces a Release command found in the same poll.
    Cmd = K_F7;
  }
  return Cmd;
}

int Select_Fun(int Pre_Result) {
  int Cmd = Scan_Char();
  if (!Cmd && Exist_Meas_Card(0)) {
    Cmd = Pre_Result;
    if (!Cmd) Cmd = Check_Start();
  }
  // Arming needs one poll with FIX_USW at 0, so a fixture that is already closed does not arm the
  // test.
  if (!Test_Enable && Exist_IO_Card(0)) Test_Enable = (Panel() & FIX_USW) ? 0 : 1;
  if (!Cmd && Exist_IO_Card(0)) Cmd = Check_Other();
  if (IO_Flag == 1 && !Cmd && Test_Enable) IO_2nd = !IO_2nd;
  return Cmd;
}

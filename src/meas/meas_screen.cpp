/*
 * Hands a caution to the installed handler, or appends it to a log while none is installed; the
 * registered reset clears both handler and log.
 */
#include "meas/meas_screen.h"

#include "platform/state.h"

namespace {
MEAS_SCREEN Screen;
std::vector<Meas_Text> Log;
void Reset() {
  Screen = {};
  Log.clear();
}
const bool Registered = plat::Register_Reset(&Reset, 30);
}  // namespace

void Set_Meas_Screen(const MEAS_SCREEN& S) { Screen = S; }

void Meas_Caution(int X, int Y, const char* Text) {
  if (Screen.Caution) return Screen.Caution(X, Y, Text);
  Log.push_back({X, Y, Text});
}

const std::vector<Meas_Text>& Meas_Screen_Log() { return Log; }

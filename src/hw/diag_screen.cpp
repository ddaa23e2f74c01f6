/*
 * Passes diagnostics window calls to the installed handlers and records in Log those whose handler
 * is null. The choice is made call by call, so a partly filled DIAG_SCREEN gives a mix of both.
 * Reset drops the handlers and Log together.
 */
#include "hw/diag_screen.h"

#include "platform/state.h"

namespace {
DIAG_SCREEN Screen;
std::vector<Diag_Text> Log;
void Reset() {
  Screen = {};
  Log.clear();
}
const bool Registered = plat::Register_Reset(&Reset, 30);
}  // namespace

void Set_Diag_Screen(const DIAG_SCREEN& S) { Screen = S; }

void Diag_Open(int X1, int Y1, int X2, int Y2) {
  if (Screen.Open) return Screen.Open(X1, Y1, X2, Y2);
  Log.push_back({X1, Y1, "<open>"});
}

void Diag_Clear() {
  if (Screen.Clear) return Screen.Clear();
  Log.push_back({0, 0, "<clear>"});
}

void Diag_Print(int X, int Y, const char* Text) {
  if (Screen.Print) return Screen.Print(X, Y, Text);
  // Repeated progress figures at one place keep only the latest.
  if (!Log.empty() && Log.back().X == X && Log.back().Y == Y) {
    Log.back().Text = Text;
    return;
  }
  Log.push_back({X, Y, Text});
}

void Diag_Close() {
  if (Screen.Close) return Screen.Close();
  Log.push_back({0, 0, "<close>"});
}

const std::vector<Diag_Text>& Diag_Log() { return Log; }

std::string Diag_Text_At(int X, int Y) {
  // Searching from the newest entry gives a reprinted place its latest text; a later "<clear>"
  // does not hide it.
  for (auto It = Log.rbegin(); It != Log.rend(); ++It)
    if (It->X == X && It->Y == Y) return It->Text;
  return "";
}

// Output of the diagnostics windows. The user-interface kernel installs the
// handlers (window with border, positioned text); until then, and in tests,
// every window and text is recorded.
#pragma once
#include <string>
#include <vector>

struct DIAG_SCREEN {
  void (*Open)(int X1, int Y1, int X2, int Y2) = nullptr;  // colour Tev.Messg, border 1
  void (*Clear)() = nullptr;
  void (*Print)(int X, int Y, const char* Text) = nullptr;  // characters only
  void (*Close)() = nullptr;
};

void Set_Diag_Screen(const DIAG_SCREEN& S);

void Diag_Open(int X1, int Y1, int X2, int Y2);
void Diag_Clear();
void Diag_Print(int X, int Y, const char* Text);
void Diag_Close();

struct Diag_Text {
  int X, Y;
  std::string Text;  // "<open>", "<clear>" and "<close>" mark the window calls
};
const std::vector<Diag_Text>& Diag_Log();
// The last text printed at (X, Y), "" if none.
std::string Diag_Text_At(int X, int Y);

// Output of the measuring code on the screen: the high-voltage caution of a
// discharge step. The user-interface kernel installs the handler (the text in
// the caution colour at a position); until then, and in tests, every caution
// is recorded.
#pragma once
#include <string>
#include <vector>

struct MEAS_SCREEN {
  void (*Caution)(int X, int Y, const char* Text) = nullptr;
};

void Set_Meas_Screen(const MEAS_SCREEN& S);

void Meas_Caution(int X, int Y, const char* Text);

struct Meas_Text {
  int X, Y;
  std::string Text;
};
const std::vector<Meas_Text>& Meas_Screen_Log();

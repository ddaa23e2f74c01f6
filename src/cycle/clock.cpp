#include <cstdint>

#include "cycle/test_cycle.h"
#include "platform/state.h"
#include "ui/video.h"

namespace {
uint16_t Clk_Cnt;  // milliseconds of the run, wrapping after 65.535 s
int Clk_Active;    // re-entry guard

void Reset() { Clk_Cnt = 0, Clk_Active = 0; }
const bool Registered = plat::Register_Reset(&Reset, 40);

void Put(int Col, char C) {
  if (Line_Start[0]) Line_Start[0][Col * 2] = C;
}
}  // namespace

void Clock_Reset() { Reset(); }
unsigned Clock_Count() { return Clk_Cnt; }

void Clock() {
  if (Clk_Active) return;
  Clk_Active = 1;
  Clk_Cnt = static_cast<uint16_t>(Clk_Cnt + 54);
  // Hundredths of a second from the right, straight into the page: units
  // at column 73, tens at 72, the point at 71, then 70 and 69; what is
  // left of " 0.00" underneath shows through.
  unsigned N = Clk_Cnt / 10u;
  int Col = 73;
  for (int Digit = 0; Digit < 4 && N; ++Digit) {
    if (Digit == 2) Put(Col--, '.');
    Put(Col--, static_cast<char>('0' + N % 10));
    N /= 10;
  }
  Clk_Active = 0;
}

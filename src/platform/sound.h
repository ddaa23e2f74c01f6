// The PC speaker: counter 2 of the PC's 8254 (ports 0x42, 0x43) gated by
// port 0x61. Each tone is recorded with its length in BIOS ticks; the front
// end may ring the terminal bell for it.
#pragma once
#include <cstdint>
#include <vector>

namespace plat {

struct Tone_Record {
  unsigned Hz;            // 1193180 / divisor
  std::uint32_t Ticks;    // BIOS ticks the speaker was on
};

void Speaker_Outp(int Port, int Value);  // 0x42, 0x43, 0x61
int Speaker_Inp(int Port);               // 0x61 (gate bits), 0x42

const std::vector<Tone_Record>& Tones();
void Clear_Tones();

// Called when the speaker is switched on (front end: terminal bell).
using Bell_Fn = void (*)(unsigned Hz);
void Set_Bell(Bell_Fn Fn);

}  // namespace plat

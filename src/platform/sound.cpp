/*
 * Emulates the speaker ports: bytes sent to 0x42 build a divisor, and setting both low bits of
 * 0x61 starts a tone that ends when either is cleared. A tone is logged only when it ends, with
 * the divisor in force then, while the bell is called at its start.
 */
#include "platform/sound.h"

#include "platform/bios_ticks.h"
#include "platform/state.h"

namespace plat {
namespace {
std::vector<Tone_Record> Log;
Bell_Fn Bell = nullptr;
int Port61 = 0;
unsigned Divisor = 0;
bool Low_Next = true;   // counter 2 takes low byte, then high byte
std::uint32_t On_Since = 0;

void Reset() {
  Log.clear();
  Bell = nullptr;
  Port61 = 0;
  Divisor = 0;
  Low_Next = true;
  On_Since = 0;
}
const bool Registered = Register_Reset(&Reset, 0);

unsigned Hz_Of(unsigned D) { return D ? 1193180u / D : 0; }
}  // namespace

void Speaker_Outp(int Port, int Value) {
  Value &= 0xFF;
  switch (Port) {
    case 0x43:
      if ((Value & 0xC0) == 0x80) Low_Next = true;  // counter 2 selected
      break;
    case 0x42:
      // Divisor 1193 (0x04A9) arrives as 0xA9, then 0x04, and gives 1193180 / 1193 = 1000 Hz.
      if (Low_Next) Divisor = (Divisor & 0xFF00) | Value;
      else Divisor = (Divisor & 0x00FF) | (Value << 8);
      Low_Next = !Low_Next;
      break;
    case 0x61: {
      bool Was_On = (Port61 & 3) == 3;
      bool On = (Value & 3) == 3;
      Port61 = Value;
      if (On && !Was_On) {
        On_Since = Bios_Ticks();
        // A counter loaded with 0 counts 65536, which is about 18 Hz.
        if (Bell) Bell(Hz_Of(Divisor ? Divisor : 0x10000));
      } else if (!On && Was_On) {
        std::uint32_t Now = Bios_Ticks();
        // Adding a day first keeps the difference from going below zero when the tick count
        // restarts at midnight.
        std::uint32_t Len = (Now + Ticks_Per_Day - On_Since) % Ticks_Per_Day;
        Log.push_back({Hz_Of(Divisor ? Divisor : 0x10000), Len});
      }
      break;
    }
    default:
      break;
  }
}

int Speaker_Inp(int Port) {
  if (Port == 0x61) return Port61;
  return 0;
}

const std::vector<Tone_Record>& Tones() { return Log; }
void Clear_Tones() { Log.clear(); }
void Set_Bell(Bell_Fn Fn) { Bell = Fn; }

}  // namespace plat

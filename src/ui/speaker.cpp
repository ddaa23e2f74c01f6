#include "ui/speaker.h"

#include <cstdint>

#include "platform/console_out.h"
#include "platform/pc_ports.h"
#include "platform/text_page.h"
#include "platform/vclock.h"

void Soft_Delay(long Time) {
  long Ticks = Time * 182 / 1000;
  if (Ticks <= 0) return;
  std::uint32_t Start = plat::Bios_Ticks();
  for (;;) {
    std::uint32_t Now = plat::Bios_Ticks();
    long Elapsed = static_cast<long>((Now + plat::Ticks_Per_Day - Start) % plat::Ticks_Per_Day);
    if (Elapsed >= Ticks) return;
    plat::Page_Flush(false);
    plat::Tick_Wait_Hint();
  }
}

void Beep(unsigned Tone, unsigned Time) {
  // A tone below 19 Hz does not fit the counter (and 0 would divide by zero):
  // the time passes in silence.
  if (Tone < 19) return Soft_Delay(Time);
  unsigned Divisor = 1193180u / Tone;
  plat::Pc_Outp(0x43, 0xB6);
  plat::Pc_Outp(0x42, Divisor & 0xFF);
  plat::Pc_Outp(0x42, (Divisor >> 8) & 0xFF);
  plat::Pc_Outp(0x61, plat::Pc_Inp(0x61) | 3);
  Soft_Delay(Time);
  plat::Pc_Outp(0x61, plat::Pc_Inp(0x61) & 0xFC);
}

#include "testrun/alarm.h"

#include "hw/ict_bus.h"
#include "model/program.h"
#include "ui/speaker.h"

namespace {

enum { Sound_Off = 0, Sound_Pc = 1, Sound_Ict = 2 };

// One tone on the chosen device; Pc_Time is the speaker's duration, the
// beeper takes units of 10 ms.
void Tone(int Device, unsigned Freq, unsigned Pc_Time, int Ict_Time) {
  if (Device == Sound_Pc) Beep(Freq, Pc_Time);
  else if (Device == Sound_Ict) Amp_Beep(int(Freq), Ict_Time);
}

}  // namespace

void Alarm(int Alarm_Type) {
  int Device = Setup.Sys.Sound;
  switch (Alarm_Type) {
    case 0:
      Tone(Device, 800, 20, 5);
      break;
    case 1:
    case 2:
      Tone(Device, 800, 30, 30);
      Tone(Device, 600, 35, 35);
      Tone(Device, 450, 40, 40);
      break;
    case 3:
      Beep(1000, 10);
      Beep(500, 10);
      break;
    case 4:
      if (Device != Sound_Off) Beep(2000, 10);
      break;
    case 5:
      if (Device != Sound_Off) Beep(300, 10);
      break;
    default:
      break;
  }
}

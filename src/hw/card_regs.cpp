/*
 * Changes card settings by editing a shadow word and sending it, since the registers can't be read
 * back, and derives the sine and integration timing from the counters it loads. Set_Std_Freq first
 * sets the sine and then the gate, because Sync_Work_Cnt computes with the Sine_Freq that was
 * really reached. Exist_Sync_Timer uses the same path to test the gate.
 */
#include "hw/card_regs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "hw/ict_bus.h"
#include "platform/state.h"
#include "platform/vclock.h"

SRC Src;
METER Meter;
DRV Drv;
int Freq_Idx;
float Sine_Freq, Sync_Int_Time, Off_Times;
const int Point2Div[4] = {1024, 256, 128, 64};

namespace {
constexpr float Osc_Hz = 6400000.0f;
int Sync_Found;

void Reset() {
  Src.Wfunc = Meter.Wfunc = Drv.Wfunc = 0;
  Freq_Idx = -3;
  Sine_Freq = 1020;
  Sync_Int_Time = 0;
  Off_Times = 0;
  Sync_Found = 0;
}
const bool Registered = plat::Register_Reset(&Reset, 30);
}  // namespace

void Write_Src_Lo() { ICT_Outp(REG_SRC_LO, Src.Wfunc); }
void Write_Src_Hi() { ICT_Outp(REG_SRC_HI, Src.Wfunc); }
void Write_Meter() { ICT_Outp(REG_METER, Meter.Wfunc); }

int Sync_Gate_Status() {
  // This read-back command latches the status of counter 2 but not its count, so it has to come
  // right before the read.
  ICT_Outp(REG_CNT_CTRL, 0xE8);
  return ICT_Inp(BUS_CMD | (REG_CNT0 + 2));
}

void Set_VmPrAmp(int Gain) {
  Meter.Func.VmPrAmp = Gain & 3;
  ICT_Outp(REG_METER_LO, Meter.Wfunc);
}

void Set_Imscale(int Scale) {
  Meter.Func.Imscale = Scale & 7;  // the 3-bit field
  ICT_Outp(REG_METER_HI, Meter.Wfunc);
}

void Set_GuadSel(int Guard) {
  Meter.Func.GuadSel = Guard & 7;
  ICT_Outp(REG_METER_HI, Meter.Wfunc);
}

void Set_Vmeter(int P, int N) {
  Meter.Func.VmeterP = P & 7;
  Meter.Func.VmeterN = N & 7;
  ICT_Outp(REG_METER, Meter.Wfunc);
}

void Set_Std_Freq(int F_Idx) {
  if (F_Idx == Freq_Idx) return;
  int Ppc = F_Idx == 3 ? 3 : 2;
  // Index 1 integrates over a quarter of a mains period, the others over a whole one: 5 ms and 20
  // ms at 50 Hz. The index -1 is replaced only after this, so it runs frequency 1 with the whole
  // period.
  float Int_Time = F_Idx == 1 ? 1 / (4 * Power_Freq) : 1 / Power_Freq;
  if (F_Idx == -1) F_Idx = 1;
  Set_Sine_Freq(0, Ppc, F_Idx);
  Sync_Work_Cnt(Int_Time);
  Src.Func.Ang = F_Idx < 3 ? 1 : 0;
  ICT_Outp(REG_SRC_LO, Src.Wfunc);
}

// An index from 0 to 3 overrides Freq. Sin_Div -1 searches for the closest divider and -2 keeps
// the present one. Returns the frequency reached, or -1 below 1 Hz with the dividers untouched.
float Set_Sine_Freq(float Freq, int Sin_Div, int F_Idx) {
  if (F_Idx >= 0 && F_Idx <= 3) {
    Freq_Idx = F_Idx;
    Freq = AC_Freq[F_Idx];
  } else {
    Freq_Idx = -3;
  }
  if (Freq < 1) return -1;
  if (Sin_Div == -1) {
    float Best = 0;
    for (int I = 0; I < 4; ++I) {
      // For 1000 Hz, 1024 points give a divisor of 6 and 1041.7 Hz, while 256 points give 25 and
      // exactly 1000 Hz. On a tie the earlier entry, with more points, stays.
      long D = static_cast<long>(Osc_Hz / (Point2Div[I] * Freq));
      float Got = Osc_Hz / (Point2Div[I] * static_cast<float>(std::max(D, 1L)));
      float Dist = std::abs(Got - Freq);
      if (I == 0 || Dist < Best) {
        Best = Dist;
        Sin_Div = I;
      }
    }
  } else if (Sin_Div == -2) {
    Sin_Div = Src.Func.Div;
  }
  Sin_Div &= 3;
  long Divide = static_cast<long>(Osc_Hz / (Point2Div[Sin_Div] * Freq));
  Src.Func.Div = Sin_Div;
  ICT_Outp(REG_SRC_LO, Src.Wfunc);
  Src.Func.ClkSel = Divide < 2 ? 1 : 0;
  ICT_Outp(REG_SRC_LO, Src.Wfunc);
  Init_Src_8254(0, 2, static_cast<unsigned>(Divide));
  Sine_Freq = Osc_Hz / (Point2Div[Sin_Div] * static_cast<float>(std::max(Divide, 1L)));
  return Sine_Freq;
}

float Sync_Work_Cnt(float Int_Time) {
  // A sine period is 32 ticks, and the time is rounded to whole periods: 1000 Hz over 5 ms gives 5
  // periods, 160 ticks, loaded as 2 times 80. When not even one period fits, long integrations
  // take half a period.
  long Ticks = static_cast<long>(Sine_Freq * Int_Time + 0.5f) * 32;
  if (Ticks < 32) Ticks = Int_Time > 0.01f ? 16 : 32;
  Ticks -= Ticks % (Int_Time > 0.01f ? 16 : 32);
  long Prescale = std::max(Ticks >> 16, 2L);
  Init_Src_8254(1, 3, static_cast<unsigned>(Prescale));
  Init_Src_8254(2, 1, static_cast<unsigned>(Ticks / Prescale));
  Sync_Int_Time = Ticks / (32 * Sine_Freq);
  Off_Times = Sync_Int_Time / Std_Sync_Time;
  return Sync_Int_Time;
}

int Exist_Sync_Timer(int Op) {
  if (Op != -1) return Sync_Found;
  Sync_Found = 0;
  if (!Exist_Meas_Card(0)) return 0;
  Src.Func.Osc = 1;
  ICT_Outp(REG_SRC_LO, Src.Wfunc);
  Src.Func.Sinout = 1;
  ICT_Outp(REG_SRC_LO, Src.Wfunc);
  Src.Func.SynStart = 1;
  ICT_Outp(REG_SRC_HI, Src.Wfunc);
  Src.Func.Discharg = 1;
  ICT_Outp(REG_SRC_HI, Src.Wfunc);
  Hard_Delay(400000);
  Set_Std_Freq(-1);
  Wait_Tick_Edge();
  uint32_t T0 = plat::Bios_Ticks();
  // Restart the synchronous gate.
  Src.Func.Sinout = 0;
  ICT_Outp(REG_SRC_LO, Src.Wfunc);
  Src.Func.SynStart = 0;
  ICT_Outp(REG_SRC_HI, Src.Wfunc);
  Src.Func.Sinout = 1;
  ICT_Outp(REG_SRC_LO, Src.Wfunc);
  Src.Func.SynStart = 1;
  ICT_Outp(REG_SRC_HI, Src.Wfunc);
  int Polls = 0, Status;
  do {
    Status = Sync_Gate_Status();
    // The timer counts as found if the gate goes low soon after the restart and is high again
    // after the next BIOS tick; a line stuck at either level fails one of the two.
    ++Polls;
  } while ((Status & 0x80) && Polls < 100);
  while (plat::Bios_Ticks() == T0) {
  }
  Status = Sync_Gate_Status();
  Sync_Found = Polls < 100 && (Status & 0x80) ? 1 : 0;
  Src.Func.Sinout = 0;
  ICT_Outp(REG_SRC_LO, Src.Wfunc);
  Src.Func.SynStart = 0;
  ICT_Outp(REG_SRC_HI, Src.Wfunc);
  return Sync_Found;
}

/*
 * Reads converter counts, takes the calibration offsets off them and turns them into microvolts.
 * Rd_ADC_Cnt does the conversions for the other readers; Rd_Channel sends the sample-and-hold and
 * synchronous channels to their own sequences and corrects the rest itself. A positive reading
 * count asks for offset correction, zero or a negative one for the raw mean. Offsets and units are
 * looked up by the gains now in Meter, so these must not change between a reading and its
 * conversion by AdcCnt_To_Vol.
 */
#include "hw/adc.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "hw/card_regs.h"
#include "hw/ict_bus.h"
#include "platform/port_io.h"
#include "platform/state.h"
#include "platform/vclock.h"

unsigned Pre_T1, Pre_T2;

namespace {
void Reset() { Pre_T1 = Pre_T2 = 0; }
const bool Registered = plat::Register_Reset(&Reset, 30);

// ADCSel lies in bits 8 to 11 of the word, so writing the high byte is enough.
void Select(int Channel) {
  Src.Func.ADCSel = Channel & 0xF;
  Write_Src_Hi();
}

// AdcCnt_To_Vol treats a count of 0 as a special case, so a corrected count that comes to 0
// becomes 1.
int Nonzero(int V) { return V == 0 ? 1 : V; }

// The calibration record of a channel and whether the channel inverts.
const STD_OFF_GAIN& Record(int Ch, bool* Inverted) {
  int Gv = Meter.Func.VmPrAmp, Gi = Meter.Func.ImPrAmp;
  *Inverted = true;
  switch (Ch) {
    case 0: *Inverted = false; return Vmdc;
    case 3: *Inverted = false; return Imdc;
    case 8: return VmPre[Gv];
    case 9: return VmHold[Gv];
    case 10: return Sync[Gv].VmX;
    case 11: *Inverted = Src.Func.Ang != 3; return Sync[Gv].VmY;
    case 12: return ImPre[Gi];
    case 13: return ImHold[Gi];
    case 14: return Sync[Gi].ImX;
    case 15: *Inverted = Src.Func.Ang != 3; return Sync[Gi].ImY;
    default: *Inverted = false; return Dir_Adc;
  }
}
}  // namespace

// Averages at least one conversion and forces the low two bits of the mean to 01: a mean of 1002
// gives 1001. A result is thus never 0, and the -1 returned when a conversion does not finish
// within 20 polls can't be mistaken for a mean.
int Rd_ADC_Cnt(int N) {
  N = std::abs(N);
  int32_t Total = 0, Count = 0;
  bool Ran_Out = false;
  do {
    ICT_Outp(BUS_CMD | REG_ADC_START, 0);
    plat::Outp(Ict_Ctrl, 0x80 | REG_ADC_HI);  // read cycle
    bool Done = false;
    for (int Poll = 0; Poll < 20 && !Done; ++Poll) {
      plat::Outp(Ict_Bus_Ctrl, 0x0E);
      Done = plat::Inp(Ict_Data_H) & 1;
      plat::Outp(Ict_Bus_Ctrl, 0x0F);
    }
    Ran_Out = !Done;
    Total += static_cast<int16_t>(ICT_Inp(BUS_RD_PAIR | REG_ADC_HI));
    ++Count;
  } while (Count < N && !Ran_Out);
  if (Ran_Out) return -1;
  return ((Total / Count) & ~3) + 1;
}

int Rd_Channel(int Channel, int N) {
  Channel &= 0xF;
  Select(Channel);
  switch (Channel) {
    case 9: return Rd_SH_Adc(9, N).Sh.Vol;
    case 13: return Rd_SH_Adc(0xD00, N).Sh.Cur;
    case 10: return Rd_Sync_Adc(1, N).Sync.VmX;
    case 11: return Rd_Sync_Adc(2, N).Sync.VmY;
    case 14: return Rd_Sync_Adc(4, N).Sync.ImX;
    case 15: return Rd_Sync_Adc(8, N).Sync.ImY;
    default: break;
  }
  bool Inv;
  int Offset = N > 0 ? Record(Channel, &Inv).Offset : 0;
  return Nonzero(Rd_ADC_Cnt(N) - Offset);
}

// The high byte of Channel asks for the current, the low byte for the voltage; 0x0D09 reads both.
// Both conversions happen under one hold, so the two values belong to the same instant.
SH_SYNC Rd_SH_Adc(int Channel, int N) {
  SH_SYNC R{};
  ICT_Outp(BUS_CMD | REG_ADC_HI, 0);  // sample-and-hold to hold
  Hard_Delay(40);
  bool Cur = Channel & 0xFF00, Vol = Channel & 0xFF;
  if (Cur) {
    Select(13);
    R.Sh.Cur = Rd_ADC_Cnt(N);
  }
  if (Vol) {
    Select(9);
    R.Sh.Vol = Rd_ADC_Cnt(N);
  }
  if (N > 0) {
    if (Cur) R.Sh.Cur = Nonzero(R.Sh.Cur - ImHold[Meter.Func.ImPrAmp].Offset);
    if (Vol) R.Sh.Vol = Nonzero(R.Sh.Vol - VmHold[Meter.Func.VmPrAmp].Offset);
  }
  ICT_Outp(BUS_CMD | REG_ADC_LO, 0);  // sample-and-hold to track
  return R;
}

SH_SYNC Rd_Sync_Adc(int Type, int N) {
  uint32_t T0 = plat::Bios_Ticks();
  Src.Func.Sinout = 1;
  Write_Src_Lo();
  // The settling time follows the sine period: 1000 Hz gives 20, low frequencies stop at 25 and
  // those above 5000 Hz use 4. The current range then stretches or halves it.
  int D = Sine_Freq > 5000 ? 4 : std::min(static_cast<int>(20000 / std::trunc(Sine_Freq)), 25);
  if (Meter.Func.Imscale == 1)
    D *= 4;
  else if (Meter.Func.Imscale > 2)
    D /= 2;
  Hard_Delay(static_cast<unsigned long>(75 * D * 8));
  Src.Func.Discharg = 0;
  Write_Src_Hi();
  Src.Func.SynStart = 1;
  Write_Src_Hi();
  int Polls = 0;
  // Waits for the gate to go low, then for it to go high again at the end of the integration. The
  // second wait is bounded by four BIOS ticks counted from entry, so a stuck gate can't hang the
  // reading.
  while (Polls < 100) {
    ++Polls;
    if (!(Sync_Gate_Status() & 0x80)) break;
  }
  while (!(Sync_Gate_Status() & 0x80) && plat::Ticks_Between(T0, plat::Bios_Ticks()) < 4) {
  }
  Src.Func.Sinout = 0;
  Write_Src_Lo();
  static const int Chan[4] = {10, 11, 14, 15};
  int V[4] = {0, 0, 0, 0};
  for (int B = 0; B < 4; ++B) {
    if (!(Type >> B & 1)) continue;
    Select(Chan[B]);
    V[B] = Rd_ADC_Cnt(N);
    if (N > 0) {
      int Gv = Meter.Func.VmPrAmp, Gi = Meter.Func.ImPrAmp;
      float K;
      if (Src.Func.Ang == 3) {
        const STD_OFF_GAIN* Rec[4] = {&Sync[Gv].VmX, &Sync[Gv].VmY, &Sync[Gi].ImX, &Sync[Gi].ImY};
        K = static_cast<float>(Rec[B]->Offset);
      } else {
        const int Off[4] = {Sync_Off.Sync.VmX, Sync_Off.Sync.VmY, Sync_Off.Sync.ImX, Sync_Off.Sync.ImY};
        K = static_cast<float>(Off[B]);
      }
      // The synchronous offset grows with the integration time. With a count of 1000, a direct
      // offset of 5, K of 2 and Off_Times of 10, the result is 1000 - (5 + 20) = 975. A result out
      // of range leaves the raw count in place.
      float C = std::trunc(static_cast<float>(V[B]) - (static_cast<float>(Dir_Adc.Offset) + K * Off_Times));
      if (C > -32767 && C < 32767) V[B] = Nonzero(static_cast<int>(C));
    }
  }
  Src.Func.SynStart = 0;
  Write_Src_Hi();
  Src.Func.Discharg = 1;
  Write_Src_Hi();
  SH_SYNC R{};
  // V is in channel order VmX, VmY, ImX, ImY, but SYNC_VAL puts ImX second, hence the swapped
  // middle indices.
  R.Sync = {V[0], V[2], V[1], V[3]};
  return R;
}

// Sorts the readings as they arrive and averages the middle one with its neighbours, so single
// outliers drop out. Five readings use sorted entries 1 to 3; two use both, and one stands alone.
int Rd_Mid_Mean_Adc(int Channel, int Max_Rd) {
  Max_Rd = std::max(std::min(Max_Rd, 50), 1);
  int Table[50];
  for (int I = 0; I < Max_Rd; ++I) {
    Hard_Delay(1600);
    int V = Rd_Channel(Channel, 3);
    int J = I;
    while (J > 0 && Table[J - 1] > V) {
      Table[J] = Table[J - 1];
      --J;
    }
    Table[J] = V;
  }
  int M = Max_Rd / 2, Sum = Table[M], Num = 1;
  if (M >= 1) Sum += Table[M - 1], ++Num;
  if (M < Max_Rd - 1) Sum += Table[M + 1], ++Num;
  return ((Sum / Num) & ~3) + 1;
}

float AdcCnt_To_Vol(int Adc_Cnt, int Adc_Port) {
  if (Adc_Cnt == 0) return 1.0E-30f;
  bool Inverted;
  const STD_OFF_GAIN& R = Record(Adc_Port > 15 || Adc_Port < 0 ? 7 : Adc_Port, &Inverted);
  int Plus = Inverted ? 0 : 1;
  int32_t V;
  if (R.Unit[0] == 0) {
    V = -1;
  } else {
    // In extended precision, as the converter's unit is applied: 32767 counts
    // at the nominal unit are 4 999 999 uV, not a rounded 5 000 000.
    double C = Adc_Cnt;
    if (Adc_Port == 10 || Adc_Port == 11 || Adc_Port == 14 || Adc_Port == 15) C /= Off_Times;
    // The unit is taken with the sign of the count, so the product is a magnitude and the sign is
    // set at the end. At the nominal unit 100 counts are 15259 uV, returned as positive on channel
    // 3 and as negative on an inverting channel.
    float U = Adc_Cnt > 0 ? std::max(R.Unit[0], R.Unit[1]) : std::min(R.Unit[0], R.Unit[1]);
    // A synchronous count over no integration (a frequency index outside the
    // table, as a crafted program may hold) saturates instead of overflowing.
    const double P = C * U;
    // The limits are symmetric because the value may be negated below, which would overflow for
    // the smallest 32-bit integer.
    constexpr double Lim = 2147483647.0;
    V = std::isnan(P) ? INT32_MAX : P >= Lim ? INT32_MAX : P <= -Lim ? -INT32_MAX : static_cast<int32_t>(P);
  }
  return static_cast<float>(Plus == (Adc_Cnt > 0) ? V : -V);
}

SH_SYNC Vol_Timer(int Option, unsigned long* Perior) {
  if (Option == -1) {
    Src.Func.Div = 3;
    Write_Src_Lo();
    Src.Func.ClkSel = 1;
    Write_Src_Lo();
    // Counters 1 and 2 are taken over here, so the standard frequency is marked as none; otherwise
    // Set_Std_Freq would return early for the old index and leave them unprogrammed.
    Freq_Idx = -3;
    Off_Times = -1;
    Src.Func.Sinout = 1;
    Write_Src_Lo();
    Src.Func.SynStart = 1;
    Write_Src_Hi();
    Init_Src_8254(2, 2, 0);
    Init_Src_8254(1, 2, 2);
    Hard_Delay(1600);
    Init_Src_8254(1, 2, 16000);
  }
  // Latches counter 2 and then counter 1 before the conversions, so the times read afterwards are
  // those of the hold and not of the end of the reading.
  ICT_Outp(REG_CNT_CTRL, 0x80);
  ICT_Outp(REG_CNT_CTRL, 0x40);
  SH_SYNC Adc = Rd_SH_Adc(0x0D09, 1);
  unsigned T2 = static_cast<unsigned>(ICT_Inp(BUS_RD_TWICE | (REG_CNT0 + 2))) & 0xFFFF;
  unsigned T1 = static_cast<unsigned>(ICT_Inp(BUS_RD_TWICE | (REG_CNT0 + 1))) & 0xFFFF;
  if (Option == -3 && Perior) {
    uint16_t P;
    // The counters run down, counter 1 from 16000. Going from 100 to 15900 means it wrapped: 100 +
    // 16000 - 15900 = 200 counts, with one borrowed from the counter 2 difference.
    if (Pre_T1 < T1) {
      P = static_cast<uint16_t>(Pre_T1 + 16000 - T1);
      Pre_T2 = (Pre_T2 - 1) & 0xFFFF;
    } else {
      P = static_cast<uint16_t>(Pre_T1 - T1);
    }
    *Perior = P + static_cast<unsigned long>(static_cast<uint16_t>(Pre_T2 - T2)) * 16000ul;
  }
  Pre_T1 = T1;
  Pre_T2 = T2;
  if (Option == -1) {
    Src.Func.Sinout = 0;
    Write_Src_Lo();
  }
  return Adc;
}

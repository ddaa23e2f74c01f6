#include "meas/meas_semi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "hw/adc.h"
#include "hw/ict_bus.h"
#include "hw/rlc.h"
#include "hw/source.h"
#include "hw/switch_matrix.h"
#include "meas/meas_hv.h"
#include "meas/meas_rlc.h"
#include "meas/measure.h"
#include "model/program.h"
#include "model/ranges.h"

namespace {

// The step's delay wait: Delay x 10 ms, or 1 ms when there is none.
void Delay_Wait(int Delay) { Hard_Delay(Delay > 0 ? static_cast<unsigned long>(Delay) * 80000UL : 8000UL); }

// The diode attributes used by the transistor searches.
constexpr H_ATTR D_ATTR{6, 0, 50, static_cast<int8_t>(0x80)};

// Settles before a diode reading; returns the number of tries.
int Settle(int Range, int Delay, long Spacing) {
  // A given delay is waited out once and counts as 0 tries; otherwise polling ends when Big_Cap
  // returns false, or after 20 tries.
  if (Delay > 0) {
    Wait_Charge(Range, Delay);
    return 0;
  }
  int Tries = 0;
  while (Tries < 20) {
    ++Tries;
    if (!Big_Cap(9, 16, Spacing)) break;
  }
  return Tries;
}

// Forward reading from the S-bus pin to the I-bus pin with the diode attributes.
int Diode_Between(int S_Pin, int I_Pin) {
  // Both contacts are opened again before returning, so successive calls can try different pin
  // pairs without an earlier pin staying connected.
  SH_SYNC Adc;
  Set_SW(SW_S, cw::Sw_On, Board_Pin(S_Pin));
  Set_SW(SW_I, cw::Sw_On, Board_Pin(I_Pin));
  int V = Meas_Diode(&Adc, D_ATTR, 0);
  Set_SW(SW_S, 0, Board_Pin(S_Pin));
  Set_SW(SW_I, 0, Board_Pin(I_Pin));
  return V;
}

// The limit is 1.00 V in 10 mV units: a junction reading 65 (0.65 V) conducts, a reading of 150
// does not.
bool Conducts(int V) { return V < 100; }

// Integer powers of two for the drive tables, without shifting by a
// negative count when a stored scale is out of its range.
int Pow2(int E) { return 1 << std::clamp(E, 0, 20); }

}  // namespace

int Meas_Diode(SH_SYNC* Adc, H_ATTR Attr, int Delay) {
  int Level, Range;
  // Up to scale 6 the level doubles with each step in range 2 (3 gives 800, 6 gives 6400); from 7
  // on, range 1 is used with a fixed level.
  if (Attr.Scale >= 8) {
    Level = 1500;
    Range = 1;
  } else if (Attr.Scale == 7) {
    Level = 1000;
    Range = 1;
  } else {
    Level = Pow2(Attr.Scale) * 100;
    Range = 2;
  }
  // From here Scale holds the source range instead of the step's drive number; Attr is a copy, so
  // the step keeps its own value.
  Attr.Scale = static_cast<int8_t>(Range);
  Set_Source(Attr, Level, -1);
  Set_VmPrAmp(Attr.Mode & BI_SRC ? 0 : 1);
  Set_Vmeter(0, 0);
  Set_Imscale(1);
  int Tries = Settle(Range, Delay, 100);
  int Count = Read_Vol_Count(Adc);
  if (std::abs(Count) > 30000 && !(Attr.Mode & BI_SRC)) {
    // Beyond the single-sided span: drive both sides, meter at 1/3.
    Attr.Mode = static_cast<int8_t>(Attr.Mode | BI_SRC);
    Set_Source(Attr, Level, -1);
    Set_VmPrAmp(0);
    Tries = Settle(Range, Delay, 150);
    Count = Read_Vol_Count(Adc);
  }
  // Microvolts become 10 mV units, with the fraction cut off: 654321 gives 65.
  int Result = static_cast<int>(AdcCnt_To_Vol(Count, 9) / 10000);
  Attr.Mode = static_cast<int8_t>(Attr.Mode | SRC_V_I);
  Set_Source(Attr, 0, 0);
  // A given delay or more than five polls suggests a part that holds charge. With the source set
  // to zero, this polls until Big_Cap returns false, at most 100 times.
  if (Delay > 0 || Tries > 5)
    for (int K = 0; K < 100; ++K)
      if (!Big_Cap(9, 16, 100)) break;
  return Result;
}

void Meas_D_IC(S_DATA* Cur, int Type) {
  if (Cur->Delay == AUTO_DELAY) Cur->Delay = static_cast<int16_t>(Get_Auto_Delay(10.0f));
  SH_SYNC Adc;
  Cur->Mea.Val = static_cast<float>(Meas_Diode(&Adc, Cur->Attr, Cur->Delay)) / 100;
  if (Type != MEAS_LEARN || Cur->Std.Val != 0) return;
  // Keeps pins, delay and first reading together, so that one assignment can undo the swap below.
  const S_DATA First = *Cur;
  // Learn the orientation: the other way round, through the pins' own sense contacts.
  Set_SW(SW_S, cw::Sw_On, 0);
  Set_SW(SW_I, cw::Sw_On, 0);
  Set_SW(SW_S, 0, Board_Pin(Cur->Pin1));
  Set_SW(SW_I, 0, Board_Pin(Cur->Pin2));
  std::swap(Cur->Pin1, Cur->Pin2);
  Set_SW(SW_S, cw::Sw_On, Board_Pin(Cur->Pin1));
  Set_SW(SW_I, cw::Sw_On, Board_Pin(Cur->Pin2));
  Set_SW(SW_S, 0, 0);
  Set_SW(SW_I, 0, 0);
  Cur->Mea.Val = static_cast<float>(Meas_Diode(&Adc, Cur->Attr, Cur->Delay)) / 100;
  Set_SW(SW_S, 0, Board_Pin(Cur->Pin1));
  Set_SW(SW_I, 0, Board_Pin(Cur->Pin2));
  // The lower voltage marks the forward direction: with 0.65 V first and 2.10 V swapped, the first
  // order returns. This has to follow the relay openings above, which need the swapped pin
  // numbers. On a tie the swapped order stays.
  if (First.Mea.Val < Cur->Mea.Val) *Cur = First;
  Cur->Std.Val = Cur->Mea.Val;
}

float Meas_Zener(S_DATA* Cur, int /*Type*/) {
  if (Cur->Delay == AUTO_DELAY) Cur->Delay = static_cast<int16_t>(Get_Auto_Delay(10.0f));
  SH_SYNC Adc;
  int V = Meas_Diode(&Adc, Cur->Attr, Cur->Delay);
  // The field is unsigned: a reading below zero is kept as 0, not wrapped.
  V = std::clamp(V, 0, 32767);
  Cur->Mea.Zen.V_zen = static_cast<uint16_t>(V);
  Set_SW(SW_S, 0, Board_Pin(Cur->Pin1));
  Set_SW(SW_I, 0, Board_Pin(Cur->Pin2));
  return static_cast<float>(V);
}

// Uses the two junctions of a transistor: an NPN base conducts towards both other pins, a PNP base
// is conducted into from both. Up to three readings decide, and a swap then puts the base into
// Guard[0]. The caller must connect pins only afterwards, since the step's pin numbers may have
// changed.
int Make_Sure_Base(S_DATA* Cur, int* Tr_NPN) {
  int NPN;
  if (Conducts(Diode_Between(Cur->Guard[0], Cur->Pin1))) {
    NPN = Conducts(Diode_Between(Cur->Guard[0], Cur->Pin2));
    // Guard[0] conducts into Pin1 but not into Pin2, so Pin1 is the base of a PNP.
    if (!NPN) std::swap(Cur->Pin1, Cur->Guard[0]);
  } else if (Conducts(Diode_Between(Cur->Pin1, Cur->Guard[0]))) {
    // Pin1 conducts into Guard[0]. If Pin2 does not, Pin1 is an NPN base; if it does, Guard[0] is
    // already the PNP base.
    NPN = Diode_Between(Cur->Pin2, Cur->Guard[0]) > 100;
    if (NPN) std::swap(Cur->Pin1, Cur->Guard[0]);
  } else {
    // No path either way between Guard[0] and Pin1 makes them collector and emitter, which leaves
    // Pin2 as the base.
    NPN = Conducts(Diode_Between(Cur->Pin2, Cur->Guard[0]));
    std::swap(Cur->Pin2, Cur->Guard[0]);
  }
  *Tr_NPN = NPN;
  return NPN;
}

void Learn_Vib(S_DATA* Cur, int /*Type*/, int Tr_NPN) {
  Cur->Attr.Mode = BI_SRC;
  Set_SW(SW_S, cw::Sw_On, Board_Pin(Cur->Guard[0]));
  Set_GuadSel(4);
  Set_Vmeter(1, 2);
  float Unit = std::fabs(VmHold[1].Unit[0]);
  // The limit is converted to converter counts once, so the loop can compare raw readings; a zero
  // unit would otherwise divide by zero.
  int T = Unit > 0 ? static_cast<int>(300000 / Unit) : 0;
  int I_Level = Tr_NPN ? 1000 : -1000, Factor = Tr_NPN ? 100 : -100;
  int Result[2];
  for (int O = 0; O < 2; ++O) {
    int On_I = O == 0 ? Cur->Pin1 : Cur->Pin2, On_G = O == 0 ? Cur->Pin2 : Cur->Pin1;
    Set_SW(SW_I, cw::Sw_On, Board_Pin(On_I));
    Set_SW(SW_G, cw::Sw_On, Board_Pin(On_G));
    Delay_Wait(Cur->Delay);
    int Last = 0;
    long Reading = T + 1L;
    // Raises the drive until the reading falls to the limit. Levels run 200, 400, 800 and so on up
    // to 6400, then stay at 10000 for steps 7 and 8, where step 8 changes the range instead. The
    // starting value T + 1 guarantees a first pass; a part that never gets there ends with 8.
    for (int S = 1; S <= 8 && Reading > T; ++S) {
      H_ATTR A = Cur->Attr;
      A.Scale = S > 7 ? 2 : 3;
      Set_Source(A, std::min(Pow2(S), 100) * Factor, I_Level);
      Set_VmPrAmp(1);
      if (Cur->Delay > 0) Hard_Delay(static_cast<unsigned long>(Cur->Delay) * 80000UL);
      Reading = std::labs(Rd_Channel(9, 1) + 1L);
      Last = S;
    }
    Result[O] = Last;
    Set_SW(SW_I, 0, Board_Pin(On_I));
    Set_SW(SW_G, 0, Board_Pin(On_G));
  }
  Cur->Attr.Scale = static_cast<int8_t>(Result[0]);
  // The orientation that needs less drive wins; on a tie the pins stay as they are.
  if (Result[1] < Result[0]) {
    std::swap(Cur->Pin1, Cur->Pin2);
    Cur->Attr.Scale = static_cast<int8_t>(Result[1]);
  }
  Cur->Std.Tr.V_ib = Tr_NPN ? 2 : 3;
  Set_SW(SW_S, 0, Board_Pin(Cur->Guard[0]));
  Hard_Delay(4000);
  Set_GuadSel(2);
  Set_Vmeter(0, 0);
}

void Meas_Vce(S_DATA* Cur, int /*Type*/, int Tr_NPN) {
  Set_SW(SW_S, cw::Sw_On, Board_Pin(Cur->Guard[0]));
  Set_SW(SW_I, cw::Sw_On, Board_Pin(Cur->Pin1));
  Set_SW(SW_G, cw::Sw_On, Board_Pin(Cur->Pin2));
  int S = Cur->Attr.Scale, Level, Range;
  // Up to scale 4 the level is four times the one Learn_Vib used for the same step: step 3 was
  // learned at 800 and is measured at 3200. Above that, range 2 takes over with smaller numbers,
  // capped at 10000.
  if (S > 4) {
    Level = std::min(Pow2(S + 2) * 10, 10000);
    Range = 2;
  } else {
    Level = Pow2(S + 2) * 100;
    Range = 3;
  }
  H_ATTR A = Cur->Attr;
  A.Scale = static_cast<int8_t>(Range);
  Set_Source(A, Tr_NPN ? Level : -Level, Tr_NPN ? 1000 : -1000);
  Set_GuadSel(4);
  Set_Vmeter(1, 2);
  Set_VmPrAmp(1);
  Delay_Wait(Cur->Delay);
  long Uv = static_cast<long>(AdcCnt_To_Vol(Rd_Channel(9, 1), 9));
  // The magnitude makes PNP readings positive, and the cap keeps them within the signed byte:
  // 200000 uV gives 20, while 1.27 V and more give 127.
  Cur->Mea.Tr.V_ce = static_cast<int8_t>(std::min(std::labs(Uv / 10000), 127L));
  Set_GuadSel(2);
  Set_Vmeter(0, 0);
  Set_SW(SW_S, 0, Board_Pin(Cur->Guard[0]));
  Set_SW(SW_I, 0, Board_Pin(Cur->Pin1));
  Set_SW(SW_G, 0, Board_Pin(Cur->Pin2));
  Hard_Delay(4000);
}

void Meas_Tr(S_DATA* Cur, int Type) {
  int NPN;
  // When testing, a polarity set in Flag (2 is NPN) goes before the learned V_ib. Learning always
  // probes the pins, because the base may have to be moved first.
  if (Type == MEAS_TEST) {
    NPN = Cur->Sts.Flag ? Cur->Sts.Flag == 2 : Cur->Std.Tr.V_ib == 2;
  } else if (Type == MEAS_LEARN) {
    Make_Sure_Base(Cur, &NPN);
  } else if (Type == MEAS_CHECK && Cur->Sts.Flag == 0) {
    NPN = Conducts(Diode_Between(Cur->Guard[0], Cur->Pin2));
  } else {
    NPN = Cur->Sts.Flag == 2;
  }
  if (Type == MEAS_LEARN || (Type == MEAS_CHECK && Cur->Std.Tr.V_ce == 0)) Learn_Vib(Cur, Type, NPN);
  Meas_Vce(Cur, Type, NPN);
}

void Meas_HFE(S_DATA* Cur, int Type) {
  // Zero also means "no verdict yet" further down: the gain is computed only if neither check has
  // stored an over-range value.
  Cur->Mea.Val = 0;
  bool NPN = Cur->Sts.Flag != 3;
  H_ATTR A = Cur->Attr;
  A.Mode = static_cast<int8_t>(0x80);
  Set_SW(SW_G, cw::Sw_On, Board_Pin(Cur->Pin2));
  Set_SW(SW_I, 0xA000, Board_Pin(Cur->Pin1));
  Set_SW(SW_S, cw::Sw_On, Board_Pin(Cur->Guard[0]));
  // Base current within 10 uA .. 10 mA (a value that is no number takes the low end).
  double Ib = Cur->Act.Val;
  Ib = std::isnan(Ib) ? 1e-5 : std::clamp(Ib, 1e-5, 0.01);
  int Level;
  // Each band scales the current so that the level stays roughly between 1000 and 10000: 50 uA,
  // 500 uA and 5 mA all give about 5000, at scales 4, 3 and 2.
  if (Ib <= 1e-4) {
    Level = static_cast<int>(Ib * 1e8);
    A.Scale = 4;
  } else if (Ib < 1e-3) {
    Level = static_cast<int>(Ib * 1e7);
    A.Scale = 3;
  } else {
    Level = static_cast<int>(Ib * 1e6);
    A.Scale = 2;
  }
  Set_Source(A, NPN ? Level : -Level, -1);
  int Collector = NPN ? 12500 : -12500;
  Set_I_Level(Collector);
  // The clamp also keeps the index into Im_DCR within 0 to 7.
  int Scale = std::clamp<int>(Cur->Attr.Scale, 0, 7);
  Set_Imscale(Scale);
  Set_GuadSel(4);
  Meter.Func.ImPrAmp = 1;
  Set_Vmeter(0, 2);
  Set_VmPrAmp(1);
  Delay_Wait(Cur->Delay);
  float Vbe = std::fabs(AdcCnt_To_Vol(Rd_Channel(9, 1), 9));
  if (Vbe > 2000000 || Vbe < 100000) {
    Cur->Mea.Val = -OVER_RANGE;  // no working base-emitter junction
  } else if (Type == MEAS_CHECK) {
    Set_Vmeter(1, 2);
    float Vce = std::fabs(AdcCnt_To_Vol(Rd_Channel(9, 1), 9));
    if (Vce < 200000) Cur->Mea.Val = OVER_RANGE;  // saturated
  }
  if (Cur->Mea.Val == 0) {
    // The voltage on channel 13 over the range's resistance gives the collector current: 10 mA at
    // a base current of 50 uA is a gain of 200. Gains below 1 are stored as 0.
    float Vc = std::fabs(AdcCnt_To_Vol(Rd_Channel(13, 1), 13)) / 1e6f;
    float Ic = Im_DCR[Scale] > 0 ? Vc / Im_DCR[Scale] : 0;
    float Gain = static_cast<float>(Ic / Ib);
    Cur->Mea.Val = Gain < 1 ? 0 : Gain;
  }
  Set_GuadSel(2);
  Set_Vmeter(0, 0);
  Set_SW(SW_G, 0, Board_Pin(Cur->Pin2));
  Set_SW(SW_I, 0x6000, Board_Pin(Cur->Pin1));
  Set_SW(SW_S, 0, Board_Pin(Cur->Guard[0]));
  Hard_Delay(4000);
}

void Meas_FET(S_DATA* Cur, int Type) {
  // The magnitude is kept; only +128 does not fit the signed byte (127).
  const int Mag = std::abs(static_cast<int>(Cur->Attr.Amp));
  if (Cur->Sts.Flag == 2) Cur->Attr.Amp = static_cast<int8_t>(-Mag);
  if (Cur->Sts.Flag == 3) Cur->Attr.Amp = static_cast<int8_t>(std::min(Mag, 127));
  Cur->Mea.Val = Read_R(Cur);
  // Above 1 megohm the channel counts as off. Only a step without a fixed polarity is turned
  // round, and it keeps the new sign whatever the second reading shows.
  if ((Type == MEAS_LEARN || Type == MEAS_CHECK) && Cur->Sts.Flag == 0 && Cur->Mea.Val > 1e6f) {
    // No conduction this way: the other source polarity, kept in the step.
    Cur->Attr.Amp = static_cast<int8_t>(-std::clamp<int>(Cur->Attr.Amp, -127, 127));
    Cur->Mea.Val = Read_R(Cur);
  }
}

void Meas_Photo(S_DATA* Cur, int Type) { Meas_Ph_Vce(Cur, Type); }

void Meas_Ph_Vce(S_DATA* Cur, int /*Type*/) {
  Set_SW(SW_S, cw::Sw_On, Board_Pin(Cur->Pin1));
  Set_SW(SW_I, cw::Sw_On, Board_Pin(Cur->Pin2));
  Set_SW(SW_G, cw::Sw_On, Board_Pin(Cur->Guard[0]));
  Set_SW(SW_G, cw::Sw_On, Board_Pin(Cur->Guard[1]));
  int Out = Cur->Attr.Scale >= 8 ? 10000 : Cur->Attr.Scale * 1000;
  // Input current in 10 uA units; outside 1-15 mA the default 5 mA.
  double X = static_cast<double>(Cur->Act.Val) * 1e5;
  // 5 mA gives 500. A value that is no number fails both comparisons and so takes the default too.
  int In = X >= 100 && X < 1501 ? static_cast<int>(X) : 500;
  // The two flag bits reverse input and output independently; the stored result is a magnitude, so
  // neither changes its sign.
  if (Cur->Sts.Flag & 1) In = -In;
  if (Cur->Sts.Flag & 2) Out = -Out;
  H_ATTR A = Cur->Attr;
  A.Scale = 3;
  Set_Source(A, Out, In);
  Set_Imscale(1);
  Set_GuadSel(4);
  Set_Vmeter(0, 2);
  Set_VmPrAmp(0);
  Delay_Wait(Cur->Delay);
  Cur->Mea.Val = std::fabs(AdcCnt_To_Vol(Rd_Channel(9, 1), 9) / 1e6f);
  Set_GuadSel(2);
  Set_Vmeter(0, 0);
  Set_SW(SW_S, 0, Board_Pin(Cur->Pin1));
  Set_SW(SW_I, 0, Board_Pin(Cur->Pin2));
  Set_SW(SW_G, 0, Board_Pin(Cur->Guard[0]));
  Set_SW(SW_G, 0, Board_Pin(Cur->Guard[1]));
  Hard_Delay(4000);
}

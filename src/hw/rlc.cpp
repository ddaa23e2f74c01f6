/*
 * Turns voltage and current readings of a driven part into resistance, inductance or capacitance,
 * and searches for the range and mode that suit it. Set_R_Mode or Set_LC_Mode sets up source and
 * meter from an H_ATTR, a settling wait follows, and the mode bits choose the AC, synchronous or
 * plain DC reader. The ratio of the two readings is then scaled by the range's resistor, with
 * OVER_RANGE of either sign for readings outside the range. The Search_ functions measure on trial
 * and write their choice back to the caller's H_ATTR. Src and Meter are shared, so the order of
 * register writes matters.
 */
#include "hw/rlc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "hw/adc.h"
#include "hw/card_regs.h"
#include "hw/ict_bus.h"
#include "hw/source.h"
#include "model/ranges.h"

const RLC_VALUE U_Flow = {-OVER_RANGE, -OVER_RANGE, OVER_RANGE};
const RLC_VALUE O_Flow = {OVER_RANGE, OVER_RANGE, -OVER_RANGE};

namespace {
// Mode is a signed byte: 0xC7 is held as -57, and the cast restores 199, so no sign bits reach the
// mask tests.
int Mode_Of(H_ATTR A) { return static_cast<uint8_t>(A.Mode); }
bool Cv(H_ATTR A) { return Mode_Of(A) & SRC_V_I; }
bool Ac(H_ATTR A) { return Mode_Of(A) & AC_DC; }
bool Syn(H_ATTR A) { return Mode_Of(A) & M_SYNC; }
int Range(int Scale) { return std::clamp(Scale, 0, 8); }

float Line_Period() { return 1 / Power_Freq; }

// A ratio of the voltage to the current reading, within 0.005-200 of the range.
float Ratio_Value(float V, float I, int Scale) {
  float Ratio = V / I;
  if (Ratio < 0.005f) return -OVER_RANGE;
  if (Ratio > 200) return OVER_RANGE;
  return Ratio * Im_DCR[Range(Scale)];
}
}  // namespace

void Set_R_Mode(H_ATTR Attr) {
  int S = Attr.Amp == 0 ? -2 : Attr.Amp * 100;
  Set_Source(Attr, S, -1);
  if (Ac(Attr)) {
    Set_Std_Freq(Attr.Freq);
  } else if (Syn(Attr)) {
    if (Off_Times != 1) Set_Std_Freq(-1);
    Src.Func.Ang = 3;
    Write_Src_Lo();
  }
  Set_Imscale(std::min<int>(Attr.Scale, 7));
  // Scale 8 stays on current range 7 and differs by amplifier setting 1, which has a tenth of the
  // gain of setting 3. DC drives with an Amp of 50 or more get the same setting.
  if (Attr.Scale >= 8 || (!Ac(Attr) && Attr.Amp >= 50)) {
    Meter.Func.VmPrAmp = 1;
    Meter.Func.ImPrAmp = 1;
    ICT_Outp(REG_METER, Meter.Wfunc);
  }
}

void Set_LC_Mode(H_ATTR Attr) {
  int S = Attr.Amp == 0 ? -2 : Attr.Amp * 100;
  Set_Imscale(Attr.Scale & 7);
  if (Ac(Attr)) {
    Set_Std_Freq(Attr.Freq);
    Set_Source(Attr, S, 0);
  } else if (!Cv(Attr)) {
    H_ATTR Copy = Attr;
    Copy.Mode = static_cast<int8_t>(Mode_Of(Attr) | SRC_V_I);
    Set_Source(Copy, 0, 0);
    Vol_Timer(-1, nullptr);
  }
}

// Returns 1 when channel Port moves by more than Tol_Cnt counts within D_Time us, the sign of a
// part still charging. The channel stays selected afterwards; Still_Charging relies on this for
// its direct reading.
int Big_Cap(int Port, int Tol_Cnt, long D_Time) {
  Src.Func.ADCSel = Port & 0xF;
  Write_Src_Hi();
  int P = Rd_ADC_Cnt(1);
  Hard_Delay(static_cast<unsigned long>(D_Time) * 8);
  int Q = Rd_ADC_Cnt(1);
  return std::abs(P - Q) > Tol_Cnt ? 1 : 0;
}

namespace {
// One look at the charge over Spacing us, its time added to Spent (counts).
// Still charging: the current moves by more than 32 counts, or it reads
// beyond full scale, where it cannot move, and the voltage across the part
// still moves by more than 16 counts. A current beyond full scale over a
// steady voltage is a part at the range's limit (a diode's current on its
// range): it has settled.
bool Still_Charging(long Spacing, long* Spent) {
  *Spent += Spacing * 8;
  if (Big_Cap(13, 32, Spacing)) return true;
  if (std::abs(Rd_ADC_Cnt(1)) < 32000) return false;
  *Spent += Spacing * 8;
  bool Moving = Big_Cap(9, 16, Spacing);
  Src.Func.ADCSel = 13;
  Write_Src_Hi();
  return Moving;
}
}  // namespace

int Wait_Charge(int Scale, int Delay) {
  // Starts on range 1 until the voltage is steady, then climbs one range at a time up to Scale
  // while the current settles on each. The loop limits end the wait for a part that keeps moving.
  Set_Imscale(1);
  Hard_Delay(800);
  for (int K = 0; K < 100; ++K)
    if (!Big_Cap(9, 16, 100)) break;
  int N = Delay > 9999 ? 50 : 500;
  for (int R = 1; R <= Scale; ++R) {
    Set_Imscale(std::min(R, 7));
    for (int K = 0; K < N; ++K)
      if (!Big_Cap(13, 32, 100)) break;
  }
  const bool Automatic = Delay == 9999;
  // Delay is in units of 10 ms: 5 gives 400000 counts, 50 ms. Both 0 and the automatic 9999 give 1
  // ms.
  const long W = Delay != 0 && !Automatic ? std::labs(Delay) * 10L * 8000L : 8000L;
  // A 100 us spacing cannot see the slow end of a large capacitor's charge
  // (470 uF through the source's 10 ohm: 5 ms): at 32 counts a spacing the
  // current still carries a tenth of charge current. Look again with longer
  // spacings, up to 25.6 ms, waiting at each while the part still charges.
  // The looks are part of the step's own wait W: the first look takes the
  // longest spacing that fits into W (twice over, for a current beyond full
  // scale), a part that has settled is looked at once, and the rest of W is
  // waited. A part seen charging is watched on with doubling spacings, for at
  // most eight times W in all. The automatic delay (the reader saw a charge)
  // looks with every spacing from 200 us, for at most the longest automatic
  // delay (10 s).
  long Spent = 0;
  if (Scale > 0) {
    const long Limit = Automatic ? 1000L * 10L * 8000L : 8 * W;
    long Spacing = 200;
    // With W = 400000 the spacing grows from 200 to 12800 us; two looks of 25600 us would take
    // 409600 counts and not fit.
    if (!Automatic)
      while (Spacing < 25600 && 2 * (2 * Spacing) * 8 <= W) Spacing *= 2;
    bool Watch_On = Automatic;
    // A look lasts its spacing, twice that over a current beyond full scale.
    auto Fits = [&](long S) { return Spent + 2 * S * 8 <= Limit; };
    for (; Spacing <= 25600 && Fits(Spacing); Spacing *= 2) {
      while (Fits(Spacing) && Still_Charging(Spacing, &Spent)) Watch_On = true;
      if (!Watch_On) break;
    }
  }
  if (Spent < W) Hard_Delay(static_cast<unsigned long>(W - Spent));
  return static_cast<int8_t>(W / 80000);
}

float Rd_R_Value(SH_SYNC* Adc, H_ATTR Attr, int* Delay) {
  Set_R_Mode(Attr);
  int Charge = 0, Wait_T = 0;
  if (!Ac(Attr)) {
    Hard_Delay(800);
    // A delay of 0 waits for a steady voltage, at most 20 looks. 9999 tests for a charge and waits
    // if it sees one, a negative value waits its own length if the voltage still moves, and other
    // positive values wait regardless.
    if (*Delay == 0) {
      for (int K = 0; K < 20; ++K)
        if (!Big_Cap(9, 16, 50)) break;
    } else if (*Delay == 9999) {
      Charge = std::abs(Rd_Channel(9, 1)) < 1000 ? 1 : Big_Cap(9, 16, 300);
    } else if (*Delay < 0) {
      Charge = Big_Cap(9, 32, 300);
    }
    if (Charge || (*Delay > 0 && *Delay != 9999)) {
      Wait_T = Wait_Charge(Attr.Scale, *Delay) > 1 ? 1 : 0;
      Charge = Wait_T;
      if (*Delay == 9999) *Delay = Wait_T;
    }
  }
  float R;
  if (Ac(Attr))
    R = Meas_RX(Adc, Attr).R;
  else if (Syn(Attr))
    R = Sync_R_Value(Adc, Attr);
  else
    R = VI_R_Value(Adc, Attr);
  if (*Delay > 0 || Charge) {
    // The check interval is carried in 8 bits: longer delays use 127.
    if (*Delay != 9999) Wait_T = std::min(std::abs(*Delay), 127);
    // After a delayed reading the part is discharged: the source goes to 0 on range 1, and up to
    // 100 looks wait for a steady voltage before the range is restored.
    Set_Source(Attr, 0, 0);
    Set_Imscale(1);
    for (int K = 0; K < 100; ++K)
      if (!Big_Cap(9, 16, std::max(Wait_T, 1) * 50L)) break;
    Set_Source(Attr, -1, 0);
    Set_Imscale(std::min<int>(Attr.Scale, 7));
  }
  return R;
}

float VI_R_Value(SH_SYNC* Adc, H_ATTR Attr) {
  Hard_Delay(160);
  *Adc = Rd_SH_Adc(0x0D09, 3);
  float V = AdcCnt_To_Vol(Adc->Sh.Vol, 9);
  int Cur = Adc->Sh.Cur, Vol = Adc->Sh.Vol;
  // Comes before the division below, which therefore cannot meet a current of zero counts.
  if (std::abs(Cur) < 16) return OVER_RANGE;
  // Opposite signs give no resistance, so the larger side decides: Cur 300 with Vol -20 reads as a
  // short, the reverse as open.
  if ((Cur < 0) != (Vol < 0)) return std::abs(Cur) > std::abs(Vol) ? -OVER_RANGE : OVER_RANGE;
  if (!Cv(Attr) && std::abs(Vol) > 31767) return OVER_RANGE;
  return Ratio_Value(V, AdcCnt_To_Vol(Cur, 13), Attr.Scale);
}

float Sync_R_Value(SH_SYNC* Adc, H_ATTR Attr) {
  *Adc = Rd_Sync_Adc(5, 3);
  int Scale = Attr.Scale;
  // Scales 7 and 8 drop the first reading and read again after 30 or 50 ms; 8 is then worked out
  // as 7, whose range it shares.
  if (Scale >= 7) {
    Hard_Delay(Scale >= 8 ? 400000 : 240000);
    Scale = 7;
    *Adc = Rd_Sync_Adc(5, 5);
  }
  int Vx = Adc->Sync.VmX, Ix = Adc->Sync.ImX;
  float V = AdcCnt_To_Vol(Vx, 10);
  if (Ix == 0) return OVER_RANGE;
  if ((Vx < 0) != (Ix < 0)) return std::abs(Ix) > std::abs(Vx) ? -OVER_RANGE : OVER_RANGE;
  return Ratio_Value(V, AdcCnt_To_Vol(Ix, 14), Scale);
}

float Rd_Mid_Mean_R(H_ATTR Attr, int Max_Rd) {
  Max_Rd = std::clamp(Max_Rd, 1, 50);
  float Table[50];
  SH_SYNC Adc;
  for (int I = 0; I < Max_Rd; ++I) {
    Hard_Delay(1600);
    float V = VI_R_Value(&Adc, Attr);
    // Sorting by insertion lets the mean be taken around the median: 98, 99, 100, 101 and 500 give
    // 100. With three readings, all of them count.
    int J = I;
    while (J > 0 && Table[J - 1] > V) {
      Table[J] = Table[J - 1];
      --J;
    }
    Table[J] = V;
  }
  int M = Max_Rd / 2, Num = 1;
  float Sum = Table[M];
  if (M >= 1) Sum += Table[M - 1], ++Num;
  if (M < Max_Rd - 1) Sum += Table[M + 1], ++Num;
  return Sum / static_cast<float>(Num);
}

SH_SYNC Rd_Sync_60Hz(float* Meas_Time, int Channel) {
  Set_Sine_Freq(1000, 2, 1);
  *Meas_Time = Sync_Work_Cnt(*Meas_Time);
  // A gate shorter than a line period is repeated to fill about one: 3 ms at 60 Hz gives Q 5.6 and
  // N 5. A longer gate is read once.
  float Q = 1 / (Power_Freq * *Meas_Time);
  int N = Q > 1 ? static_cast<int>(Q) : 1;
  int32_t Sum[4] = {0, 0, 0, 0};
  for (int K = 0; K < N; ++K) {
    SH_SYNC R = Rd_Sync_Adc(Channel, 1);
    if (Channel & 1) Sum[0] += R.Sync.VmX;
    if (Channel & 2) Sum[1] += R.Sync.VmY;
    if (Channel & 4) Sum[2] += R.Sync.ImX;
    if (Channel & 8) Sum[3] += R.Sync.ImY;
  }
  SH_SYNC R{};
  // Sum runs in the order of the channel bits, but ImX is the second field, so the two middle sums
  // change places. Channels not asked for return 0.
  R.Sync = {Sum[0] / N, Sum[2] / N, Sum[1] / N, Sum[3] / N};
  return R;
}

Z_VECT Rd_Sync_Vol(SH_SYNC* Adc) {
  *Adc = Rd_Sync_Adc(15, 3);
  return {AdcCnt_To_Vol(Adc->Sync.VmX, 10), AdcCnt_To_Vol(Adc->Sync.VmY, 11), AdcCnt_To_Vol(Adc->Sync.ImX, 14),
          AdcCnt_To_Vol(Adc->Sync.ImY, 15)};
}

RLC_VALUE Meas_RX(SH_SYNC* Adc, H_ATTR Attr) {
  // Picks the calibration column: for 1020 Hz, 5 * 120 is below it and 5 * 1020 is not, so F is 1.
  int F = 0;
  while (F < 3 && 5 * AC_Freq[F] < Sine_Freq) ++F;
  int Scale = Range(Attr.Scale);
  if (Attr.Scale >= 5) {
    Src.Func.Sinout = 1;
    Write_Src_Lo();
    Hard_Delay(40000);
  }
  Z_VECT Z = Rd_Sync_Vol(Adc);
  int Vmax = std::max(std::abs(Adc->Sync.VmX), std::abs(Adc->Sync.VmY));
  int Imax = std::max(std::abs(Adc->Sync.ImX), std::abs(Adc->Sync.ImY));
  if (F < 2 && Vmax < 127 && Imax < 127) return U_Flow;
  // Integer division puts the limit near a factor of 256: a Vmax of 20000 gives 78, so an Imax
  // below 78 counts as too high an impedance.
  if (Vmax / 256 > Imax) return O_Flow;
  if (Imax / 256 > Vmax) return U_Flow;
  float Fr = Sine_Freq / AC_Freq[F];
  float W = Wx[F][Scale], V = Wy[F][Scale];
  float P = Z.Vx * Z.Ix + Z.Vy * Z.Iy, Q = Z.Vx * Z.Iy - Z.Vy * Z.Ix;
  float V2 = Z.Vx * Z.Vx + Z.Vy * Z.Vy;
  int Mode = Mode_Of(Attr);
  bool Par = Mode & PAR_SER;
  RLC_VALUE R = {0, 0, 0};
  if (Mode & R_VALUE) {
    float G = W * P + V * Q * Fr;
    if (G > 0) {
      float I2 = Z.Ix * Z.Ix + Z.Iy * Z.Iy;
      // With W = 1 and V = 0, a voltage of (3, 4) and a current of (1, 0) give 3 for the series
      // form and 25 / 3 for the parallel one, times the range's resistor.
      R.R = (Par ? V2 / G : G / I2) * Std_R_Tbl[Scale];
    } else {
      R.R = OVER_RANGE;
    }
  }
  if (Mode & (L_VALUE | C_VALUE)) {
    float X = W * Q - V * P * Fr;
    // A zero reactance or current is replaced by 1, so the divisions below stay finite.
    if (X == 0) X = 1;
    if (Z.Ix == 0 && Z.Iy == 0) Z.Ix = 1;
    float I2 = Z.Ix * Z.Ix + Z.Iy * Z.Iy;
    X = (Par ? V2 / std::fabs(X) : std::fabs(X) / I2) * Std_R_Tbl[Scale];
    if (Mode & C_VALUE) {
      R.C = 1 / (6.28318f * Sine_Freq * X) - Open_Cap[F][Scale];
      if (R.C <= 0) R.C = -OVER_RANGE;
    } else {
      R.L = X / (6.28318f * Sine_Freq);
    }
  }
  return R;
}

float Rd_C_Value(SH_SYNC* Adc, H_ATTR Attr) {
  Set_LC_Mode(Attr);
  if (Ac(Attr)) return Meas_RX(Adc, Attr).C;
  if (!Cv(Attr)) return DCI_C_Value(Adc, Attr);
  // A DC constant-voltage attribute has no capacitance method.
  return OVER_RANGE;
}

// Charges the part with a constant current and returns I * Dt / Dv: 0.5 mA for 20 ms over a rise
// of 100 mV gives 100 uF. The part is first discharged to 10 mV, or until its voltage stops
// moving, and the source is set back to 0 at the end.
float DCI_C_Value(SH_SYNC* Adc, H_ATTR Attr) {
  H_ATTR D = {1, 0, 10, 0x41};
  Set_Source(D, 0, 0);
  Src.Func.ADCSel = 9;
  Write_Src_Hi();
  int M = static_cast<int>(10000 / std::fabs(VmHold[3].Unit[0]));
  int Check = 1;
  while (Check && std::abs(Rd_Channel(9, 1)) > M) Check = Big_Cap(9, 12, 300);
  Set_Source(Attr, 1000, -1);
  Src.Func.ADCSel = 13;
  Write_Src_Hi();
  M /= 8;
  int P = Rd_ADC_Cnt(1);
  for (int K = 0; K < 20; ++K) {
    int Q = Rd_ADC_Cnt(1);
    if (std::abs(Q - P) <= M) break;
    P = Q;
  }
  Src.Func.Sinout = 1;
  Write_Src_Lo();
  Src.Func.SynStart = 1;
  Write_Src_Hi();
  unsigned long T = 0;
  SH_SYNC S0 = Vol_Timer(0, &T);
  Src.Func.ADCSel = 9;
  Write_Src_Hi();
  M = static_cast<int>(100000 / std::fabs(VmHold[3].Unit[0]));
  // Ends the loop even for a part whose voltage hardly moves, because the share N * K grows with
  // each pass: with M = 6600 and K = 165 the 41st pass is the last.
  int K = M / 40, N = 0, A = 0;
  while (A < M) {
    Hard_Delay(N < 20 ? 4000 : 8000);
    A = std::abs(S0.Sh.Vol - Rd_ADC_Cnt(1)) + N * K;
    ++N;
  }
  Src.Func.Sinout = 0;
  Write_Src_Lo();
  Src.Func.SynStart = 0;
  Write_Src_Hi();
  SH_SYNC S1 = Vol_Timer(-3, &T);
  *Adc = S1;
  Set_Source(D, 0, 0);
  if (Attr.Scale > 1) N = std::max(1, N / 10);
  N = N < 20 ? 2 * N / 3 : 4 * N / 3 + 13;
  Hard_Delay(static_cast<unsigned long>(N) * 500 * 8);
  float Dt = static_cast<float>(T) / 3200000.0f;
  float Dv = AdcCnt_To_Vol(S1.Sh.Vol - S0.Sh.Vol, 9);
  if (Dv == 0) Dv = 1;
  float I = AdcCnt_To_Vol(S1.Sh.Cur, 13) / Im_DCR[Range(Attr.Scale)];
  return I * Dt / Dv;
}

int Cal_R_Range(H_ATTR* Attr, int) {
  int G = Attr->Scale == 8 ? 1 : 3;
  bool V_Src = Cv(*Attr);
  Meter.Func.VmeterP = 0;
  Meter.Func.VmeterN = 0;
  Meter.Func.VmPrAmp = G;
  Meter.Func.ImPrAmp = G;
  ICT_Outp(REG_METER, Meter.Wfunc);
  Set_Imscale(V_Src ? Attr->Scale & 7 : 0);
  Hard_Delay(400);
  int V;
  float T = Line_Period();
  if (V_Src && Syn(*Attr)) {
    Meter.Func.ImPrAmp = G;
    ICT_Outp(REG_METER_HI, Meter.Wfunc);
    V = Rd_Sync_60Hz(&T, 4).Sync.ImX;
  } else if (Syn(*Attr)) {
    Meter.Func.VmPrAmp = G;
    ICT_Outp(REG_METER_LO, Meter.Wfunc);
    V = Rd_Sync_60Hz(&T, 1).Sync.VmX;
  } else if (V_Src) {
    V = Rd_SH_Adc(0xD00, 1).Sh.Cur;
  } else {
    V = Rd_SH_Adc(9, 1).Sh.Vol;
  }
  V = std::abs(V);
  // One scale step is a decade. Under a voltage source a small current asks for a larger scale;
  // under a current source a small voltage asks for a smaller one.
  int Step = V_Src ? 1 : -1;
  if (V > 30767) {
    Attr->Scale = static_cast<int8_t>(Attr->Scale - Step);
  } else {
    if (V == 0) V = 1;
    // 200 counts become 2000, then 20000, so Scale moves two steps; a zero reading, taken as 1,
    // moves it four.
    while (V * 10 < 30767) {
      V *= 10;
      Attr->Scale = static_cast<int8_t>(Attr->Scale + Step);
    }
  }
  if (G == 1 && Attr->Scale < 7) {
    Attr->Scale = static_cast<int8_t>(Attr->Scale + 1);
    G = 3;
  }
  return G;
}

int Search_R_Range(H_ATTR* Attr, int Delay) {
  int G = 3;
  bool V_Src = Cv(*Attr);
  if (Attr->Scale == 0 && Attr->Amp == 0) {
    Attr->Amp = 10;
    Attr->Scale = V_Src ? 2 : 4;
    Set_R_Mode(*Attr);
    Cal_R_Range(Attr, Delay);
  }
  Set_R_Mode(*Attr);
  // Scales 3 to 5 without M_SYNC are kept, with amplifier setting 3; the others are found by a
  // trial reading from a fixed starting scale.
  if (Attr->Scale <= 2) {
    Attr->Scale = V_Src ? 1 : 2;
    G = Cal_R_Range(Attr, Delay);
    if (Attr->Scale < 1) Attr->Scale = 1;
  } else if (Attr->Scale > 5 || Syn(*Attr)) {
    Attr->Scale = !V_Src ? 8 : Syn(*Attr) ? 5 : 4;
    G = Cal_R_Range(Attr, Delay);
    if (Attr->Scale > 7) {
      G = Attr->Scale == 8 ? 1 : 0;
      Attr->Scale = 8;
    }
  }
  if (V_Src) {
    Meter.Func.ImPrAmp = G;
    ICT_Outp(REG_METER_HI, Meter.Wfunc);
  } else {
    Meter.Func.VmPrAmp = G;
    ICT_Outp(REG_METER_LO, Meter.Wfunc);
  }
  return G;
}

void Search_R_Mode(H_ATTR* Attr, int Delay) {
  Meter.Func.VmeterP = 0;
  Meter.Func.VmeterN = 0;
  ICT_Outp(REG_METER, Meter.Wfunc);
  R_To_Mode_Range(100.0f, Attr, Delay);
  Set_R_Mode(*Attr);
  SH_SYNC Adc;
  float R = Rd_R_Value(&Adc, *Attr, &Delay);
  // The trial set up for 100 ohm sorts the part: a short goes to scale 1, more than 500 kohm to
  // the synchronous mode, the rest by value. The synchronous mode is dropped again if its search
  // ends below scale 5.
  if (R == -OVER_RANGE) {
    Attr->Scale = 1;
  } else if (R > 500000) {
    Attr->Scale = 6;
    Attr->Mode = static_cast<int8_t>(Mode_Of(*Attr) | M_SYNC);
    Attr->Amp = 10;
    Search_R_Range(Attr, Delay);
    if (Attr->Scale < 5) {
      Attr->Mode = static_cast<int8_t>(Mode_Of(*Attr) & ~M_SYNC);
      Attr->Amp = 15;
    }
  } else {
    R_To_Mode_Range(R, Attr, Delay);
  }
}

void Search_L_Range(H_ATTR* Attr) {
  L_To_Mode_Range(0.001f, Attr, T_L);
  Set_LC_Mode(*Attr);
  SH_SYNC Adc;
  float L = Meas_RX(&Adc, *Attr).L;
  auto Peak = [&] { return std::max(std::abs(Adc.Sync.ImX - 1), std::abs(Adc.Sync.ImY - 1)); };
  if (L < 0.01f) {
    L_To_Mode_Range(L, Attr, T_L);
  } else {
    int C = Peak();
    // Each limit undercut adds one: a peak of 200 is below 2500 and 250, so Scale rises by 2,
    // while 30000 lowers it by 1.
    Attr->Scale = static_cast<int8_t>(Attr->Scale + (C < 2500) + (C < 250) + (C < 50) + (C < 15) - (C > 29000));
  }
  // Above 4 the part is read again on scale 4 with a gate of one line period. A peak under 250
  // selects frequency index 0, one under 10000 scale 5; otherwise scale 4 stays, with a
  // quarter-period gate.
  if (Attr->Scale > 4) {
    Attr->Scale = 4;
    Set_Imscale(4);
    Src.Func.Sinout = 1;
    Write_Src_Lo();
    Sync_Work_Cnt(1 / Power_Freq);
    Adc = Rd_Sync_Adc(15, 1);
    int C = Peak();
    if (C < 250) {
      Attr->Scale = static_cast<int8_t>(Attr->Scale + (C < 25));
      Attr->Freq = 0;
      Set_Std_Freq(0);
    } else if (C < 10000) {
      Attr->Scale = 5;
    } else {
      Sync_Work_Cnt(1 / (4 * Power_Freq));
    }
  }
  if (Attr->Scale < 1) Attr->Scale = 1;
}

void Search_C_Range(H_ATTR* Attr) {
  C_To_Mode_Range(1e-6f, Attr, T_C);
  Set_LC_Mode(*Attr);
  SH_SYNC Adc;
  float C = Rd_C_Value(&Adc, *Attr);
  int Ci = std::max(std::abs(Adc.Sync.ImX), std::abs(Adc.Sync.ImY));
  int Vi = std::max(std::max(std::abs(Adc.Sync.VmX), std::abs(Adc.Sync.VmY)), 1);
  int K = Ci / Vi;
  // K is a whole number, so this takes a current count at least four times the voltage count. With
  // Freq_Idx at most 1 on scale 1, clearing SRC_V_I and AC_DC makes Rd_C_Value use DCI_C_Value.
  if (K > 3) {
    if (Freq_Idx <= 1 && Attr->Scale == 1) {
      Attr->Mode = static_cast<int8_t>(Mode_Of(*Attr) & ~(SRC_V_I | AC_DC));
    } else {
      Attr->Freq = static_cast<int8_t>(Freq_Idx - 1);
      Set_Std_Freq(Attr->Freq);
    }
  } else if (K > 1 && Attr->Amp == 0) {
    Attr->Amp = 30;
    Attr->Freq = static_cast<int8_t>(Freq_Idx - 1);
    Set_Std_Freq(Attr->Freq);
  } else if (C > 1e-7f) {
    C_To_Mode_Range(C, Attr, T_C);
    Set_LC_Mode(*Attr);
  } else {
    if (Freq_Idx == 1) Ci = std::min(4 * Ci, 32767);
    Attr->Scale = static_cast<int8_t>(Attr->Scale + (Ci < 2500) + (Ci < 250) + (Ci < 40) + (Ci < 10) - (Ci > 29000));
  }
  if (Attr->Scale >= 4) {
    C_To_Mode_Range(1e-9f, Attr, T_C);
    Set_LC_Mode(*Attr);
    C = Rd_C_Value(&Adc, *Attr);
    C_To_Mode_Range(C, Attr, T_C);
    Set_LC_Mode(*Attr);
  }
  // Each pass takes one off Scale, so the loop ends at scale 5 even if Freq_Idx stays below 2.
  while (Attr->Scale > 5 && Freq_Idx < 2) {
    Attr->Scale = static_cast<int8_t>(Attr->Scale - 1);
    Attr->Freq = static_cast<int8_t>(Freq_Idx - 1);
    Set_Std_Freq(Attr->Freq);
  }
  if (Freq_Idx >= 2) Attr->Scale = static_cast<int8_t>(std::min<int>(Attr->Scale, 4));
}

// The meter's self-calibration: offsets on the zero input, gains on the
// 100 mV and 2.5 V references, the current paths through the 100 ohm
// standard resistor, the DC range check and the AC correction tables.
#include "hw/meter_cal.h"

#include <algorithm>
#include <cmath>

#include "hw/adc.h"
#include "hw/calibration.h"
#include "hw/card_regs.h"
#include "hw/ict_bus.h"
#include "hw/rest_state.h"
#include "hw/rlc.h"
#include "hw/source.h"
#include "hw/switch_matrix.h"
#include "model/ranges.h"

namespace {
// Mains hum averages out over whole line periods; one period at 60 Hz is 16.7 ms.
float Periods(float N) { return N / Power_Freq; }
SH_SYNC Sync_Read(float Line_Periods, int Channel) {
  float T = Periods(Line_Periods);
  return Rd_Sync_60Hz(&T, Channel);
}
float Div(float A, int B) { return A / static_cast<float>(B); }
}  // namespace

int RdStd_GainOffset(int Op) {
  // With the card or a timer missing, 0 comes back and the tables stay untouched.
  if (!Exist_Meas_Card(0) || !Exist_Timer(0) || !Exist_Sync_Timer(0)) return 0;
  Reset_SW(0x2000);
  Default_GainOffset();
  Src_At_Rest();
  Dir_Adc.Offset = Rd_Mid_Mean_Adc(7, 7);
  int C = Rd_Mid_Mean_Adc(6, 7);
  // The 2.5 V reference in uV over its count: 16500 counts give 151.5 uV per count. Unit[1]
  // belongs to the reversed polarity, where counts are negative, hence the sign; this path is read
  // one way and mirrored.
  Dir_Adc.Unit[0] = Div(2500000, C);
  Dir_Adc.Unit[1] = Div(-2500000, C);
  RdStd_Offset(Op);
  // Must precede the gain steps below: Sync_Gain and PreSH_Gain take a voltage reading as their
  // standard, at amplifier settings this call ties to the references.
  RdStd_Vref(Op);
  Set_Vol_Gain(REG_DAC_S_DC, 0, 0);
  Set_SW(SW_S, 0x8000, 0);
  Set_SW(SW_I, 0x8000, 0);
  Set_Std_R(2);
  Hard_Delay(8000);
  Set_Vmeter(1, 4);
  METER M = Meter;
  M.Func.Imscale = 2;
  Sync_Gain(800, M.Wfunc, 3);
  Sync_Gain(1600, M.Wfunc, 2);
  PreSH_Gain(4500, M.Wfunc, 3);
  Sync_Gain(9000, M.Wfunc, 1);
  PreSH_Gain(9000, M.Wfunc, 2);
  M.Func.Imscale = 3;
  Sync_Gain(3000, M.Wfunc, 0);
  PreSH_Gain(4500, M.Wfunc, 1);
  PreSH_Gain(4500, M.Wfunc, 0);
  Set_Vol_Gain(REG_DAC_S_DC, 0, 0);
  Set_Vol_Gain(REG_DAC_I_DC, 0, 0);
  // Start-up (-1) gets 0 without the tolerance check; menu mode gets the verdict of Chk_Meter.
  return Op != -1 ? Chk_Meter() : 0;
}

void RdStd_Offset(int) {
  Set_Vmeter(7, 7);
  Meter.Func.Imscale = 0;
  ICT_Outp(REG_METER_HI, Meter.Wfunc);
  Src.Func.Ang = 1;
  ICT_Outp(REG_SRC_LO, Src.Wfunc);
  Sync_Off = Sync_Read(1, 15);
  Src.Func.Ang = 3;
  ICT_Outp(REG_SRC_LO, Src.Wfunc);
  Vmdc.Offset = Rd_Mid_Mean_Adc(0, 14);
  Imdc.Offset = Rd_Mid_Mean_Adc(3, 14);
  // The offset depends on the amplifier setting, so each of the four settings has its own entry;
  // the voltage and current amplifiers step together.
  for (int G = 0; G < 4; ++G) {
    Meter.Func.VmPrAmp = G;
    Meter.Func.ImPrAmp = G;
    Write_Meter();
    VmHold[G].Offset = Rd_Mid_Mean_Adc(9, 14);
    ImHold[G].Offset = Rd_Mid_Mean_Adc(13, 14);
    VmPre[G].Offset = Rd_Mid_Mean_Adc(8, 14);
    ImPre[G].Offset = Rd_Mid_Mean_Adc(12, 14);
    SH_SYNC R = Sync_Read(1, 15);
    Sync[G].VmX.Offset = R.Sync.VmX;
    Sync[G].VmY.Offset = R.Sync.VmY;
    Sync[G].ImX.Offset = R.Sync.ImX;
    Sync[G].ImY.Offset = R.Sync.ImY;
  }
}

void RdStd_Vref(int) {
  // No 0 reads the reference upright and No 1 with the inputs swapped, so a difference in gain
  // between the polarities is kept.
  for (int No = 0; No < 2; ++No) {
    if (No == 0)
      Set_Vmeter(5, 7);
    else
      Set_Vmeter(7, 5);
    Meter.Func.VmPrAmp = 2;
    ICT_Outp(REG_METER_LO, Meter.Wfunc);
    SH_SYNC R = Sync_Read(2, 3);
    Sync[2].VmX.Unit[No] = Div(Off_Times * 100000, R.Sync.VmX);
    Sync[2].VmY.Unit[No] = Div(Off_Times * 100000, R.Sync.VmY);
    Meter.Func.VmPrAmp = 3;
    ICT_Outp(REG_METER_LO, Meter.Wfunc);
    // Setting 3 has ten times the gain of setting 1: 100 mV at 6600 counts gives 15.15 uV per
    // count, against 151.5.
    VmPre[3].Unit[No] = Div(100000, Rd_Mid_Mean_Adc(8, 7));
    VmHold[3].Unit[No] = Div(100000, Rd_Mid_Mean_Adc(9, 7));
    R = Sync_Read(1, 3);
    Sync[3].VmX.Unit[No] = Div(100000, R.Sync.VmX);
    Sync[3].VmY.Unit[No] = Div(100000, R.Sync.VmY);
    if (No == 0)
      Set_Vmeter(6, 7);
    else
      Set_Vmeter(7, 6);
    Vmdc.Unit[No] = Div(2500000, Rd_Mid_Mean_Adc(0, 7));
    Meter.Func.VmPrAmp = 1;
    ICT_Outp(REG_METER_LO, Meter.Wfunc);
    VmPre[1].Unit[No] = Div(2500000, Rd_Mid_Mean_Adc(8, 7));
    VmHold[1].Unit[No] = Div(2500000, Rd_Mid_Mean_Adc(9, 7));
    Meter.Func.VmPrAmp = 0;
    ICT_Outp(REG_METER_LO, Meter.Wfunc);
    R = Sync_Read(1, 3);
    Sync[0].VmX.Unit[No] = Div(2500000, R.Sync.VmX);
    Sync[0].VmY.Unit[No] = Div(2500000, R.Sync.VmY);
  }
}

void Sync_Gain(int Vol, int MCtrl, int Gain) {
  H_ATTR Attr = {0, 0, 0, 5};
  for (int No = 0; No < 2; ++No) {
    Set_Source(Attr, No == 0 ? -Vol : Vol, 0);
    Meter.Wfunc = static_cast<uint16_t>(MCtrl);
    Write_Meter();
    // RdStd_Vref fills no entry for setting 1, so its standard is read at setting 0, over three
    // line periods. The other settings use their own voltage reading as the standard for the
    // current side.
    Meter.Func.VmPrAmp = Gain == 1 ? 0 : Gain;
    ICT_Outp(REG_METER_LO, Meter.Wfunc);
    SH_SYNC R = Sync_Read(Gain == 1 ? 3 : 1, 1);
    float Std = std::fabs(AdcCnt_To_Vol(R.Sync.VmX, 10));
    Meter.Func.VmPrAmp = Gain;
    Meter.Func.ImPrAmp = Gain;
    Write_Meter();
    R = Sync_Read(1, 15);
    if (Gain == 1) {
      Sync[1].VmX.Unit[No] = Div(Std, R.Sync.VmX);
      Sync[1].VmY.Unit[No] = Div(Std, R.Sync.VmY);
    }
    Sync[Gain].ImX.Unit[No] = Div(Std, R.Sync.ImX);
    Sync[Gain].ImY.Unit[No] = Div(Std, R.Sync.ImY);
  }
}

void PreSH_Gain(int Vol, int MCtrl, int Gain) {
  H_ATTR Attr = {0, 0, 0, 5};
  for (int No = 0; No < 2; ++No) {
    Set_Source(Attr, No == 0 ? -Vol : Vol, 0);
    Meter.Wfunc = static_cast<uint16_t>(MCtrl);
    Write_Meter();
    float Std;
    // Setting 2 takes its standard from the synchronous channel at setting 0, over 30000 / 9000 =
    // 3 line periods. Setting 3 uses its own held voltage; settings 0 and 1 use that of setting 1.
    if (Gain == 2) {
      Meter.Func.VmPrAmp = 0;
      ICT_Outp(REG_METER_LO, Meter.Wfunc);
      SH_SYNC R = Sync_Read(static_cast<float>(30000 / Vol), 1);
      Std = std::fabs(AdcCnt_To_Vol(R.Sync.VmX, 10));
    } else {
      Meter.Func.VmPrAmp = Gain == 3 ? 3 : 1;
      ICT_Outp(REG_METER_LO, Meter.Wfunc);
      Std = std::fabs(AdcCnt_To_Vol(Rd_Mid_Mean_Adc(9, 7), 9));
    }
    Meter.Func.VmPrAmp = Gain;
    Meter.Func.ImPrAmp = Gain;
    Write_Meter();
    // The voltage entries of settings 1 and 3 come from the references, so just those of 0 and 2
    // are filled here. The DC current path is calibrated along with setting 1.
    if (Gain == 1) {
      Imdc.Unit[No] = Div(Std, Rd_Mid_Mean_Adc(3, 7));
    } else if (Gain == 0 || Gain == 2) {
      VmHold[Gain].Unit[No] = Div(Std, Rd_Mid_Mean_Adc(9, 7));
      VmPre[Gain].Unit[No] = Div(Std, Rd_Mid_Mean_Adc(8, 7));
    }
    ImHold[Gain].Unit[No] = Div(Std, Rd_Mid_Mean_Adc(13, 7));
    ImPre[Gain].Unit[No] = Div(Std, Rd_Mid_Mean_Adc(12, 7));
  }
}

// Compares path S with path P, to which Rate gives its expected gain. R_Idx also picks the
// amplifier setting; 4 stands for the synchronous path at setting 1, with a gain of about 3.79 at
// 60 Hz.
int Chk_Gain_Off(int Channel, int R_Idx, float Off_Vol, float Tol) {
  const float Rate[5] = {1.0f / 3, 1, 5, 10, 1 / (0.0044f * Power_Freq)};
  if (R_Idx < 0 || R_Idx > 4) return 1;  // no such rate, like an unknown channel
  int G = R_Idx > 3 ? 1 : R_Idx;
  const STD_OFF_GAIN *S, *P;
  bool Plus = true;
  switch (Channel) {
    case 0: S = &Vmdc, P = &Dir_Adc; break;
    case 3: S = &Imdc, P = &Dir_Adc; break;
    case 9: S = &VmHold[G], P = &Vmdc, Plus = false; break;
    case 13: S = &ImHold[G], P = &Imdc, Plus = false; break;
    case 10: S = &Sync[G].VmX, P = &VmPre[G]; break;
    case 11: S = &Sync[G].VmY, P = &VmPre[G], Plus = false; break;
    case 14: S = &Sync[G].ImX, P = &ImPre[G]; break;
    case 15: S = &Sync[G].ImY, P = &ImPre[G], Plus = false; break;
    default: return 1;
  }
  float Sv = static_cast<float>(S->Offset - Dir_Adc.Offset), Pv = static_cast<float>(P->Offset - Dir_Adc.Offset);
  float R = R_Idx > 1 ? Rate[R_Idx] : 1;
  int Fail = 0;
  // Off_Vol is in uV: 5000 over 151.5 uV per count allows 33 counts.
  if (std::fabs(Sv / R - (Plus ? Pv : -Pv)) > Off_Vol / Dir_Adc.Unit[0]) Fail = 1;
  // A Unit of 15.3 against 151.5 at Rate 10 gives a ratio of 1.01, within a Tol of 0.04.
  for (int K = 0; K < 2; ++K)
    if (std::fabs(std::fabs(S->Unit[K] * Rate[R_Idx] / P->Unit[K]) - 1) > Tol) Fail = 1;
  return Fail;
}

int Chk_Meter() {
  int F = Chk_Gain_Off(0, 1, 5000, 0.005f) | Chk_Gain_Off(3, 1, 5000, 0.005f);
  for (int G = 0; G < 4; ++G) F |= Chk_Gain_Off(9, G, 10000, 0.04f) | Chk_Gain_Off(13, G, 10000, 0.04f);
  for (int Ch : {10, 11, 14, 15}) F |= Chk_Gain_Off(Ch, 4, 10000, 0.2f);
  return F;
}

int Rd_Im_DCR(int Op) {
  H_ATTR Attr = {1, 0, 10, 0x15};
  Set_R_Mode(Attr);
  Meter.Func.VmeterP = 0;
  Meter.Func.VmeterN = 0;
  Meter.Func.VmPrAmp = 3;
  Meter.Func.ImPrAmp = 3;
  Write_Meter();
  int Fail = 0;
  for (int R = 1; R <= 7; ++R) {
    Attr.Scale = static_cast<int8_t>(R);
    Set_Std_R(R);
    Meter.Func.Imscale = R;
    ICT_Outp(REG_METER_HI, Meter.Wfunc);
    Hard_Delay(8000);
    // At start-up the ranges are switched through without a reading, so the result is 0; range 1
    // is not judged in either mode.
    if (Op == -1 || R == 1) continue;
    SH_SYNC Adc;
    float V = R < 6 ? Rd_Mid_Mean_R(Attr, 3) : Sync_R_Value(&Adc, Attr);
    float T = R < 6 ? 0.04f : R == 6 ? 0.2f : 0.5f;
    if (std::fabs(V / Std_R_Tbl[R] - 1) > T) Fail = 1;
  }
  return Fail;
}

int Rd_Im_ACR(int Op) {
  H_ATTR Attr = {1, 0, 30, 0x17};
  H_ATTR C_Attr = {1, 0, 30, static_cast<int8_t>(0xC7)};
  int F = std::clamp(Op, 0, 3);
  Set_R_Mode(Attr);
  Set_SW(SW_S, 0x8000, 1);
  Set_SW(SW_I, 0x8000, 2);
  Set_SW(SW_S, 0, 1);
  Set_SW(SW_I, 0, 2);
  Meter.Func.VmeterP = 0;
  Meter.Func.VmeterN = 0;
  Meter.Func.VmPrAmp = 3;
  Meter.Func.ImPrAmp = 3;
  Write_Meter();
  for (;;) {
    for (int R = 1; R <= 7; ++R) {
      Attr.Scale = C_Attr.Scale = static_cast<int8_t>(R);
      if (F == 3) {
        Attr.Amp = static_cast<int8_t>(R == 1 ? 100 : 50);
        Set_R_Mode(Attr);
      }
      Set_Std_Freq(F == 1 ? -1 : F);
      Set_Std_R(R);
      Meter.Func.Imscale = R;
      ICT_Outp(REG_METER_HI, Meter.Wfunc);
      Src.Func.Sinout = 1;
      ICT_Outp(REG_SRC_LO, Src.Wfunc);
      Hard_Delay(R <= 5 ? 8000 : 80000);
      SH_SYNC Adc;
      Z_VECT Z = Rd_Sync_Vol(&Adc);
      float I2 = Z.Ix * Z.Ix + Z.Iy * Z.Iy;
      // A path that reads no current keeps the previous entry.
      if (I2 > 0) {
        Wx[F][R] = (Z.Vx * Z.Ix + Z.Vy * Z.Iy) / I2;
        Wy[F][R] = (Z.Vx * Z.Iy - Z.Vy * Z.Ix) / I2;
      }
      Set_Std_R(0);
      Src.Func.Sinout = 1;
      ICT_Outp(REG_SRC_LO, Src.Wfunc);
      Hard_Delay(8000);
      float C = Meas_RX(&Adc, C_Attr).C;
      // Meas_RX subtracts this entry from later capacitances. A result that is not positive, or is
      // 1E11 or more, leaves the old entry.
      if (C > 0 && C < 1.0E11f) Open_Cap[F][R] = C;
    }
    // Scale 8 works on current range 7 with another amplifier setting, so it shares that range's
    // entries.
    Open_Cap[F][8] = Open_Cap[F][7];
    Wx[F][8] = Wx[F][7];
    Wy[F][8] = Wy[F][7];
    // Op -1 starts at frequency 0 and runs through to 3; an Op from 0 to 3 does that one
    // frequency.
    if (Op != -1 || F == 3) break;
    ++F;
  }
  Reset_SW(0);
  return 0;
}

#include "hw/source.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "hw/adc.h"
#include "hw/card_regs.h"
#include "hw/ict_bus.h"
#include "platform/state.h"

H_ATTR Src_Attr;
int Port_S_Vol, Port_I_Vol, Port_S_ACV;
int Zero_S_DCV, Zero_I_DCV, Zero_Off;

namespace {
constexpr int Not_Set = 0x7FFF;

void Reset() {
  Src_Attr = {3, 0, 0, 0};
  Port_S_Vol = Port_I_Vol = Port_S_ACV = Not_Set;
  Zero_S_DCV = Zero_I_DCV = 128;
  Zero_Off = 0;
}
const bool Registered = plat::Register_Reset(&Reset, 30);

int Clamp_Code(int C) { return std::clamp(C, 0, 255); }

// Mode bits of H_ATTR used here.
constexpr int Src_V_I = 0x01, Ac_Dc = 0x02, M_Sync = 0x04, Bi_Src = 0x08;
}  // namespace

void Set_I_Level(int Vol) {
  Set_Vol_Gain(REG_DAC_I_DC, Vol, 1);
  Port_I_Vol = Vol;
}

int Set_Vol_Gain(int Port, int Vol, int Adjust) {
  if (Adjust == 4) {
    Zero_I_DCV = 128;
    ICT_Outp(REG_DAC_I_DC, 128);
    Zero_S_DCV = 128;
    ICT_Outp(REG_DAC_S_DC, 128);
    Zero_Off = 0;
    ICT_Outp(REG_DAC_S_OFF, 0);
    ICT_Outp(REG_DAC_S_AC, 0);
    return 0;
  }
  if (Adjust == -4 || Adjust == -1) {
    ICT_Outp(REG_DAC_S_OFF, Zero_Off);
    int Z = Port == REG_DAC_S_DC ? Zero_S_DCV : Port == REG_DAC_I_DC ? Zero_I_DCV : 0;
    int V = Adjust == -4 ? 0 : Vol;
    ICT_Outp(Port, Z + V);
    return V;
  }
  if (Port == REG_DAC_S_AC || Port == REG_DAC_S_OFF) {
    int Code = Clamp_Code((Vol + 48) / 97);
    ICT_Outp(Port, Code);
    return Code * 97;
  }
  int D = (Vol + 48) / 97;
  int Result = D * 97;
  int Code = Clamp_Code(D + (Port == REG_DAC_S_DC ? Zero_S_DCV : Zero_I_DCV));
  ICT_Outp(Port, Code);
  if (Adjust == 1) return Result;
  if (Adjust == 0) {
    if (Port == REG_DAC_S_DC) return Set_Adj_Vol(REG_DAC_S_DC, 0, &Zero_S_DCV, &Zero_Off);
    return Set_Adj_Vol(REG_DAC_I_DC, 0, &Zero_I_DCV, nullptr);
  }
  int Code_Copy = Code, Off_Copy = Zero_Off;
  return Set_Adj_Vol(Port, Vol, &Code_Copy, &Off_Copy);
}

DRV Set_Source(H_ATTR Attr, int S_Vol, int I_Vol) {
  if (Attr.Mode == 0) {
    Set_Vol_Gain(0, 0, 4);
    Src_Attr = Attr;
    Port_S_ACV = Port_I_Vol = Port_S_Vol = Not_Set;
    return Drv;
  }
  bool Ac = Attr.Mode & Ac_Dc;
  if (Ac != bool(Src_Attr.Mode & Ac_Dc)) {
    if (Ac) {
      Port_S_Vol = 0;
      Set_Vol_Gain(REG_DAC_S_DC, 0, -4);
      Port_I_Vol = 0;
      Set_Vol_Gain(REG_DAC_I_DC, 0, -4);
    } else {
      Port_S_ACV = 0;
      Set_Vol_Gain(REG_DAC_S_AC, 0, 1);
    }
  }
  if (S_Vol == -1) S_Vol = Ac ? 3000 : (Attr.Mode & M_Sync) ? 1000 : 1500;
  if (S_Vol != -2 && S_Vol != (Ac ? Port_S_ACV : Port_S_Vol)) {
    if (Ac) {
      Port_S_ACV = S_Vol;
      Set_Vol_Gain(REG_DAC_S_AC, S_Vol, 1);
      Src.Func.Ang = Freq_Idx == 3 ? 0 : 1;
      ICT_Outp(REG_SRC_LO, Src.Wfunc);
    } else {
      Port_S_Vol = S_Vol;
      Set_Vol_Gain(REG_DAC_S_DC, S_Vol, 1);
    }
  }
  bool Bi = Attr.Mode & Bi_Src;
  if (!Bi)
    I_Vol = 0;
  else if (I_Vol == -2)
    I_Vol = Port_I_Vol;
  else if (I_Vol == -1)
    I_Vol = -1000;
  if (Bi != bool(Src_Attr.Mode & Bi_Src) || I_Vol != Port_I_Vol) {
    Port_I_Vol = I_Vol;
    Set_Vol_Gain(REG_DAC_I_DC, I_Vol, 1);
  }
  if (Attr.Mode & Src_V_I) {
    Drv.Func.SsenRef = 1;
    Drv.Func.Sscale = 0;
  } else {
    Drv.Func.SsenRef = 0;
    Drv.Func.Sscale = std::min<int>(Attr.Scale, 7) & 7;
  }
  Drv.Func.Idrvout = 1;
  Drv.Func.Sdrvout = 1;
  if (Bi && !(Attr.Mode & Src_V_I)) {
    Drv.Func.IsenRef = 0;
    Drv.Func.Iscale = 1;
  } else {
    Drv.Func.IsenRef = 3;
    Drv.Func.Iscale = 0;
  }
  ICT_Outp(REG_DRV, Drv.Wfunc);
  Meter.Func.VmPrAmp = Attr.Scale > 7 ? 1 : 3;
  Meter.Func.ImPrAmp = 3;
  ICT_Outp(REG_METER, Meter.Wfunc);
  Src_Attr = Attr;
  return Drv;
}

int Set_Adj_Vol(int Port, int Vol, int* Src_Gain, int* Off_Gain) {
  SRC Saved_Src = Src;
  METER Saved_Meter = Meter;
  int E = 48;
  if (Port == REG_DAC_S_DC) {
    Meter.Func.VmeterP = 3;
    Meter.Func.VmeterN = 7;
    ICT_Outp(REG_METER, Meter.Wfunc);
    ICT_Outp(REG_DAC_S_OFF, *Off_Gain);
  } else {
    Meter.Func.VmeterP = 4;
    Meter.Func.VmeterN = 7;
    ICT_Outp(REG_METER, Meter.Wfunc);
  }
  int G = 1 + (std::abs(Vol) < 8000) + (std::abs(Vol) < 4000);
  Meter.Func.VmPrAmp = G;
  ICT_Outp(REG_METER_LO, Meter.Wfunc);
  if (Port == REG_DAC_S_DC && G > 1) E = G == 2 ? 48 / 5 : 48 / 20;
  auto Read_Diff = [Vol] {
    Hard_Delay(2400);
    return static_cast<int>(std::trunc(Vol - AdcCnt_To_Vol(Rd_Channel(9, 1), 9) / 100));
  };
  int Diff = Read_Diff();
  int Previous = std::abs(Diff) + 1;
  while (std::abs(Diff) > E && std::abs(Diff) < Previous) {
    if (Diff > (Port == REG_DAC_S_DC ? 97 : 48)) {
      *Src_Gain += 1;
    } else if (Diff < -48) {
      *Src_Gain -= 1;
    } else if (Port == REG_DAC_S_DC) {
      *Off_Gain += (Diff * 100 + 48) / 97;
      if (*Off_Gain > 255) {
        *Src_Gain += 1;
        *Off_Gain -= 100;
      } else if (*Off_Gain < 0) {
        *Src_Gain -= 1;
        *Off_Gain += 100;
      }
    }
    ICT_Outp(Port, *Src_Gain);
    if (Port == REG_DAC_S_DC) ICT_Outp(REG_DAC_S_OFF, *Off_Gain);
    Previous = std::abs(Diff);
    Diff = Read_Diff();
  }
  Src = Saved_Src;
  ICT_Outp(REG_SRC, Src.Wfunc);
  Meter = Saved_Meter;
  ICT_Outp(REG_METER, Meter.Wfunc);
  return Vol - Diff;
}

#include "meas/meas_hv.h"

#include <algorithm>

#include "hw/adc.h"
#include "hw/ict_bus.h"
#include "hw/rlc.h"
#include "hw/source.h"
#include "hw/switch_matrix.h"
#include "meas/measure.h"
#include "model/program.h"

namespace {

// First control position of the cards: (Slot - 1) x 64.
int Card_Base() { return (Setup.Sys.Slot - 1) * 64; }

}  // namespace

void HV_Meter(H_ATTR Attr) {
  Set_VmPrAmp(Attr.Scale > 4 ? 0 : 1);
  Set_Vmeter(0, 7);
  Set_Imscale(1);
}

void HV_Control(int N) { ICT_Outp(SW_G, (Card_Base() + N) | 0x6030); }

// The card divides by 10, so microvolts / 1000 are 10 mV units of the input.
int HV_Reading(SH_SYNC* Adc) {
  int V = static_cast<int>(AdcCnt_To_Vol(Read_Vol_Count(Adc), 9) / 1000);
  return std::min(V, 32767);
}

int Read_Vol_Count(SH_SYNC* Adc) {
  *Adc = Rd_SH_Adc(9, 1);
  if (Adc->Sh.Vol == -32768) Adc->Sh.Vol = -32767;
  return Adc->Sh.Vol;
}

void HV_Pins(const S_DATA* Cur, bool On) {
  ICT_Outp(SW_G, HV_Channel(Cur->Pin1) | (On ? 0xE000 : 0x6000));
  ICT_Outp(SW_G, HV_Channel(Cur->Pin2) | (On ? 0xE010 : 0x6010));
}

int HV_Channel(int Pin) { return ((Pin - 1) / 16) * 64 + Card_Base() + ((Pin - 1) % 16); }

int Meas_HV_ZEN(SH_SYNC* Adc, H_ATTR Attr, int Delay) {
  HV_Meter(Attr);
  if (Delay > 0) {
    Wait_Charge(Attr.Scale, Delay);
  } else {
    for (int K = 0; K < 20; ++K)
      if (!Big_Cap(9, 2, 100)) break;
  }
  int V = HV_Reading(Adc);
  Set_Vmeter(0, 0);
  return V;
}

int Check_Discharge(SH_SYNC* Adc, H_ATTR Attr, int /*Delay*/, int /*Type*/, int /*Mode*/) {
  HV_Meter(Attr);
  Hard_Delay(800);
  int V = 0;
  for (int K = 0; K < 2800; ++K) {
    Hard_Delay(8000);
    V = HV_Reading(Adc);
    if (V <= 300) break;
  }
  Set_Vmeter(0, 0);
  return V > 300 ? 1 : 0;
}

int Meas_HiVolt_ZEN(S_DATA* Cur, int Type) {
  // Without a high-voltage card there is nothing to address: the words
  // would land on the guard bus of the switch cards.
  if (Setup.Sys.Slot < 1) return 0;
  Drv.Func.Sdrvout = 0;
  Drv.Func.Idrvout = 0;
  ICT_Outp(REG_DRV, Drv.Wfunc);
  HV_Pins(Cur, true);
  if (Cur->Attr.Scale >= 1 && Cur->Attr.Scale <= 8) HV_Control(Cur->Attr.Scale - 1);  // the range
  HV_Control(13);  // test source on
  HV_Control(9);   // divider onto the meter
  if (Cur->Delay == AUTO_DELAY) Cur->Delay = static_cast<int16_t>(Get_Auto_Delay(10.0f));
  SH_SYNC Adc;
  int V = Meas_HV_ZEN(&Adc, Cur->Attr, Cur->Delay);
  HV_Control(12);  // source off
  HV_Control(7);
  HV_Control(15);  // discharge resistor on
  Check_Discharge(&Adc, Cur->Attr, Cur->Delay, Type, Cur->Sts.Mode);
  HV_Control(8);   // divider off
  HV_Control(14);  // discharge resistor off
  HV_Pins(Cur, false);
  return V;
}

/*
 * Holds the card's correction tables, fills them with ideal values and selects the standard
 * resistor. After a reset the units are zero, which AdcCnt_To_Vol does not scale by, so
 * Default_GainOffset or a calibration has to fill them before counts are converted.
 */
#include "hw/calibration.h"

#include <cstring>

#include "hw/ict_bus.h"
#include "platform/state.h"

STD_OFF_GAIN Dir_Adc, Vmdc, Imdc;
STD_OFF_GAIN VmPre[4], ImPre[4], VmHold[4], ImHold[4];
SYNC Sync[4];
SH_SYNC Sync_Off;
const float Std_R_Tbl[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 10000000};
float Im_DCR[9];
float Wx[4][9], Wy[4][9], Open_Cap[5][9];
const float Gain_Tbl[4] = {1.0f / 3, 1, 5, 10};

namespace {
// Before the first calibration every table holds zeros.
void Reset() {
  Dir_Adc = Vmdc = Imdc = {};
  for (int I = 0; I < 4; ++I) {
    VmPre[I] = ImPre[I] = VmHold[I] = ImHold[I] = {};
    Sync[I] = {};
  }
  Sync_Off = {};
  std::memset(Im_DCR, 0, sizeof Im_DCR);
  std::memset(Wx, 0, sizeof Wx);
  std::memset(Wy, 0, sizeof Wy);
  std::memset(Open_Cap, 0, sizeof Open_Cap);
}
const bool Registered = plat::Register_Reset(&Reset, 30);

// The second unit is negative so that its product with a negative count is a positive magnitude.
STD_OFF_GAIN Nominal(double Unit) {
  return {0, {static_cast<float>(Unit), static_cast<float>(-Unit)}};
}
}  // namespace

void Default_GainOffset() {
  Imdc.Offset = Vmdc.Offset = Dir_Adc.Offset = 0;
  Sync_Off.Sync = {0, 0, 0, 0};
  Imdc.Unit[0] = Vmdc.Unit[0] = Dir_Adc.Unit[0] = static_cast<float>(Nominal_Unit);
  Imdc.Unit[1] = Vmdc.Unit[1] = Dir_Adc.Unit[1] = static_cast<float>(-Nominal_Unit);
  // Synchronous units also scale with the mains frequency: at 50 Hz the factor is 0.22, about 33.6
  // uV per count at gain 1.
  double S = Power_Freq * Nominal_Unit * 0.0044;
  for (int I = 0; I < 4; ++I) {
    double G = Gain_Tbl[I];
    VmHold[I] = ImHold[I] = ImPre[I] = VmPre[I] = Nominal(Nominal_Unit / G);
    Sync[I].VmX = Sync[I].ImY = Sync[I].ImX = Sync[I].VmY = Nominal(S / G);
  }
  for (int R = 1; R <= 8; ++R) {
    Im_DCR[R] = Std_R_Tbl[R];
    for (int F = 0; F < 4; ++F) {
      Wx[F][R] = 1;
      Open_Cap[F][R] = 0;
      Wy[F][R] = 0;
    }
  }
}

// The mask is active low: 3 writes 0xFFF7, 8 uses bit 0 and writes 0xFFFE, and any other number
// outside 1 to 7 selects none.
void Set_Std_R(int Std_R) {
  unsigned Mask = Std_R >= 1 && Std_R <= 7 ? 1u << Std_R : Std_R == 8 ? 1u : 0u;
  ICT_Outp(REG_STD_R, static_cast<int>(~Mask & 0xFFFF));
}

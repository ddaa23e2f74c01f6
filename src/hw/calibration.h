// Calibration tables of the measurement card and the standard resistors.
#pragma once
#include <cstdint>

struct STD_OFF_GAIN {
  int Offset;     // A/D count with the path's input at zero
  float Unit[2];  // microvolts per count: positive input, negative input (signed)
};

struct SYNC {
  STD_OFF_GAIN VmX, VmY, ImX, ImY;
};

struct SH_VAL {
  int Vol, Cur;
};
struct SYNC_VAL {
  int VmX, ImX, VmY, ImY;
};
union SH_SYNC {
  SH_VAL Sh;
  SYNC_VAL Sync;
};

extern STD_OFF_GAIN Dir_Adc, Vmdc, Imdc;
extern STD_OFF_GAIN VmPre[4], ImPre[4], VmHold[4], ImHold[4];
extern SYNC Sync[4];
extern SH_SYNC Sync_Off;
extern const float Std_R_Tbl[9];
extern float Im_DCR[9];
extern float Wx[4][9], Wy[4][9], Open_Cap[5][9];
extern const float Gain_Tbl[4];

constexpr double Nominal_Unit = 152.59254737998597;  // 5 000 000 / 32 767 uV per count

void Default_GainOffset();
void Set_Std_R(int Std_R);

// Resistance, inductance and capacitance readings between the S and I buses:
// the mode set-up, the four reading methods, the charging waits and the
// range searches.
#pragma once
#include "hw/calibration.h"
#include "model/records.h"

struct Z_VECT {
  float Vx, Vy, Ix, Iy;  // microvolts (the current as the voltage across the range resistor)
};
struct RLC_VALUE {
  float R, L, C;
};

// Under range (impedance too low, no signal) and over range (too high).
extern const RLC_VALUE U_Flow, O_Flow;

void Set_R_Mode(H_ATTR Attr);
void Set_LC_Mode(H_ATTR Attr);
float Rd_R_Value(SH_SYNC* Adc, H_ATTR Attr, int* Delay);
float VI_R_Value(SH_SYNC* Adc, H_ATTR Attr);
float Sync_R_Value(SH_SYNC* Adc, H_ATTR Attr);
float Rd_Mid_Mean_R(H_ATTR Attr, int Max_Rd);
RLC_VALUE Meas_RX(SH_SYNC* Adc, H_ATTR Attr);
float Rd_C_Value(SH_SYNC* Adc, H_ATTR Attr);
float DCI_C_Value(SH_SYNC* Adc, H_ATTR Attr);
SH_SYNC Rd_Sync_60Hz(float* Meas_Time, int Channel);
Z_VECT Rd_Sync_Vol(SH_SYNC* Adc);

void Search_R_Mode(H_ATTR* Attr, int Delay);
int Search_R_Range(H_ATTR* Attr, int Delay);
int Cal_R_Range(H_ATTR* Attr, int Delay);
void Search_L_Range(H_ATTR* Attr);
void Search_C_Range(H_ATTR* Attr);

int Wait_Charge(int Scale, int Delay);
int Big_Cap(int Port, int Tol_Cnt, long D_Time);

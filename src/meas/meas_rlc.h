// Resistance, inductance and capacitance readings of a step whose pins the
// measuring cycle has connected to the S, I and G buses.
#pragma once
#include "hw/calibration.h"
#include "model/records.h"

void Meas_R(S_DATA* Cur, int Type);    // R, J, R/C, R+L (stray value subtracted)
void Meas_ACR(S_DATA* Cur, int Type);  // R/L, R+C with the stored AC attributes
void Meas_DR(S_DATA* Cur, int Type);   // resistance at the test voltage in Act.Val
void Meas_L(S_DATA* Cur, int Type);    // L, L/R, L+R
void Meas_C(S_DATA* Cur, int Type);    // C, C/R, C+R (stray value subtracted)

// Rd_R_Value on the step's own attributes and delay (the delay as it leaves it is stored).
float Read_R(S_DATA* Cur);

// Test_Cnt samples with Attr, reduced against Cur's tolerance.
float Rd_L_Value(const S_DATA* Cur, SH_SYNC* Adc, H_ATTR Attr, int Test_Cnt);
float Read_C_Value(const S_DATA* Cur, SH_SYNC* Adc, H_ATTR Attr, int Test_Cnt);

// Self-calibration of the meter against the card's references and standard
// resistors, and its plausibility checks (1 = out of tolerance); the tables
// it fills are in calibration.h.
#pragma once

int RdStd_GainOffset(int Op);
void RdStd_Offset(int Op);
void RdStd_Vref(int Op);
void Sync_Gain(int Vol, int MCtrl, int Gain);
void PreSH_Gain(int Vol, int MCtrl, int Gain);
int Chk_Meter();
int Chk_Gain_Off(int Channel, int R_Idx, float Off_Vol, float Tol);
int Rd_Im_DCR(int Op);
int Rd_Im_ACR(int Op);

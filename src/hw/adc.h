// The A/D converter of the measurement card and its readers: raw conversion,
// offset-corrected channels, sample-and-hold and synchronous readings, the
// median filter, counts to microvolts, and the interval timer of the charge
// method.
#pragma once
#include "hw/calibration.h"

int Rd_ADC_Cnt(int ADC_Mean_Cnt);
int Rd_Channel(int Channel, int Adc_Rd_Cnt);
SH_SYNC Rd_SH_Adc(int Channel, int Adc_Rd_Cnt);
SH_SYNC Rd_Sync_Adc(int Type, int Adc_Rd_Cnt);
int Rd_Mid_Mean_Adc(int Channel, int Max_Rd);
float AdcCnt_To_Vol(int Adc_Cnt, int Adc_Port);
SH_SYNC Vol_Timer(int Option, unsigned long* Perior);

// Interval timer counts of the previous Vol_Timer call.
extern unsigned Pre_T1, Pre_T2;

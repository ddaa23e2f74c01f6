// Control words of the measurement card, the source DACs and the sine and
// synchronous-detector timing.
#pragma once
#include "hw/control_words.h"
#include "model/records.h"

// Shadow copies of the write-only control registers.
extern SRC Src;      // 0x10 low, 0x14 high, 0x18 both
extern METER Meter;  // 0x11, 0x15, 0x19
extern DRV Drv;      // 0x12, 0x16, 0x1A

// Meter fields, each written to the register of its byte.
void Set_VmPrAmp(int Gain);      // 0x11
void Set_Imscale(int Scale);     // 0x15, the low 3 bits
void Set_GuadSel(int Guard);     // 0x15
void Set_Vmeter(int P, int N);   // 0x19: the voltmeter's input pair

// Source state.
extern H_ATTR Src_Attr;
extern int Port_S_Vol, Port_I_Vol, Port_S_ACV;  // 0.1 mV; 0x7FFF = not set
extern int Zero_S_DCV, Zero_I_DCV, Zero_Off;

// Frequency state.
extern int Freq_Idx;  // 0-3 standard frequency, -3 none
extern float Sine_Freq, Sync_Int_Time, Off_Times;
extern const int Point2Div[4];

DRV Set_Source(H_ATTR Attr, int S_Vol, int I_Vol);
int Set_Vol_Gain(int Port, int Vol, int Adjust);
// The I side's DC level written straight to its DAC (with the trim), and
// kept as the source state's I level, so that the next source set-up that
// wants another level writes the DAC again.
void Set_I_Level(int Vol);
// The closed-loop DAC trim on the read-back of the source output.
int Set_Adj_Vol(int Port, int Vol, int* Src_Gain, int* Off_Gain);

void Set_Std_Freq(int F_Idx);
float Set_Sine_Freq(float Freq, int Sin_Div, int F_Idx);
float Sync_Work_Cnt(float Int_Time);

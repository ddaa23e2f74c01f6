// Shadow copies of the measurement card's write-only control registers,
// their meter fields, the sine and synchronous-detector timing kept in them,
// and the presence check of the synchronous timer.
#pragma once
#include "hw/control_words.h"

// Shadow copies of the write-only control registers.
extern SRC Src;      // 0x10 low, 0x14 high, 0x18 both
extern METER Meter;  // 0x11, 0x15, 0x19
extern DRV Drv;      // 0x12, 0x16, 0x1A

// The shadow word to the register of the byte(s) changed.
void Write_Src_Lo();  // REG_SRC_LO
void Write_Src_Hi();  // REG_SRC_HI
void Write_Meter();   // REG_METER, both bytes

// Counter 2's status byte (read-back command); bit 7 is its output, the
// synchronous integration gate.
int Sync_Gate_Status();

// Meter fields, each written to the register of its byte.
void Set_VmPrAmp(int Gain);      // 0x11
void Set_Imscale(int Scale);     // 0x15, the low 3 bits
void Set_GuadSel(int Guard);     // 0x15
void Set_Vmeter(int P, int N);   // 0x19: the voltmeter's input pair

// Frequency state.
extern int Freq_Idx;  // 0-3 standard frequency, -3 none
extern float Sine_Freq, Sync_Int_Time, Off_Times;
extern const int Point2Div[4];

void Set_Std_Freq(int F_Idx);
float Set_Sine_Freq(float Freq, int Sin_Div, int F_Idx);
float Sync_Work_Cnt(float Int_Time);

int Exist_Sync_Timer(int Op);

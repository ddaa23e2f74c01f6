// The source DACs and their closed-loop trim on the A/D read-back, on top of
// the measurement card's control words and timing.
#pragma once
#include "hw/card_regs.h"
#include "model/records.h"

// Source state.
extern H_ATTR Src_Attr;
extern int Port_S_Vol, Port_I_Vol, Port_S_ACV;  // 0.1 mV; 0x7FFF = not set
extern int Zero_S_DCV, Zero_I_DCV, Zero_Off;

DRV Set_Source(H_ATTR Attr, int S_Vol, int I_Vol);
int Set_Vol_Gain(int Port, int Vol, int Adjust);
// The I side's DC level written straight to its DAC (with the trim), and
// kept as the source state's I level, so that the next source set-up that
// wants another level writes the DAC again.
void Set_I_Level(int Vol);
// The closed-loop DAC trim on the read-back of the source output.
int Set_Adj_Vol(int Port, int Vol, int* Src_Gain, int* Off_Gain);

// The high-voltage zener step on the high-voltage card, and the discharge
// wait that it shares with the discharge steps.
#pragma once
#include "hw/calibration.h"
#include "model/records.h"

// Card channel of a step pin: 16 channels a card, from the configured slot on.
int HV_Channel(int Pin);
// Control position N of the first high-voltage card (range latch, source,
// divider, discharge resistor), written in its off form as the card takes it.
void HV_Control(int N);
// The meter on the card's divider: S sense against common, the gain by range.
void HV_Meter(H_ATTR Attr);
// The card's divided reading in 10 mV units (at most 32767).
int HV_Reading(SH_SYNC* Adc);
// The voltmeter's sample-and-hold count (-32768 read as -32767).
int Read_Vol_Count(SH_SYNC* Adc);
// Connects (On) or releases the step's two pins on the channels: Pin1 to
// the high line, Pin2 to the low line.
void HV_Pins(const S_DATA* Cur, bool On);

// HV steps: the zener voltage in 10 mV units (Measure stores it).
int Meas_HiVolt_ZEN(S_DATA* Cur, int Type);
// One reading of the card's divided voltage, in 10 mV units.
int Meas_HV_ZEN(SH_SYNC* Adc, H_ATTR Attr, int Delay);
// Waits, one reading a millisecond for at most 2.8 s, until the voltage is
// 3.00 V or less; 1 when it is still above.
int Check_Discharge(SH_SYNC* Adc, H_ATTR Attr, int Delay, int Type, int Mode);

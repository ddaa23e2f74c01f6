// Semiconductor measurements: diode and IC-pin forward voltages, zeners,
// transistors by saturation voltage and current gain, field-effect
// transistors by on-resistance, photo-couplers and relays by their output.
// The high-voltage zener and the discharge wait are in meas_hv.h.
#pragma once
#include "hw/calibration.h"
#include "model/records.h"

// Forward (or zener) voltage in 10 mV units between the S and I buses, with
// the diode current that Attr.Scale selects. Attr changes stay local.
int Meas_Diode(SH_SYNC* Adc, H_ATTR Attr, int Delay);

// D and IC steps: forward voltage in volts into Mea.Val; in learning with no
// standard yet, also the orientation (the pins may be swapped).
void Meas_D_IC(S_DATA* Cur, int Type);

// ZEN steps: the reverse voltage (10 mV units) into Mea.Zen.V_zen, also
// returned; opens Pin1 on the S bus and Pin2 on the I bus afterwards.
float Meas_Zener(S_DATA* Cur, int Type);

// TR steps: polarity, base drive and orientation as the purpose asks, then
// the saturation voltage into Mea.Tr.V_ce.
void Meas_Tr(S_DATA* Cur, int Type);
// Finds the base among Guard[0], Pin1 and Pin2 and moves it into Guard[0];
// sets *Tr_NPN and returns it (1 NPN, 0 PNP).
int Make_Sure_Base(S_DATA* Cur, int* Tr_NPN);
// Learns the base drive step (Attr.Scale) and the collector/emitter orientation.
void Learn_Vib(S_DATA* Cur, int Type, int Tr_NPN);
// Saturation voltage (10 mV units, 127 over range) into Mea.Tr.V_ce.
void Meas_Vce(S_DATA* Cur, int Type, int Tr_NPN);

// HFE steps: collector current over base current into Mea.Val.
void Meas_HFE(S_DATA* Cur, int Type);

// FET steps: on-resistance in ohm into Mea.Val; learns the source polarity.
void Meas_FET(S_DATA* Cur, int Type);

// PHO and RLY steps: output voltage in volts into Mea.Val while the input is driven.
void Meas_Photo(S_DATA* Cur, int Type);
void Meas_Ph_Vce(S_DATA* Cur, int Type);

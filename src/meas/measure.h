// The measuring cycle of one step: connect its pins and guards, measure by
// component type, restore the resting matrix, repeat while asked, keep the
// reading closest to the standard and judge it.
#pragma once
#include "model/records.h"

// Measurement purpose.
constexpr int MEAS_LEARN = 1;  // standard may be 0; ranges may be searched
constexpr int MEAS_CHECK = 2;  // all repeats are always made
constexpr int MEAS_TEST = 3;   // ranges and pins as stored

// A step delay that asks for the settling time to be found (and stored) at the first measurement.
constexpr int AUTO_DELAY = 9999;

// Measures Cur in place (result in Cur->Mea, verdict in Cur->Sts.Err).
// Returns the reading for ZEN and HV steps, 0 for every other type.
float Measure(S_DATA* Cur, int Type);

// Settling delay in 10 ms units (0-1000) for a resistance R_Val, from the
// capacitance read between the two pins that are already connected.
int Get_Auto_Delay(float R_Val);

// The matrix pin of a step or guard pin: offset by the group's Base_Pin, 0 stays 0.
int Board_Pin(int Pin);

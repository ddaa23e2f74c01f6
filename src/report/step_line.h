// A step as one text line, shared by the step editor and the program listing.
#pragma once
#include "model/records.h"

// One step as one text line to Conout at its current position; Type 0 writes
// the Quick part only. Step_No is 0-based.
void Print_Step_Data(const S_DATA* Cur, int Step_No, int Type);

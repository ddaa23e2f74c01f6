// The sixteen histogram counters of a step: readings filed by their deviation
// from the standard in fractions of the tolerance.
#pragma once
#include "model/records.h"

extern const float Chk_Tol_Mult[8];  // 2.0, 1.5, 1.0, 0.8, 0.6, 0.4, 0.2, 0

// Standard, limits and reading of a step as floats, by type.
void Get_Std_Hi_Low(const S_DATA* Cur, float* Std_Val, float* Hi_Val, float* Low_Val, float* Mea_Val);

// Files the step's last reading when Type is 3 (a test reading); returns the bin, or -1.
int Statis_Histogram(S_DATA* Cur, int Type);

void Clear_Histogram(S_DATA* Cur);

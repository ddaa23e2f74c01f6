// Judgement of a step's reading against its standard and tolerances.
#pragma once
#include "model/records.h"

// Stores and returns the result: 0 pass, 1 above the upper limit, 2 at or
// below the lower limit, 3 both (a negative standard swaps the limits).
int Check_Tol(S_DATA* Cur);

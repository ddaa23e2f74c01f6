// Judging and reducing readings: the per-sample tolerance test, the rule
// that keeps the best of several attempts, and the sample sort.
#pragma once
#include <functional>

#include "model/records.h"

// 0 in tolerance, 1 above the high limit, 2 at or below the low limit.
int Check_Out_Tol(const S_DATA* Cur, float Meas_Val);

// 1 when Cur's reading is strictly closer to its standard than Old's.
int Comp_Old_Val(const S_DATA* Cur, const S_DATA* Old);

// Ascending insertion sort of RLC_Val[0..Sort_No]; equal values keep their order.
void Insert_Sort(float* RLC_Val, int Sort_No);

// The reduction of N = Avg readings used for inductance and capacitance:
// Read() takes one reading.
float Reduce_Samples(const S_DATA* Cur, int N, const std::function<float()>& Read);

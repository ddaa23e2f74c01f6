/*
 * Judges readings against the step's standard, compares two attempts and reduces repeated readings
 * to one value. Reduce_Samples sorts its samples, then lets Check_Out_Tol decide which of the
 * middle ones enter the mean.
 */
#include "meas/samples.h"

#include <cstdlib>

#include "model/ranges.h"

int Check_Out_Tol(const S_DATA* Cur, float Meas_Val) {
  double Hi = Cur->Std.Val * (1.0 + Cur->Tol_Hi / 100.0);
  double Lo = Cur->Std.Val * (1.0 - Cur->Tol_Low / 100.0);
  int R = 0;
  // A percentage of 0 switches its limit off.
  if (Cur->Tol_Low != 0 && Meas_Val <= Lo) R += 2;
  if (Cur->Tol_Hi != 0 && Meas_Val > Hi) R += 1;
  return R;
}

namespace {
double Distance(const S_DATA* S) {
  // The type code tells which union member is valid.
  switch (S->Sts.Mode) {
    case T_ZEN:
    case T_HV:
      return std::abs(static_cast<int>(S->Mea.Zen.V_zen) - static_cast<int>(S->Std.Zen.V_zen));
    case T_TR:
      return std::abs(S->Mea.Tr.V_ce - S->Std.Tr.V_ce);
    default: {
      double D = static_cast<double>(S->Mea.Val) - S->Std.Val;
      return D < 0 ? -D : D;
    }
  }
}
}  // namespace

int Comp_Old_Val(const S_DATA* Cur, const S_DATA* Old) { return Distance(Cur) < Distance(Old) ? 1 : 0; }

void Insert_Sort(float* V, int Sort_No) {
  for (int i = 1; i <= Sort_No; ++i) {
    float X = V[i];
    int j = i - 1;
    while (j >= 0 && V[j] > X) {
      V[j + 1] = V[j];
      --j;
    }
    V[j + 1] = X;
  }
}

float Reduce_Samples(const S_DATA* Cur, int N, const std::function<float()>& Read) {
  if (N <= 1) return Read();
  if (N > 256) N = 256;
  float Buf[256];
  for (int i = 0; i < N; ++i) Buf[i] = Read();
  Insert_Sort(Buf, N - 1);
  int First = 0, Last = N - 1;
  // From four samples on, the outer ones are dropped: N = 8 leaves sorted entries 3 to 5.
  if (N >= 4) {
    int M = N / 2;
    First = M - 1;
    Last = M + 1;
  }
  double Sum = 0;
  int Count = 0;
  for (int i = First; i <= Last; ++i) {
    if (Check_Out_Tol(Cur, Buf[i]) == 0) {
      Sum += Buf[i];
      ++Count;
    }
  }
  // With no candidate in tolerance the middle sample is returned, which also avoids dividing by
  // zero.
  if (Count == 0) return Buf[N / 2];
  return static_cast<float>(Sum / Count);
}

/*
 * Turns a step's reading into a percentage of its standard and counts it in one of sixteen bins.
 * Get_Std_Hi_Low first brings the mode-dependent fields to plain floats; Statis_Histogram then
 * measures the deviation against the upper or lower tolerance. Bins 0 to 7 lie below the standard,
 * 8 to 15 at or above it.
 */
#include "report/histogram.h"

#include <cstring>

#include "model/program.h"

const float Chk_Tol_Mult[8] = {2.0f, 1.5f, 1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f};

void Get_Std_Hi_Low(const S_DATA* Cur, float* Std_Val, float* Hi_Val, float* Low_Val, float* Mea_Val) {
  float S, M;
  switch (Cur->Sts.Mode) {
    case 4:
    case 26:
      S = static_cast<float>(Cur->Std.Zen.V_zen / 100.0);
      M = static_cast<float>(Cur->Mea.Zen.V_zen / 100.0);
      break;
    case 5:
      S = static_cast<float>(Cur->Std.Tr.V_ce / 100.0);
      // The test is on the stored value, before the division by 100; from 127 up the reading
      // becomes a huge number and so lands far above the limits.
      M = Cur->Mea.Tr.V_ce >= 127 ? 1.0E11f : static_cast<float>(Cur->Mea.Tr.V_ce / 100.0);
      break;
    default:
      S = Cur->Std.Val;
      M = Cur->Mea.Val;
      break;
  }
  *Std_Val = S;
  *Mea_Val = M;
  *Hi_Val = static_cast<float>(S * (1.0 + Cur->Tol_Hi / 100.0));
  *Low_Val = static_cast<float>(S * (1.0 - Cur->Tol_Low / 100.0));
}

int Statis_Histogram(S_DATA* Cur, int Type) {
  float S, H, L, M;
  Get_Std_Hi_Low(Cur, &S, &H, &L, &M);
  // A zero standard must leave here, because the ratio below divides by it.
  if (Type != 3 || S == 0 || Cur->Sts.Mask) return -1;
  File_Be_Saved = 0;
  double Q = static_cast<double>(M) / S * 100.0;
  if (Q > 2147483647.0) Q = 2147483647.0;
  const float Ratio = static_cast<float>(Q);
  int Bin;
  if (Ratio >= 100) {
    const float T = Cur->Tol_Hi;
    const float D = Ratio - 100;
    if (T == 0 || D == 0) {
      Bin = 8;
    } else if (D > Chk_Tol_Mult[0] * T) {
      Bin = 15;
    } else {
      Bin = 8;
      for (int i = 0; i < 7; ++i)
        if (Chk_Tol_Mult[i + 1] * T < D && D <= Chk_Tol_Mult[i] * T) {
          // With Tol_Hi 10 a reading of 112% has D = 12, between 10 and 15, so i = 1 and the bin
          // is 13.
          Bin = 14 - i;
          break;
        }
    }
  } else {
    const float T = Cur->Tol_Low;
    const float D = 100 - Ratio;
    if (T == 0) {
      Bin = 7;
    } else if (D > Chk_Tol_Mult[0] * T) {
      Bin = 0;
    } else {
      Bin = 7;
      for (int i = 0; i < 7; ++i)
        if (Chk_Tol_Mult[i + 1] * T < D && D <= Chk_Tol_Mult[i] * T) {
          Bin = i + 1;
          break;
        }
    }
  }
  ++Cur->Histogram.Value[Bin];
  return Bin;
}

void Clear_Histogram(S_DATA* Cur) { std::memset(&Cur->Histogram, 0, sizeof Cur->Histogram); }

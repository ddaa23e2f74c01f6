#include "testrun/judge.h"

#include <cmath>
#include <limits>

namespace {

// A limit as the single-precision float it is compared as; one beyond the
// float range is infinite (a plain conversion would be undefined).
float To_Float(double V) {
  if (std::isfinite(V) && std::fabs(V) > std::numeric_limits<float>::max())
    return V > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  return static_cast<float>(V);
}

}  // namespace

int Check_Tol(S_DATA* Cur) {
  float S, M;
  switch (Cur->Sts.Mode) {
    case 4:   // ZEN
    case 26:  // HV
      S = Cur->Std.Zen.V_zen;
      M = Cur->Mea.Zen.V_zen;
      break;
    case 5:  // TR
      S = Cur->Std.Tr.V_ce;
      M = Cur->Mea.Tr.V_ce;
      break;
    default:
      S = Cur->Std.Val;
      M = Cur->Mea.Val;
      break;
  }
  const float Hi = To_Float(S * (1.0 + Cur->Tol_Hi / 100.0));
  const float Lo = To_Float(S * (1.0 - Cur->Tol_Low / 100.0));
  int R = 0;
  if (Cur->Tol_Low != 0 && M <= Lo) R += 2;
  if (Cur->Tol_Hi != 0 && M > Hi) R += 1;
  // A value that is no number (a NaN or infinite standard, reading or limit)
  // compares false with everything and would pass: it fails both ways.
  if (!std::isfinite(S) || !std::isfinite(M) || !std::isfinite(Hi) || !std::isfinite(Lo)) R = 3;
  if (Cur->Sts.Mode == 25) R = 0;  // a discharge step always passes
  Cur->Sts.Err = static_cast<uint16_t>(R);
  return R;
}

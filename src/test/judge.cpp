/*
 * Judges a reading against percentage tolerances around its standard, with the compared pair
 * chosen by mode, and stores the code it returns.
 */
#include "test/judge.h"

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
  const float Hi = static_cast<float>(S * (1.0 + Cur->Tol_Hi / 100.0));
  const float Lo = static_cast<float>(S * (1.0 - Cur->Tol_Low / 100.0));
  int R = 0;
  // A tolerance of 0 switches its side off. Standard 100 with tolerances of 10 fails at 90 but
  // passes at 110.
  if (Cur->Tol_Low != 0 && M <= Lo) R += 2;
  if (Cur->Tol_Hi != 0 && M > Hi) R += 1;
  if (Cur->Sts.Mode == 25) R = 0;  // a discharge step always passes
  Cur->Sts.Err = static_cast<uint16_t>(R);
  return R;
}

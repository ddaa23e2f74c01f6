/*
 * Finds the role a pin plays in a step and turns it into a suffix; the result of Check_Pin is the
 * Pin_Type that Append_Pin_Type expects.
 */
#include "report/pin_owner.h"

#include <cstring>

int Check_Pin(const S_DATA* const* Ptr, int Pin) {
  const S_DATA* S = *Ptr;
  // Tested first, so a pin that is both base and Pin1 counts as the base.
  if (S->Sts.Mode == 5 && S->Guard[0] == Pin) return 4;
  if (S->Pin1 == Pin) return 1;
  if (S->Pin2 == Pin) return 2;
  return 0;
}

void Append_Pin_Type(const S_DATA* const* Ptr, char* Part_Str, int Pin_Type) {
  const char* Suffix = nullptr;
  switch ((*Ptr)->Sts.Mode) {
    case 3:   // D
    case 24:  // DR
      Suffix = Pin_Type == 1 ? "-P" : Pin_Type == 2 ? "-N" : nullptr;
      break;
    case 4:  // ZEN: the cathode is the first pin
      Suffix = Pin_Type == 1 ? "-N" : Pin_Type == 2 ? "-P" : nullptr;
      break;
    case 5:  // TR
      Suffix = Pin_Type == 1 ? "-C" : Pin_Type == 2 ? "-E" : Pin_Type == 4 ? "-B" : nullptr;
      break;
    case 23:  // HFE
      Suffix = Pin_Type == 1 ? "-C" : Pin_Type == 2 ? "-E" : nullptr;
      break;
    default:
      break;
  }
  // Part_Str needs room for two more characters; role 0 and other modes leave it unchanged.
  if (Suffix) std::strcat(Part_Str, Suffix);
}

/*
 * Turns a typed value into a number: Text_To_Value reads the leading digits and scales them by the
 * prefix that Cal_Unit finds, so 4.7K gives 4700.
 */
#include "edit/value_entry.h"

#include <cstdlib>
#include <cstring>
#include <string>

const double Unit_Factor[8] = {1e-12, 1e-9, 1e-6, 1e-3, 1, 1e3, 1e6, 1e9};

int Cal_Unit(const char* Str, int Mode) {
  static const char Prefixes[] = "PNUM KMG";
  const bool Ohms = Mode == 0 || Mode == 9 || Mode == 11 || Mode == 15 || Mode == 17;
  for (const char* P = Str; *P; ++P) {
    // The first prefix letter decides. The blank at index 4 counts as one too, with factor 1.
    const char* Hit = std::strchr(Prefixes, *P);
    if (!Hit) continue;
    int Idx = static_cast<int>(Hit - Prefixes);
    if (Idx == 3 && Ohms) Idx = 6;  // M is mega for resistances
    return Idx;
  }
  return 4;
}

double Text_To_Value(const char* Str, int Mode) {
  std::string Run;
  for (const char* P = Str; *P == '.' || (*P >= '0' && *P <= '9'); ++P) Run += *P;
  double V = Run.empty() ? 0.0 : std::atof(Run.c_str());
  return V * Unit_Factor[Cal_Unit(Str, Mode)];
}

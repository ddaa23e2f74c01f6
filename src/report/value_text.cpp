/*
 * Formats step values, type names and units into short fixed-width texts in buffers the caller
 * supplies. Disp_Real turns the stored form of a value into a number, handles overflow and zero
 * itself and leaves the rest to Real_To_Str, which asks Conout which ohm sign fits.
 */
#include "report/value_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/program.h"
#include "ui/printer.h"

namespace {
constexpr char OHM_SCREEN = '\xEA';
constexpr char OHM_PRINTER = '\xD5';
}  // namespace

#define UNITS(O) {O, 'H', 'F', 'V', 'V', 'V', O, 'V', O, O, 'F', O, 'H', 'F', 'H', O, \
                  'F', O, 'H', 'F', 'H', 'V', 'V', ' ', O, ' ', 'V', ' '}
const char Item[28] = UNITS(OHM_SCREEN);
const char Prt_Item[28] = UNITS(OHM_PRINTER);
#undef UNITS
const char* const Unit = "$$pnum KMG$";

bool Conout_Is_Printer() { return Conout != Std_Out(); }

void Disp_Test_Mode(char* Tmode_Str, int Mode) {
  std::snprintf(Tmode_Str, 5, "%3s ", Mode >= 0 && Mode < 27 ? T_Mode[Mode] : "   ");
}

void Real_To_Str(double Real_No, int Mode, char* Str) {
  // Four significant digits and the position of the decimal point, as _ecvt gives them.
  double V = std::fabs(Real_No);
  char Digits[8] = "0000";
  int Dec = 0;
  if (V != 0 && std::isfinite(V)) {
    char E[32];
    // Printing in exponent form rounds to four digits and corrects the exponent in one go: 9999.6
    // becomes 1.000e+04.
    std::snprintf(E, sizeof E, "%.3e", V);  // d.ddde+XX
    Digits[0] = E[0];
    std::memcpy(Digits + 1, E + 2, 3);
    Dec = std::atoi(E + 6) + 1;
  }
  // Picks the prefix in steps of three decades, and P below gives the digits before the point.
  // 4700 has Dec 4, so K and "4.700"; 0.047 has Dec -1, so m and "47.00".
  int Idx = Dec > 0 ? (Dec - 1) / 3 + 6 : (Dec - 3) / 3 + 6;
  if (Idx < 0 || Idx > 10) Idx = 0;  // beyond the table: "$" as at its ends
  int P = Dec > 0 ? (Dec - 1) % 3 + 1 : Dec % 3 + 3;
  char Unit_Ch = ' ';
  if (Mode >= 0 && Mode < 28) Unit_Ch = Conout_Is_Printer() ? Prt_Item[Mode] : Item[Mode];
  std::snprintf(Str, 8, "%.*s.%.*s%c%c", P, Digits, 4 - P, Digits + P, Unit[Idx], Unit_Ch);
}

void Disp_Real(char* Real_Str, const VALUE* Real_No, int Mode) {
  double V;
  if (Mode == 4 || Mode == 26) {  // ZEN, HV: units of 10 mV
    V = Real_No->Zen.V_zen / 100.0;
  } else if (Mode == 5) {  // TR
    if (Real_No->Tr.V_ce >= 127) {
      std::strcpy(Real_Str, "+++++++");
      return;
    }
    V = Real_No->Tr.V_ce / 100.0;
  } else {
    float F = Real_No->Val;
    if (F >= 1.0E11f) {
      std::strcpy(Real_Str, "+++++++");
      return;
    }
    if (F <= -1.0E11f) {
      std::strcpy(Real_Str, "-------");
      return;
    }
    V = F;
  }
  // Negative values that did not overflow also end here and show as 0.
  if (V < 1e-12) {
    std::strcpy(Real_Str, "      0");
    return;
  }
  Real_To_Str(V, Mode, Real_Str);
}

int Get_Num_Len(int Num) {
  char B[16];
  return std::snprintf(B, sizeof B, "%d", Num);
}

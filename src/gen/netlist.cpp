/*
 * Looks up nets and parts by name and turns the free text of design data into numbers: component
 * values, Zener voltages and tolerances. The lookups return an index, or -1 when nothing matches.
 * The value and tolerance parsers return false for text they cannot read in full, while the Zener
 * search picks a voltage out of any text and returns 0 when there is none. Nothing is kept between
 * calls, so they can be used in any order.
 */
#include "gen/netlist.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace gen {

std::string Upper(std::string S) {
  // The cast matters: toupper is undefined for a negative char, which bytes above 0x7F can be.
  for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return S;
}

int Netlist::Net_Index(const std::string& Name) const {
  // Net names are compared exactly, so names that differ in case are different nets.
  for (std::size_t I = 0; I < Nets.size(); ++I)
    if (Nets[I].Name == Name) return static_cast<int>(I);
  return -1;
}

int Netlist::Part_Index(const std::string& Ref) const {
  // References match whatever their case, unlike net names.
  const std::string U = Upper(Ref);
  for (std::size_t I = 0; I < Parts.size(); ++I)
    if (Upper(Parts[I].Ref) == U) return static_cast<int>(I);
  return -1;
}

std::string Error::Text() const {
  std::string T = File;
  // A line of 0 means no line is known and is left out, giving "file: what" and not "file:12:
  // what".
  if (Line > 0) T += ":" + std::to_string(Line);
  return T + ": " + What;
}

namespace {

bool Digit(char C) { return C >= '0' && C <= '9'; }

// The factor of a scale letter at S[I] (advancing I past it), 0 when none.
double Scale_At(const std::string& S, std::size_t* I) {
  const char C = S[*I];
  // MEG in any case has to be tested before the single letters, or 2meg would be read as 2 milli.
  // After that case decides: 10m is 0.01, 10M is ten million.
  if ((C == 'm' || C == 'M') && *I + 2 < S.size() && std::tolower(static_cast<unsigned char>(S[*I + 1])) == 'e' &&
      std::tolower(static_cast<unsigned char>(S[*I + 2])) == 'g') {
    *I += 3;
    return 1e6;
  }
  // The micro sign in UTF-8 (0xC2 0xB5) or code page 437 (0xE6).
  if (static_cast<unsigned char>(C) == 0xC2 && *I + 1 < S.size() && static_cast<unsigned char>(S[*I + 1]) == 0xB5) {
    *I += 2;
    return 1e-6;
  }
  double F = 0;
  switch (C) {
    case 'p': case 'P': F = 1e-12; break;
    case 'n': case 'N': F = 1e-9; break;
    case 'u': case 'U': F = 1e-6; break;
    case 'm': F = 1e-3; break;
    case 'M': F = 1e6; break;  // mega, as design tools write it
    case 'k': case 'K': F = 1e3; break;
    case 'G': case 'g': F = 1e9; break;
    case 'R': case 'r': F = 1; break;
    default:
      if (static_cast<unsigned char>(C) == 0xE6) F = 1e-6;
      break;
  }
  if (F != 0) ++*I;
  return F;
}

}  // namespace

bool Parse_Design_Value(const std::string& Text, double* Out) {
  std::size_t I = 0;
  while (I < Text.size() && Text[I] == ' ') ++I;
  std::string Mant;
  bool Dot = false;
  while (I < Text.size() && (Digit(Text[I]) || (Text[I] == '.' && !Dot))) {
    if (Text[I] == '.') Dot = true;
    Mant += Text[I++];
  }
  // A value must start with a digit or a point, so a name such as BC547 is refused here.
  if (Mant.empty() || Mant == ".") return false;
  double V = std::strtod(Mant.c_str(), nullptr);
  // An exponent: 1e-6, 2.2E3.
  if (I + 1 < Text.size() && (Text[I] == 'e' || Text[I] == 'E') &&
      (Digit(Text[I + 1]) || ((Text[I + 1] == '-' || Text[I + 1] == '+') && I + 2 < Text.size() && Digit(Text[I + 2])))) {
    // An e is an exponent only when digits follow, with or without a sign; otherwise it is left to
    // the unit check.
    std::size_t J = I + 1;
    std::string Ex(1, Text[J++]);
    while (J < Text.size() && Digit(Text[J])) Ex += Text[J++];
    V *= std::pow(10.0, std::strtod(Ex.c_str(), nullptr));
    I = J;
  } else {
    while (I < Text.size() && Text[I] == ' ') ++I;  // "1 kohm"
    const double F = I < Text.size() ? Scale_At(Text, &I) : 0;
    if (F != 0) {
      // A letter in the place of the decimal point: 4k7, 4R7.
      std::string Frac;
      while (I < Text.size() && Digit(Text[I])) Frac += Text[I++];
      // 4k7 has Mant 4 and Frac 7, giving 4.7 times 1000 = 4700. With a point already in the
      // mantissa, as in 4.7k3, the text is ambiguous and refused.
      if (!Frac.empty()) {
        if (Dot) return false;
        V = std::strtod((Mant + "." + Frac).c_str(), nullptr);
      }
      V *= F;
    }
  }
  // What follows may be a unit (letters, blanks, the ohm or micro sign), nothing else.
  for (; I < Text.size(); ++I) {
    const unsigned char C = static_cast<unsigned char>(Text[I]);
    if (!(std::isalpha(C) || C == ' ' || C >= 0x80)) return false;
  }
  *Out = V;
  // An exponent that overflows to infinity makes the result false.
  return std::isfinite(V);
}

double Zener_Voltage_Of(const std::string& Text) {
  // The last "<digits>V<digits>" or "<digits>.<digits>V".
  double Best = 0;
  for (std::size_t I = 1; I < Text.size(); ++I) {
    // The V needs a number directly before it: in BZV55C5V1 the first V follows a Z and is passed
    // over, the second gives 5 and 1, so 5.1.
    if (Text[I] != 'V' && Text[I] != 'v') continue;
    std::size_t B = I;
    while (B > 0 && (Digit(Text[B - 1]) || Text[B - 1] == '.')) --B;
    if (B == I) continue;
    std::string Whole = Text.substr(B, I - B), Frac;
    std::size_t J = I + 1;
    while (J < Text.size() && Digit(Text[J])) Frac += Text[J++];
    if (!Frac.empty() && Whole.find('.') != std::string::npos) continue;
    const double V = std::strtod((Whole + (Frac.empty() ? "" : "." + Frac)).c_str(), nullptr);
    if (V > 0) Best = V;
  }
  return Best;
}

bool Parse_Tolerance(const std::string& Text, int* Low, int* High) {
  std::string T;
  for (char C : Text)
    if (C != ' ' && C != '\t') T += C;
  // Terms: a sign (none or "±" both sides; "+" above; "-" below), a number, "%".
  struct Term {
    int Side;  // 0 both, 1 above, -1 below
    int Pct;
  };
  std::vector<Term> Terms;
  std::size_t I = 0;
  while (I < T.size()) {
    if (!Terms.empty() && T[I] == '/') ++I;
    int Side = 0;
    // The two-sided signs are tried before a single + or -, which would otherwise take their first
    // character as a one-sided term.
    if (T.compare(I, 3, "+/-") == 0) {
      I += 3;
    } else if (T.compare(I, 2, "+-") == 0 || T.compare(I, 2, "\xC2\xB1") == 0) {
      I += 2;
    } else if (static_cast<unsigned char>(T[I]) == 0xB1) {
      I += 1;
    } else if (T[I] == '+' || T[I] == '-') {
      Side = T[I] == '+' ? 1 : -1;
      ++I;
    }
    std::size_t J = I;
    bool Dot = false;
    for (; J < T.size() && (Digit(T[J]) || (T[J] == '.' && !Dot)); ++J)
      if (T[J] == '.') Dot = true;
    // A term without digits fails, which also catches a slash at the end of the text.
    if (J == I || (J == I + 1 && Dot)) return false;
    const double V = std::strtod(T.substr(I, J - I).c_str(), nullptr);
    I = J;
    if (I < T.size() && T[I] == '%') ++I;
    if (V <= 0 || V > 255) return false;
    // Percentages are rounded up to whole numbers, 0.5 to 1; the small subtraction keeps a number
    // a hair above 5 from becoming 6.
    Terms.push_back({Side, static_cast<int>(std::ceil(V - 1e-9))});
  }
  int Lo = 0, Hi = 0;
  if (Terms.size() == 1 && Terms[0].Side == 0) {
    // One unsigned term sets both sides. Otherwise exactly one term above and one below are
    // needed, in either order: +10/-20% gives Hi 10 and Lo 20, while +5 alone or 5/10 is refused.
    Lo = Hi = Terms[0].Pct;
  } else if (Terms.size() == 2 && Terms[0].Side * Terms[1].Side == -1) {
    for (const Term& X : Terms) (X.Side > 0 ? Hi : Lo) = X.Pct;
  } else {
    return false;
  }
  // The lower side may not exceed 100 %, whereas the upper may go up to the 255 allowed for each
  // term.
  if (Lo > 100) return false;
  *Low = Lo;
  *High = Hi;
  return true;
}

}  // namespace gen

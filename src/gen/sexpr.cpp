/*
 * Turns text into a tree of Sexp nodes by recursive descent and answers lookups on the direct
 * children of a node. Parse_Sexp runs one Reader, whose cursor, line counter and error are shared
 * by every recursion level. A failed Read is passed straight up, so the first fault is the one
 * reported.
 */
#include "gen/sexpr.h"

#include <cctype>

namespace gen {

std::string Sexp::Head() const {
  if (!List || Items.empty() || Items[0].List) return "";
  return Items[0].Atom;
}

const Sexp* Sexp::Find(const char* H) const {
  for (const Sexp& S : Items)
    if (S.List && S.Head() == H) return &S;
  return nullptr;
}

std::vector<const Sexp*> Sexp::All(const char* H) const {
  std::vector<const Sexp*> R;
  for (const Sexp& S : Items)
    if (S.List && S.Head() == H) R.push_back(&S);
  return R;
}

// A child such as "(ref)" or "(ref (x))" also gives "", so a caller can't tell it from an absent
// one.
std::string Sexp::Value_Of(const char* H) const {
  const Sexp* S = Find(H);
  if (!S || S->Items.size() < 2 || S->Items[1].List) return "";
  return S->Items[1].Atom;
}

namespace {

// Nesting far beyond any netlist; deeper input is refused, not recursed into.
constexpr int MAX_DEPTH = 200;

struct Reader {
  const std::string& T;
  std::size_t I = 0;
  int Line = 1;
  int Err_Line = 0;
  std::string Err;

  void Blanks() {
    while (I < T.size() && std::isspace(static_cast<unsigned char>(T[I]))) {
      if (T[I] == '\n') ++Line;
      ++I;
    }
  }
  bool Fail(int L, const std::string& What) {
    Err_Line = L;
    Err = What;
    return false;
  }
  bool Read(Sexp* Out, int Depth) {
    Blanks();
    if (I >= T.size()) return Fail(Line, "unexpected end of the file");
    Out->Line = Line;
    const char C = T[I];
    if (C == ')') return Fail(Line, "unbalanced ')'");
    if (C == '(') {
      if (Depth >= MAX_DEPTH) return Fail(Line, "lists nested too deep");
      const int Open = Line;
      Out->List = true;
      ++I;
      for (;;) {
        Blanks();
        if (I >= T.size()) return Fail(Open, "'(' not closed");
        if (T[I] == ')') {
          ++I;
          return true;
        }
        Out->Items.emplace_back();
        if (!Read(&Out->Items.back(), Depth + 1)) return false;
      }
    }
    if (C == '"') {
      // Quoted text may span lines, so the error names the line of the opening quote.
      const int Open = Line;
      ++I;
      for (;;) {
        if (I >= T.size()) return Fail(Open, "quoted text not closed");
        char D = T[I++];
        if (D == '"') return true;
        if (D == '\n') ++Line;
        // Only \n and \t are translated. Any other escaped character stands for itself, so \" does
        // not end the text.
        if (D == '\\' && I < T.size()) {
          D = T[I++];
          if (D == 'n') D = '\n';
          else if (D == 't') D = '\t';
        }
        Out->Atom += D;
      }
    }
    // The first character is neither a blank, a parenthesis nor a quote here, so the atom has at
    // least one character and the cursor moves on.
    while (I < T.size() && !std::isspace(static_cast<unsigned char>(T[I])) && T[I] != '(' && T[I] != ')' &&
           T[I] != '"')
      Out->Atom += T[I++];
    return true;
  }
};

}  // namespace

bool Parse_Sexp(const std::string& Text, Sexp* Out, int* Err_Line, std::string* Err) {
  Reader R{Text, 0, 1, 0, {}};
  *Out = Sexp();
  if (!R.Read(Out, 0)) {
    *Err_Line = R.Err_Line;
    *Err = R.Err;
    return false;
  }
  R.Blanks();
  if (R.I < Text.size()) {
    *Err_Line = R.Line;
    *Err = Text[R.I] == ')' ? "unbalanced ')'" : "text after the end of the netlist";
    return false;
  }
  return true;
}

}  // namespace gen

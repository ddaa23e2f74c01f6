// KiCad netlists: (export (components (comp (ref ..) (value ..) (libsource
// (lib ..) (part ..)))...) (libparts ...) (nets (net (name ..) (node (ref ..)
// (pin ..) (pinfunction ..))...))).
#include <algorithm>
#include <cstdlib>
#include <map>

#include "gen/readers.h"
#include "gen/sexpr.h"

namespace gen {

namespace {

// rfind with position 0 can match only at the start of S, so the rest of the string is not
// searched.
bool Starts(const std::string& S, const char* P) { return S.rfind(P, 0) == 0; }

// The board-file kind of a library part, "" when its name does not say.
void Kind_Of_Lib_Part(const std::string& Lib_Part, Part* P) {
  const std::string U = Upper(Lib_Part);
  // A short name counts only when it stands alone or an underscore follows: R and R_SMALL are
  // resistors, RELAY is not. A name that passes none of the tests leaves Kind as it was.
  auto Is = [&](const char* Name) { return U == Name || Starts(U, (std::string(Name) + "_").c_str()); };
  if (Starts(U, "JUMPER") || Starts(U, "SOLDERJUMPER") || Starts(U, "NETTIE")) P->Kind = "w";
  else if (Is("R") || U == "R_SMALL" || Starts(U, "R_US")) P->Kind = "r";
  else if (Is("C") || Is("CP") || Starts(U, "C_POLARIZED")) P->Kind = "c";
  else if (Is("L")) P->Kind = "l";
  else if (Starts(U, "D_ZENER")) {
    // This test has to come before the plain D below, whose prefix D_ would also accept D_ZENER
    // and leave Zener unset.
    P->Kind = "d";
    P->Zener = true;
  } else if (Is("D") || Is("LED")) P->Kind = "d";
  else if (Starts(U, "Q_NPN") || Starts(U, "Q_PNP")) {
    P->Kind = "q";
    // Index 2 is the letter after the underscore: N in Q_NPN, P in Q_PNP. The field-effect names
    // below put it in the same place.
    P->Polarity = U[2] == 'N' ? 'n' : 'p';
  } else if (Starts(U, "Q_NMOS") || Starts(U, "Q_PMOS")) {
    P->Kind = "m";
    P->Polarity = U[2] == 'N' ? 'n' : 'p';
  } else if (Starts(U, "Q_NJFET") || Starts(U, "Q_PJFET")) {
    P->Kind = "j";
    P->Polarity = U[2] == 'N' ? 'n' : 'p';
  }
}

// The pin names a transistor symbol's name gives in pin order ("Q_NPN_BCE": B C E).
std::string Pin_Order_Of(const std::string& Lib_Part) {
  // What follows the last underscore counts: Q_NMOS_GDS gives GDS. A suffix that is not exactly
  // three of the listed letters gives an empty string, and the caller then sets no function from
  // it.
  const std::size_t U = Lib_Part.rfind('_');
  if (U == std::string::npos) return "";
  const std::string S = Upper(Lib_Part.substr(U + 1));
  if (S.size() != 3 || S.find_first_not_of("BCEGDS") != std::string::npos) return "";
  return S;
}

// A photo-coupler's pin roles: by the pin names when they say (A K C E), else
// the 4-pin package's numbering: 1 anode, 2 cathode, 3 emitter, 4 collector.
void Opto_Roles(Part* P) {
  // Each pin is decided on its own, so named and numbered pins may mix in one part. Function must
  // be filled in before this runs, because a recognised name wins over the pin number.
  for (Pin& Pn : P->Pins) {
    const std::string F = Upper(Pn.Function);
    const int K = std::atoi(Pn.Name.c_str());
    if (F == "A" || F == "ANODE") Pn.R = Role::In_Plus;
    else if (F == "K" || F == "CATHODE") Pn.R = Role::In_Minus;
    else if (F == "C" || F == "COLLECTOR") Pn.R = Role::Out_Plus;
    else if (F == "E" || F == "EMITTER") Pn.R = Role::Out_Minus;
    else if (K >= 1 && K <= 4) {
      // Indexed by pin number less one: pin 3 takes Out_Minus, pin 4 Out_Plus. A pin name without
      // leading digits gives K = 0 and never gets here.
      const Role R[] = {Role::In_Plus, Role::In_Minus, Role::Out_Minus, Role::Out_Plus};
      Pn.R = R[K - 1];
    }
  }
}

}  // namespace

// Components are read before nets because each node must find its part, and photo-couplers are
// settled last because their pins are known only after the nets. Everything is collected in N and
// moved to Out at the end, so a failed read leaves Out as it was.
bool Read_Kicad(const std::string& Text, const std::string& File, Netlist* Out, Error* E) {
  const std::size_t First = Text.find_first_not_of(" \t\r\n");
  if (First == std::string::npos || Text[First] != '(') {
    const int At = First == std::string::npos ? 1 : 1 + static_cast<int>(std::count(Text.begin(), Text.begin() + First, '\n'));
    *E = {File, At, "not a KiCad netlist (no (export ...) list)"};
    return false;
  }
  Sexp Root;
  int L = 0;
  std::string Why;
  if (!Parse_Sexp(Text, &Root, &L, &Why)) {
    *E = {File, L, Why};
    return false;
  }
  if (!Root.List || Root.Head() != "export") {
    *E = {File, Root.Line, "not a KiCad netlist (no (export ...) list)"};
    return false;
  }
  Netlist N;
  N.File = File;
  if (const Sexp* D = Root.Find("design")) {
    if (const Sexp* S = D->Find("sheet"))
      if (const Sexp* T = S->Find("title_block")) N.Title = T->Value_Of("title");
    // Without a title the source file's name serves: dir.v2/board.sch gives board. The path is cut
    // off first, so that a dot in a directory name is not taken for the extension.
    if (N.Title.empty()) {
      std::string Src = D->Value_Of("source");
      const std::size_t Slash = Src.find_last_of("/\\");
      if (Slash != std::string::npos) Src.erase(0, Slash + 1);
      const std::size_t Dot = Src.rfind('.');
      if (Dot != std::string::npos) Src.erase(Dot);
      N.Title = Src;
    }
  }
  // Pin names of the library parts, by library, part and pin number.
  std::map<std::string, std::map<std::string, std::string>> Lib_Pins;
  if (const Sexp* LP = Root.Find("libparts"))
    for (const Sexp* P : LP->All("libpart")) {
      // The key has the same lib:part form as the entries of Lib_Of, which is how a node's part
      // finds its pin names.
      auto& M = Lib_Pins[P->Value_Of("lib") + ":" + P->Value_Of("part")];
      if (const Sexp* Pins = P->Find("pins"))
        for (const Sexp* Q : Pins->All("pin")) M[Q->Value_Of("num")] = Q->Value_Of("name");
    }
  std::map<std::string, std::string> Lib_Of;  // reference: lib:part
  std::vector<std::string> Opto;               // parts named as photo-couplers
  const Sexp* Comps = Root.Find("components");
  if (Comps)
    for (const Sexp* C : Comps->All("comp")) {
      Part P;
      P.Ref = C->Value_Of("ref");
      P.File = File;
      P.Line = C->Line;
      if (P.Ref.empty()) {
        *E = {File, C->Line, "component without a reference"};
        return false;
      }
      // Part_Index ignores case, so r1 after R1 counts as given twice.
      if (N.Part_Index(P.Ref) >= 0) {
        *E = {File, C->Line, "component " + P.Ref + " given twice"};
        return false;
      }
      P.Value = C->Value_Of("value");
      // From here on the part's line is that of its value, when it has one.
      if (const Sexp* V = C->Find("value")) P.Line = V->Line;
      // The per-component field Tolerance (fields/field, or a property).
      std::vector<std::pair<std::string, const Sexp*>> Named;
      if (const Sexp* Fs = C->Find("fields"))
        for (const Sexp* F : Fs->All("field")) Named.push_back({F->Value_Of("name"), F});
      for (const Sexp* F : C->All("property")) Named.push_back({F->Value_Of("name"), F});
      for (const auto& [Name, F] : Named) {
        if (Upper(Name) != "TOLERANCE") continue;
        std::string Tol = F->Value_Of("value");
        // A field may carry its text as a bare atom instead of a (value ..) list. The first item
        // is skipped, and a later bare atom replaces what Value_Of found.
        for (const Sexp& X : F->Items)
          if (!X.List && &X != &F->Items.front()) Tol = X.Atom;
        if (!Tol.empty() && !Parse_Tolerance(Tol, &P.Tol_Low, &P.Tol_Hi)) {
          *E = {File, F->Line, "tolerance " + Tol + " of " + P.Ref + " does not parse"};
          return false;
        }
      }
      std::string Names = Upper(P.Value + " " + C->Value_Of("footprint"));  // where a photo-coupler shows
      if (const Sexp* S = C->Find("libsource")) {
        P.Model = S->Value_Of("part");
        Lib_Of[P.Ref] = S->Value_Of("lib") + ":" + P.Model;
        Kind_Of_Lib_Part(P.Model, &P);
        Names += " " + Upper(S->Value_Of("lib") + " " + P.Model + " " + S->Value_Of("description"));
      }
      // Only parts still without a kind are candidates, so a resistor whose description mentions
      // an isolator stays a resistor.
      if (P.Kind.empty() && (Names.find("OPTO") != std::string::npos || Names.find("COUPLER") != std::string::npos ||
                             Names.find("ISOLATOR") != std::string::npos))
        Opto.push_back(P.Ref);
      N.Parts.push_back(P);
    }
  const Sexp* Nets = Root.Find("nets");
  if (!Nets) {
    *E = {File, Root.Line, "netlist without (nets ...)"};
    return false;
  }
  for (const Sexp* Ns : Nets->All("net")) {
    Net Nt;
    Nt.Name = Ns->Value_Of("name");
    Nt.Line = Ns->Line;
    if (Nt.Name.empty()) {
      *E = {File, Ns->Line, "net without a name"};
      return false;
    }
    if (N.Net_Index(Nt.Name) >= 0) {
      *E = {File, Ns->Line, "net " + Nt.Name + " given twice"};
      return false;
    }
    N.Nets.push_back(Nt);
    for (const Sexp* Nd : Ns->All("node")) {
      const std::string Ref = Nd->Value_Of("ref");
      const int Pi = N.Part_Index(Ref);
      if (Pi < 0) {
        *E = {File, Nd->Line, "net " + Nt.Name + ": part " + Ref + " is not among the components"};
        return false;
      }
      Part& P = N.Parts[Pi];
      Pin Pn;
      Pn.Net = Nt.Name;
      Pn.Name = Nd->Value_Of("pin");
      Pn.Function = Nd->Value_Of("pinfunction");
      if (Pn.Function.empty()) {
        // The key is P.Ref and not the node's Ref, since Part_Index ignores case and this map does
        // not. A part without a libsource gives an empty key, which matches nothing because the
        // keys of Lib_Pins contain a colon.
        auto It = Lib_Pins.find(Lib_Of[P.Ref]);
        if (It != Lib_Pins.end() && It->second.count(Pn.Name)) Pn.Function = It->second[Pn.Name];
      }
      // Last resort, after the node's own pinfunction and the library's pin name: for Q_NPN_BCE,
      // pin 2 takes Order[1], which is C.
      if (Pn.Function.empty()) {
        const std::string Order = Pin_Order_Of(P.Model);
        const int K = std::atoi(Pn.Name.c_str());
        if (!Order.empty() && K >= 1 && K <= 3) Pn.Function = std::string(1, Order[K - 1]);
      }
      // Pins are stored in the order the nets list them, not by pin number.
      P.Pins.push_back(Pn);
    }
  }
  // A photo-coupler of four pins without a kind of its own: a PHO part.
  for (const std::string& Ref : Opto) {
    Part& P = N.Parts[N.Part_Index(Ref)];
    // The count is of nodes found in the nets, so a pin that no net lists is not included.
    if (P.Pins.size() != 4) continue;
    P.Kind = "u";
    Opto_Roles(&P);
  }
  *Out = std::move(N);
  return true;
}

}  // namespace gen

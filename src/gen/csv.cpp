// The bill of materials and the nail map.
#include <algorithm>
#include <cctype>
#include <map>

#include "gen/readers.h"

namespace gen {

namespace {

// Dropping the carriage return as well lets files with either line ending read alike.
std::string Trim(const std::string& S) {
  const std::size_t B = S.find_first_not_of(" \t\r");
  if (B == std::string::npos) return "";
  return S.substr(B, S.find_last_not_of(" \t\r") - B + 1);
}

std::string Lower(std::string S) {
  // The cast matters: tolower is undefined for the negative values a plain char can have.
  for (char& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return S;
}

// Calls F(line number, fields) for each line that is not blank; stops at false.
template <class F>
bool Each_Line(const std::string& Text, const std::string& File, Error* E, F Fn) {
  // Blank lines are skipped but still counted, so Line matches what a text editor shows.
  int Line = 0;
  std::size_t I = 0;
  while (I < Text.size()) {
    std::size_t J = Text.find('\n', I);
    if (J == std::string::npos) J = Text.size();
    // The text is cut at line ends before the quotes are looked at, so a quoted field cannot run
    // over two lines.
    const std::string L = Text.substr(I, J - I);
    I = J + 1;
    ++Line;
    if (Trim(L).empty()) continue;
    std::vector<std::string> Fields;
    if (!Csv_Fields(L, &Fields)) {
      *E = {File, Line, "quoted field not closed"};
      return false;
    }
    for (auto& X : Fields) X = Trim(X);
    if (!Fn(Line, Fields)) return false;
  }
  return true;
}

// The tester's type names and the kinds they stand for in a bill of materials.
const std::map<std::string, std::string> Bom_Types = {
    {"R", "r"}, {"L", "l"}, {"C", "c"}, {"D", "d"}, {"ZEN", "ZEN"}, {"TR", "q"}, {"NPN", "NPN"},
    {"PNP", "PNP"}, {"FET", "FET"}, {"NMOS", "NMOS"}, {"PMOS", "PMOS"}, {"NJF", "NJF"}, {"PJF", "PJF"},
    {"IC", "IC"}, {"J", "w"}, {"PHO", "u"}, {"RLY", "k"},
};

}  // namespace

// Splits one line at the commas outside quotes. Inside quotes a doubled quote stands for one, so
// "a ""b"", c" is the single field a "b", c.
bool Csv_Fields(const std::string& Line, std::vector<std::string>* Out) {
  Out->clear();
  std::string Cur;
  bool Q = false, Was_Quoted = false;
  for (std::size_t I = 0; I < Line.size(); ++I) {
    const char C = Line[I];
    if (Q) {
      if (C == '"') {
        if (I + 1 < Line.size() && Line[I + 1] == '"') {
          Cur += '"';
          ++I;
        } else {
          Q = false;
        }
      } else {
        Cur += C;
      }
    } else if (C == '"' && Trim(Cur).empty() && !Was_Quoted) {
      // A quote opens a quoted field when nothing but blanks came before it, and those blanks are
      // dropped. Later in a field it is an ordinary character, so 5" keeps its mark.
      Cur.clear();
      Q = Was_Quoted = true;
    } else if (C == ',') {
      Out->push_back(Cur);
      Cur.clear();
      Was_Quoted = false;
    } else {
      Cur += C;
    }
  }
  if (Q) return false;
  // The last field has no comma after it and is added here; a line ending in a comma therefore
  // yields a final empty field.
  Out->push_back(Cur);
  return true;
}

// Rows are written to List as they are read, so after an error the rows before it remain applied.
// Empty cells leave the part's present data alone.
bool Apply_Bom(const std::string& Text, const std::string& File, Netlist* List, Error* E) {
  int Ref_Col = -1, Val_Col = -1, Type_Col = -1, Tol_Col = -1;
  bool Header = false;
  return Each_Line(Text, File, E, [&](int Line, const std::vector<std::string>& F) {
    // The first line that is not blank is the header; its columns may stand in any order, and
    // unknown ones are ignored.
    if (!Header) {
      for (std::size_t I = 0; I < F.size(); ++I) {
        const std::string H = Lower(F[I]);
        if (H == "reference") Ref_Col = static_cast<int>(I);
        else if (H == "value") Val_Col = static_cast<int>(I);
        else if (H == "type") Type_Col = static_cast<int>(I);
        else if (H == "tolerance") Tol_Col = static_cast<int>(I);
      }
      if (Ref_Col < 0 || (Val_Col < 0 && Type_Col < 0)) {
        *E = {File, Line, "the header must name the columns reference, value and type"};
        return false;
      }
      Header = true;
      return true;
    }
    // A column that is absent, or a row too short to reach it, reads as an empty cell.
    auto Field = [&](int C) { return C >= 0 && C < static_cast<int>(F.size()) ? F[C] : std::string(); };
    const std::string Ref = Field(Ref_Col);
    if (Ref.empty()) {
      *E = {File, Line, "line without a reference"};
      return false;
    }
    const int Pi = List->Part_Index(Ref);
    if (Pi < 0) {
      *E = {File, Line, "part " + Ref + " is not in the netlist"};
      return false;
    }
    Part& P = List->Parts[Pi];
    const std::string Type = Upper(Field(Type_Col));
    if (!Type.empty()) {
      auto It = Bom_Types.find(Type);
      if (It == Bom_Types.end()) {
        *E = {File, Line, "unknown type " + Field(Type_Col) + " of " + Ref};
        return false;
      }
      const std::string K = It->second;
      // Both marks are cleared first so that nothing from an earlier type survives: a part marked
      // as a zener and now given as NPN ends as kind q, polarity n, no zener.
      P.Polarity = 0;
      P.Zener = false;
      if (K == "NPN" || K == "PNP") {
        P.Kind = "q";
        P.Polarity = K[0] == 'N' ? 'n' : 'p';
      } else if (K == "NMOS" || K == "PMOS") {
        P.Kind = "m";
        P.Polarity = K[0] == 'N' ? 'n' : 'p';
      } else if (K == "NJF" || K == "PJF") {
        P.Kind = "j";
        P.Polarity = K[0] == 'N' ? 'n' : 'p';
      } else if (K == "ZEN") {
        P.Kind = "d";
        P.Zener = true;
      } else {
        P.Kind = K;
      }
    }
    const std::string Tol = Field(Tol_Col);
    if (!Tol.empty() && !Parse_Tolerance(Tol, &P.Tol_Low, &P.Tol_Hi)) {
      *E = {File, Line, "tolerance " + Tol + " of " + Ref + " does not parse"};
      return false;
    }
    const std::string Value = Field(Val_Col);
    if (!Value.empty()) {
      P.Value = Value;
      // Has_Num is cleared along with the new text, since a number taken from the old one would no
      // longer match; File and Line now point to the row that gave the value.
      P.Has_Num = false;
      P.File = File;
      P.Line = Line;
    }
    return true;
  });
}

bool Apply_Nail_Map(const std::string& Text, const std::string& File, int Max_Point, Netlist* List, Error* E) {
  // The map replaces all earlier nails, and 0 means none. The clearing also makes the test for a
  // net given twice work, as a nonzero Nail can then come from this file alone.
  for (Net& N : List->Nets) N.Nail = 0;
  // Owner leads from a point back to its net, so that a point used twice can be reported with both
  // names.
  std::map<int, std::string> Owner;
  bool First = true;
  const bool Ok = Each_Line(Text, File, E, [&](int Line, const std::vector<std::string>& F) {
    const bool Was_First = First;
    First = false;
    // The heading is optional and is accepted on the first line with content; further down, net
    // would be looked up as a net name.
    if (Was_First && F.size() >= 2 && Lower(F[0]) == "net" && Lower(F[1]) == "point") return true;
    if (F.size() < 2 || F[0].empty()) {
      *E = {File, Line, "expected net,point"};
      return false;
    }
    const int Ni = List->Net_Index(F[0]);
    if (Ni < 0) {
      *E = {File, Line, "net " + F[0] + " is not in the netlist"};
      return false;
    }
    const std::string& P = F[1];
    // The order of the tests protects stoi: it would throw on text without digits or on a number
    // too large, and by then the text is one to six digits.
    if (P.empty() || P.size() > 6 || P.find_first_not_of("0123456789") != std::string::npos || std::stoi(P) < 1) {
      *E = {File, Line, "point " + P + " of net " + F[0] + " is not a number from 1"};
      return false;
    }
    const int Pt = std::stoi(P);
    if (Pt > Max_Point) {
      *E = {File, Line, "point " + P + " of net " + F[0] + " is beyond the board's " + std::to_string(Max_Point) +
                            " points"};
      return false;
    }
    if (List->Nets[Ni].Nail != 0) {
      *E = {File, Line, "net " + F[0] + " given twice"};
      return false;
    }
    auto It = Owner.find(Pt);
    if (It != Owner.end()) {
      *E = {File, Line, "point " + P + " given to nets " + It->second + " and " + F[0]};
      return false;
    }
    Owner[Pt] = F[0];
    List->Nets[Ni].Nail = Pt;
    return true;
  });
  // After a failure Nails and Has_Nails keep their old values, though the nets may already hold
  // part of the new map.
  if (!Ok) return false;
  List->Nails = Nail_Source::Nail_Map;
  List->Has_Nails = true;
  return true;
}

// Looks for "(" followed by "export", with blanks or line breaks allowed between them, then for
// IPC-D-356 records. Whatever fits neither is taken as Board, including an empty text.
Format Detect_Format(const std::string& Text) {
  std::size_t I = Text.find_first_not_of(" \t\r\n");
  if (I != std::string::npos && Text[I] == '(') {
    std::size_t J = Text.find_first_not_of(" \t\r\n", I + 1);
    if (J != std::string::npos && Text.compare(J, 6, "export") == 0) return Format::Kicad;
  }
  // IPC-D-356: every line that is not blank a record: C or P in column 1, or a three-digit code.
  bool Any = false, Test_Record = false;
  std::size_t K = 0;
  while (K < Text.size()) {
    std::size_t J = Text.find('\n', K);
    if (J == std::string::npos) J = Text.size();
    std::string L = Text.substr(K, J - K);
    K = J + 1;
    if (!L.empty() && L.back() == '\r') L.pop_back();
    if (L.find_first_not_of(' ') == std::string::npos) continue;
    Any = true;
    // A lone C or P, or one followed by a blank, fits the format but proves nothing, so
    // Test_Record stays as it is; a file of such lines alone ends as Board.
    if ((L[0] == 'C' || L[0] == 'P') && (L.size() == 1 || L[1] == ' ')) continue;
    if (L.size() >= 3 && std::isdigit(static_cast<unsigned char>(L[0])) && std::isdigit(static_cast<unsigned char>(L[1])) &&
        std::isdigit(static_cast<unsigned char>(L[2]))) {
      Test_Record = true;
      continue;
    }
    // One line of another shape settles it, so the rest need not be read.
    return Format::Board;
  }
  return Any && Test_Record ? Format::Ipc356 : Format::Board;
}

}  // namespace gen

/*
 * Turns a SPICE-like board text into parts, models, trimmers and fixture data, and makes faulty
 * copies of a board. Text from memory or from a file goes through one parser, which joins
 * continuation lines, takes each logical line in turn and checks references between lines only
 * after the last one. The caller's board is written only when everything has passed. Names are
 * stored in lower case, so the look-ups lower their argument and then compare exactly. A fault
 * text is first checked against a board and then applied to a copy of it, so both steps need the
 * same board.
 */
#include "sim/board_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string_view>
#include <utility>

#include "platform/file_read.h"

namespace sim {

namespace {

// Text between double quotes keeps its case, and the quotes themselves stay in. A quote that is
// not closed protects the rest of the string.
std::string Lower(std::string S) {
  bool Quoted = false;
  for (char& C : S) {
    if (C == '"') Quoted = !Quoted;
    if (!Quoted) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  }
  return S;
}

// Accepts digits only, so a sign, a space or an empty string fails and *Out is left alone. The
// limit of 9 digits keeps the largest value, 999999999, inside even a 32-bit long.
bool Whole_Number(const std::string& S, long* Out) {
  if (S.empty() || S.size() > 9) return false;
  for (char C : S)
    if (!std::isdigit(static_cast<unsigned char>(C))) return false;
  *Out = std::strtol(S.c_str(), nullptr, 10);
  return true;
}

// Splits a line into words; "(", ")" and "," separate, "=" is kept inside a word
// when written without spaces and joined when spaced ("IS = 1n"). Into R; W is
// scratch. Both keep their buffers from line to line.
void Words(const std::string& Line, std::vector<std::string>& W, std::vector<std::string>& R) {
  W.clear();
  R.clear();
  std::string Cur;
  // Empty words are dropped here, so a run of separators counts as one, and the joining loop below
  // can read the first and last character of each word.
  auto Flush = [&] {
    if (!Cur.empty()) W.push_back(Cur);
    Cur.clear();
  };
  for (char C : Line) {
    if (std::isspace(static_cast<unsigned char>(C)) || C == '(' || C == ')' || C == ',') {
      Flush();
    } else {
      Cur += C;
    }
  }
  Flush();
  // Join "a = b", "a= b", "a =b" into "a=b".
  for (size_t I = 0; I < W.size(); ++I) {
    if (W[I] == "=" && !R.empty() && I + 1 < W.size()) {
      R.back() += "=" + W[++I];
    } else if (!R.empty() && R.back().back() == '=') {
      R.back() += W[I];
    } else if (W[I][0] == '=' && !R.empty()) {
      R.back() += W[I];
    } else {
      R.push_back(W[I]);
    }
  }
}

// Cuts at the first "=" and insists on a key before it. An empty value passes here; callers that
// need a number have it refused by Parse_Value.
bool Split_Param(const std::string& W, std::string* Key, std::string* Val) {
  size_t Eq = W.find('=');
  if (Eq == std::string::npos || Eq == 0) return false;
  *Key = W.substr(0, Eq);
  *Val = W.substr(Eq + 1);
  return true;
}

// Gives the part letter a model type belongs to, or null for an unknown type. The checks that read
// its first character rely on .model lines having refused unknown types before the model was
// stored.
const char* Model_Kind_Of(const std::string& Type) {
  static const std::map<std::string, const char*> K = {
      {"d", "d"},     {"npn", "q"},   {"pnp", "q"},   {"nmos", "m"},  {"pmos", "m"},
      {"njf", "j"},   {"pjf", "j"},   {"relay", "k"}, {"opto", "u"},
  };
  auto It = K.find(Type);
  return It == K.end() ? nullptr : It->second;
}

// Unknown letters also get 2, so the parser checks the kind before asking.
int Node_Count(char Kind) {
  switch (Kind) {
    case 'q': case 'm': case 'j': return 3;
    case 'k': case 'u': return 4;
    default: return 2;
  }
}

bool Has_Model(char Kind) { return Kind != 'r' && Kind != 'c' && Kind != 'l' && Kind != 'w'; }

// The sound range of each model parameter the simulated parts use: an
// emission coefficient of 0 or a negative saturation current is no part.
struct Param_Range {
  // Null in the two templates below; the lambda R in Ranges_Of fills it in on a copy.
  const char* Name;
  double Lo, Hi;
  bool Lo_Open;  // Lo itself is outside
  const char* Text;
};
// Stands for "no upper limit" in the templates, though a value above it is still refused.
constexpr double BIG = 1e300;
const Param_Range Pos = {nullptr, 0, BIG, true, "above 0"};
const Param_Range Non_Neg = {nullptr, 0, BIG, false, "0 or more"};

// Lists only the parameters that are checked. A name missing from its type's list is still
// accepted by the .model line, with any finite value, so a new parameter that needs a limit must
// be added here.
std::vector<Param_Range> Ranges_Of(const std::string& Type) {
  auto R = [](const char* N, Param_Range P) {
    P.Name = N;
    return P;
  };
  const Param_Range Is = {"is", 0, 1, true, "above 0, at most 1"};
  const Param_Range Emission = {"n", 0.1, 100, false, "0.1 to 100"};
  const Param_Range Vto = {"vto", -1000, 1000, false, "-1000 to 1000"};
  if (Type == "d") return {Is, Emission, R("rs", Non_Neg), R("bv", Non_Neg), R("ibv", Pos)};
  if (Type == "npn" || Type == "pnp")
    return {Is, R("bf", Pos), R("br", Pos), R("vaf", Non_Neg), R("rb", Non_Neg), R("rc", Non_Neg), R("re", Non_Neg)};
  if (Type == "nmos" || Type == "pmos")
    return {Vto, R("kp", Pos), R("lambda", Non_Neg), R("rd", Non_Neg), R("rs", Non_Neg)};
  if (Type == "njf" || Type == "pjf")
    return {Vto, R("beta", Pos), R("lambda", Non_Neg), R("rd", Non_Neg), R("rs", Non_Neg)};
  if (Type == "relay") return {R("rcoil", Pos), R("vpull", Pos), R("vdrop", Non_Neg), R("ron", Non_Neg)};
  if (Type == "opto")
    return {R("vf", Pos), R("rs", Non_Neg), R("ctr", Pos), R("vcesat", Non_Neg), R("br", Non_Neg), R("bveb", Pos)};
  return {};
}

// The first parameter of M outside its range, as "N=0 (0.1 to 100)"; "" when all are sound.
std::string Unsound_Param(const Model& M) {
  for (const Param_Range& P : Ranges_Of(M.Type)) {
    auto It = M.Params.find(P.Name);
    // A parameter not given is not judged here.
    if (It == M.Params.end()) continue;
    double V = It->second;
    // The lower limit itself is refused only when Lo_Open is set: is=0 fails and is=1 passes,
    // while n=0.1 passes and n=0 fails.
    if (V < P.Lo || (P.Lo_Open && V == P.Lo) || V > P.Hi) {
      std::ostringstream S;
      S << P.Name << "=" << V << " (must be " << P.Text << ")";
      return S.str();
    }
  }
  if (M.Type == "relay") {
    // The defaults of the relay model: pull-in 3.5 V, drop-out 1 V.
    auto Get = [&](const char* K, double Def) {
      auto It = M.Params.find(K);
      return It == M.Params.end() ? Def : It->second;
    };
    // The defaults matter when only one of the two is given: vdrop=4 alone is compared with 3.5
    // and refused, and so is vpull=0.5 alone, compared with 1.
    if (Get("vdrop", 1.0) > Get("vpull", 3.5)) return "vdrop above vpull (must drop out at or below its pull-in)";
  }
  return {};
}

}  // namespace

// Reads a number with an optional scale letter in either case. Only the start of the suffix
// counts, so "4.7kohm" gives 4700 and an unknown unit such as "5v" scales by 1. On failure *Out
// keeps its old value.
bool Parse_Value(const std::string& Text, double* Out) {
  std::string S = Lower(Text);
  const char* B = S.c_str();
  char* E = nullptr;
  double V = std::strtod(B, &E);
  // E equal to B means that no number was found; strtod also reads "inf" and "nan", which the
  // second test refuses.
  if (E == B || !std::isfinite(V)) return false;
  std::string Rest(E);
  double Scale = 1;
  // Must be tested before the single letters, or "1meg" would be taken as 1 milli.
  if (Rest.rfind("meg", 0) == 0) {
    Scale = 1e6;
  } else if (!Rest.empty()) {
    switch (Rest[0]) {
      case 'f': Scale = 1e-15; break;
      case 'p': Scale = 1e-12; break;
      case 'n': Scale = 1e-9; break;
      case 'u': Scale = 1e-6; break;
      case 'm': Scale = 1e-3; break;
      case 'k': Scale = 1e3; break;
      case 'g': Scale = 1e9; break;
      case 't': Scale = 1e12; break;
      default: break;
    }
  }
  // 1e308k is no value a part can have.
  if (!std::isfinite(V * Scale)) return false;
  *Out = V * Scale;
  return true;
}

// Writes four significant digits with the largest scale that fits: 0.00047 misses the "m" row and
// becomes "470u". The letters are those Parse_Value reads. Zero gives "0", and an infinite or
// undefined value gives "?".
std::string Value_Text(double V) {
  static const struct {
    double Scale;
    const char* Letter;
  } Scales[] = {{1e12, "t"}, {1e9, "g"}, {1e6, "meg"}, {1e3, "k"}, {1, ""},
                {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}, {1e-12, "p"}, {1e-15, "f"}};
  if (V == 0 || !std::isfinite(V)) return V == 0 ? "0" : "?";
  // 999.96 is written "1k", as four digits round it.
  for (const auto& S : Scales) {
    // The "k" row starts at 1000 * (1 - 5e-5) = 999.95, so 999.94 still prints as 999.9. The last
    // row takes whatever is smaller, so 2e-16 becomes "0.2f".
    if (std::fabs(V) >= S.Scale * (1 - 5e-5) || S.Scale == 1e-15) {
      char Buf[40];
      std::snprintf(Buf, sizeof Buf, "%.4g%s", V / S.Scale, S.Letter);
      return Buf;
    }
  }
  return "0";
}

// Searches the parts one by one. The pointer leads into Parts, so it holds only until that list is
// changed.
const Part* Board::Find(const std::string& Name) const {
  std::string N = Lower(Name);
  for (const Part& P : Parts)
    if (P.Name == N) return &P;
  return nullptr;
}

// Null also when the part exists but has no .trim line.
const Trimmer* Board::Find_Trimmer(const std::string& Name) const {
  std::string N = Lower(Name);
  for (const Trimmer& T : Trimmers)
    if (T.Part == N) return &T;
  return nullptr;
}

// Returns 0 for a node that is not a fixture point, which covers names such as "out" and numbers
// above Points.
int Board::Point_Of(const std::string& Node) const {
  long N;
  if (!Whole_Number(Node, &N) || N < 1 || N > Points) return 0;
  return static_cast<int>(N);
}

// A fixture point counts even when no part touches it. Other nodes must be named by a part, a
// high-voltage pin or a user relay; with 10 points, node "12" exists only if one of them uses it.
bool Board::Has_Node(const std::string& Node) const {
  std::string N = Lower(Node);
  if (Point_Of(N)) return true;
  for (const Part& P : Parts)
    for (const auto& X : P.Nodes)
      if (X == N) return true;
  for (const auto& H : Hv_Pins)
    if (H.Node == N) return true;
  for (const auto& U : User_Relays)
    if (U.Node1 == N || U.Node2 == N) return true;
  return false;
}

namespace {

// Part names seen so far, as indices into the board's parts: an open-addressed
// table of a few bytes a part, where a set of name copies took about a hundred.
class Name_Index {
 public:
  // Keeps a reference to the list, not a copy, so the list must outlive the index. Indices rather
  // than pointers are stored, so the list may reallocate as it grows.
  explicit Name_Index(const std::vector<Part>& Parts) : Parts_(Parts) {}
  // Adds part I (already in Parts), whose name is not in the table yet.
  void Insert(std::size_t I) {
    // Keeps the table at most half full, so that a probe meets a free slot and ends. With 64 slots
    // the 33rd part gives 66 > 64 and doubles the table; the first insertion creates it.
    if ((Used_ + 1) * 2 > Slot_.size()) Grow();
    Place(Tag(Parts_[I].Name), static_cast<uint32_t>(I + 1));
  }
  const Part* Find(const std::string& Name) const {
    // Before the first insertion there is no slot to probe, and the size minus 1 would wrap round.
    if (Slot_.empty()) return nullptr;
    const uint32_t T = Tag(Name);
    const std::size_t M = Slot_.size() - 1;
    for (std::size_t H = T & M; Slot_[H] != 0; H = (H + 1) & M) {
      const uint32_t I = static_cast<uint32_t>(Slot_[H]);
      // The stored hash is compared first, so a name is read only when the hashes agree; the full
      // comparison then settles collisions.
      if (static_cast<uint32_t>(Slot_[H] >> 32) == T && Parts_[I - 1].Name == Name) return &Parts_[I - 1];
    }
    return nullptr;
  }

 private:
  // A slot holds a name's hash (high half) and its part's index + 1 (low
  // half, 0 free), so neither probing nor growing reads the parts.
  static uint32_t Tag(const std::string& S) {
    const std::size_t H = std::hash<std::string>{}(S);
    // Folds the high half of the hash into the low one, so both have a say in the 32 bits kept.
    return static_cast<uint32_t>(H ^ (H >> 32));
  }
  // Walks from the hash's own slot to the next free one. It does not look for duplicates and needs
  // a free slot, which Insert sees to by growing first.
  void Place(uint32_t T, uint32_t I) {
    const std::size_t M = Slot_.size() - 1;
    std::size_t H = T & M;
    while (Slot_[H] != 0) H = (H + 1) & M;
    Slot_[H] = (static_cast<uint64_t>(T) << 32) | I;
    ++Used_;
  }
  void Grow() {
    std::vector<uint64_t> Old;
    Old.swap(Slot_);
    // Starting at 64 and doubling keeps the size a power of two, which the masks in Find and Place
    // depend on.
    Slot_.assign(Old.empty() ? 64 : Old.size() * 2, 0);
    // Place counts each entry again as it is put back.
    Used_ = 0;
    for (uint64_t X : Old)
      if (X) Place(static_cast<uint32_t>(X >> 32), static_cast<uint32_t>(X));
  }
  const std::vector<Part>& Parts_;
  std::vector<uint64_t> Slot_;
  std::size_t Used_ = 0;
};

// The physical lines of Text, as getline gives them, without copying Text.
class Line_Reader {
 public:
  explicit Line_Reader(std::string_view Text) : T_(Text) {}
  // A newline at the end of the text gives no extra empty line: "a" and a newline are one line.
  // The view points into the original text and is good only as long as that text is.
  bool Next(std::string_view* Line) {
    if (Pos_ >= T_.size()) return false;
    std::size_t E = T_.find('\n', Pos_);
    if (E == std::string_view::npos) E = T_.size();
    *Line = T_.substr(Pos_, E - Pos_);
    // After a last line without a newline this is one past the size, hence the >= above.
    Pos_ = E + 1;
    return true;
  }

 private:
  std::string_view T_;
  std::size_t Pos_ = 0;
};

// The part lines of a board at most (a line whose first word is a name), to
// size the part list once instead of growing it by doubling.
std::size_t Part_Lines_At_Most(std::string_view Text) {
  // The title may be counted too, which does no harm because the result only reserves room.
  std::size_t N = 0;
  Line_Reader R(Text);
  std::string_view L;
  while (R.Next(&L)) {
    std::size_t S = L.find_first_not_of(" \t");
    if (S != std::string_view::npos && std::isalpha(static_cast<unsigned char>(L[S]))) ++N;
  }
  return N;
}

// Error may be null. On failure *Out is untouched, because the board is built in B and moved out
// at the end.
bool Parse_Board_Text(std::string_view Text, Board* Out, std::string* Error) {
  Board B;
  B.Parts.reserve(Part_Lines_At_Most(Text));
  Name_Index Names(B.Parts);
  auto Fail = [&](int Line, const std::string& Msg) {
    if (Error) *Error = "line " + std::to_string(Line) + ": " + Msg;
    return false;
  };
  // Highest follows the largest node number from 1 to 1024 and gives the number of points when
  // there is no .points line.
  int Declared_Points = 0, Highest = 0;
  bool Points_Given = false, Fixture_Given = false;
  std::set<std::string> Trimmed;
  // Each logical line (a line and the "+" lines continuing it) is taken in
  // turn, as soon as the next one starts: no copy of the whole file is kept.
  std::vector<std::string> Scratch, W;
  // Handles one logical line and returns false once it has reported an error. Line is the number
  // of its first physical line, so a mistake in a "+" line is reported there.
  auto Take = [&](int Line, const std::string& L) -> bool {
    Words(L, Scratch, W);
    // A line of separators alone, such as "()", has no words and is ignored.
    if (W.empty()) return true;
    const std::string& Head = W[0];
    long N;
    if (Head[0] == '.') {
      if (Head == ".points" || Head == ".groups" || Head == ".slot") {
        if (W.size() != 2 || !Whole_Number(W[1], &N)) return Fail(Line, Head + " needs a whole number");
        if (Head == ".points") {
          if (N < 1 || N > 1024) return Fail(Line, ".points must be 1-1024");
          Declared_Points = static_cast<int>(N);
          Points_Given = true;
        } else if (Head == ".groups") {
          if (N < 1 || N > 20) return Fail(Line, ".groups must be 1-20");
          B.Groups = static_cast<int>(N);
        } else {
          if (N < 1 || N > 16) return Fail(Line, ".slot must be 1-16");
          B.Slot = static_cast<int>(N);
        }
      } else if (Head == ".model") {
        if (W.size() < 3) return Fail(Line, ".model needs a name and a type");
        Model M{W[1], W[2], {}};
        if (!Model_Kind_Of(M.Type)) return Fail(Line, "unknown model type " + M.Type);
        for (size_t I = 3; I < W.size(); ++I) {
          std::string K, V;
          double D;
          // Each further word must be key=number. A key given again replaces the earlier value.
          if (!Split_Param(W[I], &K, &V) || !Parse_Value(V, &D)) return Fail(Line, "bad model parameter " + W[I]);
          M.Params[K] = D;
        }
        // Judged only after the whole line is read, because the relay check compares two
        // parameters.
        std::string Bad = Unsound_Param(M);
        if (!Bad.empty()) return Fail(Line, "model " + M.Name + ": parameter " + Bad);
        if (B.Models.count(M.Name)) return Fail(Line, "model " + M.Name + " defined twice");
        B.Models[M.Name] = M;
      } else if (Head == ".hvpin") {
        if (W.size() != 3 || !Whole_Number(W[1], &N) || N < 1 || N > 1024)
          return Fail(Line, ".hvpin needs a pin 1-1024 and a node");
        B.Hv_Pins.push_back({static_cast<int>(N), W[2]});
      } else if (Head == ".urelay") {
        // Relay number 0 is allowed. The optional fifth word must be r=, and without it the
        // resistance stays at 0.1.
        if (W.size() < 4 || W.size() > 5 || !Whole_Number(W[1], &N) || N > 255)
          return Fail(Line, ".urelay needs a relay number and two nodes");
        User_Relay U{static_cast<int>(N), W[2], W[3], 0.1};
        if (W.size() == 5) {
          std::string K, V;
          if (!Split_Param(W[4], &K, &V) || K != "r" || !Parse_Value(V, &U.R) || U.R < 0)
            return Fail(Line, "bad relay resistance " + W[4]);
        }
        B.User_Relays.push_back(U);
      } else if (Head == ".trim") {
        // .trim NAME MIN MAX: the part NAME (R, C or L, on its own line) is adjustable.
        Trimmer T;
        if (W.size() != 4 || !Parse_Value(W[2], &T.Min) || !Parse_Value(W[3], &T.Max))
          return Fail(Line, ".trim needs a part and its lowest and highest value");
        if (T.Min <= 0 || T.Max <= T.Min) return Fail(Line, ".trim needs 0 < lowest < highest value");
        T.Part = W[1];
        T.Line = Line;
        // Only a repeated name can be refused now; whether the part exists and its value fits is
        // checked after the last line, so .trim may come before its part.
        if (!Trimmed.insert(T.Part).second) return Fail(Line, ".trim of " + T.Part + " given twice");
        B.Trimmers.push_back(T);
      } else if (Head == ".fixture") {
        // .fixture [RNAIL=r] [RWIRE=r] [SPREAD=x] [CWIRE=c] [CADJ=c] [CFAR=c]: every value 0 or
        // more, finite, each given once; CADJ at least CFAR (the neighbours' coupling includes the
        // coupling every two wires have).
        if (Fixture_Given) return Fail(Line, ".fixture given twice");
        Fixture_Given = true;
        Fixture_Params& X = B.Fixture;
        const std::pair<const char*, double*> Keys[] = {{"rnail", &X.Rnail}, {"rwire", &X.Rwire},
                                                        {"spread", &X.Spread}, {"cwire", &X.Cwire},
                                                        {"cadj", &X.Cadj},   {"cfar", &X.Cfar}};
        std::set<std::string> Seen;
        for (size_t I = 1; I < W.size(); ++I) {
          std::string K, V;
          double D;
          double* To = nullptr;
          if (Split_Param(W[I], &K, &V))
            for (const auto& [Name, Ptr] : Keys)
              if (K == Name) To = Ptr;
          // To is still null both for an unknown key and for a word without a key and "=".
          if (!To) return Fail(Line, "bad .fixture parameter " + W[I] + " (RNAIL, RWIRE, SPREAD, CWIRE, CADJ, CFAR)");
          if (!Parse_Value(V, &D) || D < 0) return Fail(Line, "bad .fixture value " + W[I] + " (must be 0 or more)");
          if (!Seen.insert(K).second) return Fail(Line, ".fixture parameter " + K + " given twice");
          *To = D;
        }
        // Compared only after all words are read, so CADJ and CFAR may come in either order; one
        // left out takes part with its preset value.
        if (X.Cadj < X.Cfar) return Fail(Line, ".fixture CADJ must be at least CFAR");
      } else if (Head == ".op" || Head == ".tran" || Head == ".ac" || Head == ".dc" || Head == ".options" ||
                 Head == ".option" || Head == ".temp" || Head == ".print" || Head == ".plot" || Head == ".title") {
        // SPICE analysis and output lines: for the reference run only.
      } else {
        return Fail(Line, "unknown control line " + Head);
      }
      return true;
    }
    Part P;
    P.Kind = Head[0];
    P.Name = Head;
    P.Line = Line;
    if (std::string("rclwdqmjku").find(P.Kind) == std::string::npos) return Fail(Line, "unknown part " + Head);
    // Name_Index needs new names, so duplicates must be stopped before Insert below.
    if (Names.Find(P.Name)) return Fail(Line, "part " + Head + " defined twice");
    size_t Nodes = Node_Count(P.Kind);
    if (W.size() < 1 + Nodes) return Fail(Line, Head + " needs " + std::to_string(Nodes) + " nodes");
    P.Nodes.assign(W.begin() + 1, W.begin() + 1 + Nodes);
    for (const auto& Nd : P.Nodes) {
      // A parameter that has slipped into a node's place means too few nodes: "w1 1 r=0.1" has
      // enough words, but its second node would be "r=0.1".
      if (Nd.find('=') != std::string::npos) return Fail(Line, Head + " needs " + std::to_string(Nodes) + " nodes");
      // Numbers outside 1 to 1024 remain plain node names and do not raise the point count.
      if (Whole_Number(Nd, &N) && N >= 1 && N <= 1024 && N > Highest) Highest = static_cast<int>(N);
    }
    size_t I = 1 + Nodes;
    if (P.Kind == 'r' || P.Kind == 'c' || P.Kind == 'l') {
      if (I >= W.size() || !Parse_Value(W[I], &P.Value)) return Fail(Line, Head + " needs a value");
      if (P.Value <= 0) return Fail(Line, Head + " needs a positive value");
      ++I;
    } else if (Has_Model(P.Kind)) {
      if (I >= W.size() || W[I].find('=') != std::string::npos) return Fail(Line, Head + " needs a model");
      P.Model = W[I++];
    }
    // Part kinds without an entry here accept no parameters on their line.
    static const std::map<char, std::set<std::string>> Allowed = {
        {'c', {"esr", "leak"}}, {'l', {"r"}}, {'w', {"r"}}};
    for (; I < W.size(); ++I) {
      std::string K, V;
      double D;
      auto A = Allowed.find(P.Kind);
      if (!Split_Param(W[I], &K, &V) || A == Allowed.end() || !A->second.count(K) || !Parse_Value(V, &D) || D < 0)
        return Fail(Line, "bad parameter " + W[I] + " of " + Head);
      P.Params[K] = D;
    }
    // Every wire thus carries an "r", given or not.
    if (P.Kind == 'w' && !P.Params.count("r")) P.Params["r"] = 0.005;
    // The part must be in the list before Insert, which reads its name from there.
    B.Parts.push_back(std::move(P));
    Names.Insert(B.Parts.size() - 1);
    return true;
  };
  Line_Reader In(Text);
  std::string_view Phys;
  std::string Raw, Pending;
  int No = 0, Pending_Line = 0;
  bool Ended = false;
  while (!Ended && In.Next(&Phys)) {
    ++No;
    Raw.assign(Phys.data(), Phys.size());
    // Files with CR LF line ends leave a carriage return here.
    if (!Raw.empty() && Raw.back() == '\r') Raw.pop_back();
    // The first physical line is the title, whatever it holds, as in SPICE; a part written there
    // is not read.
    if (No == 1) {
      B.Title = Raw;
      continue;
    }
    size_t Semi = Raw.find(';');
    if (Semi != std::string::npos) Raw.erase(Semi);
    std::string L = Lower(Raw);
    size_t Start = L.find_first_not_of(" \t");
    // Blank and comment lines are skipped without closing the pending line, so they may stand
    // between a line and its "+" lines.
    if (Start == std::string::npos) continue;
    L.erase(0, Start);
    if (L[0] == '*') continue;
    if (L[0] == '+') {
      if (Pending_Line == 0) {
        if (Error) *Error = "line " + std::to_string(No) + ": continuation without a line";
        return false;
      }
      // The "+" gives way to a space: "r1 1 2" followed by "+10k" is taken as "r1 1 2 10k".
      Pending += " ";
      Pending.append(L, 1, std::string::npos);
      continue;
    }
    // Needs a space or the line's end after ".end", so ".ends" is not mistaken for it. The line
    // still pending is taken after the loop.
    if (L.rfind(".end", 0) == 0 && (L.size() == 4 || std::isspace(static_cast<unsigned char>(L[4])))) {
      Ended = true;
      continue;
    }
    // Only the start of a new line shows that the pending one has no more continuations.
    if (Pending_Line != 0 && !Take(Pending_Line, Pending)) return false;
    Pending_Line = No;
    Pending.swap(L);
  }
  if (Pending_Line != 0 && !Take(Pending_Line, Pending)) return false;
  // Models may be defined below the parts that use them, so this check waits until all lines are
  // taken.
  for (const Part& P : B.Parts) {
    if (!Has_Model(P.Kind)) continue;
    auto M = B.Models.find(P.Model);
    if (M == B.Models.end()) return Fail(P.Line, "model " + P.Model + " of " + P.Name + " is not defined");
    if (Model_Kind_Of(M->second.Type)[0] != P.Kind)
      return Fail(P.Line, "model " + P.Model + " (" + M->second.Type + ") does not fit " + P.Name);
  }
  for (const Trimmer& T : B.Trimmers) {
    const Part* P = Names.Find(T.Part);
    if (!P) return Fail(T.Line, ".trim of " + T.Part + ": no such part");
    if (P->Kind != 'r' && P->Kind != 'c' && P->Kind != 'l')
      return Fail(T.Line, ".trim of " + T.Part + ": only R, C and L can be adjustable");
    // Both ends of the range are allowed values.
    if (P->Value < T.Min || P->Value > T.Max)
      return Fail(T.Line, ".trim of " + T.Part + ": its value " + Value_Text(P->Value) + " lies outside " +
                              Value_Text(T.Min) + "-" + Value_Text(T.Max));
  }
  long N;
  for (const auto& H : B.Hv_Pins)
    if (Whole_Number(H.Node, &N) && N >= 1 && N <= 1024 && N > Highest) Highest = static_cast<int>(N);
  for (const auto& U : B.User_Relays)
    for (const auto* Nd : {&U.Node1, &U.Node2})
      if (Whole_Number(*Nd, &N) && N >= 1 && N <= 1024 && N > Highest) Highest = static_cast<int>(N);
  // A .points line wins over the numbers found, so a node numbered above it is just a name.
  B.Points = Points_Given ? Declared_Points : Highest;
  // 64 points in 16 groups make exactly 1024 and pass; 17 groups make 1088 and fail. Two lines
  // share the blame, so no line number is given.
  if (B.Points > 0 && B.Points * B.Groups > 1024) {
    if (Error) *Error = ".groups x .points exceeds 1024";
    return false;
  }
  *Out = std::move(B);
  return true;
}

}  // namespace

bool Parse_Board(const std::string& Text, Board* Out, std::string* Error) {
  return Parse_Board_Text(Text, Out, Error);
}

bool Load_Board_File(const std::string& Path, Board* Out, std::string* Error) {
  // Regular files only, and bounded: a directory, /dev/zero or a FIFO is refused.
  std::vector<unsigned char> Bytes;
  int Code = plat::Read_Regular_File(Path, &Bytes);
  if (Code != 0) {
    // A positive code means the file could not be opened; negative ones have a text of their own.
    if (Error) *Error = Code > 0 ? "cannot open " + Path : Path + ": " + plat::Read_Error_Text(Code);
    return false;
  }
  const std::string_view Text(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
  if (Parse_Board_Text(Text, Out, Error)) return true;
  // Relies on the parser having filled *Error, which it does on each failure when Error is not
  // null.
  if (Error) *Error = Path + ": " + *Error;  // "FILE: line N: what"
  return false;
}

// Reads "[gN:]kind:argument". For "g2:value:r5=4.7k" the group is 2, Left is "r5" and Right gives
// 4700. Look, when given, answers for parts and nodes in place of B and so must describe the same
// board; groups, models and points still come from B.
bool Parse_Fault(const std::string& Text, const Board& B, Fault* Out, std::string* Error, const Board_Lookup* Look) {
  auto Fail = [&](const std::string& Msg) {
    if (Error) *Error = Msg + ": " + Text;
    return false;
  };
  Fault F;
  F.Text = Text;
  std::string S = Lower(Text);
  while (!S.empty() && std::isspace(static_cast<unsigned char>(S.back()))) S.pop_back();
  while (!S.empty() && std::isspace(static_cast<unsigned char>(S.front()))) S.erase(0, 1);
  long N;
  if (S.size() > 1 && S[0] == 'g' && std::isdigit(static_cast<unsigned char>(S[1]))) {
    size_t Colon = S.find(':');
    if (Colon == std::string::npos || !Whole_Number(S.substr(1, Colon - 1), &N)) return Fail("bad group");
    if (N < 1 || N > B.Groups) return Fail("no such group");
    F.Group = static_cast<int>(N);
    // With the prefix gone, the next colon is the one after the kind.
    S.erase(0, Colon + 1);
  }
  size_t Colon = S.find(':');
  if (Colon == std::string::npos) return Fail("fault needs a kind");
  std::string Kind = S.substr(0, Colon), Arg = S.substr(Colon + 1);
  std::string Left = Arg, Right;
  size_t Eq = Arg.find('=');
  if (Eq != std::string::npos) {
    Left = Arg.substr(0, Eq);
    Right = Arg.substr(Eq + 1);
  }
  const Part* P = nullptr;
  // These four act on a part, so P is not null in their branches below.
  if (Kind == "open" || Kind == "value" || Kind == "reverse" || Kind == "wrong") {
    P = Look ? Look->Find(Left) : B.Find(Left);
    if (!P) return Fail("no such part");
    // The stored name is kept, because Apply_Faults compares it without lowering.
    F.Part = P->Name;
  }
  if (Kind == "open") {
    F.K = Fault::Kind::Open;
  } else if (Kind == "value") {
    F.K = Fault::Kind::Value;
    if (P->Kind != 'r' && P->Kind != 'c' && P->Kind != 'l') return Fail("only R, C and L have a value");
    // Without an "=" Right is empty and is refused here as no number.
    if (!Parse_Value(Right, &F.Value) || F.Value <= 0) return Fail("bad value");
  } else if (Kind == "reverse") {
    F.K = Fault::Kind::Reverse;
    if (std::string("rclwdqu").find(P->Kind) == std::string::npos) return Fail("part cannot be reversed");
  } else if (Kind == "wrong") {
    F.K = Fault::Kind::Wrong;
    auto M = B.Models.find(Right);
    // The replacement must belong to the same part letter: a pnp model may replace an npn one, but
    // not a diode's.
    if (!Has_Model(P->Kind) || M == B.Models.end() || Model_Kind_Of(M->second.Type)[0] != P->Kind)
      return Fail("no fitting model");
    F.Model = Right;
  } else if (Kind == "short") {
    F.K = Fault::Kind::Short;
    size_t Comma = Arg.find(',');
    if (Comma == std::string::npos) return Fail("short needs two nodes");
    F.Node1 = Arg.substr(0, Comma);
    F.Node2 = Arg.substr(Comma + 1);
    auto Has = [&](const std::string& Node) { return Look ? Look->Has_Node(Node) : B.Has_Node(Node); };
    if (!Has(F.Node1) || !Has(F.Node2)) return Fail("no such node");
  } else if (Kind == "nail") {
    F.K = Fault::Kind::Nail;
    if (!Whole_Number(Arg, &N) || N < 1 || N > B.Points) return Fail("no such fixture point");
    F.Nail = static_cast<int>(N);
  } else {
    return Fail("unknown fault");
  }
  *Out = F;
  return true;
}

// Works on a copy and leaves B as it is. Faults act in order on the result of those before, so a
// value fault after an open fault on the same part finds nothing to change.
Board Apply_Faults(const Board& B, const std::vector<Fault>& Faults, int G) {
  Board R = B;
  int Shorts = 0;
  for (const Fault& F : Faults) {
    // Group 0 means the fault applies to every group.
    if (F.Group != 0 && F.Group != G) continue;
    auto It = R.Parts.begin();
    while (It != R.Parts.end() && It->Name != F.Part) ++It;
    switch (F.K) {
      case Fault::Kind::Open:
        if (It != R.Parts.end()) R.Parts.erase(It);
        break;
      case Fault::Kind::Value:
        if (It != R.Parts.end()) It->Value = F.Value;
        break;
      case Fault::Kind::Reverse:
        if (It == R.Parts.end()) break;
        // A "q" part swaps its outer nodes and keeps the middle one; a "u" part swaps only its
        // last two. The rest swap their first two.
        if (It->Kind == 'q' || It->Kind == 'u')
          std::swap(It->Nodes[It->Kind == 'q' ? 0 : 2], It->Nodes[It->Kind == 'q' ? 2 : 3]);
        else
          std::swap(It->Nodes[0], It->Nodes[1]);
        break;
      case Fault::Kind::Wrong:
        if (It != R.Parts.end()) It->Model = F.Model;
        break;
      case Fault::Kind::Short: {
        // A short is an added wire of 0.1 ohm between the two nodes, numbered so that several
        // shorts get different names.
        Part W;
        W.Kind = 'w';
        W.Name = "w#short" + std::to_string(++Shorts);
        W.Nodes = {Lower(F.Node1), Lower(F.Node2)};
        W.Params["r"] = 0.1;
        R.Parts.push_back(W);
        break;
      }
      case Fault::Kind::Nail:
        R.Lifted_Nails.insert(F.Nail);
        break;
    }
  }
  return R;
}

}  // namespace sim

/*
 * Converts records to lines of text and back, and reads and replaces the file that holds them.
 * Spool_Line writes the fields in a fixed order, escaped and separated by tabs; Parse_Spool_Line
 * splits them again and takes them through a Reader in that same order, so the two must change
 * together. Read_Spool separates readable lines from the others, and Write_Spool puts both kinds
 * back.
 */
#include "results/spool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/dos_files.h"
#include "platform/file_read.h"

namespace results {

namespace {

// First field of a record's line; Parse_Spool_Line refuses a line that begins with anything else.
constexpr const char* MAGIC = "TEVREC1";

// A raw tab separates fields and a raw line feed ends a record, so neither may stay inside a
// field. The backslash is doubled to keep the escapes reversible.
std::string Esc(const std::string& S) {
  std::string O;
  for (char C : S) {
    if (C == '\\') O += "\\\\";
    else if (C == '\t') O += "\\t";
    else if (C == '\n') O += "\\n";
    else if (C == '\r') O += "\\r";
    else O += C;
  }
  return O;
}

std::string Unesc(const std::string& S) {
  std::string O;
  for (std::size_t i = 0; i < S.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (S[i] != '\\' || i + 1 == S.size()) {
      O += S[i];
      continue;
    }
    // The pair is consumed together, so a doubled backslash followed by t gives a backslash and a
    // t, not a tab. Any other letter after a backslash stands for itself.
    const char N = S[++i];
    O += N == 't' ? '\t' : N == 'n' ? '\n' : N == 'r' ? '\r' : N;
  }
  return O;
}

std::string Num(double V) {
  char B[40];
  // 17 significant digits are enough for strtod to give back the same double.
  std::snprintf(B, sizeof B, "%.17g", V);
  return B;
}

// Commas separate pins and semicolons groups: [[1,2],[5,6,7]] becomes "1,2;5,6,7", and no groups
// at all become "".
std::string Groups(const Pin_Groups& G) {
  std::string S;
  for (std::size_t i = 0; i < G.size(); ++i) {
    if (i) S += ';';
    for (std::size_t j = 0; j < G[i].size(); ++j) S += (j ? "," : "") + std::to_string(G[i][j]);
  }
  return S;
}

bool Parse_Groups(const std::string& S, Pin_Groups* G) {
  G->clear();
  // Without this, "" would come back as one empty group instead of none.
  if (S.empty()) return true;
  G->emplace_back();
  const char* P = S.c_str();
  while (*P) {
    char* End = nullptr;
    const long V = std::strtol(P, &End, 10);
    // No number where one is due, as after the first semicolon of "1;;2", makes the field
    // malformed.
    if (End == P) return false;
    G->back().push_back(static_cast<int>(V));
    P = End;
    if (*P == ',') ++P;
    else if (*P == ';') {
      ++P;
      G->emplace_back();
    } else if (*P) return false;
  }
  return true;
}

// The count comes first, then eleven fields per step in the order in which Reader::Steps takes
// them.
void Put_Steps(std::vector<std::string>* T, const std::vector<Step_Reading>& Steps) {
  T->push_back(std::to_string(Steps.size()));
  for (const Step_Reading& S : Steps) {
    for (const std::string& F : {std::to_string(S.Step), S.Part_No, S.Type, std::to_string(S.Err), Num(S.Value),
                                 Num(S.Std), std::string(S.Has_Lo ? "1" : "0"), Num(S.Lo),
                                 std::string(S.Has_Hi ? "1" : "0"), Num(S.Hi), S.Unit})
      T->push_back(F);
  }
}

// A cursor over the fields of one line. An error clears Ok and nothing sets it again, so a caller
// can take many fields and check once at the end. T is a reference: the vector must outlive the
// Reader.
struct Reader {
  const std::vector<std::string>& T;
  std::size_t I = 0;
  bool Ok = true;
  const std::string& Next() {
    static const std::string None;
    if (I >= T.size()) {
      Ok = false;
      return None;
    }
    return T[I++];
  }
  long long Int() {
    const std::string& S = Next();
    char* End = nullptr;
    const long long V = std::strtoll(S.c_str(), &End, 10);
    // The whole field has to be a number: both "" and "12x" clear Ok.
    if (S.empty() || *End) Ok = false;
    return V;
  }
  double Real() {
    const std::string& S = Next();
    char* End = nullptr;
    const double V = std::strtod(S.c_str(), &End);
    if (S.empty() || *End) Ok = false;
    return V;
  }
  bool Steps(std::vector<Step_Reading>* Out) {
    const long long N = Int();
    if (!Ok || N < 0 || N > 100000) return false;
    // Testing Ok each time ends the loop soon after the fields run out, even if the count promises
    // more steps.
    for (long long k = 0; k < N && Ok; ++k) {
      Step_Reading S;
      S.Step = static_cast<int>(Int());
      S.Part_No = Next();
      S.Type = Next();
      S.Err = static_cast<int>(Int());
      S.Value = Real();
      S.Std = Real();
      S.Has_Lo = Int() != 0;
      S.Lo = Real();
      S.Has_Hi = Int() != 0;
      S.Hi = Real();
      S.Unit = Next();
      Out->push_back(std::move(S));
    }
    return Ok;
  }
};

}  // namespace

std::string Spool_Line(const Spooled& Sp) {
  const Board_Record& R = Sp.Record;
  // Fourteen fields before the two step lists; with both lists empty the line has sixteen, the
  // last two being "0".
  std::vector<std::string> T = {MAGIC,  Sp.Target, R.Uid,     std::to_string(static_cast<long long>(R.Time)),
                                R.Station, R.Program, R.Program_Hash, R.Board, std::to_string(R.Group), R.Serial,
                                R.Verdict, R.Redo ? "1" : "0", Groups(R.Shorts), Groups(R.Opens)};
  Put_Steps(&T, R.Failed);
  Put_Steps(&T, R.Readings);
  std::string Line;
  for (std::size_t i = 0; i < T.size(); ++i) Line += (i ? "\t" : "") + Esc(T[i]);
  return Line + "\n";
}

bool Parse_Spool_Line(const std::string& Line, Spooled* Out) {
  std::vector<std::string> T;
  std::size_t Pos = 0;
  for (;;) {
    const std::size_t Tab = Line.find('\t', Pos);
    // Split first, unescape after: a raw tab is then certain to be a separator. The last field is
    // added even when empty, as the unit of a current gain is.
    T.push_back(Unesc(Line.substr(Pos, Tab == std::string::npos ? std::string::npos : Tab - Pos)));
    if (Tab == std::string::npos) break;
    Pos = Tab + 1;
  }
  Reader Rd{T};
  if (Rd.Next() != MAGIC) return false;
  Spooled S;
  Board_Record& R = S.Record;
  S.Target = Rd.Next();
  R.Uid = Rd.Next();
  R.Time = static_cast<std::time_t>(Rd.Int());
  R.Station = Rd.Next();
  R.Program = Rd.Next();
  R.Program_Hash = Rd.Next();
  R.Board = Rd.Next();
  R.Group = static_cast<int>(Rd.Int());
  R.Serial = Rd.Next();
  R.Verdict = Rd.Next();
  R.Redo = Rd.Int() != 0;
  if (!Parse_Groups(Rd.Next(), &R.Shorts) || !Parse_Groups(Rd.Next(), &R.Opens)) return false;
  // Steps returns Ok, so a bad time, group or redo field read earlier is caught here as well.
  // Fields left over also refuse the line, and *Out is set only after these checks.
  if (!Rd.Steps(&R.Failed) || !Rd.Steps(&R.Readings) || Rd.I != T.size() || R.Uid.empty()) return false;
  *Out = std::move(S);
  return true;
}

std::vector<Spooled> Read_Spool(const std::string& File, std::vector<std::string>* Bad) {
  std::vector<Spooled> All;
  Bad->clear();
  std::vector<unsigned char> Bytes;
  if (plat::Read_Regular_File(File, &Bytes) != 0) return All;
  const std::string Text(Bytes.begin(), Bytes.end());
  std::size_t Pos = 0;
  while (Pos < Text.size()) {
    std::size_t End = Text.find('\n', Pos);
    if (End == std::string::npos) End = Text.size();
    const std::string Line = Text.substr(Pos, End - Pos);
    Pos = End + 1;
    if (Line.empty()) continue;
    Spooled S;
    if (Parse_Spool_Line(Line, &S)) All.push_back(std::move(S));
    else Bad->push_back(Line);
  }
  return All;
}

bool Write_Spool(const std::string& File, const std::vector<Spooled>& All, const std::vector<std::string>& Bad,
                 std::string* Err) {
  if (All.empty() && Bad.empty()) {
    std::error_code Ec;
    // Removing a file that does not exist is no error, so an already empty spool succeeds.
    std::filesystem::remove(File, Ec);
    if (Ec) *Err = File + ": " + Ec.message();
    return !Ec;
  }
  std::string Text;
  // These lines are still in their escaped form from the file; passing them through Esc would
  // change them.
  for (const std::string& L : Bad) Text += L + "\n";
  for (const Spooled& S : All) Text += Spool_Line(S);
  if (const int E = plat::Replace_File(File.c_str(), Text.data(), Text.size())) {
    *Err = File + ": " + std::strerror(E);
    return false;
  }
  return true;
}

}  // namespace results

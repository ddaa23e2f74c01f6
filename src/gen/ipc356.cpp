// IPC-D-356 netlists: 80-column records. Columns 1-3 the operation code
// (C comment, P parameter, 317 through-hole and 327 surface test records,
// 999 end), 4-17 the net name, 21-26 the reference, 27 '-', 28-31 the pin,
// 39-41 the access side (A00 both, A01 top, A02 bottom), 73-74 the solder
// mask (S0 none, S1 top, S2 bottom, S3 both). A test record whose pad the
// mask leaves open on its access side is a test point: the first such
// record of a net gives the net its fixture point, counting from 1 in the
// order of the file.
#include <cctype>
#include <cstdlib>

#include "gen/readers.h"

namespace gen {

namespace {

std::string Cols(const std::string& L, std::size_t From, std::size_t To) {  // 1-based, inclusive
  if (L.size() < From) return "";
  std::string S = L.substr(From - 1, To - From + 1);
  const std::size_t B = S.find_first_not_of(' ');
  if (B == std::string::npos) return "";
  return S.substr(B, S.find_last_not_of(' ') - B + 1);
}

// The pad can be probed: the mask does not cover the side it is reached from.
bool Accessible(const std::string& Access, const std::string& Mask) {
  if (Mask.empty() || Mask == "S0") return true;
  if (Mask == "S3") return false;
  const int Side = Access.size() == 3 && Access[0] == 'A' ? std::atoi(Access.c_str() + 1) : 0;
  if (Side == 1) return Mask != "S1";
  if (Side == 2) return Mask != "S2";
  return true;  // both sides: one of them is open
}

}  // namespace

bool Read_Ipc356(const std::string& Text, const std::string& File, Netlist* Out, Error* E) {
  Netlist N;
  N.File = File;
  N.Nails = Nail_Source::Test_Points;
  N.Has_Nails = true;
  int Line = 0, Next_Point = 1;
  bool Ended = false, Any = false;
  std::size_t I = 0;
  while (I < Text.size() && !Ended) {
    std::size_t J = Text.find('\n', I);
    if (J == std::string::npos) J = Text.size();
    std::string L = Text.substr(I, J - I);
    I = J + 1;
    ++Line;
    if (!L.empty() && L.back() == '\r') L.pop_back();
    if (L.find_first_not_of(' ') == std::string::npos) continue;
    if (L.size() > 80) {
      *E = {File, Line, "record longer than 80 columns"};
      return false;
    }
    if (L[0] == 'C') continue;
    if (L[0] == 'P') {
      if (Cols(L, 4, 9) == "JOB") N.Title = Cols(L, 10, 80);
      continue;
    }
    const std::string Op = L.substr(0, std::min<std::size_t>(3, L.size()));
    if (Op == "999") {
      Ended = true;
      continue;
    }
    if (Op == "099") continue;  // continuation of the record before: nothing used
    if (Op != "317" && Op != "327") {
      *E = {File, Line, "unknown record " + Op};
      return false;
    }
    if (L.size() < 31) {
      *E = {File, Line, "test record shorter than its pin field (column 31)"};
      return false;
    }
    const std::string Name = Cols(L, 4, 17), Ref = Cols(L, 21, 26), Pin_No = Cols(L, 28, 31);
    if (Name.empty()) {
      *E = {File, Line, "test record without a net name"};
      return false;
    }
    if (Name == "N/C") continue;  // a pad on no net
    Any = true;
    int Ni = N.Net_Index(Name);
    if (Ni < 0) {
      N.Nets.push_back({Name, 0, Line});
      Ni = static_cast<int>(N.Nets.size()) - 1;
    }
    if (N.Nets[Ni].Nail == 0 && Accessible(Cols(L, 39, 41), Cols(L, 73, 74))) N.Nets[Ni].Nail = Next_Point++;
    if (Ref.empty() || Ref == "VIA") continue;
    if (Pin_No.empty()) {
      *E = {File, Line, "pad of " + Ref + " without a pin"};
      return false;
    }
    int Pi = N.Part_Index(Ref);
    if (Pi < 0) {
      Part P;
      P.Ref = Ref;
      P.File = File;
      P.Line = Line;
      N.Parts.push_back(P);
      Pi = static_cast<int>(N.Parts.size()) - 1;
    }
    Pin P;
    P.Net = Name;
    P.Name = Pin_No;
    // A pin named by letters names its function ("A", "K", "B", "C", "E").
    bool Letters = true;
    for (char C : Pin_No) Letters = Letters && std::isalpha(static_cast<unsigned char>(C));
    if (Letters) P.Function = Pin_No;
    N.Parts[Pi].Pins.push_back(P);
  }
  if (!Any) {
    *E = {File, Line, "no test records"};
    return false;
  }
  *Out = std::move(N);
  return true;
}

}  // namespace gen

/*
 * Builds a test program from design data and reports what it covers. Gen_Program brings board,
 * KiCad or IPC-356 text into one gen::Netlist, lets a parts list and then a nail map amend it,
 * generates the program, installs it in memory, saves it and writes the reports. A failed stage
 * stops those after it, and one gen::Error carries its reason to a common exit. Board_To_Netlist
 * is the reader for the simulator's own board files, and Coverage_Json gives the coverage in a
 * form for other tools.
 */
#include "ictool/gen.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gen/readers.h"
#include "ictool/commands.h"
#include "ictool/json.h"
#include "platform/dos_files.h"
#include "platform/file_read.h"
#include "sim/board_file.h"

namespace {

// On failure the reason is added to Err and Text stays as it was. The bytes are copied unchanged,
// so line ends are left to the readers.
bool Read_Text(const std::string& File, std::string* Text, std::string* Err) {
  std::vector<unsigned char> Bytes;
  const int Code = plat::Read_Regular_File(File, &Bytes);
  if (Code != 0) {
    *Err += "ictool: " + File + ": cannot open: " + plat::Read_Error_Text(Code) + "\n";
    return false;
  }
  Text->assign(Bytes.begin(), Bytes.end());
  return true;
}

gen::Role Role_Of_Node(char Kind, std::size_t I) {
  using gen::Role;
  switch (Kind) {
    case 'd': return I == 0 ? Role::Anode : Role::Cathode;
    case 'q': {
      const Role R[] = {Role::Collector, Role::Base, Role::Emitter};
      return R[I];
    }
    case 'm': case 'j': {
      const Role R[] = {Role::Drain, Role::Gate, Role::Source};
      return R[I];
    }
    case 'k': case 'u': {
      const Role R[] = {Role::In_Plus, Role::In_Minus, Role::Out_Plus, Role::Out_Minus};
      return R[I];
    }
    default: return Role::None;
  }
}

const char* Nails_Key(gen::Nail_Source S) {
  switch (S) {
    case gen::Nail_Source::Board: return "board";
    case gen::Nail_Source::Test_Points: return "test_points";
    case gen::Nail_Source::Nail_Map: return "nail_map";
    case gen::Nail_Source::Default: return "default";
  }
  // Reached only by a value outside the enumerators. With no default label above, a compiler can
  // warn when a new source lacks its key.
  return "";
}

}  // namespace

// The netlist is built in a local and moved to N at the end, so a board that does not parse leaves
// N untouched.
bool Board_To_Netlist(const std::string& Text, const std::string& File, gen::Netlist* N, gen::Error* E) {
  sim::Board B;
  std::string Why;
  if (!sim::Parse_Board(Text, &B, &Why)) {
    // "line N: what"
    int Line = 0;
    if (Why.rfind("line ", 0) == 0) {
      Line = std::atoi(Why.c_str() + 5);
      const std::size_t Colon = Why.find(": ");
      if (Colon != std::string::npos) Why.erase(0, Colon + 2);
    }
    *E = {File, Line, Why};
    return false;
  }
  gen::Netlist Out;
  Out.File = File;
  Out.Points = B.Points;
  Out.Groups = B.Groups;
  Out.Nails = gen::Nail_Source::Board;
  Out.Has_Nails = true;
  // The title line without its comment mark, up to a colon.
  std::string T = B.Title;
  // "* Demo board: rev 2" gives "Demo board". A title of marks and blanks only gives an empty one,
  // and without a colon the whole rest is kept.
  const std::size_t S = T.find_first_not_of("* \t");
  T = S == std::string::npos ? "" : T.substr(S);
  T = T.substr(0, T.find(':'));
  Out.Title = T;
  for (const sim::Part& P : B.Parts) {
    gen::Part G;
    G.Ref = gen::Upper(P.Name);
    G.Kind = std::string(1, P.Kind);
    G.File = File;
    G.Line = P.Line;
    G.Model = P.Model;
    // Only these kinds carry a number of their own; the others are described by their model.
    if (P.Kind == 'r' || P.Kind == 'c' || P.Kind == 'l') {
      G.Has_Num = true;
      G.Num = P.Value;
      G.Value = sim::Value_Text(P.Value);
    }
    // A part whose model the board does not define keeps the defaults for polarity, forward
    // voltage and zener data.
    auto M = B.Models.find(P.Model);
    if (M != B.Models.end()) {
      const std::string& Ty = M->second.Type;
      if (Ty == "npn" || Ty == "nmos" || Ty == "njf") G.Polarity = 'n';
      if (Ty == "pnp" || Ty == "pmos" || Ty == "pjf") G.Polarity = 'p';
      // A zener: a diode whose model breaks down within a zener step's reach
      // (below 50 V) and is rated there at a working current (IBV of 1 mA or
      // more); a signal or protection diode's BV comes with microamperes.
      const auto& Pm = M->second.Params;
      const auto Bv = Pm.find("bv"), Ibv = Pm.find("ibv");
      // Forward voltage at 1 mA: N * V_t * ln(I / IS).
      const auto Is = Pm.find("is"), En = Pm.find("n");
      // With IS = 1e-14 and no N, 0.02585 * ln(1e11) gives about 0.65 V. IS must lie between 0 and
      // 1e-3, both excluded, so that the logarithm exists and is positive.
      if (P.Kind == 'd' && Is != Pm.end() && Is->second > 0 && Is->second < 1e-3)
        G.Forward_V = (En != Pm.end() && En->second > 0 ? En->second : 1.0) * 0.02585 * std::log(1e-3 / Is->second);
      // Both parameters must be present: a model with BV but no IBV stays a plain diode.
      if (P.Kind == 'd' && Bv != Pm.end() && Bv->second > 0 && Bv->second < 50 && Ibv != Pm.end() &&
          Ibv->second >= 1e-3) {
        G.Zener = true;
        G.Zener_V = Bv->second;
      }
    }
    for (std::size_t I = 0; I < P.Nodes.size(); ++I) {
      const std::string& Node = P.Nodes[I];
      // A net is added when first met, with its point and the line of that part, so nets are
      // listed in order of first use and without duplicates.
      if (Out.Net_Index(Node) < 0) Out.Nets.push_back({Node, B.Point_Of(Node), P.Line});
      gen::Pin Pn;
      Pn.Net = Node;
      // Pins are named by position from 1, so the first node of a diode is pin "1", its anode.
      Pn.Name = std::to_string(I + 1);
      Pn.R = Role_Of_Node(P.Kind, I);
      G.Pins.push_back(Pn);
    }
    Out.Parts.push_back(G);
  }
  *N = std::move(Out);
  return true;
}

std::string Coverage_Json(const gen::Coverage& C) {
  std::string Text;
  Json_Writer J(&Text);
  J.Begin_Object();
  J.Key("file");
  J.Str(C.File);
  J.Key("nails");
  J.Str(Nails_Key(C.Nails));
  J.Key("parts");
  J.Begin_Array();
  for (const gen::Part_Cover& P : C.Parts) {
    J.Begin_Object();
    J.Key("ref");
    J.Str(P.Ref);
    J.Key("type");
    J.Str(P.Type);
    J.Key("tested");
    // Step numbers start at 1, so 0 stands for no step: tested is then false and step is null.
    J.Bool(P.Step > 0);
    J.Key("step");
    if (P.Step > 0) J.Num(P.Step);
    else J.Null();
    J.Key("reason");
    if (P.Why == gen::Reason::None) J.Null();
    else J.Str(gen::Reason_Key(P.Why));
    J.Key("detail");
    J.Str(P.Detail);
    J.Key("combined");
    J.Bool(P.Combined);
    J.Key("parallel_with");
    J.Begin_Array();
    for (const std::string& W : P.With) J.Str(W);
    J.End_Array();
    J.Key("series_with");
    J.Begin_Array();
    for (const std::string& W : P.Series) J.Str(W);
    J.End_Array();
    J.End_Object();
  }
  J.End_Array();
  J.Key("nets");
  J.Begin_Array();
  for (const gen::Net_Cover& N : C.Nets) {
    J.Begin_Object();
    J.Key("net");
    J.Str(N.Name);
    J.Key("point");
    // Point 0 means the net has no nail and is written as null.
    if (N.Point) J.Num(N.Point);
    else J.Null();
    J.End_Object();
  }
  J.End_Array();
  J.Key("totals");
  J.Begin_Object();
  J.Key("parts");
  // These two totals are list lengths; tested and nailed are the counters already held in C.
  J.Num(static_cast<long long>(C.Parts.size()));
  J.Key("tested");
  J.Num(C.Tested);
  J.Key("nets");
  J.Num(static_cast<long long>(C.Nets.size()));
  J.Key("nailed");
  J.Num(C.Nailed);
  J.End_Object();
  J.End_Object();
  return Text + "\n";
}

// An unknown format name returns 1, the other failures 2. The program in memory is replaced only
// after Generate has succeeded.
int Gen_Program(const Gen_Args& A, const std::string& Netlist, std::string* Out, std::string* Err) {
  std::string Text;
  if (!Read_Text(Netlist, &Text, Err)) return 2;
  gen::Format F;
  if (A.Format.empty()) F = gen::Detect_Format(Text);
  else if (A.Format == "board") F = gen::Format::Board;
  else if (A.Format == "kicad") F = gen::Format::Kicad;
  else if (A.Format == "ipc356") F = gen::Format::Ipc356;
  else {
    *Err += "ictool: --format is board, kicad or ipc356, not " + A.Format + "\n";
    return 1;
  }
  gen::Netlist N;
  gen::Error E;
  bool Ok = F == gen::Format::Board    ? Board_To_Netlist(Text, Netlist, &N, &E)
            : F == gen::Format::Kicad ? gen::Read_Kicad(Text, Netlist, &N, &E)
                                      : gen::Read_Ipc356(Text, Netlist, &N, &E);
  // A file that cannot be read returns at once, since Read_Text has already filled Err. A stage
  // that rejects its content leaves the reason in E for the check after Generate, and Ok keeps
  // later stages from overwriting it.
  if (Ok && !A.Bom.empty()) {
    std::string Bom;
    if (!Read_Text(A.Bom, &Bom, Err)) return 2;
    Ok = gen::Apply_Bom(Bom, A.Bom, &N, &E);
  }
  if (Ok && !A.Nails.empty()) {
    std::string Map;
    if (!Read_Text(A.Nails, &Map, Err)) return 2;
    // The nail map gets a limit of 1024 points when none was asked for, while Generate receives
    // A.Points as given.
    Ok = gen::Apply_Nail_Map(Map, A.Nails, A.Points > 0 ? A.Points : 1024, &N, &E);
  }
  gen::Program_Data P;
  gen::Coverage C;
  gen::Gen_Options O;
  O.Points = A.Points;
  if (Ok) Ok = gen::Generate(N, O, &P, &C, &E);
  if (!Ok) {
    *Err += "ictool: " + E.Text() + "\n";
    return 2;
  }
  // Save_Program is handed only a file name, so the new program must be in memory before the call.
  gen::Install_Program(P);
  if (!Save_Program(A.Out, Err)) return 2;
  if (!A.Report.empty()) {
    const std::string J = Coverage_Json(C);
    // A result other than 0 is an error number that strerror can put into words.
    if (int Code = plat::Replace_File(A.Report.c_str(), J.data(), J.size())) {
      *Err += "ictool: " + A.Report + ": cannot be written: " + std::strerror(Code) + "\n";
      return 2;
    }
  }
  *Out += gen::Coverage_Text(C);
  return 0;
}

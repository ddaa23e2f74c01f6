/*
 * Takes one ictool command line from its words to an exit status. Ictool_Main has
 * Parse_Ictool_Args sort the words into files and options, checks each option against the command
 * through the Options table, then loads the program file where the command needs one and hands
 * over to the command's own function. The loaded program lives in global state, which is why Load
 * must succeed before a dump, save, measurement, learning or test. Load and Save_Program take
 * their failure reasons from the recorded messages and errno, so both clear these first.
 */
#include "ictool/commands.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "ictool/cycle.h"
#include "ictool/dump.h"
#include "ictool/gen.h"
#include "ictool/measure.h"
#include "ictool/print_view.h"
#include "model/program.h"
#include "model/step_file.h"
#include "model/sys_config.h"
#include "platform/clock.h"
#include "platform/messages.h"

namespace {

// Goes to Out with status 0 when help is asked for, and to Err with status 1 when the command line
// fits no command.
const char* const Usage =
    "usage: ictool COMMAND ...\n"
    "  dump FILE.ICT [--today YYYY-MM-DD]         print a test program as JSON\n"
    "  convert IN.ICT OUT.ICT [--today YYYY-MM-DD] save any version as 4.00\n"
    "  measure --board BOARD.CIR FILE.ICT [--group G] [--fault TEXT]... [--step N]...\n"
    "                                             measure steps on the simulated tester\n"
    "  learn --board BOARD.CIR FILE.ICT [-o OUT.ICT] [--stray] [--os-only] [--fault TEXT]... [--seed N]\n"
    "                                             stray, open/short and component learning, saved\n"
    "                                             (default: in place); exit 0 all pass, 1 some fail\n"
    "  test --board BOARD.CIR FILE.ICT [--fault TEXT]... [--retry N] [--seed N]\n"
    "       [--db URL] [--serial S] [--station NAME] [--messages DIR] [--all-readings]\n"
    "                                             one test run, recorded in the results database\n"
    "                                             (default RESULTS.DB here); exit 0 PASS, 1 FAIL or ABORT\n"
    "  results [--db URL] list|steps|pareto|yield|export|html [--json] [-o FILE]\n"
    "       [--program FILE] [--station NAME] [--since TIME] [--until TIME] [--verdict PASS|FAIL|ABORT]\n"
    "                                             the results database: records, Cp/Cpk per step,\n"
    "                                             failing parts, yields, CSV/JSON, a report page\n"
    "  measure, learn and test also take --trace FILE: every port access to FILE\n"
    "  print-view FILE [--png OUT.png]            a printer output file as text; its bit images\n"
    "                                             as a picture of the paper\n"
    "  gen NETLIST [--format board|kicad|ipc356] [--bom BOM.csv] [--nails NAILS.csv] [--points N]\n"
    "      -o OUT.ICT [--report REPORT.json]      a program from design data, and its coverage\n";

// The options of the commands: name, whether it takes a value, the commands
// that take it (every command takes --today).
struct Option_Def {
  const char* Name;
  // When true, the parser takes the next word as the value, even one that starts with a dash.
  bool Value;
  std::vector<std::string> Commands;
};
// Parsing and the check of options against commands both read this table. A new option needs a row
// here and a branch in Apply_Option; with the row alone it would be accepted and its value
// dropped.
const Option_Def Options[] = {
    {"--today", true, {"dump", "convert", "measure", "learn", "test", "gen"}},
    {"--board", true, {"measure", "learn", "test"}},
    {"--fault", true, {"measure", "learn", "test"}},
    {"--group", true, {"measure"}},
    {"--step", true, {"measure"}},
    {"-o", true, {"learn", "gen"}},
    {"--format", true, {"gen"}},
    {"--bom", true, {"gen"}},
    {"--nails", true, {"gen"}},
    {"--points", true, {"gen"}},
    {"--report", true, {"gen"}},
    {"--os-only", false, {"learn"}},
    {"--stray", false, {"learn"}},
    {"--seed", true, {"learn", "test"}},
    {"--retry", true, {"test"}},
    {"--trace", true, {"measure", "learn", "test"}},
    {"--png", true, {"print-view"}},
    {"--db", true, {"test"}},
    {"--serial", true, {"test"}},
    {"--station", true, {"test"}},
    {"--messages", true, {"test"}},
    {"--all-readings", false, {"test"}},
};

// Matches whole names, so "--seed=5" is not found. The pointer goes into the static table and
// stays valid.
const Option_Def* Find_Option(const std::string& Name) {
  for (const Option_Def& D : Options)
    if (Name == D.Name) return &D;
  return nullptr;
}

// A whole number of at most Digits digits, or -1.
long long Number(const std::string& S, std::size_t Digits = 6) {
  // A sign or a space is not a digit, so "-5" gives -1 just as "abc" does, and callers need one
  // range test. The length limit keeps the conversion from overflowing: 6 digits reach 999999,
  // which fits the int fields, and 18 digits fit a long long.
  if (S.empty() || S.size() > Digits || S.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(S);
}

// Applies one option with its value; false with the reason in O->Error.
bool Apply_Option(const std::string& Name, const std::string& V, Ictool_Options* O) {
  // Stored as text here; Ictool_Main checks the date before it uses it.
  if (Name == "--today") {
    O->Today = V;
  } else if (Name == "--board") {
    // The command is not known at this point, so values shared by measure and the learn and test
    // commands go into both option sets.
    O->Meas.Board = O->Cycle.Board = V;
    O->Has_Board = true;
  } else if (Name == "--trace") {
    O->Meas.Trace = O->Cycle.Trace = V;
  } else if (Name == "--fault") {
    O->Meas.Faults.push_back(V);
    O->Cycle.Faults.push_back(V);
  } else if (Name == "--group" || Name == "--step") {
    const long long N = Number(V);
    // Catches the -1 of a malformed number as well as a plain 0.
    if (N < 1) {
      O->Error = Name + " needs a number from 1, not " + V;
      return false;
    }
    if (Name == "--group") O->Meas.Group = static_cast<int>(N);
    else O->Meas.Steps.push_back(static_cast<int>(N));
  } else if (Name == "-o") {
    O->Cycle.Out = O->Gen.Out = V;
  } else if (Name == "--png") {
    O->Png = V;
  } else if (Name == "--format") {
    O->Gen.Format = V;
  } else if (Name == "--bom") {
    O->Gen.Bom = V;
  } else if (Name == "--nails") {
    O->Gen.Nails = V;
  } else if (Name == "--report") {
    O->Gen.Report = V;
  } else if (Name == "--points") {
    const long long N = Number(V);
    if (N < 1 || N > 1024) {
      O->Error = "--points needs a number from 1 to 1024, not " + V;
      return false;
    }
    O->Gen.Points = static_cast<int>(N);
  } else if (Name == "--db") {
    // Test_Program reads an empty Db as option not given and keeps the value from the settings, so
    // an empty value is refused here.
    if (V.empty()) {
      O->Error = "--db needs a file or a postgresql:// URL";
      return false;
    }
    O->Cycle.Db = V;
  } else if (Name == "--serial") {
    O->Cycle.Serial = V;
  } else if (Name == "--station") {
    O->Cycle.Station = V;
  } else if (Name == "--messages") {
    O->Cycle.Messages = V;
  } else if (Name == "--all-readings") {
    O->Cycle.All_Readings = true;
  } else if (Name == "--os-only") {
    O->Cycle.Os_Only = true;
  } else if (Name == "--stray") {
    O->Cycle.Stray = true;
  } else if (Name == "--seed") {
    // Up to 18 digits: any seed fits the generator's 64 bits.
    const long long N = Number(V, 18);
    // 0 is a valid seed, so Has_Seed and not the value tells whether one was given.
    if (N < 0) {
      O->Error = "--seed needs a whole number, not " + V;
      return false;
    }
    O->Cycle.Seed = static_cast<uint64_t>(N);
    O->Cycle.Has_Seed = true;
  } else if (Name == "--retry") {
    const long long N = Number(V);
    // 0 is a real choice: Test_Program replaces the configured retry count for any value from 0
    // up.
    if (N < 0 || N > 3) {
      O->Error = "--retry needs a number from 0 to 3, not " + V;
      return false;
    }
    O->Cycle.Retry = static_cast<int>(N);
  }
  return true;
}

}  // namespace

// Stops at the first bad word with Error set and the options before it already applied, so a
// caller must look at Error before using the rest. Whether an option suits the command is left to
// Ictool_Main.
Ictool_Options Parse_Ictool_Args(const std::vector<std::string>& Args) {
  Ictool_Options O;
  // Starts at 1 because Args[0] is the command itself.
  for (std::size_t i = 1; i < Args.size(); ++i) {
    const std::string& A = Args[i];
    const Option_Def* D = Find_Option(A);
    if (!D) {
      // A lone "-" or an empty word passes as a file name.
      if (A.size() > 1 && A[0] == '-') {
        O.Error = "unknown option " + A;
        return O;
      }
      O.Pos.push_back(A);
      continue;
    }
    std::string V;
    if (D->Value) {
      if (i + 1 >= Args.size()) {
        O.Error = A == "--today" ? "--today needs a date (YYYY-MM-DD)" : A + " needs a value";
        return O;
      }
      // Steps i past the value, so that the loop does not take it for a file or an option.
      V = Args[++i];
    }
    if (!Apply_Option(A, V, &O)) return O;
    O.Given.push_back(A);
  }
  return O;
}

namespace {

// A message box text as a tool's reason: without the key prompt.
std::string Reason_Of(std::string Text) {
  // "Disk full, press any key" becomes "disk full", to read on after the file name and colon.
  // Without the npos test, erase would throw on a text that has no prompt.
  std::size_t Cut = Text.find(", press any key");
  if (Cut != std::string::npos) Text.erase(Cut);
  // tolower is undefined for negative values, which a plain char above 127 can have, hence the
  // cast to unsigned char.
  if (!Text.empty()) Text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(Text[0])));
  return Text;
}

// Why the last load failed, from the messages it showed, else the system's reason.
std::string Load_Failure(const std::string& File, int Err) {
  // The first box that gives a reason decides. Other kinds of message and boxes without text are
  // passed over, except the CMT_NOT_ICT entry, which gets wording of its own.
  for (const auto& M : plat::Recorded_Msgs()) {
    if (M.Kind != plat::Msg_Kind::Box) continue;
    if (M.Entry == CMT_NOT_ICT) return File + ": not a test program, or one too large for the tester";
    if (!M.Text.empty()) return File + ": " + Reason_Of(M.Text);
  }
  // With errno still 0 the failure is reported as a missing file, since strerror(0) would describe
  // no error.
  return File + ": cannot open: " + std::strerror(Err ? Err : ENOENT);
}

// Loads File into memory; on failure returns false with the reason in Err.
// The file is a host path given to the tool, not a name the program stores:
// any length is taken.
bool Load(const std::string& File, std::string* Err) {
  // Messages left from an earlier call would otherwise be taken as the reason for this failure.
  // The same holds for errno, which successful calls do not reset.
  plat::Clear_Recorded_Msgs();
  errno = 0;
  if (Load_Program(File.c_str(), false) == 1) return true;
  // Copied at once, since the string work that follows may change errno.
  const int E = errno;
  *Err += "ictool: " + Load_Failure(File, E) + "\n";
  return false;
}

}  // namespace

bool Save_Program(const std::string& File, std::string* Err) {
  plat::Clear_Recorded_Msgs();
  errno = 0;
  if (Save_File(File.c_str()) == 1) return true;
  const int E = errno;
  std::string Why = "cannot be written";
  // A save refuses what is no regular file (a FIFO, a device) with EINVAL.
  if (E != 0) Why += std::string(": ") + (E == EINVAL ? "not a regular file" : std::strerror(E));
  // A box text replaces the errno reason. There is no break, so the last box wins, while
  // Load_Failure takes the first.
  for (const auto& M : plat::Recorded_Msgs())
    if (M.Kind == plat::Msg_Kind::Box && !M.Text.empty()) Why = Reason_Of(M.Text);
  *Err += "ictool: " + File + ": " + Why + "\n";
  return false;
}

// Options are checked before any file is loaded, so a usage error leaves the program in memory as
// it was. A command with the wrong number of files, or without a required option, matches no
// branch below and ends at the usage text.
int Ictool_Main(const std::vector<std::string>& Args, std::string* Out, std::string* Err) {
  if (Args.empty() || Args[0] == "--help" || Args[0] == "-h") {
    (Args.empty() ? *Err : *Out) += Usage;
    return Args.empty() ? 1 : 0;
  }
  // ictool results has options of its own (its filters).
  if (Args[0] == "results") return Results_Main(Args, Out, Err);
  Ictool_Options O = Parse_Ictool_Args(Args);
  if (!O.Error.empty()) {
    *Err += "ictool: " + O.Error + "\n";
    return 1;
  }
  if (!O.Today.empty()) {
    std::time_t T;
    if (!plat::Parse_Date(O.Today.c_str(), &T)) {
      *Err += "ictool: bad date " + O.Today + " (YYYY-MM-DD)\n";
      return 1;
    }
    // Set before the load, so that the load and the command both run under the given date.
    plat::Set_Fixed_Time(T);
  }
  const std::string& Cmd = Args[0];
  for (const std::string& G : O.Given) {
    // Find_Option cannot return nullptr here, because Given holds just names the parser found in
    // the table.
    const auto& C = Find_Option(G)->Commands;
    if (std::find(C.begin(), C.end(), Cmd) != C.end()) continue;
    // Lists the commands that do take the option: dump with --seed gives "dump takes no --seed
    // (options of learn, test)".
    std::string Of;
    for (const std::string& N : C) Of += (Of.empty() ? "" : ", ") + N;
    *Err += "ictool: " + Cmd + " takes no " + G + " (options of " + Of + ")\n";
    return 1;
  }
  if (Cmd == "print-view" && O.Pos.size() == 1) return Print_View(O.Pos[0], O.Png, Out, Err);
  if (Cmd == "dump" && O.Pos.size() == 1) {
    // The version is read from the file and passed on separately; the dump itself works on the
    // program in memory.
    int Ver = File_Version(O.Pos[0].c_str());
    if (!Load(O.Pos[0], Err)) return 2;
    *Out += Dump_Program(Ver);
    return 0;
  }
  if (Cmd == "convert" && O.Pos.size() == 2) {
    if (!Load(O.Pos[0], Err)) return 2;
    // The program goes straight from memory to the second file. An unreadable input and a failed
    // save both give 2.
    return Save_Program(O.Pos[1], Err) ? 0 : 2;
  }
  if (Cmd == "measure" && O.Pos.size() == 1 && O.Has_Board) {
    if (!Load(O.Pos[0], Err)) return 2;
    return Measure_Program(O.Meas, Out, Err);
  }
  if ((Cmd == "learn" || Cmd == "test") && O.Pos.size() == 1 && O.Has_Board) {
    if (!Load(O.Pos[0], Err)) return 2;
    // Both get the program's path too: learning saves back to it when no -o is given, and a test
    // records it as the program name.
    return Cmd == "learn" ? Learn_Program(O.Cycle, O.Pos[0], Out, Err) : Test_Program(O.Cycle, O.Pos[0], Out, Err);
  }
  // Needs no Load, since its input is a netlist. Without -o it falls through to the usage text.
  if (Cmd == "gen" && O.Pos.size() == 1 && !O.Gen.Out.empty()) return Gen_Program(O.Gen, O.Pos[0], Out, Err);
  *Err += Usage;
  return 1;
}

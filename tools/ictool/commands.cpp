#include "ictool/commands.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "ictool/dump.h"
#include "ictool/measure.h"
#include "model/program.h"
#include "model/step_file.h"
#include "model/sys_config.h"
#include "platform/clock.h"
#include "platform/messages.h"

namespace {

const char* const Usage =
    "usage: ictool COMMAND ...\n"
    "  dump FILE.ICT [--today YYYY-MM-DD]         print a test program as JSON\n"
    "  convert IN.ICT OUT.ICT [--today YYYY-MM-DD] save any version as 4.00\n"
    "  measure --board BOARD.CIR FILE.ICT [--group G] [--fault TEXT]... [--step N]...\n"
    "                                             measure steps on the simulated tester\n";

// A whole positive number, or 0.
int Number(const std::string& S) {
  if (S.empty() || S.size() > 6 || S.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(S);
}

}  // namespace

Ictool_Options Parse_Ictool_Args(const std::vector<std::string>& Args) {
  Ictool_Options O;
  for (std::size_t i = 1; i < Args.size(); ++i) {
    if (Args[i] == "--today") {
      if (i + 1 >= Args.size()) {
        O.Error = "--today needs a date (YYYY-MM-DD)";
        return O;
      }
      O.Today = Args[++i];
    } else if (Args[i] == "--board" || Args[i] == "--fault" || Args[i] == "--group" || Args[i] == "--step") {
      if (i + 1 >= Args.size()) {
        O.Error = Args[i] + " needs a value";
        return O;
      }
      const std::string& V = Args[++i];
      if (Args[i - 1] == "--board") {
        O.Meas.Board = V;
        O.Has_Board = true;
      } else if (Args[i - 1] == "--fault") {
        O.Meas.Faults.push_back(V);
      } else if (Number(V) == 0) {
        O.Error = Args[i - 1] + " needs a number from 1, not " + V;
        return O;
      } else if (Args[i - 1] == "--group") {
        O.Meas.Group = Number(V);
      } else {
        O.Meas.Steps.push_back(Number(V));
      }
    } else if (Args[i].rfind("--", 0) == 0) {
      O.Error = "unknown option " + Args[i];
      return O;
    } else {
      O.Pos.push_back(Args[i]);
    }
  }
  return O;
}

namespace {

// A message box text as a tool's reason: without the key prompt.
std::string Reason_Of(std::string Text) {
  std::size_t Cut = Text.find(", press any key");
  if (Cut != std::string::npos) Text.erase(Cut);
  if (!Text.empty()) Text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(Text[0])));
  return Text;
}

// Why the last load failed, from the messages it showed, else the system's reason.
std::string Load_Failure(const std::string& File, int Err) {
  for (const auto& M : plat::Recorded_Msgs()) {
    if (M.Kind != plat::Msg_Kind::Box) continue;
    if (M.Entry == CMT_NOT_ICT) return File + ": not a test program, or one too large for the tester";
    if (!M.Text.empty()) return File + ": " + Reason_Of(M.Text);
  }
  return File + ": cannot open: " + std::strerror(Err ? Err : ENOENT);
}

// Loads File into memory; on failure returns false with the reason in Err.
// The file is a host path given to the tool, not a name the program stores:
// any length is taken.
bool Load(const std::string& File, std::string* Err) {
  plat::Clear_Recorded_Msgs();
  errno = 0;
  if (Load_Program(File.c_str(), false) == 1) return true;
  const int E = errno;
  *Err += "ictool: " + Load_Failure(File, E) + "\n";
  return false;
}

}  // namespace

int Ictool_Main(const std::vector<std::string>& Args, std::string* Out, std::string* Err) {
  if (Args.empty() || Args[0] == "--help" || Args[0] == "-h") {
    (Args.empty() ? *Err : *Out) += Usage;
    return Args.empty() ? 1 : 0;
  }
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
    plat::Set_Fixed_Time(T);
  }
  const std::string& Cmd = Args[0];
  if (Cmd != "measure" &&
      (O.Has_Board || !O.Meas.Faults.empty() || !O.Meas.Steps.empty() || O.Meas.Group != 1)) {
    *Err += "ictool: --board, --fault, --group and --step are options of measure\n";
    return 1;
  }
  if (Cmd == "dump" && O.Pos.size() == 1) {
    int Ver = File_Version(O.Pos[0].c_str());
    if (!Load(O.Pos[0], Err)) return 2;
    *Out += Dump_Program(Ver);
    return 0;
  }
  if (Cmd == "convert" && O.Pos.size() == 2) {
    if (!Load(O.Pos[0], Err)) return 2;
    plat::Clear_Recorded_Msgs();
    errno = 0;
    if (Save_File(O.Pos[1].c_str()) != 1) {
      const int E = errno;
      std::string Why = "cannot be written";
      // A save refuses what is no regular file (a FIFO, a device) with EINVAL.
      if (E != 0) Why += std::string(": ") + (E == EINVAL ? "not a regular file" : std::strerror(E));
      for (const auto& M : plat::Recorded_Msgs())
        if (M.Kind == plat::Msg_Kind::Box && !M.Text.empty()) Why = Reason_Of(M.Text);
      *Err += "ictool: " + O.Pos[1] + ": " + Why + "\n";
      return 2;
    }
    return 0;
  }
  if (Cmd == "measure" && O.Pos.size() == 1 && O.Has_Board) {
    if (!Load(O.Pos[0], Err)) return 2;
    return Measure_Program(O.Meas, Out, Err);
  }
  *Err += Usage;
  return 1;
}

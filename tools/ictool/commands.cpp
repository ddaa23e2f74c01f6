#include "ictool/commands.h"

#include <cstring>

#include "ictool/dump.h"
#include "model/program.h"
#include "model/step_file.h"
#include "model/sys_config.h"
#include "platform/clock.h"
#include "platform/messages.h"

namespace {

const char* const Usage =
    "usage: ictool COMMAND ...\n"
    "  dump FILE.ICT [--today YYYY-MM-DD]         print a test program as JSON\n"
    "  convert IN.ICT OUT.ICT [--today YYYY-MM-DD] save any version as 4.00\n";

struct Options {
  std::vector<std::string> Pos;
  std::string Today;
  std::string Error;
};

Options Parse(const std::vector<std::string>& Args) {
  Options O;
  for (std::size_t i = 1; i < Args.size(); ++i) {
    if (Args[i] == "--today") {
      if (i + 1 >= Args.size()) {
        O.Error = "--today needs a date (YYYY-MM-DD)";
        return O;
      }
      O.Today = Args[++i];
    } else if (Args[i].rfind("--", 0) == 0) {
      O.Error = "unknown option " + Args[i];
      return O;
    } else {
      O.Pos.push_back(Args[i]);
    }
  }
  return O;
}

// Why the last load failed, from the messages it showed.
std::string Load_Failure(const std::string& File) {
  for (const auto& M : plat::Recorded_Msgs()) {
    if (M.Kind != plat::Msg_Kind::Box) continue;
    if (M.Entry == CMT_NOT_ICT) return File + ": not a test program, or one too large for the tester";
    if (!M.Text.empty()) return File + ": " + M.Text;
  }
  return File + ": cannot open: " + std::strerror(errno);
}

// Loads File into memory; on failure returns false with the reason in Err.
bool Load(const std::string& File, std::string* Err) {
  plat::Clear_Recorded_Msgs();
  errno = 0;
  if (Load_File(File.c_str()) == 1) return true;
  *Err += "ictool: " + Load_Failure(File) + "\n";
  return false;
}

}  // namespace

int Ictool_Main(const std::vector<std::string>& Args, std::string* Out, std::string* Err) {
  if (Args.empty() || Args[0] == "--help" || Args[0] == "-h") {
    (Args.empty() ? *Err : *Out) += Usage;
    return Args.empty() ? 1 : 0;
  }
  Options O = Parse(Args);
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
  if (Cmd == "dump" && O.Pos.size() == 1) {
    int Ver = File_Version(O.Pos[0].c_str());
    if (!Load(O.Pos[0], Err)) return 2;
    *Out += Dump_Program(Ver);
    return 0;
  }
  if (Cmd == "convert" && O.Pos.size() == 2) {
    if (!Load(O.Pos[0], Err)) return 2;
    plat::Clear_Recorded_Msgs();
    if (Save_File(O.Pos[1].c_str()) != 1) {
      std::string Why = "cannot be written";
      for (const auto& M : plat::Recorded_Msgs())
        if (M.Kind == plat::Msg_Kind::Box && !M.Text.empty()) Why = M.Text;
      *Err += "ictool: " + O.Pos[1] + ": " + Why + "\n";
      return 2;
    }
    return 0;
  }
  *Err += Usage;
  return 1;
}

#include "app/command_line.h"

#include <strings.h>

#include <cctype>

#include "sim/hw_setup.h"

const char* const USAGE_TEXT =
    "\ntev32.exe [/option] [.FON] [.ICT]\noption :\n/H /?       command help\n/M          force Monochome display\n\n";

int Find_Ext(const char* Find_Str, const char* Ext_Str) {
  std::string S = Find_Str ? Find_Str : "";
  std::size_t Sep = S.find_last_of("\\/:");
  std::string Name = Sep == std::string::npos ? S : S.substr(Sep + 1);
  std::size_t Dot = Name.rfind('.');
  if (Dot == std::string::npos) return 0;
  return strcasecmp(Name.c_str() + Dot, Ext_Str) == 0;
}

COMMAND_LINE Parse_Command_Line(const std::vector<std::string>& Argv) {
  COMMAND_LINE C;
  // Long options first: they may stand anywhere and are taken out of the list.
  std::vector<std::string> Own;
  for (std::size_t i = 1; i < Argv.size(); ++i) {
    const std::string& A = Argv[i];
    if (A.rfind("--", 0) != 0) {
      Own.push_back(A);
      continue;
    }
    std::string Key = A, Value;
    bool Has_Value = false;
    if (std::size_t Eq = A.find('='); Eq != std::string::npos) {
      Key = A.substr(0, Eq);
      Value = A.substr(Eq + 1);
      Has_Value = true;
    }
    if (Key == "--help") {
      C.Long_Help = true;
      continue;
    }
    bool Takes_Value = false;
    if (sim::Is_Sim_Option(Key, &Takes_Value)) {
      if (Takes_Value && !Has_Value) {
        if (i + 1 >= Argv.size()) {
          if (C.Error.empty()) C.Error = Key + " needs a value";
          continue;
        }
        Value = Argv[++i];
      }
      C.Sim.emplace_back(Key, Value);
      continue;
    }
    std::string* Slot = Key == "--board" ? &C.Board : Key == "--hw" ? &C.Hw : Key == "--ui" ? &C.Ui
                      : Key == "--speed" ? &C.Speed : nullptr;
    if (!Slot) {
      if (C.Error.empty()) C.Error = "unknown option " + Key;
      continue;
    }
    if (!Has_Value) {
      if (i + 1 >= Argv.size()) {
        if (C.Error.empty()) C.Error = Key + " needs a value";
        continue;
      }
      Value = Argv[++i];
    }
    *Slot = Value;
  }
  for (const std::string& Arg : Own) {
    std::string U = Arg;
    for (auto& Ch : U) Ch = static_cast<char>(std::toupper(static_cast<unsigned char>(Ch)));
    if (U == "/H" || U == "/?") {
      C.Help = true;
      return C;
    }
    if (!C.Mono && !U.empty() && U[0] == '/') {
      if (U == "/M") C.Mono = true;
      continue;
    }
    if (Find_Ext(U.c_str(), ".FON")) {
      C.Font = U;
    } else if (Find_Ext(U.c_str(), ".ICT")) {
      C.Program = Arg;  // loaded as typed
      break;            // nothing after the program is examined
    }
  }
  return C;
}

/*
 * Turns the argument list into a COMMAND_LINE in two passes. The first takes out the arguments
 * that begin with two dashes, with their values, and either checks them or puts them on the
 * caller's list. The second reads what is left as slash switches, a font and a program. Errors are
 * only recorded, the first one kept, so the caller must look at Error before using the result. The
 * values of --speed and --today are converted in the same step that checks them.
 */
#include "app/command_line.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/clock.h"

// A macro rather than a constant, so that the compiler can join it to the literals of
// LONG_USAGE_TEXT.
#define DOS_USAGE \
  "\ntev32.exe [/option] [.FON] [.ICT]\noption :\n/H /?       command help\n/M          force Monochome display\n\n"

const char* const USAGE_TEXT = DOS_USAGE;

const char* const LONG_USAGE_TEXT =
    DOS_USAGE
    "Options of this version, anywhere on the line (--name VALUE or --name=VALUE):\n"
    "  --help                this text\n"
    "  --board FILE          the board in the simulated fixture (default DEMO.CIR)\n"
    "  --hw sim|ports        the simulated tester (default) or the real cards\n"
    "  --ui tty|headless     the terminal (default), or no screen at all\n"
    "  --speed N|full        virtual time paced at N times the wall clock\n"
    "                        (default 1), or unpaced (full or 0)\n"
    "  --today YYYY-MM-DD    that day is today (the clock runs on from its noon)\n"
    "  --sim-relay BUS:POINT:open|closed\n"
    "                        a stuck matrix relay (repeatable; bus S, I, G, F0, F2)\n"
    "  --sim-io-clock HZ     the I/O card's timer clock (8000000)\n"
    "  --sim-meas-clock HZ   the measurement card's oscillator (6400000)\n"
    "  --sim-slot N          the first user-relay / high-voltage card (0-16)\n"
    "  --no-meas-card        a tester without its measurement card\n"
    "  --db FILE|URL         the results database: an SQLite file or a\n"
    "                        postgresql:// URL (default RESULTS.DB here)\n"
    "  --serial S            the serial number of the boards tested\n\n";

namespace {

// A value of --speed: full (or 0) or a factor above 0, into Factor (0: full).
bool Parse_Speed(const std::string& V, double* Factor) {
  if (V == "full" || V == "0") {
    *Factor = 0;
    return true;
  }
  // strtod skips leading white space, so " 2" would pass without this test.
  if (V.empty() || std::isspace(static_cast<unsigned char>(V[0]))) return false;
  char* End = nullptr;
  double F = std::strtod(V.c_str(), &End);
  // Refuses trailing text (2x), inf, nan, an overflow such as 1e999, and zero written another way,
  // such as 0.0. Factor then keeps its old value.
  if (*End != 0 || !std::isfinite(F) || F <= 0) return false;
  *Factor = F;
  return true;
}

// Checks the value of a long option of our own; an error text, or "".
std::string Check_Value(const std::string& Key, const std::string& V, COMMAND_LINE* C) {
  if (Key == "--board") return V.empty() ? "--board needs a file name" : "";
  if (Key == "--hw") return V == "sim" || V == "ports" ? "" : "--hw takes sim or ports, not \"" + V + "\"";
  if (Key == "--ui") return V == "tty" || V == "headless" ? "" : "--ui takes tty or headless, not \"" + V + "\"";
  if (Key == "--speed")
    return Parse_Speed(V, &C->Speed_Factor) ? "" : "--speed takes full (or 0) or a factor above 0 such as 2 or 0.5, not \"" + V + "\"";
  if (Key == "--today") {
    if (plat::Parse_Date(V.c_str(), &C->Today_T)) return "";
    return "--today takes a date YYYY-MM-DD, not \"" + V + "\"";
  }
  return "";
}

}  // namespace

int Find_Ext(const char* Find_Str, const char* Ext_Str) {
  std::string S = Find_Str ? Find_Str : "";
  // Only the part after the last separator counts, so a dot in a folder name (A.ICT\TEST) is no
  // extension.
  std::size_t Sep = S.find_last_of("\\/:");
  std::string Name = Sep == std::string::npos ? S : S.substr(Sep + 1);
  std::size_t Dot = Name.rfind('.');
  if (Dot == std::string::npos) return 0;
  return strcasecmp(Name.c_str() + Dot, Ext_Str) == 0;
}

COMMAND_LINE Parse_Command_Line(const std::vector<std::string>& Argv, Pass_Through_Fn Pass_Through) {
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
    // The first = splits, so a value may hold more of them: --board=A=B.CIR gives --board and
    // A=B.CIR.
    if (std::size_t Eq = A.find('='); Eq != std::string::npos) {
      Key = A.substr(0, Eq);
      Value = A.substr(Eq + 1);
      Has_Value = true;
    }
    auto Fail = [&C](const std::string& Text) {
      if (C.Error.empty()) C.Error = Text;
    };
    if (Key == "--help") {
      if (Has_Value) Fail("--help takes no value");
      C.Long_Help = true;
      continue;
    }
    bool Takes_Value = false;
    // The caller is asked before the five keys below, so a key it claims gets no value check here.
    if (Pass_Through && Pass_Through(Key, &Takes_Value)) {
      if (!Takes_Value && Has_Value) {
        Fail(Key + " takes no value");
        continue;
      }
      if (Takes_Value && !Has_Value) {
        if (i + 1 >= Argv.size()) {
          Fail(Key + " needs a value");
          continue;
        }
        // The next argument is taken whatever it looks like, even if it begins with two dashes;
        // the ++i keeps the loop from reading it again.
        Value = Argv[++i];
      }
      C.Sim.emplace_back(Key, Value);
      continue;
    }
    std::string* Slot = Key == "--board" ? &C.Board : Key == "--hw" ? &C.Hw : Key == "--ui" ? &C.Ui
                      : Key == "--speed" ? &C.Speed : Key == "--today" ? &C.Today : nullptr;
    if (!Slot) {
      Fail("unknown option " + Key);
      continue;
    }
    if (!Has_Value) {
      if (i + 1 >= Argv.size()) {
        Fail(Key + " needs a value");
        continue;
      }
      Value = Argv[++i];
    }
    // A refused value does not reach its field: --hw foo leaves Hw at sim, or at an earlier
    // accepted value.
    if (std::string E = Check_Value(Key, Value, &C); !E.empty()) {
      Fail(E);
      continue;
    }
    *Slot = Value;
  }
  for (const std::string& Arg : Own) {
    std::string U = Arg;
    for (auto& Ch : U) Ch = static_cast<char>(std::toupper(static_cast<unsigned char>(Ch)));
    // Help ends this scan, but the long options have already been read, wherever they stood.
    if (U == "/H" || U == "/?") {
      C.Help = true;
      return C;
    }
    // Until /M is seen, anything starting with a slash is a switch, and an unknown one is dropped.
    // After /M such an argument goes on to the extension tests below.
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

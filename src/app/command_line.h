// The program's command line: /H, /?, /M, a .FON and a .ICT argument, and
// the long options of this port (recognised anywhere, never changing what
// the original arguments do).
#pragma once
#include <ctime>
#include <string>
#include <utility>
#include <vector>

struct COMMAND_LINE {
  bool Help = false;     // /H or /?: usage text, exit 0
  bool Mono = false;     // /M
  std::string Font;      // last .FON argument before the program
  std::string Program;   // the .ICT argument (scanning stopped there)
  // Long options of our own.
  bool Long_Help = false;
  std::string Board, Hw = "sim", Ui = "tty", Speed;
  double Speed_Factor = 1;   // of --speed: times the wall clock, 0 = full speed
  std::string Today;         // --today YYYY-MM-DD as given ("" = the system's date)
  std::time_t Today_T = 0;   // noon of that day
  // Options of the tester backend (--sim-..., --no-meas-card), key and value in
  // order, as the caller's Pass_Through named them; the caller applies them.
  std::vector<std::pair<std::string, std::string>> Sim;
  std::string Error;     // the first unknown or malformed long option
};

// The usage text of /H and /?.
extern const char* const USAGE_TEXT;
// --help: the usage text, then the long options.
extern const char* const LONG_USAGE_TEXT;

// Non-zero when the extension of Find_Str equals Ext_Str (".FON"), ignoring case.
int Find_Ext(const char* Find_Str, const char* Ext_Str);

// Whether Key is a long option of the caller's that the command line passes
// through in COMMAND_LINE::Sim, and whether it takes a value.
using Pass_Through_Fn = bool (*)(const std::string& Key, bool* Takes_Value);

// Argv[0] is the program name. Without Pass_Through every other long option
// is an unknown one.
COMMAND_LINE Parse_Command_Line(const std::vector<std::string>& Argv, Pass_Through_Fn Pass_Through = nullptr);

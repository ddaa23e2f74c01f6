// The commands of ictool, callable from tests with their argument lists.
#pragma once
#include <string>
#include <vector>

#include "ictool/measure.h"

// A command line taken apart: the files named, the options, or why it cannot be used.
struct Ictool_Options {
  std::vector<std::string> Pos;
  std::string Today;
  std::string Error;
  Measure_Options Meas;
  bool Has_Board = false;
};

// Parses the options after the command (Args[0]); runs nothing.
Ictool_Options Parse_Ictool_Args(const std::vector<std::string>& Args);

// Runs one command line (without the program name); output goes to Out and
// Err. Returns the exit status: 0 done, 1 usage, 2 input that cannot be used.
int Ictool_Main(const std::vector<std::string>& Args, std::string* Out, std::string* Err);

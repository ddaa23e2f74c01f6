// The commands of ictool, callable from tests with their argument lists.
#pragma once
#include <string>
#include <vector>

#include "ictool/cycle.h"
#include "ictool/gen.h"
#include "ictool/measure.h"
#include "ictool/results.h"

// A command line taken apart: the files named, the options, or why it cannot be used.
struct Ictool_Options {
  std::vector<std::string> Pos;
  std::string Today;
  std::string Error;
  Measure_Options Meas;  // measure: board, faults, group, steps
  Cycle_Options Cycle;   // learn and test: board, faults, output, seed, retries
  Gen_Args Gen;          // gen: format, bill of materials, nail map, points, output, report
  bool Has_Board = false;
  std::string Png;  // print-view: the picture of the bit images
  // The options given, by name (--board, -o, ...), each once.
  std::vector<std::string> Given;
};

// Parses the options after the command (Args[0]); runs nothing.
Ictool_Options Parse_Ictool_Args(const std::vector<std::string>& Args);

// Saves the program in memory to File (atomically: the old file stays whole
// when the save fails); false with the reason in Err.
bool Save_Program(const std::string& File, std::string* Err);

// Runs one command line (without the program name); output goes to Out and
// Err. Returns the exit status: 0 done (test: PASS), 1 usage (test: FAIL or
// ABORT), 2 input that cannot be used.
int Ictool_Main(const std::vector<std::string>& Args, std::string* Out, std::string* Err);

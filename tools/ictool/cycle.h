// ictool learn and ictool test: open/short learning and one test run on the
// simulated tester with the fixture closed on the board.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Cycle_Options {
  std::string Board;  // board file in the fixture
  std::vector<std::string> Faults;
  std::string Out;    // learn: the file saved, empty: the program in place
  bool Os_Only = false;  // learn: open/short learning only (no component learning)
  bool Stray = false;    // learn: stray capacitance learning first, with the fixture open
  bool Has_Seed = false;
  uint64_t Seed = 0;  // the simulator's noise
  std::string Trace;  // port trace file ("" none)
  int Retry = -1;     // test: retries of a failing group, -1: the default setting
  // test: the results record (options over the settings of RESULTS.CNF)
  std::string Db, Serial, Station, Messages;
  bool All_Readings = false;
};

// The program has been loaded from Program. Both return the exit status (0,
// 1, 2) with one JSON object in Out or the reason in Err; a program, board
// or fault that cannot be used writes nothing.
// Learning: 0 when every step passed the last stability test (or with
// Os_Only), 1 when some still fail; the program is saved in both cases.
int Learn_Program(const Cycle_Options& O, const std::string& Program, std::string* Out, std::string* Err);
// 0 PASS, 1 FAIL or ABORT.
int Test_Program(const Cycle_Options& O, const std::string& Program, std::string* Out, std::string* Err);

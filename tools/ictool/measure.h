// ictool measure: the steps of a program measured on the simulated tester.
#pragma once
#include <string>
#include <vector>

struct Measure_Options {
  std::string Board;    // board file in the fixture
  std::vector<std::string> Faults;
  int Group = 1;           // board group of the fixture, from 1
  std::vector<int> Steps;  // step numbers from 1; empty: every step
  std::string Trace;       // port trace file ("" none)
};

// Returns the exit status (0, 1 usage, 2 unreadable input) with the JSON
// object in Out or the reason in Err.
int Measure_Program(const Measure_Options& O, std::string* Out, std::string* Err);

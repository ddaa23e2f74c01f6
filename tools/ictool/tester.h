// The simulated tester of a tool run: the board (and its faults) in the
// fixture, the cards started and calibrated, the fixture closed.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/hw_setup.h"

struct Tester_Options {
  std::string Board;
  std::vector<std::string> Faults;
  bool Has_Seed = false;
  uint64_t Seed = 0;  // the card's noise; without it every run sees the same noise
  std::string Trace;  // every port access to this file ("" none)
};

// Opens the tester, seeds its noise, starts the hardware (Init_Hard with its
// calibration) and closes the fixture on the board. nullptr with the reason
// ("ictool: ...") in Err for a board or fault that cannot be used.
std::unique_ptr<backend::Hw_Session> Open_Tester(const Tester_Options& O, std::string* Err);

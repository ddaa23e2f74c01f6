/*
 * Brings up the simulated tester and hands its session to the caller, or returns null with the
 * reason appended to Err.
 */
#include "ictool/tester.h"

#include "hw/start_up.h"
#include "model/program.h"

std::unique_ptr<backend::Hw_Session> Open_Tester(const Tester_Options& O, std::string* Err) {
  backend::Hw_Options H;
  H.Board = O.Board;
  H.Faults = O.Faults;
  H.Trace_File = O.Trace;
  std::string Why;
  auto Hw = backend::Open_Hardware(H, &Why);
  if (!Hw) {
    *Err += "ictool: " + Why + "\n";
    return nullptr;
  }
  // Seeded before Init_Hard, so start-up already runs with the chosen noise.
  if (O.Has_Seed && Hw->Sim()->Card()) Hw->Sim()->Card()->Set_Seed(O.Seed);
  if (Init_Hard(1, Setup.Sys.Freq) != 0) {
    *Err += "ictool: the simulated tester did not start\n";
    return nullptr;
  }
  Hw->Sim()->Close_Fixture();  // start-up releases the press
  return Hw;
}

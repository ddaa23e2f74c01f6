// The choice of the tester backend for tev32 and ictool: the simulated tester
// (default) or the real ports, optionally behind a port trace, installed as
// the program's port backend for as long as the session lives.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/port_io.h"
#include "platform/port_trace.h"
#include "sim/tester.h"

namespace backend {

struct Hw_Options {
  std::string Mode = "sim";  // "sim" or "ports"
  std::string Board;         // board file for the fixture (sim)
  std::vector<std::string> Faults;
  int Io_Set = 0;            // jumper setting of the simulated I/O card, -1 none
  bool Second_Io = false;
  bool Meas_Card = true;
  int Slot = 0;              // user-relay slot of the simulated tester (0: the board's .slot)
  std::string Trace_File;    // every port access to this file
  // Tester faults for the diagnostics.
  std::vector<sim::Stuck_Relay> Stuck_Relays;
  uint32_t Io_Clock_Hz = 8000000;    // the I/O card's timer clock
  uint32_t Meas_Clock_Hz = 6400000;  // the measurement card's oscillator
};

// One simulator option of the command line into Opt: --sim-relay BUS:POINT:open|closed
// (repeatable), --sim-io-clock HZ, --sim-meas-clock HZ, --no-meas-card (no value),
// --sim-slot N. False with the reason in Error for an unknown key or a bad value.
bool Apply_Sim_Option(const std::string& Key, const std::string& Value, Hw_Options* Opt, std::string* Error);
// Whether Key is one of those options, and whether it takes a value.
bool Is_Sim_Option(const std::string& Key, bool* Takes_Value);

class Hw_Session {
 public:
  ~Hw_Session();
  // The simulated tester, nullptr with real ports.
  sim::Tester* Sim() { return Tester_.get(); }
  plat::Port_Trace* Trace() { return Tester_ ? Tester_->Trace() : Trace_.get(); }

 private:
  friend std::unique_ptr<Hw_Session> Open_Hardware(const Hw_Options&, std::string*);
  std::unique_ptr<sim::Tester> Tester_;
  std::unique_ptr<plat::Port_IO> Ports_;
  std::unique_ptr<plat::Port_Trace> Trace_;
};

// nullptr with the reason in Error (bad board file or fault, ports refused).
std::unique_ptr<Hw_Session> Open_Hardware(const Hw_Options& Opt, std::string* Error);

}  // namespace backend

/*
 * Turns the options of a run into a live port backend, real ports or a simulated tester, and takes
 * it down when the session object dies. Open_Hardware fills the session step by step and installs
 * the backend last, so a failed step returns nullptr before Set_Port_IO or Install is reached.
 * Is_Sim_Option and Apply_Sim_Option serve the command line beforehand, writing the simulator
 * fields that Open_Hardware later reads.
 */
#include "backend/hw_setup.h"

#include <cstdlib>

#include "platform/port_real.h"
#include "platform/vclock.h"

namespace backend {

Hw_Session::~Hw_Session() {
  // Open_Hardware leaves the port pointer and the tick source alone in sim mode, so Uninstall is
  // the one step to undo here.
  if (Tester_) {
    Tester_->Uninstall();
    return;
  }
  plat::Port_IO* Mine = Trace_ ? static_cast<plat::Port_IO*>(Trace_.get()) : Ports_.get();
  // Clears the pointer while the objects behind it still exist, and just when it names this
  // session's top layer, so a backend set later by other code stays in place.
  if (plat::Get_Port_IO() == Mine) plat::Set_Port_IO(nullptr);
  plat::Use_Wall_Clock_Ticks(false);
}

std::unique_ptr<Hw_Session> Open_Hardware(const Hw_Options& Opt, std::string* Error) {
  std::unique_ptr<Hw_Session> S(new Hw_Session);
  if (Opt.Mode == "ports") {
    S->Ports_ = plat::Open_Real_Ports(Error);
    if (!S->Ports_) return nullptr;
    plat::Port_IO* Top = S->Ports_.get();
    if (!Opt.Trace_File.empty()) {
      // The trace gets a bare pointer to the ports. Ports_ is declared before Trace_ in the
      // session, so it is destroyed after it; keep that order.
      S->Trace_ = std::make_unique<plat::Port_Trace>(Top);
      S->Trace_->Set_Memory_Limit(0);
      if (!S->Trace_->Open_File(Opt.Trace_File)) {
        if (Error) *Error = "cannot write " + Opt.Trace_File;
        return nullptr;
      }
      Top = S->Trace_.get();
    }
    plat::Set_Port_IO(Top);
    plat::Use_Wall_Clock_Ticks(true);
    return S;
  }
  if (Opt.Mode != "sim") {
    if (Error) *Error = "--hw takes sim or ports";
    return nullptr;
  }
  sim::Tester_Config Config{Opt.Io_Set, Opt.Second_Io, Opt.Meas_Card, Opt.Slot, Opt.Io_Clock_Hz, Opt.Meas_Clock_Hz};
  S->Tester_ = std::make_unique<sim::Tester>(Config);
  sim::Tester& T = *S->Tester_;
  for (const auto& R : Opt.Stuck_Relays) T.Stick_Relay(R);
  if (!Opt.Board.empty() && !T.Load_Board(Opt.Board, Error)) return nullptr;
  for (const auto& F : Opt.Faults)
    if (!T.Add_Fault(F, Error)) return nullptr;
  if (!Opt.Trace_File.empty()) {
    plat::Port_Trace& Tr = T.Start_Trace();
    Tr.Set_Memory_Limit(0);
    if (!Tr.Open_File(Opt.Trace_File)) {
      if (Error) *Error = "cannot write " + Opt.Trace_File;
      return nullptr;
    }
  }
  T.Install();
  return S;
}

bool Is_Sim_Option(const std::string& Key, bool* Takes_Value) {
  bool V = Key == "--sim-relay" || Key == "--sim-io-clock" || Key == "--sim-meas-clock" || Key == "--sim-slot";
  if (Takes_Value) *Takes_Value = V;
  return V || Key == "--no-meas-card";
}

bool Apply_Sim_Option(const std::string& Key, const std::string& Value, Hw_Options* Opt, std::string* Error) {
  auto Number = [&](long Lo, long Hi, long* Out) {
    char* End = nullptr;
    long N = std::strtol(Value.c_str(), &End, 10);
    // strtol reads an empty text as 0 with End at the terminator, which the 0-16 range of
    // --sim-slot would accept, hence the separate test. A tail as in "12x" leaves End on the x,
    // and an overflow gives LONG_MAX, above Hi.
    if (Value.empty() || *End || N < Lo || N > Hi) {
      if (Error) *Error = Key + " takes a number " + std::to_string(Lo) + "-" + std::to_string(Hi);
      return false;
    }
    *Out = N;
    return true;
  };
  long N = 0;
  if (Key == "--sim-relay") {
    sim::Stuck_Relay R;
    if (!sim::Parse_Stuck_Relay(Value, &R, Error)) return false;
    Opt->Stuck_Relays.push_back(R);
    return true;
  }
  if (Key == "--sim-io-clock") {
    if (!Number(1000, 100000000, &N)) return false;
    Opt->Io_Clock_Hz = static_cast<uint32_t>(N);
    return true;
  }
  if (Key == "--sim-meas-clock") {
    if (!Number(1000, 100000000, &N)) return false;
    Opt->Meas_Clock_Hz = static_cast<uint32_t>(N);
    return true;
  }
  if (Key == "--sim-slot") {
    if (!Number(0, 16, &N)) return false;
    Opt->Slot = static_cast<int>(N);
    return true;
  }
  if (Key == "--no-meas-card") {
    Opt->Meas_Card = false;
    return true;
  }
  if (Error) *Error = "unknown option " + Key;
  return false;
}

}  // namespace backend

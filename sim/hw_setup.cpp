/*
 * Opens what the program drives, either the real I/O ports or a simulated tester, and undoes that
 * when the session ends. Both modes may log to a trace file, and either goes into force only after
 * every step that can fail, so an error yields null with nothing newly installed.
 */
#include "sim/hw_setup.h"

#include "platform/port_real.h"
#include "platform/vclock.h"

namespace sim {

Hw_Session::~Hw_Session() {
  if (Tester_) {
    Tester_->Uninstall();
    return;
  }
  plat::Port_IO* Mine = Trace_ ? static_cast<plat::Port_IO*>(Trace_.get()) : Ports_.get();
  // Port access is released only while this session's top layer, the trace if there is one, is
  // still the installed one; a layer set by someone else since then stays.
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
      S->Trace_ = std::make_unique<plat::Port_Trace>(Top);
      S->Trace_->Set_Memory_Limit(0);
      if (!S->Trace_->Open_File(Opt.Trace_File)) {
        if (Error) *Error = "cannot write " + Opt.Trace_File;
        return nullptr;
      }
      // The trace sits on top of the real ports, so it has to be the layer installed for accesses
      // to reach it.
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
  S->Tester_ = std::make_unique<Tester>(Tester_Config{Opt.Io_Set, Opt.Second_Io, Opt.Meas_Card, Opt.Slot});
  Tester& T = *S->Tester_;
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

}  // namespace sim

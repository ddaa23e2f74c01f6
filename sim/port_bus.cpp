/*
 * Carries the program's port accesses to the devices through a table indexed by port number. Each
 * access first takes its time and runs the events due by then, so the device answers from
 * up-to-date state. Reads then normally go through Poll, which may move the clock on; writes empty
 * its list of reads.
 */
#include "sim/port_bus.h"

#include <algorithm>
#include <span>

namespace sim {

// One entry for each uint16_t value, so Map_[Port] needs no bounds check.
Port_Bus::Port_Bus() : Map_(0x10000) {}

void Port_Bus::Map(uint16_t Port, Port_Device* Dev, bool Word) { Map_[Port] = {Dev, Word}; }
void Port_Bus::Unmap(uint16_t Port) { Map_[Port] = {}; }

uint8_t Port_Bus::Read8(uint16_t Port, VTime Now) {
  const Entry& E = Map_[Port];
  return E.Dev ? E.Dev->In8(Port, Now) : 0xFF;
}

void Port_Bus::Run_Events(VTime Now) {
  if (!Sched_) return;
  Sched_->Run_Due(Now);
  // Event_Due can only lower Due_; here it moves forward again.
  Due_ = Sched_->Next_Event();
}

void Port_Bus::Poll(uint16_t Port, uint8_t Width, uint16_t Value, VTime Now) {
  Read* End = Reads_ + N_Reads_;
  Read* R = Reads_;
  while (R != End && (R->Port != Port || R->Width != Width)) ++R;
  if (R == End) {
    // A loop cycling through more than eight different reads empties the list before any of them
    // repeats, so it never skips.
    if (N_Reads_ >= Max_Loop_Reads) N_Reads_ = 0;
    Reads_[N_Reads_++] = {Port, Width, Value, 0};
    return;
  }
  // The first read counts 0, so the ninth equal one is the first that may skip.
  R->Same = R->Value == Value ? R->Same + 1 : 0;
  R->Value = Value;
  if (R->Same < Loop_Repeats || !Skip_) return;
  VTime Target = plat::Next_Tick_Edge(Now);
  if (Sched_) Target = std::min(Target, Sched_->Next_Event());
  for (const Read& Q : std::span<const Read>(Reads_, N_Reads_)) {
    // A split word read depends on two ports, so both devices are asked.
    for (int B = 0; B < (Q.Width == 16 && !Map_[Q.Port].Word ? 2 : 1); ++B) {
      const Entry& E = Map_[uint16_t(Q.Port + B)];
      // A device that keeps the default Next_Change answers Now, which rules out the skip.
      if (E.Dev) Target = std::min(Target, E.Dev->Next_Change(uint16_t(Q.Port + B), Now));
    }
  }
  // The access in progress still costs its own time; the next read lands on Target.
  if (Target != plat::VTime_Never && Target > Now + plat::Port_Access_Cost)
    plat::V_Skip_To(Target - plat::Port_Access_Cost);
}

uint8_t Port_Bus::In8(uint16_t Port) {
  const VTime Now = Access_Time();
  uint8_t V = Read8(Port, Now);
  Poll(Port, 8, V, Now);
  return V;
}

uint8_t Port_Bus::In8_Once(uint16_t Port) {
  const VTime Now = Access_Time();
  return Read8(Port, Now);
}

uint16_t Port_Bus::In16(uint16_t Port) {
  const VTime Now = Access_Time();
  const Entry& E = Map_[Port];
  uint16_t V;
  if (E.Dev && E.Word) {
    V = E.Dev->In16(Port, Now);
  } else {
    uint8_t Lo = Read8(Port, Now);
    uint8_t Hi = Read8(uint16_t(Port + 1), Now);
    V = static_cast<uint16_t>(Lo | (Hi << 8));
  }
  Poll(Port, 16, V, Now);
  return V;
}

void Port_Bus::Out8(uint16_t Port, uint8_t Value) {
  const VTime Now = Access_Time();
  N_Reads_ = 0;
  const Entry& E = Map_[Port];
  if (E.Dev) E.Dev->Out8(Port, Value, Now);
}

void Port_Bus::Out16(uint16_t Port, uint16_t Value) {
  const VTime Now = Access_Time();
  N_Reads_ = 0;
  const Entry& E = Map_[Port];
  // Without word registers, each half goes to whichever device claims its port.
  if (E.Dev && E.Word) return E.Dev->Out16(Port, Value, Now);
  if (E.Dev) E.Dev->Out8(Port, Value & 0xFF, Now);
  const Entry& H = Map_[uint16_t(Port + 1)];
  if (H.Dev) H.Dev->Out8(uint16_t(Port + 1), Value >> 8, Now);
}

}  // namespace sim

// An 8254 programmable interval timer, evaluated lazily from virtual time.
// Each counter counts the falling edges of its clock input, a regular edge
// train; a counter in mode 2 or 3 produces such a train itself, so counters
// can be cascaded. Modes 0-3, the gates, counter latch, status latch and the
// read-back command are modelled.
#pragma once
#include <cstdint>

#include "platform/vclock.h"

namespace sim {

using plat::VTime;

// Edges at First + k * Period for k >= 0; Period 0 means no edges.
struct Edge_Train {
  VTime First = 0;
  VTime Period = 0;
  bool Running() const { return Period != 0; }
  // Number of edges e with A < e <= B.
  uint64_t Count(VTime A, VTime B) const;
  // The N-th edge after A (N >= 1).
  VTime Nth_After(VTime A, uint64_t N) const;
  bool operator==(const Edge_Train&) const = default;
};

class Counter {
 public:
  // A clock input or gate change at Now; both settle the count first.
  void Set_Input(const Edge_Train& In, VTime Now);
  void Set_Gate(bool Gate, VTime Now);
  // Control word for this counter (not a latch or read-back command).
  void Control(uint8_t Word, VTime Now);
  void Write(uint8_t Byte, VTime Now);
  uint8_t Read(VTime Now);
  void Latch_Count(VTime Now);
  void Latch_Status(VTime Now);

  bool Out(VTime T) const;
  uint16_t Count(VTime T) const;  // the counting element
  int Mode() const { return Mode_; }
  uint32_t Initial() const { return N_; }
  bool Gate() const { return Gate_; }
  // The next time after Now at which Out may change (VTime_Never if none).
  VTime Next_Out_Change(VTime Now) const;
  // The falling edges of Out from Now on, for a counter in mode 2 or 3.
  Edge_Train Output_Train(VTime Now) const;

 private:
  enum class Phase { Idle, Wait_Trigger, Wait_Load, Counting };
  struct State {
    Phase P;
    VTime L;        // edges are counted after L
    uint64_t Done;  // edges counted before L
    bool Fired;     // mode 0/1: terminal count reached before L
  };
  State At(VTime T) const;  // the state with a pending load resolved at T
  void Settle(VTime Now);
  uint64_t Edges(const State& S, VTime T) const;
  bool Counting_Enabled() const;

  Edge_Train In_;
  bool Gate_ = true;
  int Mode_ = 0;
  int Rw_ = 3;
  bool Bcd_ = false;
  uint32_t N_ = 0x10000;
  bool Null_ = true;
  bool Out_Idle_ = true;  // Out before any count is loaded
  Phase P_ = Phase::Idle;
  VTime W_ = 0;  // time the pending load was asked for
  VTime L_ = 0;
  uint64_t Done_ = 0;
  bool Write_Low_Next_ = true;
  uint8_t Low_Written_ = 0;
  // Read path.
  bool Count_Latched_ = false;
  uint16_t Latched_ = 0;
  bool Status_Latched_ = false;
  uint8_t Status_ = 0;
  bool Read_Low_Next_ = true;
  // Mode 2/3 count held while the gate is low.
  bool Held_Valid_ = false;
  uint16_t Held_ = 0;
};

class I8254 {
 public:
  // Port offset 0-2: counters, 3: control word register.
  void Write(int Offset, uint8_t Byte, VTime Now);
  uint8_t Read(int Offset, VTime Now);
  // A counter-latch or read-back command: it changes no counter's mode,
  // count or output, only what the next reads give.
  static bool Latch_Only(int Offset, uint8_t Byte) {
    return Offset == 3 && ((Byte >> 6) == 3 || ((Byte >> 4) & 3) == 0);
  }
  Counter C[3];
};

}  // namespace sim

/*
 * Models a three-counter 8254 timer without stepping it: each counter holds its input as a regular
 * edge train and works out count and output at an instant from the edges since its load. Changes
 * of gate, input, count or mode first fold the edges so far into the stored state through Settle,
 * so they must come in time order. Output_Train gives the falling edges of a counter's output as a
 * train that can clock another.
 */
#include "sim/i8254.h"

namespace sim {

namespace {
int64_t Index(const Edge_Train& E, VTime T) {
  return T < E.First ? -1 : static_cast<int64_t>((T - E.First) / E.Period);
}
}  // namespace

// Counts the edges in (A, B]: with First 100 and Period 10, Count(100, 120) is 2, for the edges at
// 110 and 120.
uint64_t Edge_Train::Count(VTime A, VTime B) const {
  if (!Running() || B <= A || B < First) return 0;
  return static_cast<uint64_t>(Index(*this, B) - Index(*this, A));
}

VTime Edge_Train::Nth_After(VTime A, uint64_t N) const {
  if (!Running()) return plat::VTime_Never;
  return First + static_cast<VTime>(Index(*this, A) + static_cast<int64_t>(N)) * Period;
}

// In modes 1 and 5 the gate is a trigger, so its level does not stop the count.
bool Counter::Counting_Enabled() const { return Mode_ == 1 || Mode_ == 5 || Gate_; }

// A pending load takes effect at the first input edge after W_, and that edge is not itself
// counted. Nothing is stored, so the const queries can ask about an instant freely.
Counter::State Counter::At(VTime T) const {
  if (P_ == Phase::Wait_Load && In_.Running() && Counting_Enabled()) {
    VTime E = In_.Nth_After(W_, 1);
    if (E <= T) return {Phase::Counting, E, 0, false};
  }
  return {P_, L_, Done_, false};
}

uint64_t Counter::Edges(const State& S, VTime T) const {
  return S.Done + (Counting_Enabled() ? In_.Count(S.L, T) : 0);
}

void Counter::Settle(VTime Now) {
  State S = At(Now);
  if (S.P != Phase::Counting) return;
  Done_ = Edges(S, Now);
  L_ = Now;
  P_ = Phase::Counting;
  Null_ = false;
}

void Counter::Set_Input(const Edge_Train& In, VTime Now) {
  if (In == In_) return;
  Settle(Now);
  In_ = In;
  // No load happened on the old input; the new one loads after Now.
  if (P_ == Phase::Wait_Load && W_ < Now) W_ = Now;
}

void Counter::Set_Gate(bool G, VTime Now) {
  if (G == Gate_) return;
  // Must run while Gate_ still has its old level, because Edges counts by the gate in force.
  Settle(Now);
  bool Rising = G && !Gate_;
  Gate_ = G;
  if (P_ == Phase::Wait_Load && W_ < Now) W_ = Now;
  switch (Mode_) {
    case 1:
    case 5:
      if (Rising && P_ != Phase::Idle) {
        P_ = Phase::Wait_Load;
        W_ = Now;
      }
      break;
    case 2:
    case 3:
      // Gate low stops the counter with Out high (the count holds where it
      // stopped); the rising gate reloads.
      Held_Valid_ = false;
      if (!G && P_ == Phase::Counting) {
        // Taken before the phase becomes Wait_Load, in which Count would give N_ instead.
        Held_ = Count(Now);
        Held_Valid_ = true;
      }
      if (P_ != Phase::Idle) {
        P_ = Phase::Wait_Load;
        W_ = Now;
      }
      break;
    default:  // modes 0 and 4: the gate only enables counting
      L_ = Now;
      break;
  }
}

void Counter::Control(uint8_t Word, VTime Now) {
  Settle(Now);
  Held_Valid_ = false;
  Mode_ = (Word >> 1) & 7;
  if (Mode_ >= 6) Mode_ -= 4;
  Rw_ = (Word >> 4) & 3;
  Bcd_ = Word & 1;
  P_ = Phase::Idle;
  Out_Idle_ = Mode_ != 0;
  Write_Low_Next_ = true;
  Count_Latched_ = false;
  Status_Latched_ = false;
  Read_Low_Next_ = true;
  Null_ = true;
}

void Counter::Write(uint8_t Byte, VTime Now) {
  Held_Valid_ = false;
  uint32_t V;
  if (Rw_ == 1) {
    V = Byte;
  } else if (Rw_ == 2) {
    V = static_cast<uint32_t>(Byte) << 8;
  } else {
    if (Write_Low_Next_) {
      Low_Written_ = Byte;
      Write_Low_Next_ = false;
      return;
    }
    Write_Low_Next_ = true;
    V = Low_Written_ | (static_cast<uint32_t>(Byte) << 8);
  }
  Settle(Now);
  // A written zero stands for the largest count, 65536.
  N_ = V == 0 ? 0x10000 : V;
  Null_ = true;
  if (Mode_ == 1 || Mode_ == 5) {
    if (P_ == Phase::Idle) P_ = Phase::Wait_Trigger;
    return;
  }
  if (Mode_ == 0 || Mode_ == 4) Out_Idle_ = false;
  P_ = Phase::Wait_Load;
  W_ = Now;
}

bool Counter::Out(VTime T) const {
  State S = At(T);
  switch (S.P) {
    case Phase::Idle:
      return Out_Idle_;
    case Phase::Wait_Trigger:
      return true;
    case Phase::Wait_Load:
      return !(Mode_ == 0 || Mode_ == 4);
    case Phase::Counting:
      break;
  }
  uint64_t K = Edges(S, T);
  switch (Mode_) {
    case 2:
      // With N_ = 4 the output is low at K = 3, 7, 11, one input period in four.
      return N_ < 2 || K % N_ != N_ - 1;
    case 3:
      return K % N_ < (N_ + 1) / 2;
    default:
      return K >= N_;
  }
}

uint16_t Counter::Count(VTime T) const {
  if (Held_Valid_ && !Gate_) return Held_;
  State S = At(T);
  if (S.P != Phase::Counting) return static_cast<uint16_t>(N_);
  uint64_t K = Edges(S, T);
  switch (Mode_) {
    case 2:
      return static_cast<uint16_t>(N_ - K % N_);
    case 3: {
      uint64_t Half = (N_ + 1) / 2;
      // The count drops by two per edge and restarts each half: N_ = 6 reads 6, 4, 2, 6, and N_ =
      // 5 reads 4, 2, 0, 4.
      return static_cast<uint16_t>((N_ - 2 * (K % Half)) & ~1u);
    }
    default:
      return static_cast<uint16_t>((N_ - K) & 0xFFFF);
  }
}

VTime Counter::Next_Out_Change(VTime Now) const {
  if (!In_.Running() || !Counting_Enabled()) return plat::VTime_Never;
  State S = At(Now);
  // Modes 0 and 4 need the load edge and N_ more; the others can change at the load itself.
  if (S.P == Phase::Wait_Load) return In_.Nth_After(W_, Mode_ == 0 || Mode_ == 4 ? 1 + N_ : 1);
  if (S.P != Phase::Counting) return plat::VTime_Never;
  uint64_t K = Edges(S, Now);
  // The earliest possible change, not a certain one: the output may stay as it is at that edge.
  if (Mode_ == 2 || Mode_ == 3) return In_.Nth_After(Now, 1);
  if (K >= N_) return plat::VTime_Never;
  return In_.Nth_After(Now, N_ - K);
}

Edge_Train Counter::Output_Train(VTime Now) const {
  if ((Mode_ != 2 && Mode_ != 3) || !In_.Running() || !Gate_) return {};
  // R is the edge count modulo N_ at which the output falls: for N_ = 4 it is 3 in mode 2 and 2 in
  // mode 3.
  uint64_t R = Mode_ == 2 ? N_ - 1 : ((N_ + 1) / 2) % N_;
  State S = At(Now);
  if (S.P == Phase::Wait_Load) {
    VTime E = In_.Nth_After(W_, 1);
    return {E + (R == 0 ? N_ : R) * In_.Period, N_ * In_.Period};
  }
  if (S.P != Phase::Counting) return {};
  uint64_t K0 = Edges(S, Now);
  // Edges from Now to the next fall, from 1 to N_: with N_ = 4 and R = 3, K0 = 1 gives 2 and K0 =
  // 3 gives 4.
  uint64_t J = (R + N_ - (K0 + 1) % N_) % N_ + 1;
  return {In_.Nth_After(Now, J), N_ * In_.Period};
}

void Counter::Latch_Count(VTime Now) {
  if (Count_Latched_) return;
  Latched_ = Count(Now);
  Count_Latched_ = true;
  Read_Low_Next_ = true;
}

void Counter::Latch_Status(VTime Now) {
  if (Status_Latched_) return;
  // Null_ is cleared only when Settle runs, so the phase at Now shows whether the load has
  // happened meanwhile.
  bool Null = At(Now).P != Phase::Counting && Null_;
  Status_ = static_cast<uint8_t>((Out(Now) ? 0x80 : 0) | (Null ? 0x40 : 0) | (Rw_ << 4) | (Mode_ << 1) |
                                 (Bcd_ ? 1 : 0));
  Status_Latched_ = true;
}

uint8_t Counter::Read(VTime Now) {
  if (Status_Latched_) {
    Status_Latched_ = false;
    return Status_;
  }
  // Without a latch each byte comes from the count at its own read, so two bytes can belong to
  // different counts.
  uint16_t V = Count_Latched_ ? Latched_ : Count(Now);
  uint8_t B;
  if (Rw_ == 1) {
    B = V & 0xFF;
    Count_Latched_ = false;
  } else if (Rw_ == 2) {
    B = V >> 8;
    Count_Latched_ = false;
  } else if (Read_Low_Next_) {
    B = V & 0xFF;
    Read_Low_Next_ = false;
  } else {
    B = V >> 8;
    Read_Low_Next_ = true;
    Count_Latched_ = false;
  }
  return B;
}

void I8254::Write(int Offset, uint8_t Byte, VTime Now) {
  if (Offset < 3) return C[Offset].Write(Byte, Now);
  int Sc = Byte >> 6;
  if (Sc == 3) {  // read-back
    for (int I = 0; I < 3; ++I) {
      if (!(Byte & (2 << I))) continue;
      if (!(Byte & 0x20)) C[I].Latch_Count(Now);
      if (!(Byte & 0x10)) C[I].Latch_Status(Now);
    }
    return;
  }
  // Must not reach Control, which would stop the counter.
  if (((Byte >> 4) & 3) == 0) return C[Sc].Latch_Count(Now);
  C[Sc].Control(Byte, Now);
}

uint8_t I8254::Read(int Offset, VTime Now) { return Offset < 3 ? C[Offset].Read(Now) : 0xFF; }

}  // namespace sim

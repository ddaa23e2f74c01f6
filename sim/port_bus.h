// The simulated ISA port space. Devices claim ports; a 16-bit access to a
// port whose device has only byte registers is split into two byte accesses,
// low byte first (port, then port + 1); an unclaimed port reads 0xFF and
// drops writes.
//
// Polled waits: when a read repeats with the same value and nothing was
// written since the same read last happened, the program is in a read-only
// polling loop. The bus then asks the devices of every port read in that loop
// when they can next change and moves the virtual clock there (never past a
// scheduled event or a BIOS tick edge), so a long busy wait costs only a few
// host operations. A read made through In8_Once is a single look at an input
// (once per step of a walk) and never counts towards a loop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/port_io.h"
#include "platform/vclock.h"

namespace sim {

using plat::VTime;

class Port_Device {
 public:
  virtual ~Port_Device() = default;
  virtual uint8_t In8(uint16_t Port, VTime Now) = 0;
  virtual void Out8(uint16_t Port, uint8_t Value, VTime Now) = 0;
  // Word registers (only for ports mapped with Word = true).
  virtual uint16_t In16(uint16_t Port, VTime Now) { return 0xFFFF; }
  virtual void Out16(uint16_t Port, uint16_t Value, VTime Now) {}
  // The earliest time after Now at which a read of Port may return another value.
  virtual VTime Next_Change(uint16_t Port, VTime Now) { return Now; }
};

// The scheduled events of the tester, run by the bus before an access.
class Bus_Schedule {
 public:
  virtual ~Bus_Schedule() = default;
  // Runs every event due at or before Now.
  virtual void Run_Due(VTime Now) = 0;
  // The time of the next scheduled event, VTime_Never if none.
  virtual VTime Next_Event() const = 0;
};

class Port_Bus : public plat::Port_IO {
 public:
  Port_Bus();
  void Map(uint16_t Port, Port_Device* Dev, bool Word = false);
  void Unmap(uint16_t Port);
  bool Claimed(uint16_t Port) const { return Map_[Port].Dev != nullptr; }

  // The events run before every access (not owned; nullptr: none).
  void Set_Schedule(Bus_Schedule* S) {
    Sched_ = S;
    Due_ = S ? S->Next_Event() : plat::VTime_Never;
  }
  // An event was scheduled for At: the schedule tells the bus of every new
  // event, so an access before the earliest of them needs no look at it.
  void Event_Due(VTime At) { Due_ = At < Due_ ? At : Due_; }
  void Set_Poll_Skip(bool On) { Skip_ = On; }
  // A wait loop repeats its reads many times; a few reads of a steady input
  // (the confirmation of a button) are no loop and must not move time on.
  static constexpr int Loop_Repeats = 8;

  uint8_t In8(uint16_t Port) override;
  uint16_t In16(uint16_t Port) override;
  // Read without the polled-wait detection: a single read is no wait.
  uint8_t In8_Once(uint16_t Port) override;
  void Out8(uint16_t Port, uint8_t Value) override;
  void Out16(uint16_t Port, uint16_t Value) override;

 private:
  struct Entry {
    Port_Device* Dev = nullptr;
    bool Word = false;
  };
  uint8_t Read8(uint16_t Port, VTime Now);
  void Poll(uint16_t Port, uint8_t Width, uint16_t Value, VTime Now);
  // The time of the access, with the events due by then run.
  VTime Access_Time() {
    const VTime Now = plat::V_Now();
    if (Now >= Due_) Run_Events(Now);
    return Now;
  }
  void Run_Events(VTime Now);
  std::vector<Entry> Map_;
  Bus_Schedule* Sched_ = nullptr;
  // No event is due before this time (it may be earlier than the next one).
  VTime Due_ = plat::VTime_Never;
  bool Skip_ = true;
  // The reads since the last write, for the polled-wait detection.
  struct Read {
    uint16_t Port;
    uint8_t Width;
    uint16_t Value;
    int Same = 0;  // reads in a row that gave this value
  };

  static constexpr std::size_t Max_Loop_Reads = 8;
  Read Reads_[Max_Loop_Reads];
  std::size_t N_Reads_ = 0;
};

}  // namespace sim

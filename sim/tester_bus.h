// The tester bus as the cards behind the I/O card see it: a 6-bit register
// address and a 16-bit data word, moved at the falling edge of the strobe.
#pragma once
#include <cstdint>

#include "platform/vclock.h"

namespace sim {

class Tester_Bus {
 public:
  virtual ~Tester_Bus() = default;
  virtual void Bus_Write(int Reg, uint16_t Word, plat::VTime Now) = 0;
  // The word the addressed card drives; 0xFFFF (pull-ups) where none answers.
  virtual uint16_t Bus_Read(int Reg, plat::VTime Now) = 0;
};

}  // namespace sim

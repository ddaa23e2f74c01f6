// Port-level I/O: the one boundary between the program and the tester cards.
// A backend answers byte and 16-bit word accesses at a port number: the
// simulated tester (default), the real ports of a PC with the cards, or a
// recorder wrapped around either. With no backend installed there are no
// cards: reads return all ones and writes are lost.
#pragma once
#include <cstdint>

namespace plat {

class Port_IO {
 public:
  virtual ~Port_IO() = default;
  virtual uint8_t In8(uint16_t Port) = 0;
  virtual uint16_t In16(uint16_t Port) = 0;
  virtual void Out8(uint16_t Port, uint8_t Value) = 0;
  virtual void Out16(uint16_t Port, uint16_t Value) = 0;
  // One look at an input between other work, never part of a wait loop; a
  // backend that spots polling loops must not take it for one.
  virtual uint8_t In8_Once(uint16_t Port) { return In8(Port); }
};

// Installs the backend (not owned); nullptr removes it.
void Set_Port_IO(Port_IO* Backend);
Port_IO* Get_Port_IO();

// The accesses the program makes. Each one is carried out at the current
// virtual time and then costs Port_Access_Cost.
uint8_t Inp(uint16_t Port);
uint16_t Inpw(uint16_t Port);
// A single read of an input (a state checked once per step of a walk): the
// same access as Inp, but it never lets a simulated wait skip time.
uint8_t Inp_Once(uint16_t Port);
void Outp(uint16_t Port, uint8_t Value);
void Outpw(uint16_t Port, uint16_t Value);

}  // namespace plat

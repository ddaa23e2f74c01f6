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
};

// Installs the backend (not owned); nullptr removes it.
void Set_Port_IO(Port_IO* Backend);
Port_IO* Get_Port_IO();

// The accesses the program makes. Each one is carried out at the current
// virtual time and then costs Port_Access_Cost.
uint8_t Inp(uint16_t Port);
uint16_t Inpw(uint16_t Port);
void Outp(uint16_t Port, uint8_t Value);
void Outpw(uint16_t Port, uint16_t Value);

}  // namespace plat

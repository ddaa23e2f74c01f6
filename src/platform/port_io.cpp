/*
 * Forwards each access to the installed backend and advances the virtual clock only afterwards.
 * The cost is charged even with no backend, so a loop bounded by virtual time still comes to its
 * end.
 */
#include "platform/port_io.h"

#include "platform/state.h"
#include "platform/vclock.h"

namespace plat {
namespace {
Port_IO* Backend = nullptr;
void Reset() { Backend = nullptr; }
const bool Registered = Register_Reset(&Reset, 0);
}  // namespace

// Accesses go through this raw pointer, so the owner must install another backend or nullptr
// before destroying B.
void Set_Port_IO(Port_IO* B) { Backend = B; }
Port_IO* Get_Port_IO() { return Backend; }

uint8_t Inp(uint16_t Port) {
  uint8_t V = Backend ? Backend->In8(Port) : 0xFF;
  V_Advance(Port_Access_Cost);
  return V;
}

uint8_t Inp_Once(uint16_t Port) {
  uint8_t V = Backend ? Backend->In8_Once(Port) : 0xFF;
  V_Advance(Port_Access_Cost);
  return V;
}

uint16_t Inpw(uint16_t Port) {
  uint16_t V = Backend ? Backend->In16(Port) : 0xFFFF;
  V_Advance(Port_Access_Cost);
  return V;
}

void Outp(uint16_t Port, uint8_t Value) {
  if (Backend) Backend->Out8(Port, Value);
  V_Advance(Port_Access_Cost);
}

void Outpw(uint16_t Port, uint16_t Value) {
  if (Backend) Backend->Out16(Port, Value);
  V_Advance(Port_Access_Cost);
}

}  // namespace plat

// An 8255 programmable peripheral interface in mode 0: a mode word
// (bit 7 set) chooses the direction of port A, port B and the two halves of
// port C and clears the output latches; a word with bit 7 clear sets or
// resets one bit of port C. Reset state: every port an input.
#pragma once
#include <cstdint>

namespace sim {

struct I8255 {
  static constexpr uint8_t Reset_Mode = 0x9B;
  uint8_t Mode = Reset_Mode;
  uint8_t Latch[3] = {0, 0, 0};

  bool Out_A() const { return !(Mode & 0x10); }
  bool Out_B() const { return !(Mode & 0x02); }
  bool Out_C_Hi() const { return !(Mode & 0x08); }
  bool Out_C_Lo() const { return !(Mode & 0x01); }
  bool Out(int Port) const { return Port == 0 ? Out_A() : Port == 1 ? Out_B() : Out_C_Hi() || Out_C_Lo(); }

  void Control(uint8_t Word) {
    if (Word & 0x80) {
      Mode = Word;
      Latch[0] = Latch[1] = Latch[2] = 0;
      return;
    }
    uint8_t Bit = static_cast<uint8_t>(1u << ((Word >> 1) & 7));
    Latch[2] = (Word & 1) ? (Latch[2] | Bit) : (Latch[2] & ~Bit);
  }

  // What the pins of a port show: the latch where it is an output, the
  // external inputs (In) elsewhere.
  uint8_t Pins(int Port, uint8_t In) const {
    if (Port < 2) return Out(Port) ? Latch[Port] : In;
    uint8_t Hi = Out_C_Hi() ? (Latch[2] & 0xF0) : (In & 0xF0);
    uint8_t Lo = Out_C_Lo() ? (Latch[2] & 0x0F) : (In & 0x0F);
    return Hi | Lo;
  }
};

}  // namespace sim

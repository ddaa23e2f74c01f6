// The I/O card: the bus 8255 (tester-bus data word on ports A/B, address and
// strobe latch on port C), the fixture 8255 (lamps on port A, press and gates
// on port C), an all-input 8255, and on the first card an 8254 clocked at
// 8 MHz. Decisions of this model (the cards leave them open):
// - Reading the port-C address (Ict_Ctrl / Fix_In) gives the panel inputs,
//   with bit 6 the output of timer counter 2 (always 0 on a card without timer).
// - The data ports read back their latch while the address latch holds a
//   write cycle (bit 6 set); in a read cycle they show what the addressed card
//   drives while the strobe is low, and 0xFF (pull-ups) otherwise.
// - A bus cycle happens at each falling edge of the strobe (port C bit 7);
//   a mode word clears the latches without a cycle.
// - Fixture port C bit 5 gates timer counters 1 and 2; counter 1 counts the
//   clock, counter 2 counts counter 1's output, counter 0 (beeper tone) the
//   clock with its gate tied high. Bit 6 switches the panel amplifier on.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/fixture.h"
#include "sim/i8254.h"
#include "sim/i8255.h"
#include "sim/port_bus.h"
#include "sim/tester_bus.h"

namespace sim {

struct Io_Ports {
  uint16_t Data_L, Ctrl, Bus_Ctrl, Bus_Sts, Fix_8255, Timer;  // Timer 0: none
};

// The three jumper settings and the fixed ports of the second card.
extern const Io_Ports Io_Address_Sets[3];
extern const Io_Ports Io_Second_Card;

class Io_Card : public Port_Device {
 public:
  Io_Card(const Io_Ports& Ports, Tester_Bus* Bus, Station* St, uint32_t Clock_Hz);
  void Attach(Port_Bus& B);
  void Detach(Port_Bus& B);

  uint8_t In8(uint16_t Port, VTime Now) override;
  void Out8(uint16_t Port, uint8_t Value, VTime Now) override;
  VTime Next_Change(uint16_t Port, VTime Now) override;

  const Io_Ports& Ports() const { return P_; }
  I8254& Timer() { return Timer_; }
  const I8255& Bus_8255() const { return Bus_; }
  const I8255& Fix_8255() const { return Fix_; }
  const std::vector<Beep_Event>& Beeps() const { return Beeps_; }

 private:
  void Set_Bus_Port_C(uint8_t New, VTime Now);
  void Fix_Port_C_Changed(VTime Now);
  void Update_Timer_Inputs(VTime Now);
  bool Timer_Out(VTime Now) const;

  Io_Ports P_;
  Tester_Bus* Tb_;
  Station* St_;
  bool Has_Timer_;
  Edge_Train Clock_;
  I8255 Bus_, Fix_, Sts_;
  I8254 Timer_;
  uint8_t Strobe_C_ = 0;  // port-C pins as last seen by the strobe logic
  bool Driven_ = false;
  uint16_t Bus_Word_ = 0xFFFF;
  bool Amp_On_ = false;
  std::vector<Beep_Event> Beeps_;
};

}  // namespace sim

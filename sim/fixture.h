// One fixture station: the press with its mechanical travel, the micro-switch
// that follows it, the panel lamps, buttons and beeper as seen by the fixture
// 8255 of the station's I/O card.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vclock.h"

namespace sim {

using plat::VTime;

// Panel inputs (bits of the panel input port).
enum Panel_Input : uint8_t {
  In_Micro_Switch = 0x01,
  In_Release = 0x02,
  In_Start = 0x04,
  In_Print = 0x10,
  In_Redo = 0x20,
};

// Panel lamps (bits of the fixture 8255 port A).
enum Panel_Lamp : uint8_t { Lamp_Fail = 0x01, Lamp_Pass = 0x04, Lamp_Idle = 0x10, Lamp_Testing = 0x40 };

struct Lamp_Event {
  VTime Time;
  uint8_t Lamps;
};

struct Beep_Event {
  VTime Start;
  VTime Length;
  double Freq;  // Hz from the I/O-card counter 0
};

class Tester;

class Station {
 public:
  Station(Tester* Owner, int Index) : Owner_(Owner), Index_(Index) {}

  // Port C of the fixture 8255 changed (PC0 release, PC2 up, PC3 down).
  void Drive(uint8_t Port_C, VTime Now);
  void Set_Lamps(uint8_t Lamps, VTime Now);

  // Operator actions.
  void Close_By_Hand();
  void Open_By_Hand();
  void Hold_Button(uint8_t Mask) { Buttons_ |= Mask & ~In_Micro_Switch; }
  void Release_Button(uint8_t Mask) { Buttons_ &= ~Mask; }
  // Start also lowers the press unless the release output holds it up.
  void Push_Start(VTime Now);
  void Stick_Micro_Switch(bool Closed) { Stuck_ = Closed; }

  uint8_t Inputs() const { return (Micro_Switch() ? In_Micro_Switch : 0) | Buttons_; }
  bool Micro_Switch() const { return Stuck_ || Closed_; }
  bool Press_Closed() const { return Closed_; }
  bool Press_Moving() const { return Moving_; }
  uint8_t Lamps() const { return Lamps_; }
  uint8_t Port_C() const { return Port_C_; }
  const std::vector<Lamp_Event>& Lamp_Log() const { return Lamp_Log_; }
  std::string Describe() const;

  VTime Travel = 150 * plat::Ps_Per_Ms;

 private:
  void Move(bool Close, VTime Now);
  Tester* Owner_;
  int Index_;
  bool Closed_ = false;
  bool Moving_ = false;
  bool Target_ = false;
  unsigned Motion_ = 0;
  bool Stuck_ = false;
  uint8_t Buttons_ = 0;
  uint8_t Lamps_ = 0;
  uint8_t Port_C_ = 0;
  std::vector<Lamp_Event> Lamp_Log_;
};

}  // namespace sim

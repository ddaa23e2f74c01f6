// The measurement card, digital side, on tester-bus registers 0x00-0x1F.
// - 0x00-0x03: an 8254 (byte registers, the low byte of the data word).
//   Counter 0 divides the 6.4 MHz oscillator (Src.Osc) into the point clock
//   (or the oscillator is the point clock when Src.ClkSel is 1); dividing the
//   point clock by Point2Div[Src.Div] / 32 gives 32 clocks per sine period,
//   counted by counter 1 (gate Src.Sinout), whose output clocks counter 2
//   (gate Src.SynStart: in mode 1 the synchronous gate).
// - 0x04-0x07: the four DACs (low byte).
// - 0x10-0x1B: two 8255 halves, low byte and high byte: port A = Src, B =
//   Meter, C = Drv; 0x10-0x12 address the low half, 0x14-0x16 the high half,
//   0x18-0x1A both, 0x1B the mode words of both. Read back as latched.
// - 0x1C/0x1D: command writes hold / track; reads give the A/D result high
//   byte (with the done flag in bit 8) and low byte.
// - 0x1E: standard-resistor select word. 0x1F: command write starts a conversion.
// What the A/D converts comes from an input function: the tester points it at
// the analog card model (card_model.h); alone, the card reads fixed values.
#pragma once
#include <cstdint>
#include <functional>

#include "sim/i8254.h"
#include "sim/i8255.h"

namespace sim {

class Meas_Card {
 public:
  // Osc_Hz: the card's oscillator (6.4 MHz on a sound card).
  explicit Meas_Card(uint32_t Osc_Hz = 6400000);
  void Write(int Reg, uint16_t Word, VTime Now);
  uint16_t Read(int Reg, VTime Now);

  uint16_t Src() const { return Word(0); }
  uint16_t Meter() const { return Word(1); }
  uint16_t Drv() const { return Word(2); }
  uint8_t Dac(int Reg) const { return Dac_[Reg - 4]; }
  uint16_t Std_R_Word() const { return Std_R_; }
  // The standard resistor selected (1-8), 0 for none, -1 for more than one.
  int Std_R_Selected() const;
  bool Holding() const { return Hold_; }
  int Conversions() const { return Conversions_; }
  I8254& Timer() { return Timer_; }
  const I8254& Timer() const { return Timer_; }

  // The count the converter gives for a channel (A/D input select 0-15).
  std::function<int16_t(int Channel, VTime Now)> Adc_Input;
  // Told of every register write: before it takes effect (the analog model
  // brings itself up to Now under the settings that held until then) and
  // after it.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void Before_Write(int Reg, uint16_t Word, VTime Now) = 0;
    virtual void After_Write(VTime Now) = 0;
  };
  void Set_Listener(Listener* L) { Listener_ = L; }
  // The sine frequency the clock tree makes (0 while the point clock stops).
  double Sine_Hz() const { return Sine_Hz_; }
  bool Conversion_Done(VTime Now) const { return Now >= Done_At_; }
  VTime Conversion_Time = 10 * plat::Ps_Per_Us;
  // A card whose 6.4 MHz oscillator does not run (its timer never counts).
  void Set_Oscillator_Dead(bool Dead, VTime Now) {
    Osc_Dead_ = Dead;
    Update_Clocks(Now, true);
  }

 private:
  void Apply(int Reg, uint16_t Word, VTime Now);
  // What the pins of both halves show (kept, the analog model asks often).
  uint16_t Word(int Port) const { return Words_[Port]; }
  void Update_Words();
  uint16_t Words_[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  // Brings the timer inputs and gates up to the clock tree's settings;
  // without Force the inputs only when a setting that feeds them changed
  // since the last time. A counter's output train stays valid while its
  // settings stay, so an unchanged tree needs no new inputs.
  void Update_Clocks(VTime Now, bool Force);
  Listener* Listener_ = nullptr;
  I8254 Timer_;
  I8255 Lo_, Hi_;
  uint8_t Dac_[4] = {0, 0, 0, 0};
  uint16_t Std_R_ = 0xFFFF;
  bool Hold_ = false;
  VTime Done_At_ = 0;
  int16_t Result_ = 0;
  int Conversions_ = 0;
  // Clock tree inputs last applied (the divider phase is kept while they stay).
  int64_t Clk_Key_ = -1;
  bool Osc_Dead_ = false;
  VTime Osc_Period_;
  Edge_Train Clk32_;
  double Sine_Hz_ = 0;
  // Src bits and the oscillator state the timer inputs were last made from.
  int32_t Tree_Key_ = -1;
};

}  // namespace sim

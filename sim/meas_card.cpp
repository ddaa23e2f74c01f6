/*
 * Turns register writes into pin states, a clock tree and conversions. Apply changes an 8255 half,
 * Update_Words caches the joined pins, and Update_Clocks reads its settings from that cache, so
 * they must run in this order. The clocks are built from the oscillator downwards, each counter
 * set up before its output train feeds the next stage. Write puts the listener's two calls around
 * all this.
 */
#include "sim/meas_card.h"

#include <algorithm>

namespace sim {

namespace {
constexpr int Point2Div[4] = {1024, 256, 128, 64};
}  // namespace

Meas_Card::Meas_Card(uint32_t Osc_Hz) : Osc_Period_(plat::Ps_Per_S / std::clamp<uint32_t>(Osc_Hz ? Osc_Hz : 6400000, 1, 1000000000)) {
  Adc_Input = [](int Channel, VTime) -> int16_t { return Channel == 6 ? 16384 : 0; };
  Update_Words();
  Update_Clocks(0, true);
}

void Meas_Card::Update_Words() {
  for (int Port = 0; Port < 3; ++Port)
    Words_[Port] = static_cast<uint16_t>(Lo_.Pins(Port, 0xFF) | (Hi_.Pins(Port, 0xFF) << 8));
}

int Meas_Card::Std_R_Selected() const {
  // A 0 bit selects, and only the low byte counts: 0xFB gives 2, 0xFE gives 8, and 0xFA, with two
  // bits clear, gives -1.
  uint16_t On = static_cast<uint16_t>(~Std_R_) & 0xFF;
  if (On == 0) return 0;
  if (On & (On - 1)) return -1;
  for (int B = 1; B < 8; ++B)
    if (On == (1 << B)) return B;
  return 8;  // bit 0
}

void Meas_Card::Update_Clocks(VTime Now, bool Force) {
  uint16_t S = Src();
  const bool Syn = S & 0x4000;
  // Osc, Div, Clk_Sel and Sinout, and the oscillator: what feeds counter 2.
  const int32_t Tree = (S & 0x00CE) | (Osc_Dead_ ? 0x10000 : 0);
  if (!Force && Tree == Tree_Key_) return Timer_.C[2].Set_Gate(Syn, Now);
  Tree_Key_ = Tree;
  bool Osc = (S & 0x80) && !Osc_Dead_, Clk_Sel = S & 0x02, Sinout = S & 0x40;
  int Div = (S >> 2) & 3;
  Edge_Train Osc_Train = Osc ? Edge_Train{0, Osc_Period_} : Edge_Train{};
  Timer_.C[0].Set_Input(Osc_Train, Now);
  Timer_.C[0].Set_Gate(true, Now);
  Edge_Train Point = Clk_Sel ? Osc_Train : Timer_.C[0].Output_Train(Now);
  // A new train for the divider only when its source changed.
  int64_t Key = static_cast<int64_t>(Point.Period) * 8 + Div * 2 + (Clk_Sel ? 1 : 0);
  // The key leaves out First, so a point clock of unchanged period keeps the divider's phase. Div
  // * 2 + 1 is at most 7 and cannot reach into the period part.
  if (Key != Clk_Key_) {
    Clk_Key_ = Key;
    VTime D = static_cast<VTime>(Point2Div[Div] / 32);
    // The first output is the D-th point clock edge. With Div 3, D is 2: a 156250 ps point clock
    // starting at 0 gives edges at 156250 ps and then every 312500 ps, a 100 kHz sine.
    Clk32_ = Point.Running() ? Edge_Train{Point.First + (D - 1) * Point.Period, D * Point.Period} : Edge_Train{};
    // Clk32_ gives 32 edges per sine period.
    Sine_Hz_ = Clk32_.Running() ? static_cast<double>(plat::Ps_Per_S) / (32.0 * static_cast<double>(Clk32_.Period)) : 0.0;
  }
  Timer_.C[1].Set_Input(Clk32_, Now);
  Timer_.C[1].Set_Gate(Sinout, Now);
  Timer_.C[2].Set_Input(Timer_.C[1].Output_Train(Now), Now);
  Timer_.C[2].Set_Gate(Syn, Now);
}

void Meas_Card::Write(int Reg, uint16_t W, VTime Now) {
  if (Listener_) Listener_->Before_Write(Reg, W, Now);
  Apply(Reg, W, Now);
  if (Listener_) Listener_->After_Write(Now);
}

void Meas_Card::Apply(int Reg, uint16_t W, VTime Now) {
  uint8_t Lo = W & 0xFF, Hi = W >> 8;
  if (Reg <= 3) {
    Timer_.Write(Reg, Lo, Now);
    if (I8254::Latch_Only(Reg, Lo)) return;
    // A mode or count write can change an output train while Src stays the same, hence the force.
    return Update_Clocks(Now, true);
  }
  if (Reg <= 7) {
    Dac_[Reg - 4] = Lo;
    return;
  }
  if (Reg >= 0x10 && Reg <= 0x1B) {
    int Port = Reg & 3;
    bool To_Lo = Reg < 0x14 || Reg >= 0x18, To_Hi = Reg >= 0x14;
    if (Port == 3) {
      if (To_Lo) Lo_.Control(Lo);
      if (To_Hi) Hi_.Control(Hi);
    } else {
      if (To_Lo) Lo_.Latch[Port] = Lo;
      // The high-half registers take the data word's high byte.
      if (To_Hi) Hi_.Latch[Port] = Hi;
    }
    Update_Words();
    return Update_Clocks(Now, false);
  }
  switch (Reg) {
    case 0x1C:
      Hold_ = true;
      break;
    case 0x1D:
      Hold_ = false;
      break;
    case 0x1E:
      Std_R_ = W;
      break;
    case 0x1F:
      // The input is sampled at the start; a read before Done_At_ already gives the new value,
      // with the done flag clear.
      Result_ = Adc_Input(Src() >> 8 & 0xF, Now);
      Done_At_ = Now + Conversion_Time;
      ++Conversions_;
      break;
    default:
      break;
  }
}

uint16_t Meas_Card::Read(int Reg, VTime Now) {
  if (Reg <= 3) return 0xFF00 | Timer_.Read(Reg, Now);
  if (Reg >= 0x10 && Reg <= 0x1A && (Reg & 3) != 3) {
    int Port = Reg & 3;
    if (Reg >= 0x18) return Word(Port);
    return 0xFF00 | (Reg < 0x14 ? Lo_.Pins(Port, 0xFF) : Hi_.Pins(Port, 0xFF));
  }
  // Unsigned, so a negative result shifts in zeros and leaves bit 8 to the done flag: once done,
  // -2 reads as 0x01FF and 0xFE.
  uint16_t R = static_cast<uint16_t>(Result_);
  if (Reg == 0x1C) return static_cast<uint16_t>((Now >= Done_At_ ? 0x0100 : 0) | (R >> 8));
  if (Reg == 0x1D) return R & 0xFF;
  return 0xFFFF;
}

}  // namespace sim

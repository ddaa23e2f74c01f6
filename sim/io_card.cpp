/*
 * Decodes port reads and writes against the card's address table and passes them to three 8255
 * models, the timer, the tester bus and the station. A write changes a latch first; the resulting
 * pins are then compared with the state kept from before, which turns edges of the strobe and of
 * the amplifier bit into bus cycles and beep records. Counter 2 is fed from counter 1's output
 * train, so Update_Timer_Inputs has to run after a write that can alter the timer's settings or
 * its gate.
 */
#include "sim/io_card.h"

#include <algorithm>

namespace sim {

// Ctrl is Data_L + 2 in each row (0x210 and 0x212). Attach and Detach rely on it: they handle
// three ports from Data_L and never name Ctrl.
const Io_Ports Io_Address_Sets[3] = {
    {0x100, 0x102, 0x173, 0x163, 0x110, 0x120},
    {0x210, 0x212, 0x283, 0x293, 0x220, 0x2A0},
    {0x300, 0x302, 0x383, 0x393, 0x310, 0x3A0},
};
const Io_Ports Io_Second_Card = {0x180, 0x182, 0x1C3, 0x1B3, 0x190, 0};

Io_Card::Io_Card(const Io_Ports& Ports, Tester_Bus* Bus, Station* St, uint32_t Clock_Hz)
    : P_(Ports), Tb_(Bus), St_(St), Has_Timer_(Ports.Timer != 0) {
  // The period is a whole number of picoseconds, 125000 at 8 MHz; Clock_Hz must not be 0.
  Clock_ = {0, plat::Ps_Per_S / Clock_Hz};
  for (auto& C : Timer_.C) C.Set_Input(Clock_, 0);
  Update_Timer_Inputs(0);
}

void Io_Card::Attach(Port_Bus& B) {
  for (int I = 0; I < 3; ++I) B.Map(P_.Data_L + I, this);
  B.Map(P_.Bus_Ctrl, this);
  B.Map(P_.Bus_Sts, this);
  for (int I = 0; I < 4; ++I) B.Map(P_.Fix_8255 + I, this);
  if (Has_Timer_)
    for (int I = 0; I < 4; ++I) B.Map(P_.Timer + I, this);
}

void Io_Card::Detach(Port_Bus& B) {
  for (int I = 0; I < 3; ++I) B.Unmap(P_.Data_L + I);
  B.Unmap(P_.Bus_Ctrl);
  B.Unmap(P_.Bus_Sts);
  for (int I = 0; I < 4; ++I) B.Unmap(P_.Fix_8255 + I);
  if (Has_Timer_)
    for (int I = 0; I < 4; ++I) B.Unmap(P_.Timer + I);
}

bool Io_Card::Timer_Out(VTime Now) const { return Has_Timer_ && Timer_.C[2].Out(Now); }

void Io_Card::Update_Timer_Inputs(VTime Now) {
  // Unconnected gate pins (port C an input) float high.
  bool Gate = Fix_.Out_C_Hi() ? (Fix_.Latch[2] & 0x20) != 0 : true;
  Timer_.C[0].Set_Input(Clock_, Now);
  // Counter 1 gets its input and gate before its output train is asked for, otherwise counter 2
  // would be fed from outdated settings.
  Timer_.C[1].Set_Input(Clock_, Now);
  Timer_.C[1].Set_Gate(Gate, Now);
  Timer_.C[2].Set_Input(Timer_.C[1].Output_Train(Now), Now);
  Timer_.C[2].Set_Gate(Gate, Now);
}

uint8_t Io_Card::In8(uint16_t Port, VTime Now) {
  if (Port == P_.Data_L || Port == P_.Data_L + 1) {
    int Half = Port - P_.Data_L;
    uint8_t Pins = Bus_.Pins(2, 0xFF);
    bool Write_Cycle = Bus_.Out(2) && (Pins & 0x40);
    if (Write_Cycle && Bus_.Out(Half)) return Bus_.Latch[Half];
    uint16_t W = Driven_ ? Bus_Word_ : 0xFFFF;
    return Half ? W >> 8 : W & 0xFF;
  }
  if (Port == P_.Ctrl) return static_cast<uint8_t>(St_->Inputs() | (Timer_Out(Now) ? 0x40 : 0));
  if (Port >= P_.Fix_8255 && Port < P_.Fix_8255 + 3) return Fix_.Pins(Port - P_.Fix_8255, 0xFF);
  if (Has_Timer_ && Port >= P_.Timer && Port < P_.Timer + 4) return Timer_.Read(Port - P_.Timer, Now);
  return 0xFF;  // control registers cannot be read
}

void Io_Card::Set_Bus_Port_C(uint8_t New, VTime Now) {
  bool Was_High = Strobe_C_ & 0x80;
  Strobe_C_ = New;
  // Only bit 7 going from high to low starts a cycle, so further writes with the strobe low do
  // nothing. Going from 0xC5 to 0x45 writes register 5, from 0x85 to 0x05 reads it; the word read
  // stays driven until bit 7 is high or a mode word arrives.
  if (Was_High && !(New & 0x80)) {
    int Reg = New & 0x3F;
    if (New & 0x40) {
      uint16_t W = static_cast<uint16_t>(Bus_.Pins(0, 0xFF) | (Bus_.Pins(1, 0xFF) << 8));
      if (Tb_) Tb_->Bus_Write(Reg, W, Now);
    } else {
      Bus_Word_ = Tb_ ? Tb_->Bus_Read(Reg, Now) : 0xFFFF;
      Driven_ = true;
    }
  } else if (New & 0x80) {
    Driven_ = false;
  }
}

void Io_Card::Fix_Port_C_Changed(VTime Now) {
  uint8_t C = Fix_.Pins(2, 0xFF);
  St_->Drive(C, Now);
  Update_Timer_Inputs(Now);
  bool Amp = C & 0x40;
  if (Amp && !Amp_On_) {
    // The tone is fixed when the amplifier goes on: 8 MHz with a count of 8000 is logged as 1000
    // Hz. Length stays 0 until it goes off.
    uint32_t N = Timer_.C[0].Initial();
    Beeps_.push_back({Now, 0, Has_Timer_ && N ? double(plat::Ps_Per_S / Clock_.Period) / N : 0.0});
  } else if (!Amp && Amp_On_ && !Beeps_.empty()) {
    Beeps_.back().Length = Now - Beeps_.back().Start;
  }
  Amp_On_ = Amp;
}

void Io_Card::Out8(uint16_t Port, uint8_t Value, VTime Now) {
  // The bus 8255's bit set/reset (the strobe) first: most writes are to it.
  if (Port == P_.Bus_Ctrl) {
    bool Mode = Value & 0x80;
    Bus_.Control(Value);
    if (Mode) {  // latches cleared without a bus cycle
      // With port C an output the stored strobe is now 0, so bit 7 has to be raised before a
      // falling edge can count.
      Strobe_C_ = Bus_.Pins(2, 0xFF);
      Driven_ = false;
      return;
    }
    return Set_Bus_Port_C(Bus_.Pins(2, 0xFF), Now);
  }
  if (Port == P_.Data_L || Port == P_.Data_L + 1) {
    Bus_.Latch[Port - P_.Data_L] = Value;
    return;
  }
  if (Port == P_.Ctrl) {
    Bus_.Latch[2] = Value;
    return Set_Bus_Port_C(Bus_.Pins(2, 0xFF), Now);
  }
  if (Port == P_.Bus_Sts) return Sts_.Control(Value);
  if (Port >= P_.Fix_8255 && Port < P_.Fix_8255 + 4) {
    int Off = Port - P_.Fix_8255;
    if (Off == 3) {
      Fix_.Control(Value);
      St_->Set_Lamps(Fix_.Pins(0, 0xFF), Now);
      return Fix_Port_C_Changed(Now);
    }
    Fix_.Latch[Off] = Value;
    if (Off == 0) St_->Set_Lamps(Fix_.Pins(0, 0xFF), Now);
    if (Off == 2) Fix_Port_C_Changed(Now);
    return;
  }
  if (Has_Timer_ && Port >= P_.Timer && Port < P_.Timer + 4) {
    Timer_.Write(Port - P_.Timer, Value, Now);
    if (!I8254::Latch_Only(Port - P_.Timer, Value)) Update_Timer_Inputs(Now);
  }
}

VTime Io_Card::Next_Change(uint16_t Port, VTime Now) {
  if (Port == P_.Ctrl) return Has_Timer_ ? Timer_.C[2].Next_Out_Change(Now) : plat::VTime_Never;
  // The count can differ at the very next read, so no quiet interval is promised.
  if (Has_Timer_ && Port >= P_.Timer && Port < P_.Timer + 4) return Now;
  return plat::VTime_Never;
}

}  // namespace sim

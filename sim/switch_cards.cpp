#include "sim/switch_cards.h"

namespace sim {

namespace {
constexpr uint16_t Sw_On = 0x8000, Sw_Group = 0x4000, Sw_Os = 0x2000, Sw_All = 0x1000, Sw_Pins = 0x0FFF;
constexpr uint16_t Discharge_Word = 0x5000;
}  // namespace

bool Switch_Cards::User_Relay(int N) const {
  if (Slot_ <= 0 || N < 0) return false;
  int Card = Slot_ - 1 + N / 16;
  return Card < 16 && Special(Card, 32 + N % 16);
}

void Switch_Cards::Set(Sw_Bus B, int Point, bool On, bool Os) {
  if (Point < 0 || Point >= Matrix_Cards() * 64) return;  // no card fitted: lost
  Closed_[int(B)][Point] = On;
  Os_[int(B)][Point] = On && Os;
}

bool Switch_Cards::Write(int Reg, uint16_t W) {
  ++Version_;
  Sw_Bus B;
  switch (Reg) {
    case 0x30: B = Sw_Bus::F0; break;
    case 0x31: B = Sw_Bus::G; break;
    case 0x32: B = Sw_Bus::F2; break;
    case 0x34: B = Sw_Bus::S; break;
    case 0x36: B = Sw_Bus::I; break;
    case 0x33:
      if (W == Discharge_Word) Discharge_ = true;
      return true;
    default:
      return false;
  }
  if (B == Sw_Bus::F2 && W == Discharge_Word) Discharge_ = false;
  int Pins = W & Sw_Pins;
  bool On = W & Sw_On, Group = W & Sw_Group, Os = W & Sw_Os, All = W & Sw_All;
  if (B == Sw_Bus::G && Slot_ > 0 && !All && (Pins >> 6) >= Slot_ - 1) {
    uint64_t Bit = uint64_t{1} << (Pins & 63);
    auto& Card = Special_[Pins >> 6];
    Card = On ? (Card | Bit) : (Card & ~Bit);
    return true;
  }
  int First_Card = All ? 0 : Pins >> 6, Last_Card = All ? Matrix_Cards() - 1 : Pins >> 6;
  if (!Group) {
    for (int C = First_Card; C <= Last_Card; ++C) Set(B, C * 64 + (Pins & 63), On, Os);
    return true;
  }
  int Groups = B == Sw_Bus::G ? 2 : 4, Size = 64 / Groups, G = Pins % Groups;
  for (int C = First_Card; C <= Last_Card; ++C) {
    if (On) {
      for (int P = 0; P < Size; ++P) Set(B, C * 64 + G * Size + P, true, Os);
    } else {
      for (int P = 0; P < 64; ++P) Set(B, C * 64 + P, false, false);
    }
  }
  return true;
}

}  // namespace sim

/*
 * Turns command words into relay states. Write picks the bus from the register, sends certain
 * G-bus words to the special cards and applies the rest to the matrix, relay by relay through Set
 * or a whole bus at once. For each bus, separate bit sets hold what was commanded, what is stuck
 * and what is really closed, so a stuck relay can later catch up with its commands. Write, Stick
 * and Unstick raise Version_, which tells a reader that relays may have moved.
 */
#include "sim/switch_cards.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace sim {

namespace {
constexpr uint16_t Sw_On = 0x8000, Sw_Group = 0x4000, Sw_Os = 0x2000, Sw_All = 0x1000, Sw_Pins = 0x0FFF;
constexpr uint16_t Discharge_Word = 0x5000;
}  // namespace

void Switch_Cards::Append_State(std::vector<uint64_t>& Out) const {
  // to_ullong throws if a bit above 63 is set, so each word is masked out before the shift brings
  // down the next 64.
  const std::bitset<Matrix_Points> Low(~uint64_t{0});
  for (Sw_Bus B : {Sw_Bus::S, Sw_Bus::I, Sw_Bus::G}) {
    std::bitset<Matrix_Points> Bits = Closed_[int(B)];
    for (int W = 0; W < Matrix_Points / 64; ++W) {
      Out.push_back((Bits & Low).to_ullong());
      Bits >>= 64;
    }
  }
  Out.insert(Out.end(), Special_.begin(), Special_.end());
  Out.push_back(static_cast<uint64_t>(Slot_) << 32 | static_cast<uint64_t>(Discharge_) << 16 |
                static_cast<uint64_t>(Hv_.Range & 0xFF) << 8 | (Hv_.Source ? 4u : 0u) | (Hv_.Divider ? 2u : 0u) |
                (Hv_.Discharge ? 1u : 0u));
}

bool Switch_Cards::User_Relay(int N) const {
  if (Slot_ <= 0 || N < 0) return false;
  // With Slot_ 5, relay 20 is on card 4 + 1 = 5 at position 32 + 4 = 36.
  int Card = Slot_ - 1 + N / 16;
  return Card < 16 && Special(Card, 32 + N % 16);
}

void Switch_Cards::Set(Sw_Bus B, int Point, bool On, bool Os) {
  // Write can pass card numbers up to 63, so this also keeps the index inside the bit sets. With
  // Slot_ 5 the matrix ends at point 255.
  if (Point < 0 || Point >= Matrix_Cards() * 64) return;  // no card fitted: lost
  // Recorded even for a stuck relay, since Unstick restores from it.
  Commanded_[int(B)][Point] = On;
  if (Stuck_[int(B)][Point]) return;
  Closed_[int(B)][Point] = On;
  Os_[int(B)][Point] = On && Os;
}

void Switch_Cards::Hv_Command(int N) {
  if (N < 8) Hv_.Range = N;
  else if (N == 8 || N == 9) Hv_.Divider = N == 9;
  else if (N == 12 || N == 13) Hv_.Source = N == 13;
  else if (N == 14 || N == 15) Hv_.Discharge = N == 15;
}

void Switch_Cards::Stick(Sw_Bus B, int Point, bool Closed) {
  if (Point < 0 || Point >= Matrix_Points) return;
  ++Version_;
  Stuck_[int(B)][Point] = true;
  Closed_[int(B)][Point] = Closed;
  Os_[int(B)][Point] = false;
}

void Switch_Cards::Unstick(Sw_Bus B, int Point) {
  if (Point < 0 || Point >= Matrix_Points || !Stuck_[int(B)][Point]) return;
  ++Version_;
  Stuck_[int(B)][Point] = false;
  Closed_[int(B)][Point] = Commanded_[int(B)][Point];
}

std::vector<Stuck_Relay> Switch_Cards::Stuck_List() const {
  std::vector<Stuck_Relay> L;
  for (int B = 0; B < Sw_Bus_Count; ++B)
    if (Stuck_[B].any())
      for (int P = 0; P < Matrix_Points; ++P)
        if (Stuck_[B][P]) L.push_back({Sw_Bus(B), P + 1, static_cast<bool>(Closed_[B][P])});
  return L;
}

void Switch_Cards::Unstick_All() {
  for (int B = 0; B < Sw_Bus_Count; ++B)
    for (int P = 0; P < Matrix_Points; ++P)
      if (Stuck_[B][P]) Unstick(Sw_Bus(B), P);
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
  // The word then goes on as an ordinary group-off command for all cards, so it releases the F2
  // bus too.
  if (B == Sw_Bus::F2 && W == Discharge_Word) Discharge_ = false;
  int Pins = W & Sw_Pins;
  bool On = W & Sw_On, Group = W & Sw_Group, Os = W & Sw_Os, All = W & Sw_All;
  if (B == Sw_Bus::G && Slot_ > 0 && !All && (Pins >> 6) >= Slot_ - 1) {
    int Pos = Pins & 63, Card_No = Pins >> 6;
    // Special_ has 16 entries, while the word can name cards up to 63.
    if (Card_No >= 16) return true;  // no card there: lost
    if (Pos >= 48) {
      if (Card_No == Slot_ - 1) Hv_Command(Pos - 48);
      return true;
    }
    uint64_t Bit = uint64_t{1} << Pos;
    auto& Card = Special_[Card_No];
    Card = On ? (Card | Bit) : (Card & ~Bit);
    return true;
  }
  int First_Card = All ? 0 : Pins >> 6, Last_Card = All ? Matrix_Cards() - 1 : Pins >> 6;
  if (!Group) {
    for (int C = First_Card; C <= Last_Card; ++C) Set(B, C * 64 + (Pins & 63), On, Os);
    return true;
  }
  // Pins 6 on the S bus picks group 2, positions 32-47 of the card; on the G bus it picks group 0,
  // positions 0-31.
  int Groups = B == Sw_Bus::G ? 2 : 4, Size = 64 / Groups, G = Pins % Groups;
  if (All && !On) {
    // Every relay of the bus off (as each step's reset does): at once, the
    // stuck ones keeping their state.
    Commanded_[int(B)].reset();
    Closed_[int(B)] &= Stuck_[int(B)];
    Os_[int(B)] &= Stuck_[int(B)];
    return true;
  }
  for (int C = First_Card; C <= Last_Card; ++C) {
    if (On) {
      for (int P = 0; P < Size; ++P) Set(B, C * 64 + G * Size + P, true, Os);
    } else {
      for (int P = 0; P < 64; ++P) Set(B, C * 64 + P, false, false);
    }
  }
  return true;
}

bool Parse_Stuck_Relay(const std::string& Text, Stuck_Relay* Out, std::string* Error) {
  std::string T = Text;
  for (char& C : T)
    if (C == ':' || C == ',') C = ' ';
  std::istringstream In(T);
  std::string Bus, Point, State, Extra;
  In >> Bus >> Point >> State;
  auto Fail = [&](const std::string& Why) {
    if (Error) *Error = "relay fault \"" + Text + "\": " + Why;
    return false;
  };
  // Fewer than three words leave State empty; a fourth word is refused too.
  if (State.empty() || (In >> Extra)) return Fail("write BUS POINT open|closed, e.g. S:5:open");
  for (char& C : Bus) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  for (char& C : State) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  Stuck_Relay R;
  int K = 0;
  while (K < Sw_Bus_Count && Bus != Bus_Name(Sw_Bus(K))) ++K;
  if (K == Sw_Bus_Count) return Fail("the bus is S, I, G, F0 or F2");
  R.Bus = Sw_Bus(K);
  char* End = nullptr;
  long P = std::strtol(Point.c_str(), &End, 10);
  // *End catches trailing characters, as in "5x". A number too large for long comes back as an end
  // of its range and fails the range test.
  if (Point.empty() || *End || P < 1 || P > Matrix_Points) return Fail("the point is 1-1024");
  R.Point = static_cast<int>(P);
  if (State == "open") R.Closed = false;
  else if (State == "closed") R.Closed = true;
  else return Fail("the relay is stuck open or closed");
  *Out = R;
  return true;
}

const char* Bus_Name(Sw_Bus B) {
  // The order must follow Sw_Bus, which indexes it; Parse_Stuck_Relay compares the upper-cased bus
  // name with these.
  static const char* const Names[] = {"S", "I", "G", "F0", "F2"};
  return Names[int(B)];
}

}  // namespace sim

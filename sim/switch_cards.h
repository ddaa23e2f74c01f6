// The relay switch cards on tester-bus registers 0x30-0x36, and the user-relay
// and high-voltage cards that take the G-bus words from their slot on.
//
// A command word: bits 0-11 point (or group), 12 all boards, 13 open/short
// drive, 14 group, 15 switch on. What the cards do with it (decided here,
// within what the program relies on):
// - unique command: the one relay of that point on that bus; with the
//   all-boards bit, that position on every card;
// - group command, switch on: group g (point field mod the number of groups)
//   of the card(s) addressed: 4 groups of 16 points on the S, I and further
//   buses, 2 groups of 32 on the G bus;
// - group command, switch off: every relay of that bus on the card(s)
//   addressed (so the all-board 0x5000 words that end a measurement, whatever
//   their point field, release the bus);
// - the cards addressed by a group command are every card with the
//   all-boards bit, else card (point field >> 6);
// - 0x33 with 0x5000 closes the discharge relay, 0x32 with 0x5000 opens it.
// - From the configured slot on, the G-bus words without the all-boards bit
//   go to the user-relay/high-voltage cards: position = point & 63, on = bit 15;
//   the matrix has no points there.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>

namespace sim {

enum class Sw_Bus { S, I, G, F0, F2 };
constexpr int Sw_Bus_Count = 5;
constexpr int Matrix_Points = 1024;

class Switch_Cards {
 public:
  // Slot: 1-based first user-relay card, 0 = none.
  void Set_Slot(int Slot) { Slot_ = Slot; }
  int Slot() const { return Slot_; }
  // Handles a write to register 0x30-0x36; false when the register is not a switch register.
  bool Write(int Reg, uint16_t Word);
  // Counts the writes (the analog model re-reads the relays when it changed).
  uint64_t Version() const { return Version_; }

  bool Closed(Sw_Bus B, int Point) const { return Closed_[int(B)][Point]; }
  bool Os_Mode(Sw_Bus B, int Point) const { return Os_[int(B)][Point]; }
  size_t Count(Sw_Bus B) const { return Closed_[int(B)].count(); }
  bool Discharge() const { return Discharge_; }
  // Position 0-63 of the special card in slot Card (0-based).
  bool Special(int Card, int Position) const { return Special_[Card] >> Position & 1; }
  // User relay N (16 a card, from the first user-relay card).
  bool User_Relay(int N) const;
  int Matrix_Cards() const { return Slot_ > 0 ? Slot_ - 1 : 16; }

 private:
  void Set(Sw_Bus B, int Point, bool On, bool Os);
  int Slot_ = 0;
  std::bitset<Matrix_Points> Closed_[Sw_Bus_Count];
  std::bitset<Matrix_Points> Os_[Sw_Bus_Count];
  std::array<uint64_t, 16> Special_{};
  bool Discharge_ = false;
  uint64_t Version_ = 0;
};

}  // namespace sim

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
// - The special cards: positions 0-15 connect high-voltage channel 0-15 of
//   the card to the high line, 16-31 to the low line (common), 32-47 are the
//   user relays (on = bit 15); positions 48-63 are commands to the first
//   card's high-voltage unit, acted on whatever bit 15 says: 48-55 select the
//   range 0-7, 56/57 divider off/on, 60/61 source off/on, 62/63 discharge
//   resistor off/on (58, 59 do nothing).
// - A relay can be stuck (a tester fault): it ignores every command and stays
//   open or closed until it is freed, when it takes the state last commanded.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

enum class Sw_Bus { S, I, G, F0, F2 };
constexpr int Sw_Bus_Count = 5;
constexpr int Matrix_Points = 1024;

// A relay fault of the tester: the relay of fixture point Point (1-1024) on
// a bus stays open or closed.
struct Stuck_Relay {
  Sw_Bus Bus = Sw_Bus::S;
  int Point = 1;
  bool Closed = false;
};
// "S:5:open", "G 7 closed" (bus S, I, G, F0 or F2; the separator ':' or blanks).
bool Parse_Stuck_Relay(const std::string& Text, Stuck_Relay* Out, std::string* Error);
const char* Bus_Name(Sw_Bus B);

class Switch_Cards {
 public:
  // Slot: 1-based first user-relay card, 0 = none.
  void Set_Slot(int Slot) { Slot_ = Slot; }
  int Slot() const { return Slot_; }
  // Handles a write to register 0x30-0x36; false when the register is not a switch register.
  bool Write(int Reg, uint16_t Word);
  // Counts the writes (the analog model re-reads the relays when it changed).
  uint64_t Version() const { return Version_; }
  // Every relay and card state the analog model reads, as words to compare.
  void Append_State(std::vector<uint64_t>& Out) const;

  bool Closed(Sw_Bus B, int Point) const { return Closed_[int(B)][Point]; }
  // Stuck relays (Point 0-based, 0-1023): Stick keeps the relay in state
  // Closed whatever is commanded; Unstick lets it follow the commands again.
  void Stick(Sw_Bus B, int Point, bool Closed);
  void Unstick(Sw_Bus B, int Point);
  void Unstick_All();
  bool Stuck(Sw_Bus B, int Point) const { return Stuck_[int(B)][Point]; }
  // The stuck relays by bus and point (points 1-based, as the program numbers them).
  std::vector<Stuck_Relay> Stuck_List() const;
  bool Os_Mode(Sw_Bus B, int Point) const { return Os_[int(B)][Point]; }
  size_t Count(Sw_Bus B) const { return Closed_[int(B)].count(); }
  bool Discharge() const { return Discharge_; }
  // Position 0-63 of the special card in slot Card (0-based).
  bool Special(int Card, int Position) const { return Special_[Card] >> Position & 1; }
  // User relay N (16 a card, from the first user-relay card).
  bool User_Relay(int N) const;
  int Matrix_Cards() const { return Slot_ > 0 ? Slot_ - 1 : 16; }
  // The high-voltage unit of the first special card.
  struct Hv_State {
    int Range = 0;         // 0-7
    bool Source = false;   // the 2 mA test source
    bool Divider = false;  // the 10:1 divider onto the S sense line
    bool Discharge = false;  // 100 ohm across the high and low lines
    bool operator==(const Hv_State&) const = default;
  };
  const Hv_State& Hv() const { return Hv_; }

 private:
  void Set(Sw_Bus B, int Point, bool On, bool Os);
  void Hv_Command(int N);
  int Slot_ = 0;
  std::bitset<Matrix_Points> Closed_[Sw_Bus_Count];
  std::bitset<Matrix_Points> Os_[Sw_Bus_Count];
  std::bitset<Matrix_Points> Commanded_[Sw_Bus_Count];  // what the commands last said
  std::bitset<Matrix_Points> Stuck_[Sw_Bus_Count];
  std::array<uint64_t, 16> Special_{};
  bool Discharge_ = false;
  Hv_State Hv_;
  uint64_t Version_ = 0;
};

}  // namespace sim

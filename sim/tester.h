// The simulated tester: the cards on the port bus, the fixture stations, the
// board in the fixture, and the control interface through which tests, tools
// and the front end work the press, the panel, the probe and the board.
// The program reaches it only through the port interface (Install).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/port_trace.h"
#include "sim/board_file.h"
#include "sim/card_model.h"
#include "sim/fixture.h"
#include "sim/io_card.h"
#include "sim/meas_card.h"
#include "sim/port_bus.h"
#include "sim/switch_cards.h"
#include "sim/tester_bus.h"

namespace sim {

struct Tester_Config {
  int Io_Set = 0;  // jumper setting of the I/O card: 0-2, -1 = no I/O card
  bool Second_Io = false;
  bool Meas_Card = true;
  int Slot = 0;  // first user-relay / high-voltage card slot (1-16), 0 = none
  uint32_t Io_Clock_Hz = 8000000;     // the I/O card's timer clock
  uint32_t Meas_Clock_Hz = 6400000;   // the measurement card's oscillator
};

enum class Button { Release, Start, Print, Redo };

class Tester : private Tester_Bus, private Bus_Schedule, private Meas_Card::Listener {
 public:
  explicit Tester(const Tester_Config& Config = {});
  ~Tester() override;
  Tester(const Tester&) = delete;
  Tester& operator=(const Tester&) = delete;

  // Makes this tester the program's port backend (through the trace when one is open).
  void Install();
  void Uninstall();
  // Records every port access from now on; Path non-empty also writes it to a file.
  plat::Port_Trace& Start_Trace(const std::string& Path = "");
  plat::Port_Trace* Trace() { return Trace_.get(); }
  Port_Bus& Bus() { return Bus_; }

  // Scheduled actions, run at the first port access at or after At.
  void At(VTime At, std::function<void()> Action);
  VTime Next_Event() const override;
  void Run_Due(VTime Now) override;

  // Operator controls. Station 0 is the first I/O card's, 1 the second's.
  void Close_Fixture(int St = 0) { Panel(St).Close_By_Hand(); }
  void Open_Fixture(int St = 0) { Panel(St).Open_By_Hand(); }
  // Pushes a button for Hold of virtual time; Start also lowers the press.
  void Press(Button B, int St = 0, VTime Hold = 100 * plat::Ps_Per_Ms);
  void Stick_Micro_Switch(bool Closed, int St = 0) { Panel(St).Stick_Micro_Switch(Closed); }
  // A station's press has come to rest. The board is on the nails while a
  // press is closed (one board serves both stations), lifted off them while
  // every press is open.
  void Press_Moved(int St);
  // The pin-finding probe on fixture point Point (1-based), or lifted (0).
  // The probe ties the point (and its net) to the tester's common through 0.1 ohm.
  void Set_Probe(int Point);
  int Probe() const { return Probe_; }

  // Tester faults: a relay of the switch matrix stuck open or closed
  // (Point 1-1024, as the program numbers fixture points).
  void Stick_Relay(Sw_Bus B, int Point, bool Closed);
  void Stick_Relay(const Stuck_Relay& R) { Stick_Relay(R.Bus, R.Point, R.Closed); }
  void Unstick_Relay(Sw_Bus B, int Point);
  void Unstick_All_Relays();
  std::vector<Stuck_Relay> Stuck_Relays() const { return Switches_.Stuck_List(); }

  // The board in the fixture (no board: empty fixture, every point open).
  bool Load_Board(const std::string& Path, std::string* Error);
  void Set_Board(Board B);
  void Remove_Board();
  const Board* Loaded_Board() const { return Board_ ? &*Board_ : nullptr; }
  bool Add_Fault(const std::string& Text, std::string* Error);
  bool Remove_Fault(const std::string& Text);
  const std::vector<Fault>& Faults() const { return Faults_; }
  // The board as it sits in group G (1-based): the file with the trimmers as
  // turned and the faults applied (a value: fault holds a trimmer at its value).
  Board Board_In_Group(int G) const;

  // Adjustable parts (the board's .trim lines), as the operator turns them:
  // to Value, or by Percent of the present value, stopping at the ends of the
  // part's range. G 0 turns it on every board of the panel, else on board G
  // (1-based). The circuit takes the new value at once. False, with the
  // reason, for no board, no such part, a part that is not adjustable, a
  // group the panel lacks or a value that is no number.
  bool Turn(const std::string& Name, double Value, int G = 0, std::string* Error = nullptr);
  bool Turn_By(const std::string& Name, double Percent, int G = 0, std::string* Error = nullptr);
  // The trimmer's present value on board G (1-based); 0 for a part that is none.
  double Trimmer_Value(const std::string& Name, int G = 1) const;
  // The trimmer turned last (Turn_By 0 names it), "" when none, and the
  // group it was turned on (0: every group); the panel keys turn it.
  const std::string& Last_Trimmer() const { return Last_Trim_; }
  int Last_Trimmer_Group() const { return Last_Trim_G_; }

  // A station as of now (scheduled events up to now applied); without a
  // second card station 1 is station 0.
  Station& Panel(int St = 0);
  bool Has_Second_Station() const { return Stations_[1] != nullptr; }
  Io_Card* Io(int Card = 0) { return Io_[Card].get(); }
  Meas_Card* Meas() { return Meas_.get(); }
  // The analog side of the measurement card and the board (null without the card).
  Card_Model* Card() { return Card_.get(); }
  Switch_Cards& Switches() { return Switches_; }
  const Tester_Config& Config() const { return Config_; }
  // One status line for a panel display: lamps, fixture, board, probe.
  std::string Status_Line() const;

 private:
  void Bus_Write(int Reg, uint16_t Word, VTime Now) override;
  uint16_t Bus_Read(int Reg, VTime Now) override;
  // The measurement card's writes, passed to the analog model.
  void Before_Write(int Reg, uint16_t Word, VTime Now) override;
  void After_Write(VTime Now) override;

  Tester_Config Config_;
  Port_Bus Bus_;
  std::unique_ptr<Station> Stations_[2];
  std::unique_ptr<Io_Card> Io_[2];
  std::unique_ptr<Meas_Card> Meas_;
  std::unique_ptr<Card_Model> Card_;
  void Board_Changed();
  Switch_Cards Switches_;
  std::unique_ptr<plat::Port_Trace> Trace_;
  std::multimap<VTime, std::function<void()>> Events_;
  bool Installed_ = false;
  int Probe_ = 0;
  std::optional<Board> Board_;
  std::vector<Fault> Faults_;
  // Lookups into the loaded board, built once per board when first needed:
  // part index by name, and every node a part, HV pin or user relay names.
  // The views point into Board_, which stays as set until the next board.
  int Part_Index(const std::string& Name) const;
  bool Has_Node(const std::string& Node) const;
  mutable std::unordered_map<std::string_view, uint32_t> Part_At_;
  mutable std::unordered_set<std::string_view> Nodes_;
  bool Turn_To(const std::string& Name, int G, std::string* Error, bool By, double X);
  // Per trimmer (lower-case part name) its value on each board of the panel.
  std::map<std::string, std::vector<double>> Trim_;
  std::string Last_Trim_;
  int Last_Trim_G_ = 0;
};

}  // namespace sim

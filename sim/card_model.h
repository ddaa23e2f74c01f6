// The analog side of the measurement card and the board under test: what the
// A/D converter reads. The card's control words, DACs, standard resistors and
// the relays of the switch cards decide a circuit (the S and I drivers, the
// force and sense lines, the guard bus, the board of every group); the circuit
// is solved again only when one of them changed, and charged over virtual
// time up to each register access. The meter (input multiplexers, pre-amps,
// sample-and-holds, synchronous integrators over the gate of the card's 8254,
// the 16-way A/D multiplexer) is computed from the solution. The selection
// codes are described in docs/simulator.md.
#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analog/circuit.h"
#include "sim/board_file.h"
#include "sim/i8254.h"

namespace sim {

class Meas_Card;
class Switch_Cards;

// The card's deviations from nominal, all within what the calibration checks
// accept (different per path and gain), so that calibration has work to do.
struct Card_Errors {
  double Vdc_Gain = 0.003, Idc_Gain = -0.002;             // channels 0 and 3
  double Vpre_Gain[4] = {0.015, -0.010, 0.020, -0.025};  // voltage pre-amp by gain index
  double Ipre_Gain[4] = {-0.012, 0.008, -0.018, 0.022};  // current pre-amp
  double Int_Gain[4] = {0.04, 0.03, -0.05, -0.02};       // integrators VX, VY, IX, IY
  double Vin_Offset = 60e-6, Iin_Offset = -40e-6;        // volts at the meter inputs
  double Adc_Offset = 3.0;                               // counts
  double S_Dac_Zero = 3.3e-3, I_Dac_Zero = -6.5e-3;      // volts at the nominal zero codes
  double Noise = 0.8;                                    // counts rms
};

class Card_Model {
 public:
  using Boards_Fn = Board (*)(const void* Ctx, int Group);
  Card_Model(Meas_Card* Card, Switch_Cards* Sw);

  // The board source: the tester's board of each group (Groups 0 = empty fixture).
  void Set_Board_Source(const void* Ctx, Boards_Fn Fn, int Groups);
  // The board or its faults changed.
  void Board_Changed() { ++Board_Version_; }
  // The pin-finding probe on fixture point Point (1-based), 0 = lifted.
  void Set_Probe(int Point) { Probe_ = Point; }
  // The press of the board's fixture closed (the board on the nails) or open
  // (the board lifted: only the fixture's wiring stays). Each closing draws
  // every nail's contact afresh from the seeded generator.
  void Set_Fixture_Closed(bool Closed, VTime Now);
  bool Fixture_Closed() const { return Fixture_Closed_; }
  // Point's (0-based) nail contact factor of the present closing, in [1, 1 + SPREAD].
  double Nail_Factor(int Point) const;

  Card_Errors& Errors() { return Err_; }
  void Set_Seed(uint64_t Seed) {
    Rng_ = Seed ? Seed : 1;
    Nail_Rng_ = Rng_ ^ Nail_Stream;
  }

  // Brings the analog state up to Now under the settings in force until now.
  // Lazy: an access that needs no reading may leave up to 50 us of charging
  // to the next one.
  void Sync(VTime Now, bool Lazy = false);
  // The count the converter gives for a channel at Now.
  int16_t Convert(int Channel, VTime Now);
  // Register hooks: before a write takes effect, and after any write that
  // may change the circuit (card registers, relays).
  void Before_Write(int Reg, uint16_t Word, VTime Now);
  void Settings_Changed(VTime Now, bool Lazy = false);

  // Diagnostics.
  int Failed_Solves() const { return Failed_; }
  // Charging given up for want of work (each also a failed solve), and the
  // solves charging has taken in all.
  int Charge_Given_Up() const { return Gave_Up_; }
  long Charge_Work() const { return Work_; }
  // Solver work of every solve in all (Circuit::Work units), bounded by the
  // work credit.
  double Solver_Work() const { return Effort_Used_; }
  // The work credit: at most Budget, earned at Rate a second of tester time
  // (smaller than the defaults only to try the bound on small boards).
  void Set_Work_Credit(double Budget, double Rate);
  // The charging credit in solves, likewise (defaults 200 000 and 1e6).
  void Set_Charge_Credit(long Budget, double Rate);
  // Solves the sparse LU could not do, which the dense one then took, and
  // the board net it stopped at the last time ("" for a node of the card or
  // inside a part). A floating board net is the usual cause.
  long Dense_Fallbacks() const { return Fallbacks_; }
  const std::string& Fallback_Net() const { return Fallback_Net_; }
  // The circuit as last built and solved (for cross-checks), and its card
  // nodes; Sync first so that it reflects every setting written.
  const Circuit* Solved_Circuit() const { return Ckt_.get(); }
  struct Card_Nodes { int S_Force, S_Sense, I_Force, I_Sense, Guard, Hv_High; };
  Card_Nodes Nodes() const { return {Map_.N_Sf, Map_.N_Ss, Map_.N_If, Map_.N_Is, Map_.N_G, Map_.N_Hh}; }
  int Builds() const { return Builds_; }
  // The meter input voltage (VmeterP - VmeterN) and the voltage across the
  // current-meter resistor, DC, at the last solution (for the model's tests).
  double Vm() const { return Vm_Dc_; }
  double V_Rm() const { return Rm_Dc_; }

 private:
  struct Key {
    uint16_t Drv, Meter, Std_R;
    uint64_t Sine;
    uint8_t Dac[4];
    uint64_t Relays, Board, Fixture;
    bool Discharge;
    int Probe;
    bool operator==(const Key&) const = default;
  };
  Key Current_Key() const;
  // Builds the circuit for the present settings (or takes the one built for
  // the same inputs lately) and gives it the charge state.
  void Build();
  void Build_Circuit();
  // Build_Circuit in parts: the nets that go in (by board net), the board's
  // parts among them, one part, and the card side with the matrix relays.
  std::vector<char> Connect_Nets();
  void Add_Board(Circuit& C, const std::vector<char>& Included, std::vector<int>& Node_Of);
  void Add_Part(Circuit& C, const Board& B, const Part& P, const std::vector<int>& N, int Slot, std::size_t My_Relay);
  void Add_Card(Circuit& C, const std::vector<int>& Fix_Node);
  // Everything building reads, as words: a circuit built from the same
  // words is the same circuit.
  std::vector<uint64_t> Build_Inputs() const;
  // The boards of the groups as fetched at the last board change, their nets
  // numbered across the groups (board nets), and each capacitor's and
  // inductor's charge slot.
  struct Flat_Group {
    Board B;
    std::vector<std::vector<int>> Part_Nets;  // per part, its board nets
    std::vector<int> Part_Slot;               // per part, its charge slot or -1
    std::vector<int> Hv_Net, Ur_Net1, Ur_Net2;
  };
  void Flatten();
  // The references the DACs make: the S side's (coarse and fine DAC) and the I side's.
  double S_Ref_Volts() const;
  double I_Ref_Volts() const;
  // The special card and channel a high-voltage pin addresses; false when
  // there is no such card.
  bool Hv_Channel(const Hv_Pin& H, int* Card, int* Ch) const;
  std::vector<Flat_Group> Flat_;
  std::vector<int> Fix_Net_;       // fixture point (0-based) -> board net, -1 none
  std::vector<char> Lifted_;       // fixture point (0-based) whose nail is lifted (a nail: fault)
  Fixture_Params Fix_;             // the board's fixture
  int Fix_Points_ = 0;             // fixture points with a wire and a nail (groups x points)
  // The wiring capacitances of the fixture points: Term, per point, the
  // circuit node that carries them (its wire, or its net when no relay
  // reaches it; 0 a floating wire, lumped).
  void Add_Fixture(Circuit& C, const std::vector<int>& Term);
  // Voltages of the fixture's wires as last solved, by end: Net_Count_ +
  // point, and Net_Count_ + Matrix_Points the centre of the wires' mutual
  // coupling (the first Net_Count_ are unused).
  std::vector<double> Term_V_;
  bool Fixture_Closed_ = false;
  uint64_t Closings_ = 0;
  std::vector<double> Nail_U_;  // per point, the uniform draw of this closing
  static constexpr uint64_t Nail_Stream = 0x6A09E667F3BCC909ull;
  uint64_t Nail_Rng_ = 0x9E3779B97F4A7C15ull ^ Nail_Stream;
  std::vector<std::string> Net_Name_;  // board net -> its name ("2:name" past the first group)
  int Net_Count_ = 0, Slot_Count_ = 0;
  uint64_t Flat_Version_ = 0;
  // Charge state of every board capacitor and inductor by slot, kept while
  // its part is out of the circuit.
  std::vector<double> Charge_;
  void Save_Charge();
  void Settle_Untouched();
  std::vector<int> Slot_Net_;  // a board net of each slot
  std::vector<char> Slot_Inductor_;  // the slot is an inductor's (else a capacitor's)
  // The board nets as joined by the parts that never change (every part
  // but the relays' contacts), each pointing at its root, made once per
  // board; and each relay's nets (coil, contact), in board order.
  void Join_Fixed_Parts();
  std::vector<int> Base_Up_;
  std::vector<std::array<int, 4>> Relay_Nets_;
  // The parts of the board held only because they were charging, whose
  // capacitors now take less than 1 nA (and inductors carry less), drop out.
  void Drop_Quiet(const std::vector<double>& Start, double Dt);
  bool Quiet_Now();
  bool At_Rest(const std::vector<double>& X0, const std::vector<double>& S0, double Dt) const;
  // Rebuilds for the settings now in force and solves at this instant.
  void Rebuild();
  // Advances the circuit by Dt (charging up to Now) within the credit of
  // charging work; out of credit, charging stops until the settings change.
  bool Charge(double Dt, VTime Now);
  // Every solve (the instant after a change, charging, the trial step, AC)
  // draws on a second credit, of solver work in matrix entries
  // (Circuit::Work), earned with tester time: the bound on host time,
  // whatever the size of the board. Out of it, the solve fails and the
  // setting gives up as charging out of credit does.
  template <typename Fn>
  bool Within_Effort(Fn Solve);
  void Earn_Effort(VTime Now);
  double Effort_ = 0, Effort_Used_ = 0, Effort_Budget_ = 0, Effort_Rate_ = 0;
  VTime Effort_T_ = 0;
  bool Given_Up_Here_ = false;  // this setting's give-up is counted
  long Work_ = 0, Credit_ = 0, Credit_Budget_ = 0;
  double Credit_Rate_ = 0;
  VTime Credit_T_ = 0;
  bool Exhausted_ = false;
  int Gave_Up_ = 0;
  // Changes that come within 50 us of each other while the integrators
  // rest are built once, as if all had come with the first.
  bool Keep_Pending(VTime Now, bool Lazy) const;
  void Flush();
  bool Pending_ = false;
  VTime Pending_Since_ = 0;
  // Solved: the circuit already holds this instant's solution; With_Ac: solve
  // the phasors again too.
  void Solve_Now(bool Solved = false, bool With_Ac = true);
  void Update_Meter();
  double Chan_Volts(int Ch, double T_S) const;
  double Pre_V(double T_S) const;
  double Pre_I(double T_S) const;
  void Advance_Integrators(VTime Now);
  double Noise();

  Meas_Card* Card_;
  Switch_Cards* Sw_;
  Card_Errors Err_;
  const void* Board_Ctx_ = nullptr;
  Boards_Fn Boards_ = nullptr;
  int Groups_ = 0;
  uint64_t Board_Version_ = 1;
  int Probe_ = 0;
  uint64_t Rng_ = 0x9E3779B97F4A7C15ull;

  Pattern_Cache Patterns_;  // analyses of the circuits built lately
  std::shared_ptr<Circuit> Ckt_;
  bool Built_ = false;
  Key Built_Key_{};
  VTime Last_T_ = 0;
  int Failed_ = 0, Builds_ = 0;
  long Fallbacks_ = 0;
  std::string Fallback_Net_;
  // Counts the dense fallbacks the circuit took since it had Before of them.
  void Note_Fallbacks(long Before);
  bool Solve_Ok_ = true;
  bool Settled_ = false;  // charging has ended: time no longer changes the solution
  bool Soon_ = false;     // the trial step after the rebuild saw a limit or coil change state
  // A current source with a voltage compliance: a current into its node, or
  // at the limit a source of the limit voltage through 10 ohm, until the
  // load draws more than the set current. The state is decided from a
  // solution and the circuit solved again (a bounded number of times).
  struct Cc_Source {
    int Clip = 0;   // 0: current; +-1: at the +-limit
    int Node = 0;
    int V_Idx = -1;
    double I_Set = 0, V_Lim = 0;
    void Stamp(Circuit& C, int Node, double I_Set, double Ac, double V_Lim);
    int Wanted(const Circuit& C) const;  // the state the solution asks for
  };
  // Whether a driver limit or a relay coil would change state at the present
  // solution; with Take the new states are taken.
  bool Update_States(bool Take);
  // A voltage source through an output resistance with a current limit: at
  // the limit a current source, until the load would draw less.
  struct Cv_Source {
    int Clip = 0;  // 0: voltage; +-1: at the +-current limit
    int Node = 0, V_Idx = -1;
    double Level = 0, R = 0, I_Lim = 0;
    void Stamp(Circuit& C, int Node, double Level, double Ac, double R, double I_Lim);
    int Wanted(const Circuit& C) const;
  };
  // The virtual ground of the I side: an amplifier that holds its input node
  // at the reference through the meter resistor, with its output limited in
  // voltage and current. At a limit the output is a source of the limit
  // voltage behind R_m, or a current source; the amplifier takes back
  // control once its input node crosses the reference.
  struct Virtual_Ground {
    int State = 0;  // 0: holding; +-1: output at +-V_Lim; +-2: current at +-I_Lim
    int Node = 0, V_Idx = -1;
    double Ref = 0, Rm = 1, V_Lim = 0, I_Lim = 0;
    void Stamp(Circuit& C, int Node, double Ref, double Rm, double V_Lim, double I_Lim);
    int Wanted(const Circuit& C) const;
    // The voltage across R_m (positive for current from the bus into the I side).
    double Rm_Volts(const Circuit& C) const;
  };
  void Reset_Limits();
  std::vector<bool> Relay_On_;  // board relays (K parts), in board order

  struct Coil { int A, B; double Pull, Drop; std::size_t No; };
  // What building makes besides the circuit, and what reading it needs: kept
  // with the circuit, taken again with it.
  struct Circuit_Map {
    // Nodes of the card.
    int N_Drv = 0, N_Sf = 0, N_Ss = 0, N_If = 0, N_Is = 0, N_G = 0, N_N4 = 0;
    int N_Hh = 0;  // the high line of the high-voltage card (its low line is common)
    double Rm = 1;
    // The drivers' models and which of them are in the circuit.
    Cc_Source S_Cc_Src, I_Cc_Src, Hv_Src;
    Cv_Source S_Cv_Src;
    Virtual_Ground Vg;
    bool S_Cc_On = false, I_Cc_On = false, Hv_On = false, S_Cv_On = false, Vg_On = false;
    std::vector<Coil> Coils;
    std::vector<int> Cap_Slot, Ind_Slot;  // of the circuit's capacitors / inductors, in order
    // Board nets whose part of the board may still be charging (kept in the
    // circuit), and those in the present circuit only for that reason; each
    // net's part of the board.
    std::vector<char> Live, Untouched;
    std::vector<int> Root;
    std::vector<int> Node_Net;  // circuit node -> board net, -1 none
    // The fixture's capacitors (Cap_Slot -1 - k is k): their ends as Term_V_
    // indices (-1 the tester's ground), and the circuit node of each end.
    std::vector<std::pair<int, int>> Fix_Caps;
    std::vector<std::pair<int, int>> Fix_Terms;  // (end, circuit node)
    bool Nonlinear = false;  // diodes, transistors, FETs or photo-couplers in it
    int N_X = 0;             // the centre of the wiring's mutual coupling, 0 none
  };
  Circuit_Map Map_;

  // Circuits built lately from many nodes, by their inputs (the discharge
  // state between steps is the same each time).
  struct Built_Entry {
    std::vector<uint64_t> Inputs;
    uint64_t Hash = 0, Used = 0;
    std::shared_ptr<Circuit> Ckt;
    Circuit_Map Map;
    std::size_t Bytes = 0;
  };
  static std::size_t Map_Bytes(const Circuit_Map& M) {
    return M.Coils.capacity() * sizeof(Coil) + (M.Cap_Slot.capacity() + M.Ind_Slot.capacity() + M.Root.capacity() +
                                                M.Node_Net.capacity()) * sizeof(int) +
           (M.Fix_Caps.capacity() + M.Fix_Terms.capacity()) * sizeof(std::pair<int, int>) + M.Live.capacity() +
           M.Untouched.capacity();
  }
  std::vector<Built_Entry> Built_Cache_;
  std::size_t Built_Bytes_ = 0;
  uint64_t Built_Clock_ = 0;

  // Meter state from the solution.
  double Vm_Dc_ = 0, Rm_Dc_ = 0;
  std::complex<double> Vm_Ac_, Rm_Ac_, Rm_Ac_All_;
  std::array<double, 8> P_Dc_{}, N_Dc_{};
  std::array<std::complex<double>, 8> P_Ac_{}, N_Ac_{};
  double Omega_ = 0;
  // Sample-and-hold values and the integrators (volt-seconds).
  double Held_V_ = 0, Held_I_ = 0;
  double Int_[4] = {0, 0, 0, 0};
  VTime Int_T_ = 0;
};

}  // namespace sim

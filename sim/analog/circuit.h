// Circuit solver of the simulated tester: the board under test together with
// whatever the relays and the measurement card connect to it.
//
// Modified nodal analysis with Newton iteration for the nonlinear parts:
// a DC operating point, small-signal AC at one frequency about that point,
// and backward-Euler transients for charging over virtual time. Node 0 is the
// reference; every other node gets a tiny conductance to it so that parts
// left floating do not make the system singular.
//
// This file's class is the nodal analysis itself (circuit.cpp); the
// semiconductor devices are in devices.cpp, the netlist writer in
// spice_netlist.cpp, the dense fallback in dense_lu.*, the shared stamps in
// stamp.h.
#pragma once
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "analog/dense_lu.h"
#include "analog/sparse_lu.h"

namespace sim {

// The slots one stamping routine touches, in the order it touches them: the
// order depends only on the elements, so the first pass looks them up in the
// pattern and the later passes replay them.
struct Slot_Tape {
  bool Recorded = false;
  std::vector<int> Slots;
  std::size_t Pos = 0;
};

struct Diode_Model {
  double Is = 1e-14;   // saturation current
  double N = 1.0;      // emission coefficient
  double Rs = 0.0;     // series resistance
  double Bv = 0.0;     // breakdown voltage, 0 = none
  double Ibv = 1e-3;   // current at Bv
};

struct Bjt_Model {
  bool Pnp = false;
  double Is = 1e-16;
  double Bf = 100.0;
  double Br = 1.0;
  double Vaf = 0.0;  // Early voltage, 0 = none
  double Rb = 0.0, Rc = 0.0, Re = 0.0;
};

struct Fet_Model {
  enum Kind { Mos, Jfet } Type = Mos;
  bool P = false;        // PMOS / PJF
  double Vto = 1.0;      // threshold (MOS) or pinch-off (JFET, negative for NJF)
  double K = 2e-5;       // KP (MOS) or BETA (JFET)
  double Lambda = 0.0;
  double Rd = 0.0, Rs = 0.0;
};

struct Opto_Model {
  double Vf = 1.2;       // LED forward voltage at 10 mA
  double Rs = 5.0;       // LED series resistance
  double Ctr = 1.0;      // collector current / LED current
  double Vcesat = 0.2;
  double Br = 0.01, Bveb = 7.0;  // reverse transfer as a part of CTR; emitter-base breakdown (C below E)
};

class Circuit {
 public:
  using Complex = std::complex<double>;

  // Nodes are numbered by the caller; 0 is the reference.
  int New_Node();                      // a fresh internal node
  void Reserve_Nodes(int Count);       // nodes 0 .. Count-1 exist

  // Elements; each returns its index among elements of its kind.
  int Add_R(int A, int B, double Ohms);
  int Add_C(int A, int B, double Farads, double Esr = 0.0, double Leak = 0.0);
  int Add_L(int A, int B, double Henries, double Ohms = 0.0);
  int Add_V(int P, int N, double Volts, double Ac_Amplitude = 0.0);  // ideal source
  int Add_I(int P, int N, double Amps, double Ac_Amplitude = 0.0);   // flows P -> N inside, out at N
  // Voltage-controlled voltage source: V(P) - V(N) = Gain (V(Cp) - V(Cn)), an
  // ideal buffer amplifier; its index is among the voltage sources (I_V).
  int Add_E(int P, int N, int Cp, int Cn, double Gain);
  int Add_D(int A, int K, const Diode_Model& M);
  int Add_Q(int C, int B, int E, const Bjt_Model& M);
  int Add_F(int D, int G, int S, const Fet_Model& M);
  int Add_Opto(int A, int K, int C, int E, const Opto_Model& M);

  // Changes between solutions (source levels, switch resistances).
  void Set_V(int Index, double Volts, double Ac_Amplitude = 0.0);
  void Set_I(int Index, double Amps, double Ac_Amplitude = 0.0);
  void Set_R(int Index, double Ohms);

  // DC operating point, capacitors charged to their final state. False when
  // Newton did not converge (the last iterate is kept).
  bool Solve_Dc();

  // Starts a transient from the present capacitor and inductor state (all
  // zero at first; Solve_Dc sets them to the operating point).
  void Reset_State();
  // Advances the transient by Seconds, in steps that grow as the circuit
  // settles. Advances one after another go on with the step size reached;
  // any change of element, source or state between them starts again small.
  // At most Max_Solves solves (Newton iterations and solves with kept
  // factors): an advance that would need more stops where it is and fails.
  bool Advance(double Seconds, long Max_Solves = -1);
  // Solves of this circuit so far (Newton iterations, solves with kept
  // factors): the work an advance took, deterministic.
  long Solves() const { return Solves_; }
  // Work of all solves so far (DC, transient, AC; kept factors or not), in
  // matrix entries: each solve adds the entries of the matrix and of its
  // factors, which is what its stamping, factoring and substitutions touch.
  // Deterministic, and about proportional to host time.
  double Work() const { return Work_; }
  // No solve starts once Work() has reached Limit: Newton, an advance and an
  // AC solve then fail (one Newton iteration may run over).
  void Set_Work_Limit(double Limit) { Work_Limit_ = Limit; }
  bool Out_Of_Work() const { return Work_ >= Work_Limit_; }

  // Small-signal AC at Hz about the last DC/transient point; sources' AC amplitudes drive it.
  bool Solve_Ac(double Hz);

  double V(int Node) const;                 // DC or transient node voltage
  Complex V_Ac(int Node) const;             // AC phasor
  double I_V(int Index) const;              // current through a voltage source, P -> N outside
  Complex I_V_Ac(int Index) const;

  int Nodes() const { return Node_Count_; }
  bool Reactive() const { return !Cs_.empty() || !Ls_.empty(); }
  // Capacitor voltages then inductor currents, to carry a charge state into
  // a circuit rebuilt with the same reactive elements first.
  std::vector<double> State() const;
  void Set_State(const std::vector<double>& S);
  // The node voltages and branch currents as last solved, to put back after a trial advance.
  const std::vector<double>& Solution() const { return X_; }
  void Set_Solution(const std::vector<double>& X) { X_ = X; }
  // The largest capacitor current, |C dV/dt|, between a State() taken Dt seconds ago and now.
  double Max_Charge_Current(const std::vector<double>& Before, double Dt) const;
  // In State() order: each capacitor's |C dV/dt| since Before, Dt seconds
  // ago, then each inductor's |current|.
  std::vector<double> Reactive_Currents(const std::vector<double>& Before, double Dt) const;

  // The circuit as a SPICE netlist (element lines and models; node n is
  // "n", 0 the reference), for a cross-check with another simulator. Every
  // series resistance is its own element here, so models carry none. With
  // Initial, capacitors carry their present voltage as IC=. A photo-coupler
  // is written as its equivalent: the LED a diode with a 0 V sense source,
  // the output a behavioural current source.
  std::string Spice_Netlist(bool Initial = false) const;

  // The dense LU instead of the sparse one (the two must agree).
  void Use_Dense(bool On) { Dense_ = On; }
  // Solves the sparse LU found no usable pivot for, so that the dense one
  // took them; and in the last of them the first node whose leakage to the
  // reference is lost in rounding beside its other conductances (0: none
  // such), a floating net joined by a very low resistance, the usual cause.
  long Dense_Fallbacks() const { return Fallbacks_; }
  int Fallback_Node() const { return Fallback_Node_; }
  // Analyses come from (and go into) this cache; it must outlive the circuit.
  void Use_Cache(Pattern_Cache* Cache) { Cache_ = Cache; }

 private:
  struct R_El { int A, B; double G; };
  struct C_El { int A, B, Mid; double C, Leak; double V_State; };
  struct L_El { int A, B, Mid; double L; double I_State; };
  struct V_El { int P, N; double V, Ac; int Cp = 0, Cn = 0; double Gain = 0.0; };
  struct I_El { int P, N; double I, Ac; };
  struct D_El { int A, K; Diode_Model M; double Vd = 0.0; };
  struct Q_El { int C, B, E; Bjt_Model M; double Vbe = 0.0, Vbc = 0.0; };
  struct F_El { int D, G, S; Fet_Model M; };
  struct O_El { int A, K, C, E; Opto_Model M; double Vd = 0.0; double Is = 0.0; };

  enum class Mode { Dc, Tran };
  bool Newton(Mode M, double Dt);
  // A holds the matrix by slot of Lu_'s pattern.
  void Stamp_Linear(std::vector<double>& A, std::vector<double>& Rhs, Mode M, double Dt) const;
  // Stamps the devices linearised at X; false when a junction voltage had to
  // be limited, so that the stamp is not about X itself.
  bool Stamp_Nonlinear(std::vector<double>& A, std::vector<double>& Rhs, const std::vector<double>& X);
  // Capacitor K's |C dV/dt| since Before (a State() of Dt seconds ago); 0 past its end.
  double Charge_Current(std::size_t K, const std::vector<double>& Before, double Dt) const;
  // The right-hand side (sources and charge state); Stamp_Linear ends with it.
  void Stamp_Rhs(std::vector<double>& Rhs, Mode M, double Dt) const;
  bool Linear() const { return Ds_.empty() && Qs_.empty() && Fs_.empty() && Os_.empty(); }
  // The cache's group of this circuit's linear matrix (see Pattern_Cache).
  uint64_t Linear_Group();
  void Build_Pattern();
  template <typename T>
  bool Solve_System(const std::vector<T>& A, std::vector<T>& B);
  // The first node whose leakage to the reference is lost in rounding (0 none).
  template <typename T>
  int Floating_Node(const std::vector<T>& A) const;
  int Size() const { return Node_Count_ - 1 + static_cast<int>(Vs_.size()) + static_cast<int>(Ls_.size()); }
  int Row(int Node) const { return Node - 1; }

  int Node_Count_ = 1;
  std::vector<R_El> Rs_;
  std::vector<C_El> Cs_;
  std::vector<L_El> Ls_;
  std::vector<V_El> Vs_;
  std::vector<I_El> Is_;
  std::vector<D_El> Ds_;
  std::vector<Q_El> Qs_;
  std::vector<F_El> Fs_;
  std::vector<O_El> Os_;
  std::vector<double> X_;                // node voltages then branch currents
  std::vector<Complex> Xac_;
  Sparse_Lu Lu_;                         // pattern and factors, cleared when the topology changes
  bool Dense_ = false;
  Pattern_Cache* Cache_ = nullptr;
  mutable Slot_Tape Tape_Lin_[2], Tape_Nl_, Tape_Ac_;  // DC and transient linear part; devices; AC
  // The transient stamp after its leakage and resistors, and its tape position there (0: none).
  mutable std::vector<double> Tran_Base_;
  mutable std::size_t Base_Pos_ = 0;
  uint64_t Group_ = 0;                   // 0: not looked up since the elements last changed
  void Break_Continuation();
  double Cont_Dt_ = 0.0;                 // next step of a following advance, 0 = start small
  std::vector<double> Cont_Delta_;       // node slopes of the last accepted step
  std::vector<double> Saved_, Delta_;    // workspace of Advance
  std::vector<double> Lin_A_, Lin_Rhs_;  // workspace of Newton: the linear elements' stamps
  std::vector<double> New_A_, New_Rhs_;  // workspace of Newton: the matrix and right-hand side solved
  // The linear elements' matrix of a circuit with devices, by analysis and
  // step, as last stamped: each transient step of the same length starts
  // its Newton iteration from it. Cleared with the elements, a value or the pattern.
  struct Lin_Entry {
    Mode M = Mode::Dc;
    double Dt = 0;
    uint64_t Used = 0;
    std::vector<double> A;
  };
  static constexpr std::size_t Max_Lin_Kept = 8;
  std::vector<Lin_Entry> Lin_Kept_;
  uint64_t Lin_Clock_ = 0;
  const std::vector<double>* Kept_Linear(Mode M, double Dt);
  void Keep_Linear(Mode M, double Dt, const std::vector<double>& A);
  long Solves_ = 0;
  double Work_ = 0, Work_Limit_ = std::numeric_limits<double>::infinity();
  double Solve_Cost() const;
  long Fallbacks_ = 0;
  int Fallback_Node_ = 0;
};

}  // namespace sim

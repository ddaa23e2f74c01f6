#include "gen/generate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "model/program.h"
#include "model/ranges.h"

namespace gen {

const char* Reason_Key(Reason R) {
  switch (R) {
    case Reason::None: return "";
    case Reason::No_Nail: return "no_nail";
    case Reason::Parallel: return "parallel";
    case Reason::No_Routine: return "no_routine";
    case Reason::Out_Of_Range: return "out_of_range";
    case Reason::No_Value: return "no_value";
    case Reason::Not_Connected: return "not_connected";
  }
  return "";
}

namespace {

// Values that a step of each type can measure; outside them a part is not tested.
struct Value_Range {
  int Type;
  double Lo, Hi;
  const char* Unit;
};
const Value_Range Ranges[] = {
    {T_R, 0.1, 100e6, "ohm"},
    {T_C, 1e-12, 1.0, "F"},
    {T_L, 1e-6, 1000.0, "H"},
};
// Below this a resistor is a link or trace: a jumper step.
constexpr double LINK_OHM = 0.1;
// Resistance across a diode from which the diode gets a step of its own: at the
// diode's forward voltage the resistor takes a third of a milliamp or less.
constexpr double DIODE_ACROSS_OHM = 2000;
// Time constant of an R across a C beyond which the capacitance is measured instead.
constexpr double SETTLE_MAX_S = 1;
// The fixture's loop in every reading (wires and nail contacts, about 0.15 ohm):
// a resistor whose tolerance it takes half of has its standard learnt.
constexpr double FIXTURE_LOOP_OHM = 0.15;
// A store capacitor on a transistor's collector from this size: the step waits
// STORE_DELAY and takes TR_VCE_STORE for its V_ce (the store takes part of the
// routine's collector current and the transistor does not saturate as far).
constexpr double STORE_F = 1000e-6;
constexpr int STORE_DELAY = 100;
// Below this the fixture wiring's strays are a share of a capacitor's reading
// beyond its tolerance: the standard is learnt.
constexpr double SMALL_C_F = 100e-12;
// A store of this size in a path across a semiconductor or resistor step
// (directly, or with one more part in series) takes the test current at first:
// the step waits SEMI_STORE_DELAY, after which the reading is the part's.
constexpr double SEMI_STORE_F = 100e-6;
constexpr int SEMI_STORE_DELAY = 50;
// A capacitance across a diode from which it gets a C step of its own.
constexpr double CAP_BESIDE_DIODE_F = 1e-6;

// Default tolerance class of a type (the SYS tables' index).
int Tol_Class(int Type) {
  switch (Type) {
    case T_R: case T_R_PAR_C: case T_R_PAR_L: case T_R_SER_L: return 0;
    case T_L: case T_L_PAR_R: case T_L_SER_R: return 1;
    case T_C: case T_C_PAR_R: return 2;
    case T_D: return 3;
    case T_ZEN: return 4;
    case T_TR: case T_PHO: case T_RLY: return 5;
    case T_FET: return 6;
    case T_IC: return 7;
    case T_J: return 8;
    default: return 0;
  }
}

int Pins_Of(int Type) {
  switch (Type) {
    case T_TR: case T_FET: return 3;
    case T_PHO: case T_RLY: return 4;
    default: return 2;
  }
}

// One part as the generator sees it.
struct Item {
  int Type = -1;  // -1: no measuring routine
  double Value = 0;
  bool Has_Value = false;
  double Zener_V = 0;
  char Polarity = 0;
  std::vector<int> Pin_Net;  // net index per pin, in step order (below)
  Reason Why = Reason::None;
  std::string Detail;
  bool Learn_Std = false;  // a standard of 0: learning takes the good board's reading
  bool Masked = false;     // its step is written masked: no routine reads it
  std::string Mask_Why;    // why, for the report
  int Vce = 0;             // a transistor's V_ce standard (10 mV) other than the usual, 0 none
  int Delay = 0;           // a settling delay (10 ms) from the part's surroundings, 0 none
  std::vector<int> Guards;  // nets guarded besides the role's (a two-pin step), in order
  int Tol_Low = 0, Tol_Hi = 0;  // the part's own tolerance, 0 none given
};

// Steps whose standard is a part's value: they take the part's own tolerance.
bool Valued_Type(int Type) {
  switch (Type) {
    case T_R: case T_C: case T_L: case T_R_PAR_C: case T_R_PAR_L: case T_L_PAR_R: case T_C_PAR_R: case T_R_SER_L:
    case T_L_SER_R:
      return true;
    default: return false;
  }
}

// The type a part's kind, value, model and reference give.
int Type_Of(const Part& P, double Value, bool Has_Value) {
  const std::string K = P.Kind;
  auto R_Or_Link = [&] { return Has_Value && Value < LINK_OHM ? T_J : T_R; };
  if (K == "r") return R_Or_Link();
  if (K == "w") return T_J;
  if (K == "c") return T_C;
  if (K == "l") return T_L;
  if (K == "d") return P.Zener ? T_ZEN : T_D;
  if (K == "q") return T_TR;
  if (K == "m" || K == "j" || K == "FET") return T_FET;
  if (K == "k") return T_RLY;
  if (K == "u") return T_PHO;
  if (K == "IC") return T_IC;
  // The part number's first letter, as the editor reads it (any other letter: R).
  const std::string U = Upper(P.Ref);
  const char L = U.empty() ? 'R' : U[0];
  switch (L) {
    case 'L': return T_L;
    case 'C': return T_C;
    case 'D': return P.Zener ? T_ZEN : T_D;
    case 'Z': return T_ZEN;
    case 'Q': return T_TR;
    case 'F': return T_FET;
    case 'U': return T_IC;
    case 'J': return T_J;
    case 'P': return T_PHO;
    default: return R_Or_Link();
  }
}

// The role a pin's name gives for a part of the type.
Role Role_Of_Name(int Type, const std::string& Fn) {
  const std::string F = Upper(Fn);
  switch (Type) {
    case T_D: case T_ZEN: case T_IC:
      if (F == "A" || F == "+" || F == "ANODE") return Role::Anode;
      if (F == "K" || F == "-" || F == "CATHODE") return Role::Cathode;
      break;
    case T_TR:
      if (F == "C" || F == "COLLECTOR") return Role::Collector;
      if (F == "B" || F == "BASE") return Role::Base;
      if (F == "E" || F == "EMITTER") return Role::Emitter;
      break;
    case T_FET:
      if (F == "D" || F == "DRAIN") return Role::Drain;
      if (F == "G" || F == "GATE") return Role::Gate;
      if (F == "S" || F == "SOURCE") return Role::Source;
      break;
    default: break;
  }
  return Role::None;
}

// Roles by pin number where the data name none: diodes as the schematic
// symbols number them (1 cathode, 2 anode), the others in the board file's
// order.
Role Role_Of_Number(int Type, const std::string& Num) {
  const int N = std::atoi(Num.c_str());
  switch (Type) {
    case T_D: case T_ZEN: case T_IC: return N == 1 ? Role::Cathode : N == 2 ? Role::Anode : Role::None;
    case T_TR: {
      const Role R[] = {Role::Collector, Role::Base, Role::Emitter};
      return N >= 1 && N <= 3 ? R[N - 1] : Role::None;
    }
    case T_FET: {
      const Role R[] = {Role::Drain, Role::Gate, Role::Source};
      return N >= 1 && N <= 3 ? R[N - 1] : Role::None;
    }
    case T_PHO: case T_RLY: {
      const Role R[] = {Role::In_Plus, Role::In_Minus, Role::Out_Plus, Role::Out_Minus};
      return N >= 1 && N <= 4 ? R[N - 1] : Role::None;
    }
    default: return Role::None;
  }
}

// The roles of a type's pins in step order: Pin1, Pin2, then the guards.
std::vector<Role> Step_Roles(int Type) {
  switch (Type) {
    case T_D: case T_IC: return {Role::Anode, Role::Cathode};
    case T_ZEN: return {Role::Cathode, Role::Anode};
    case T_TR: return {Role::Collector, Role::Emitter, Role::Base};
    case T_FET: return {Role::Drain, Role::Source, Role::Gate};
    // Output across Pin1 and the first guard, input across Pin2 and the second.
    case T_PHO: case T_RLY: return {Role::Out_Plus, Role::In_Plus, Role::Out_Minus, Role::In_Minus};
    default: return {};
  }
}

std::string Value_Text(double V, const char* Unit) {
  char B[48];
  std::snprintf(B, sizeof B, "%g %s", V, Unit);
  return B;
}

// An R/C step's settling: five time constants, in the step's 10 ms units; none
// below 10 ms.
int Settle_Delay(double Tau_S) {
  if (Tau_S * 5 < 0.01) return 0;
  return static_cast<int>(std::min(std::ceil(Tau_S * 5 / 0.01), 30000.0));
}

// Combined value of parts in parallel: conductances add for R and L, capacitances for C.
double Parallel_Value(int Type, const std::vector<double>& V) {
  double S = 0;
  for (double X : V) S += Type == T_C ? X : 1 / X;
  return Type == T_C ? S : 1 / S;
}

}  // namespace

bool Generate(const Netlist& In, const Gen_Options& O, Program_Data* P, Coverage* C, Error* E) {
  Netlist N = In;
  if (!N.Has_Nails) {
    int K = 1;
    for (Net& X : N.Nets) X.Nail = K++;
    N.Nails = Nail_Source::Default;
  }
  int Highest = 0;
  for (const Net& X : N.Nets) Highest = std::max(Highest, X.Nail);
  int Points = O.Points > 0 ? O.Points : N.Points > 0 ? N.Points : Highest;
  if (O.Points > 0)
    for (const Net& X : N.Nets)
      if (X.Nail > O.Points) {
        *E = {N.File, X.Line, "point " + std::to_string(X.Nail) + " of net " + X.Name + " is beyond the board's " +
                                  std::to_string(O.Points) + " points"};
        return false;
      }
  const int Groups = std::clamp(N.Groups, 1, 20);
  if (Points * Groups > 1024) {
    *E = {N.File, 0, std::to_string(Groups) + " boards of " + std::to_string(Points) +
                         " fixture points: the tester has 1024"};
    return false;
  }
  if (Points < 1) Points = 1;

  // Each part's type, value, nets in step order, or why it is not tested.
  std::vector<Item> Items(N.Parts.size());
  for (std::size_t I = 0; I < N.Parts.size(); ++I) {
    const Part& Pt = N.Parts[I];
    Item& It = Items[I];
    for (const Pin& Pn : Pt.Pins)
      if (N.Net_Index(Pn.Net) < 0) {
        *E = {Pt.File, Pt.Line, "part " + Pt.Ref + " is on net " + Pn.Net + ", which the netlist does not have"};
        return false;
      }
    // The value of a part whose kind or prefix names a passive one.
    if (Pt.Has_Num) {
      It.Value = Pt.Num;
      It.Has_Value = true;
    }
    const int Guess = Type_Of(Pt, 1, false);
    const bool Passive = Guess == T_R || Guess == T_C || Guess == T_L;
    if (Passive && !It.Has_Value && !Pt.Value.empty()) {
      if (!Parse_Design_Value(Pt.Value, &It.Value)) {
        *E = {Pt.File, Pt.Line, "value " + Pt.Value + " of " + Pt.Ref + " does not parse"};
        return false;
      }
      It.Has_Value = true;
    }
    It.Type = Type_Of(Pt, It.Value, It.Has_Value);
    // The FET routine holds the gate at the guard: an enhancement MOSFET is off
    // there and reads beyond every range. Its body diode is read instead (below);
    // without a channel type the step is written masked.
    It.Masked = Pt.Kind == "m";
    if (It.Masked) It.Mask_Why = "an enhancement MOSFET, off with its gate on the guard";
    // A diode whose forward voltage lies outside a diode step's tolerance of the
    // usual standard (an LED), or that is named an LED: the standard is learnt.
    if (It.Type == T_D) {
      const double Tol = Setup.Sys.Tol_Hi[Tol_Class(T_D)] / 100.0;
      It.Learn_Std = (Pt.Forward_V > 0 && std::fabs(Pt.Forward_V / DIODE_STD - 1) > Tol) ||
                     Upper(Pt.Model).find("LED") != std::string::npos ||
                     Upper(Pt.Value).find("LED") != std::string::npos;
    }
    It.Polarity = Pt.Polarity;
    It.Tol_Low = Pt.Tol_Low;
    It.Tol_Hi = Pt.Tol_Hi;
    It.Zener_V = Pt.Zener_V;
    if (It.Type == T_ZEN && It.Zener_V == 0) {
      It.Zener_V = Zener_Voltage_Of(Pt.Value);
      if (It.Zener_V == 0) It.Zener_V = Zener_Voltage_Of(Pt.Model);
    }
    if (Pt.Pins.empty()) {
      It.Why = Reason::Not_Connected;
      continue;
    }
    if (static_cast<int>(Pt.Pins.size()) != Pins_Of(It.Type)) {
      It.Why = Reason::No_Routine;
      It.Detail = std::string(T_Mode[It.Type]) + " of " + std::to_string(Pt.Pins.size()) + " pins";
      continue;
    }
    // Pins in step order by their roles.
    const std::vector<Role> Want = Step_Roles(It.Type);
    if (Want.empty()) {
      for (const Pin& Pn : Pt.Pins) It.Pin_Net.push_back(N.Net_Index(Pn.Net));
    } else {
      std::vector<Role> Have;
      for (const Pin& Pn : Pt.Pins) {
        Role R = Pn.R;
        if (R == Role::None && !Pn.Function.empty()) R = Role_Of_Name(It.Type, Pn.Function);
        if (R == Role::None) R = Role_Of_Number(It.Type, Pn.Name);
        Have.push_back(R);
      }
      for (Role W : Want) {
        const auto F = std::find(Have.begin(), Have.end(), W);
        if (F == Have.end() || std::count(Have.begin(), Have.end(), W) != 1) {
          It.Pin_Net.clear();
          break;
        }
        It.Pin_Net.push_back(N.Net_Index(Pt.Pins[F - Have.begin()].Net));
      }
      if (It.Pin_Net.empty()) {
        It.Why = Reason::No_Routine;
        It.Detail = "the roles of its pins are not known";
        continue;
      }
    }
    // An enhancement MOSFET of known channel: a diode step across its body
    // diode (source to drain for N-channel, drain to source for P-channel),
    // the gate on the guard so that the channel stays off.
    if (Pt.Kind == "m" && (It.Polarity == 'n' || It.Polarity == 'p') && It.Pin_Net.size() == 3) {
      const int Drain = It.Pin_Net[0], Source = It.Pin_Net[1], Gate = It.Pin_Net[2];
      It.Type = T_D;
      It.Pin_Net = It.Polarity == 'n' ? std::vector<int>{Source, Drain} : std::vector<int>{Drain, Source};
      It.Guards = {Gate};
      It.Masked = false;
      It.Mask_Why.clear();
    }
    std::string Unnailed;
    for (int Ni : It.Pin_Net)
      if (N.Nets[Ni].Nail == 0 && Unnailed.find(N.Nets[Ni].Name) == std::string::npos)
        Unnailed += (Unnailed.empty() ? "" : ", ") + N.Nets[Ni].Name;
    if (!Unnailed.empty()) {
      It.Why = Reason::No_Nail;
      It.Detail = Unnailed;
      continue;
    }
    if ((It.Type == T_R || It.Type == T_C || It.Type == T_L) && !It.Has_Value) {
      It.Why = Reason::No_Value;
      continue;
    }
    for (const Value_Range& R : Ranges)
      if (R.Type == It.Type && (It.Value < R.Lo || It.Value > R.Hi)) {
        It.Why = Reason::Out_Of_Range;
        It.Detail = Value_Text(It.Value, R.Unit);
      }
    if (It.Type == T_ZEN && It.Zener_V * 100 > 65535) {
      It.Why = Reason::Out_Of_Range;
      It.Detail = Value_Text(It.Zener_V, "V");
    }
  }

  // Two-pin parts between the same two nets: one step for the group.
  std::vector<int> Lead(Items.size(), -1);  // the part whose step tests this one
  std::vector<std::vector<int>> Members(Items.size());
  std::map<std::pair<int, int>, std::vector<int>> Pairs;
  for (std::size_t I = 0; I < Items.size(); ++I) {
    const Item& It = Items[I];
    if (It.Why != Reason::None || It.Pin_Net.size() != 2) continue;
    if (!(It.Type == T_R || It.Type == T_C || It.Type == T_L || It.Type == T_D || It.Type == T_ZEN || It.Type == T_J))
      continue;
    const int A = std::min(It.Pin_Net[0], It.Pin_Net[1]), B = std::max(It.Pin_Net[0], It.Pin_Net[1]);
    Pairs[{A, B}].push_back(static_cast<int>(I));
  }
  std::vector<int> Step_Type(Items.size(), -1);
  std::vector<bool> Combined(Items.size(), false);
  std::vector<double> Step_Value(Items.size(), 0);
  std::vector<int> Step_Delay(Items.size(), 0);  // in 10 ms
  std::vector<std::vector<int>> Valued_By(Items.size());  // the parts whose values make a group's standard
  for (auto& [Key, G] : Pairs) {
    if (G.size() < 2) continue;
    std::vector<int> Rs, Ls, Cs, Ds, Js;
    for (int I : G) {
      const int T = Items[I].Type;
      (T == T_R ? Rs : T == T_L ? Ls : T == T_C ? Cs : T == T_J ? Js : Ds).push_back(I);
    }
    auto Values = [&](const std::vector<int>& V) {
      std::vector<double> R;
      for (int I : V) R.push_back(Items[I].Value);
      return R;
    };
    int Head = -1, Type = -1, Valued = 0;  // parts whose values make the standard
    double Value = 0;
    std::vector<int> Covered;  // tested by the step (the others are not)
    std::vector<int> Own;      // tested by steps of their own
    int Delay = 0;
    int Cr_Head = -1;  // the capacitors' own C/R step beside an R/C step (or C beside a diode)
    int Cr_Type = T_C_PAR_R;
    double Cr_Value = 0;
    std::vector<int> Cr_Members;
    if (!Js.empty()) {
      Head = Js[0];
      Type = T_J;
      Covered = Js;
    } else if (!Ls.empty() && !Cs.empty()) {
      // L and C across each other: no routine measures the pair.
      for (int I : G) {
        Items[I].Why = Reason::Parallel;
        Items[I].Detail = "L/C";
      }
    } else if (!Ls.empty()) {
      Head = Ls[0];
      Type = Rs.empty() ? T_L : T_L_PAR_R;
      Value = Parallel_Value(T_L, Values(Ls));
      Valued = static_cast<int>(Ls.size());
      Covered = Ls;
      Covered.insert(Covered.end(), Rs.begin(), Rs.end());
    } else if (!Rs.empty() && !Cs.empty() &&
               Parallel_Value(T_R, Values(Rs)) * Parallel_Value(T_C, Values(Cs)) > SETTLE_MAX_S) {
      // A resistance across a capacitance too large to settle within a step: the
      // capacitance is measured, the resistors are not tested.
      Head = Cs[0];
      Type = T_C_PAR_R;
      Value = Parallel_Value(T_C, Values(Cs));
      Valued = static_cast<int>(Cs.size());
      Covered = Cs;
    } else if (!Rs.empty()) {
      Head = Rs[0];
      Type = Cs.empty() ? T_R : T_R_PAR_C;
      Value = Parallel_Value(T_R, Values(Rs));
      Valued = static_cast<int>(Rs.size());
      Covered = Rs;
      Covered.insert(Covered.end(), Cs.begin(), Cs.end());
      // The reading settles after some time constants of the capacitance across.
      if (!Cs.empty()) Delay = Settle_Delay(Value * Parallel_Value(T_C, Values(Cs)));
      // A diode across resistors of DIODE_ACROSS_OHM or more: the diode step's current
      // mostly takes the diode, so the diode has a step of its own as well.
      if (Ls.empty() && Value >= DIODE_ACROSS_OHM) Own = Ds;
      // The capacitance across, settling within a step: a C/R step of its own.
      if (!Cs.empty() && Ds.empty()) {
        Own.push_back(Cs[0]);
        Cr_Head = Cs[0];
        Cr_Value = Parallel_Value(T_C, Values(Cs));
        Cr_Members = Cs;
      }
    } else if (!Ds.empty()) {
      // A capacitor across a diode: the diode's step. A capacitance of
      // CAP_BESIDE_DIODE_F or more gets a C step of its own as well (the C
      // routine's small drive leaves the junction off); a smaller one is not tested.
      Head = Ds[0];
      Type = Items[Head].Type;
      Covered = Ds;
      if (!Cs.empty() && Parallel_Value(T_C, Values(Cs)) >= CAP_BESIDE_DIODE_F) {
        Own.push_back(Cs[0]);
        Cr_Head = Cs[0];
        Cr_Type = T_C;
        Cr_Value = Parallel_Value(T_C, Values(Cs));
        Cr_Members = Cs;
      }
    } else {
      Head = Cs[0];
      Type = T_C;
      Value = Parallel_Value(T_C, Values(Cs));
      Valued = static_cast<int>(Cs.size());
      Covered = Cs;
    }
    for (int I : G) {
      for (int J : G)
        if (J != I) Members[I].push_back(J);
      if (Head < 0) continue;
      if (std::find(Own.begin(), Own.end(), I) != Own.end()) {
        Lead[I] = I;
      } else if (std::find(Covered.begin(), Covered.end(), I) != Covered.end()) {
        Lead[I] = Head;
      } else {
        Items[I].Why = Reason::Parallel;
        Items[I].Detail = N.Parts[Head].Ref;
      }
    }
    // A part with a step of its own is no member of the combination.
    for (int I : G) {
      auto& M = Members[I];
      if (std::find(Own.begin(), Own.end(), I) != Own.end())
        M.clear();
      else
        M.erase(std::remove_if(M.begin(), M.end(),
                               [&](int J) { return std::find(Own.begin(), Own.end(), J) != Own.end(); }),
                M.end());
    }
    if (Cr_Head >= 0) {
      Step_Type[Cr_Head] = Cr_Type;
      Step_Value[Cr_Head] = Cr_Value;
      Valued_By[Cr_Head] = Cr_Members;
      for (int I : Cr_Members) {
        Lead[I] = Cr_Head;
        if (I != Cr_Head) Items[I].Why = Reason::None;
        if (Cr_Members.size() > 1) Combined[I] = true;
      }
      for (int I : G) {  // the resistors and capacitors: one combination in the report
        Members[I].clear();
        for (int J : G)
          if (J != I) Members[I].push_back(J);
      }
    }
    if (Head >= 0) {
      Step_Delay[Head] = Delay;
      Step_Type[Head] = Type;
      Step_Value[Head] = Value;
      if (Type == T_L || Type == T_L_PAR_R) Valued_By[Head] = Ls;
      else if (Type == T_C || Type == T_C_PAR_R) Valued_By[Head] = Cs;
      else if (Type == T_R || Type == T_R_PAR_C) Valued_By[Head] = Rs;
      if (Valued > 1)
        for (int I : Covered) Combined[I] = true;
    }
  }

  // A resistor and an inductor in series through a net without a nail that no
  // other part touches: one R+L step across their outer nets, the resistor's value.
  std::vector<int> Series_Of(Items.size(), -1);
  for (std::size_t Ni = 0; Ni < N.Nets.size(); ++Ni) {
    if (N.Nets[Ni].Nail != 0) continue;
    std::vector<int> On;
    for (std::size_t I = 0; I < N.Parts.size(); ++I)
      for (const Pin& Pn : N.Parts[I].Pins)
        if (N.Net_Index(Pn.Net) == static_cast<int>(Ni)) {
          On.push_back(static_cast<int>(I));
          break;
        }
    if (On.size() != 2) continue;
    int R = On[0], L = On[1];
    if (Items[R].Type == T_L) std::swap(R, L);
    auto Ready = [&](int I, int Type) {
      const Item& It = Items[I];
      return It.Type == Type && It.Why == Reason::No_Nail && It.Detail == N.Nets[Ni].Name && It.Has_Value &&
             It.Pin_Net.size() == 2 && It.Pin_Net[0] != It.Pin_Net[1];
    };
    if (!Ready(R, T_R) || !Ready(L, T_L)) continue;
    bool In_Range = true;
    for (const Value_Range& Rg : Ranges)
      if (Rg.Type == T_R && (Items[R].Value < Rg.Lo || Items[R].Value > Rg.Hi)) In_Range = false;
    if (!In_Range) continue;
    auto Outer = [&](int I) { return Items[I].Pin_Net[0] == static_cast<int>(Ni) ? Items[I].Pin_Net[1] : Items[I].Pin_Net[0]; };
    const int A = Outer(R), B = Outer(L);
    if (A == B) continue;
    // Two steps across the outer nets: R+L with the resistor's value, L+R with the inductor's.
    Items[R].Pin_Net = {A, B};
    Items[L].Pin_Net = {A, B};
    for (int I : {R, L}) {
      Items[I].Why = Reason::None;
      Items[I].Detail.clear();
    }
    Step_Type[R] = T_R_SER_L;
    Step_Value[R] = Items[R].Value;
    Step_Type[L] = T_L_SER_R;
    Step_Value[L] = Items[L].Value;
    Lead[R] = R;
    Lead[L] = L;
    Series_Of[R] = L;
    Series_Of[L] = R;
  }

  // Rules from the parts around each step.
  // The nets of each part (every pin), and the parts on each net.
  std::vector<std::vector<int>> On_Net(N.Nets.size());
  std::vector<std::vector<int>> Nets_Of(N.Parts.size());
  for (std::size_t I = 0; I < N.Parts.size(); ++I)
    for (const Pin& Pn : N.Parts[I].Pins) {
      const int Ni = N.Net_Index(Pn.Net);
      if (std::find(Nets_Of[I].begin(), Nets_Of[I].end(), Ni) != Nets_Of[I].end()) continue;
      Nets_Of[I].push_back(Ni);
      On_Net[Ni].push_back(static_cast<int>(I));
    }
  auto Other_Net = [&](int I, int Ni) {  // a two-net part's other net, -1 when not on Ni
    const auto& V = Nets_Of[I];
    if (V.size() != 2) return -1;
    return V[0] == Ni ? V[1] : V[1] == Ni ? V[0] : -1;
  };
  auto Is_Cap = [&](int I) { return Items[I].Type == T_C && Items[I].Has_Value; };
  std::vector<bool> Base_Net(N.Nets.size(), false);
  for (std::size_t I = 0; I < Items.size(); ++I)
    if (Items[I].Type == T_TR && Items[I].Pin_Net.size() == 3) Base_Net[Items[I].Pin_Net[2]] = true;
  // A store in a path between two nets: across them, or with one more part
  // of two nets in series.
  auto Store_Path = [&](int A, int B, int Self) {
    for (int J : On_Net[A]) {
      if (J == Self || !Is_Cap(J) || Items[J].Value < SEMI_STORE_F) continue;
      const int X = Other_Net(J, A);
      if (X == B) return true;
      for (int K : On_Net[X])
        if (K != J && K != Self && Other_Net(K, X) == B) return true;
    }
    return false;
  };
  for (std::size_t I = 0; I < Items.size(); ++I) {
    Item& It = Items[I];
    if (It.Why != Reason::None || (Lead[I] >= 0 && Lead[I] != static_cast<int>(I))) continue;
    // A zener on a transistor's base: the base junction and what lies behind it
    // carry the test current below the breakdown, which the step never reaches.
    // A diode step across its forward junction, its standard learnt.
    if (It.Type == T_ZEN && (Step_Type[I] < 0 || Step_Type[I] == T_ZEN) && It.Pin_Net.size() == 2 &&
        (Base_Net[It.Pin_Net[0]] || Base_Net[It.Pin_Net[1]])) {
      It.Type = T_D;
      if (Step_Type[I] >= 0) Step_Type[I] = T_D;
      std::swap(It.Pin_Net[0], It.Pin_Net[1]);
      It.Learn_Std = true;
    }
    const int Type = Step_Type[I] >= 0 ? Step_Type[I] : It.Type;
    if ((Type == T_TR || Type == T_D || Type == T_ZEN || (Type == T_R && Step_Type[I] < 0)) &&
        (Store_Path(It.Pin_Net[0], It.Pin_Net[1], static_cast<int>(I)) ||
         Store_Path(It.Pin_Net[1], It.Pin_Net[0], static_cast<int>(I))))
      It.Delay = std::max(It.Delay, SEMI_STORE_DELAY);
    if (Type == T_R && Step_Type[I] < 0) {
      // A third net that parts from both ends reach: the parallel path through
      // it is guarded.
      const int A = It.Pin_Net[0], B = It.Pin_Net[1];
      std::vector<bool> From_A(N.Nets.size(), false);
      for (int J : On_Net[A])
        if (J != static_cast<int>(I) && Other_Net(J, A) >= 0) From_A[Other_Net(J, A)] = true;
      for (int K : On_Net[B]) {
        const int X = K != static_cast<int>(I) ? Other_Net(K, B) : -1;
        if (X < 0 || X == A || !From_A[X] || N.Nets[X].Nail == 0 || It.Guards.size() >= 10) continue;
        if (std::find(It.Guards.begin(), It.Guards.end(), X) == It.Guards.end()) It.Guards.push_back(X);
      }
    }
    if (Type == T_TR) {
      // A store on the collector.
      double Store = 0;
      for (int J : On_Net[It.Pin_Net[0]])
        if (Is_Cap(J) && Other_Net(J, It.Pin_Net[0]) >= 0) Store = std::max(Store, Items[J].Value);
      if (Store >= STORE_F) {
        It.Vce = TR_VCE_STORE;
        It.Delay = STORE_DELAY;
      }
    } else if (Type == T_R) {
      // The fixture's loop beyond half the part's lower tolerance.
      const int Low = It.Tol_Low > 0 ? It.Tol_Low : Setup.Sys.Tol_Low[Tol_Class(T_R)];
      if (Step_Value[I] == 0 && It.Value > 0 && FIXTURE_LOOP_OHM / It.Value > Low / 200.0) It.Learn_Std = true;
      // Capacitors from both of its nets to a third net lie in series across it:
      // the reading settles as with that capacitance across it.
      double Across = 0;
      const int A = It.Pin_Net[0], B = It.Pin_Net[1];
      std::map<int, std::pair<double, double>> Third;  // net: capacitance to A, to B
      for (int Side = 0; Side < 2; ++Side)
        for (int J : On_Net[Side == 0 ? A : B]) {
          const int X = Is_Cap(J) ? Other_Net(J, Side == 0 ? A : B) : -1;
          if (X < 0 || X == A || X == B) continue;
          (Side == 0 ? Third[X].first : Third[X].second) += Items[J].Value;
        }
      for (const auto& [X, Cab] : Third)
        if (Cab.first > 0 && Cab.second > 0) Across += Cab.first * Cab.second / (Cab.first + Cab.second);
      if (Step_Value[I] == 0 && Across > 0) It.Delay = Settle_Delay(It.Value * Across);
      // On a transistor's base: the base junction takes a little of the test
      // current, a few per cent of the reading.
      if (Base_Net[It.Pin_Net[0]] || Base_Net[It.Pin_Net[1]]) It.Learn_Std = true;
    } else if (Type == T_C) {
      const double C_Val = Step_Type[I] >= 0 ? Step_Value[I] : It.Value;
      if (C_Val < SMALL_C_F) It.Learn_Std = true;
      // Behind a choke: an inductor joins one of its nets to a net with another
      // capacitor; at the measuring frequency the choke joins them, and the
      // reading holds that capacitor as well.
      for (int Ni : {It.Pin_Net[0], It.Pin_Net[1]})
        for (int L : On_Net[Ni]) {
          const int Far = Items[L].Type == T_L ? Other_Net(L, Ni) : -1;
          if (Far < 0) continue;
          for (int J : On_Net[Far])
            if (J != static_cast<int>(I) && Is_Cap(J)) It.Learn_Std = true;
        }
    } else if (Type == T_L) {
      // Capacitors from both of its nets to one third net: they carry the
      // measuring current around the choke, and no routine reads it.
      const int A = It.Pin_Net[0], B = It.Pin_Net[1];
      for (int J : On_Net[A]) {
        const int Third = Is_Cap(J) ? Other_Net(J, A) : -1;
        if (Third < 0 || Third == B) continue;
        for (int K : On_Net[B])
          if (K != J && Is_Cap(K) && Other_Net(K, B) == Third && !It.Masked) {
            It.Masked = true;
            It.Mask_Why = "capacitors " + N.Parts[J].Ref + " and " + N.Parts[K].Ref + " carry the measuring current around it";
          }
      }
    }
  }

  // The steps, in the order of the parts they test.
  P->Brd = BRD_VAL;
  std::strncpy(P->Brd.Name, Upper(N.Title).c_str(), 14);
  P->Brd.Name[14] = 0;
  P->Brd.Points = static_cast<int16_t>(Points);
  P->Brd.Groups = static_cast<int16_t>(Groups);
  P->Steps.clear();
  P->Jumpers.clear();
  std::vector<int> Step_Of(Items.size(), 0);
  for (std::size_t I = 0; I < Items.size(); ++I) {
    Item& It = Items[I];
    if (It.Why != Reason::None) continue;
    if (Lead[I] >= 0 && Lead[I] != static_cast<int>(I)) continue;
    const int Type = Step_Type[I] >= 0 ? Step_Type[I] : It.Type;
    const double Value = Step_Type[I] >= 0 && Type != T_J && Type != T_D && Type != T_ZEN ? Step_Value[I] : It.Value;
    if (P->Steps.size() >= MAX_STEP) {
      *E = {N.File, 0, "more than " + std::to_string(MAX_STEP) + " steps"};
      return false;
    }
    S_DATA S;
    Init_One_Step(&S);
    std::strncpy(S.Part_No, Upper(N.Parts[I].Ref).c_str(), 8);
    S.Part_No[8] = 0;
    S.Sts.Mode = static_cast<uint16_t>(Type);
    S.Pin1 = static_cast<int16_t>(N.Nets[It.Pin_Net[0]].Nail);
    S.Pin2 = static_cast<int16_t>(N.Nets[It.Pin_Net[1]].Nail);
    for (std::size_t G = 2; G < It.Pin_Net.size(); ++G)
      S.Guard[G - 2] = static_cast<int16_t>(N.Nets[It.Pin_Net[G]].Nail);
    for (std::size_t G = 0; G < It.Guards.size() && It.Pin_Net.size() == 2; ++G)
      S.Guard[G] = static_cast<int16_t>(N.Nets[It.Guards[G]].Nail);
    switch (Type) {
      case T_J: S.Act.Val = S.Std.Val = P->Brd.Jumper; break;
      case T_D:
        S.Act.Val = DIODE_STD;
        S.Std.Val = It.Learn_Std ? 0 : DIODE_STD;
        break;
      case T_ZEN:
        if (It.Zener_V > 0) {
          S.Act.Zen.V_fr = S.Std.Zen.V_fr = 700;
          S.Act.Zen.V_zen = S.Std.Zen.V_zen = static_cast<uint16_t>(It.Zener_V * 100 + 0.5);
        }
        break;
      case T_TR:
        S.Sts.Flag = It.Polarity == 'p' ? 3 : It.Polarity == 'n' ? 2 : 0;
        S.Act.Tr.V_be = S.Std.Tr.V_be = 70;
        S.Act.Tr.V_bc = S.Std.Tr.V_bc = 70;
        S.Act.Tr.V_ce = S.Std.Tr.V_ce = static_cast<int8_t>(It.Vce > 0 ? It.Vce : TR_VCE_STD);
        break;
      // A relay's coil is driven with 10 mA, enough to pull it in, and its
      // contact judged by a limit; a photo-coupler's LED gets the routine's
      // 5 mA (Act 0), and its standard, like a FET's and an IC pin's, is
      // learnt on the board.
      case T_RLY:
        S.Act.Val = RLY_DRIVE;
        S.Std.Val = RLY_CONTACT_STD;
        break;
      case T_FET: case T_PHO: case T_IC: break;
      default: S.Act.Val = S.Std.Val = static_cast<float>(Value); break;
    }
    const int K = Tol_Class(Type);
    S.Tol_Low = static_cast<uint8_t>(Setup.Sys.Tol_Low[K]);
    S.Tol_Hi = static_cast<uint8_t>(Setup.Sys.Tol_Hi[K]);
    // The parts' own tolerance when every part of the standard gives one (the
    // widest of them), else the class's.
    if (Valued_Type(Type)) {
      const std::vector<int> By = Valued_By[I].empty() ? std::vector<int>{static_cast<int>(I)} : Valued_By[I];
      int Lo = 0, Hi = 0;
      bool All = true;
      for (int J : By) {
        All = All && Items[J].Tol_Low > 0 && Items[J].Tol_Hi > 0;
        Lo = std::max(Lo, Items[J].Tol_Low);
        Hi = std::max(Hi, Items[J].Tol_Hi);
      }
      if (All) {
        S.Tol_Low = static_cast<uint8_t>(Lo);
        S.Tol_Hi = static_cast<uint8_t>(Hi);
      }
    }
    if (Type == T_RLY) {
      S.Tol_Low = 0;
      S.Tol_Hi = 100;
    }
    S.Rep = 1;
    if (Step_Delay[I] > 0 || It.Delay > 0) S.Delay = static_cast<int16_t>(std::max(Step_Delay[I], It.Delay));
    if (It.Masked) S.Sts.Mask = 1;
    Std_To_Mode_Range(&S);
    // A standard learnt on the good board, the ranges those of the design value.
    if (It.Learn_Std && Type == T_ZEN) S.Std.Zen.V_fr = S.Std.Zen.V_zen = 0;
    if (It.Learn_Std && Type != T_D && Type != T_ZEN) S.Std.Val = 0;
    if (Type == T_TR) S.Act.Tr.V_ib = S.Std.Tr.V_ib;
    P->Steps.push_back(S);
    Step_Of[I] = static_cast<int>(P->Steps.size());
    if (Type == T_J && S.Pin1 != S.Pin2 && P->Jumpers.size() < 200) {
      bool Dup = false;
      for (const J_PIN& J : P->Jumpers)
        Dup = Dup || (J.Pin1 == S.Pin1 && J.Pin2 == S.Pin2) || (J.Pin1 == S.Pin2 && J.Pin2 == S.Pin1);
      if (!Dup) P->Jumpers.push_back({S.Pin1, S.Pin2});
    }
  }
  P->Brd.Steps = static_cast<uint16_t>(P->Steps.size());

  // The coverage.
  *C = Coverage();
  C->File = N.File;
  C->Nails = N.Nails;
  for (std::size_t I = 0; I < Items.size(); ++I) {
    const Item& It = Items[I];
    Part_Cover Pc;
    Pc.Ref = N.Parts[I].Ref;
    const int Own = Lead[I] >= 0 ? Lead[I] : static_cast<int>(I);
    const int Type = Step_Type[Own] >= 0 ? Step_Type[Own] : It.Type;
    Pc.Type = Type >= 0 ? T_Mode[Type] : "";
    Pc.Why = It.Why;
    Pc.Detail = It.Detail;
    if (Pc.Why == Reason::None) Pc.Step = Step_Of[Own];
    if (Pc.Why == Reason::None && Items[Own].Masked) {
      Pc.Why = Reason::No_Routine;
      Pc.Detail = Items[Own].Mask_Why + ": step " + std::to_string(Pc.Step) + " masked";
      Pc.Step = 0;
    }
    for (int J : Members[I]) Pc.With.push_back(N.Parts[J].Ref);
    Pc.Combined = Combined[I] && Pc.Step > 0;
    Pc.Own_Step = Pc.Step > 0 && !Members[I].empty();
    for (int J : Members[I]) {
      const int Oj = Lead[J] >= 0 ? Lead[J] : J;
      if (Oj == Own || Items[J].Why != Reason::None) Pc.Own_Step = false;
    }
    if (Series_Of[I] >= 0) Pc.Series.push_back(N.Parts[Series_Of[I]].Ref);
    if (Pc.Step > 0) ++C->Tested;
    C->Parts.push_back(Pc);
  }
  for (const Net& X : N.Nets) {
    C->Nets.push_back({X.Name, X.Nail});
    if (X.Nail) ++C->Nailed;
  }
  return true;
}

void Install_Program(const Program_Data& P) {
  Clear_All_Data();
  Setup.Brd = P.Brd;
  for (std::size_t I = 0; I < P.Steps.size(); ++I) {
    if (I > 0) Step_Head[I] = Alloc_Step();
    *Step_Head[I] = P.Steps[I];
  }
  Setup.Brd.Steps = static_cast<uint16_t>(P.Steps.size());
  std::size_t K = 0;
  for (; K < P.Jumpers.size(); ++K) Jump_Table[K] = P.Jumpers[K];
  Jump_Table[K] = {-1, -1};
}

std::string Coverage_Text(const Coverage& C) {
  std::string T;
  char B[256];
  int Parts = static_cast<int>(C.Parts.size()), Nets = static_cast<int>(C.Nets.size());
  std::snprintf(B, sizeof B, "Coverage of %s: %d parts, %d tested; %d nets, %d nailed\n", C.File.c_str(), Parts,
                C.Tested, Nets, C.Nailed);
  T += B;
  T += "Parts:\n";
  for (const Part_Cover& P : C.Parts) {
    std::string Line = "  " + P.Ref;
    Line.resize(std::max<std::size_t>(Line.size() + 1, 12), ' ');
    Line += P.Type.empty() ? "-" : P.Type;
    Line.resize(std::max<std::size_t>(Line.size() + 1, 18), ' ');
    std::string With;
    for (const std::string& W : P.With) With += (With.empty() ? "" : ", ") + W;
    switch (P.Why) {
      case Reason::None:
        Line += "step " + std::to_string(P.Step);
        if (!With.empty())
          Line += " (in parallel with " + With +
                  (P.Own_Step ? ": measured across it)" : P.Combined ? ": one step, the combined value)" : ": one step)");
        for (const std::string& W : P.Series) Line += " (in series with " + W + ": measured across both)";
        break;
      case Reason::No_Nail: Line += "not tested: no nail on " + P.Detail; break;
      case Reason::Parallel:
        Line += "not tested: in parallel with " + With + (P.Detail == "L/C" ? ", no routine measures L and C across each other" : ", which no guard separates; the step of " + P.Detail + " measures them together");
        break;
      case Reason::No_Routine: Line += "not tested: no measuring routine" + (P.Detail.empty() ? std::string() : " (" + P.Detail + ")"); break;
      case Reason::Out_Of_Range: Line += "not tested: value " + P.Detail + " outside every range"; break;
      case Reason::No_Value: Line += "not tested: no value"; break;
      case Reason::Not_Connected: Line += "not tested: on no net"; break;
    }
    T += Line + "\n";
  }
  T += "Nets:\n";
  for (const Net_Cover& N : C.Nets) {
    std::string Line = "  " + N.Name;
    Line.resize(std::max<std::size_t>(Line.size() + 1, 20), ' ');
    Line += N.Point ? "point " + std::to_string(N.Point) : std::string("no nail");
    T += Line + "\n";
  }
  if (C.Nails == Nail_Source::Default)
    T += "No nail map or test points: the nets have fixture points 1, 2, ... in the netlist's order (above).\n";
  return T;
}

}  // namespace gen

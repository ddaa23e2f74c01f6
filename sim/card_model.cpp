#include "sim/card_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "analog/recent.h"
#include "sim/meas_card.h"
#include "sim/switch_cards.h"

namespace sim {

namespace {
constexpr double Count_V = 5.0 / 32767.0;   // one A/D count
constexpr double Dac_Step = 0.0097;         // coarse DC DAC step
constexpr double Fine_Step = 0.000097;      // fine DAC step
constexpr double R_Out = 10.0;              // S driver output resistance (CV)
constexpr double Compliance = 10.0;         // driver output limit, volts
constexpr double Current_Limit = 0.05;      // driver output limit, amperes
constexpr double Contact = 0.1;             // relay contact
constexpr double Sense_Hold = 1e6;          // unconnected sense line to its force line
constexpr double Tau = 0.0044;              // integrator time constant
constexpr double Drive_Pole = 31500.0;      // AC drive roll-off
constexpr double Gain_Tbl[4] = {1.0 / 3, 1, 5, 10};
constexpr double Two_Over_Pi = 0.63661977236758134;
constexpr double Hv_Current = 2e-3;         // high-voltage test source
constexpr VTime Lazy_Span = 50 * plat::Ps_Per_Us;  // charging left for a later access, at most
constexpr double Trial_Step = 1e-7;                 // seconds: the step that tells a circuit at rest
constexpr double Rest_Voltage = 1e-6, Rest_Current = 1e-9;  // a capacitor / inductor with no charge left
constexpr double Rest_Charge = std::min(Rest_Voltage, Rest_Current);  // either kind, for the build inputs
constexpr int Keep_Built_Nodes = 64;                // circuits this large are kept for reuse
constexpr std::size_t Keep_Built = 8;
// Bytes of the circuits kept, at most; a circuit counts its inputs, its map
// and Built_Node_Bytes a node (elements, pattern and both sets of factors of
// a board's sparse matrix take well under this).
constexpr std::size_t Keep_Built_Bytes = std::size_t{16} << 20;
constexpr std::size_t Built_Node_Bytes = 1024;
// The work charging may take, in solves (Newton iterations and solves with
// kept factors): a credit of at most Charge_Budget, earned back at
// Charge_Rate a second of tester time. A circuit whose step control cannot
// settle (a solution that jumps with the step length keeps the step at its
// floor in every interval) would otherwise crawl through each interval the
// program waits. The boards of the tests need at most about 100 000 at this
// rate (a burst of about 28 000 between two changes of the settings).
constexpr long Charge_Budget = 200000;
constexpr double Charge_Rate = 1e6;
// The work of every solve, in matrix entries touched (Circuit::Work): a
// credit of at most Effort_Budget, earned at Effort_Rate a second of tester
// time: about 10 ns of host time an entry, so at most about 20 s of host
// time at once and 40 s a second of tester time. The demo board's run takes
// about 1e6 a second of tester time, a board of 3000 parts about 1e9, the
// pair scan of open/short learning on the 2000-part ladder about 2e9 (at
// 1e9 the card gave up there, and every pair read full scale on both
// channels: about 10 ohm, a false short).
constexpr double Effort_Budget = 2e9;
constexpr double Effort_Rate = 4e9;

double Param(const std::map<std::string, double>& P, const char* K, double Def) {
  auto It = P.find(K);
  return It == P.end() ? Def : It->second;
}
}  // namespace

void Card_Model::Cc_Source::Stamp(Circuit& C, int At, double I, double Ac, double Lim) {
  Node = At;
  I_Set = I;
  V_Lim = Lim;
  V_Idx = -1;
  if (!Clip) {
    C.Add_I(0, Node, I_Set, Ac);
    C.Add_R(Node, 0, 1e8);
  } else {
    int Src = C.New_Node();
    V_Idx = C.Add_V(Src, 0, Clip * V_Lim);
    C.Add_R(Src, Node, R_Out);
  }
}

int Card_Model::Cc_Source::Wanted(const Circuit& C) const {
  if (!Clip) {
    double V = C.V(Node);
    return std::fabs(V) <= V_Lim ? 0 : V > 0 ? 1 : -1;
  }
  // At its limit the current source takes back control once the load draws
  // more than the set current at the limit voltage.
  return C.I_V(V_Idx) * Clip <= I_Set * Clip ? Clip : 0;
}

void Card_Model::Cv_Source::Stamp(Circuit& C, int At, double V, double Ac, double Ro, double Lim) {
  Node = At;
  Level = V;
  R = Ro;
  I_Lim = Lim;
  V_Idx = -1;
  if (!Clip) {
    int Src = C.New_Node();
    V_Idx = C.Add_V(Src, 0, Level, Ac);
    C.Add_R(Src, Node, R);
  } else {
    C.Add_I(0, Node, Clip * I_Lim, 0);
    C.Add_R(Node, 0, 1e8);
  }
}

int Card_Model::Cv_Source::Wanted(const Circuit& C) const {
  if (!Clip) {
    double I = C.I_V(V_Idx);
    return std::fabs(I) <= I_Lim ? 0 : I > 0 ? 1 : -1;
  }
  // The voltage source takes back control once it would deliver less.
  return (Level - C.V(Node)) / R * Clip > I_Lim ? Clip : 0;
}

void Card_Model::Virtual_Ground::Stamp(Circuit& C, int At, double R_Ref, double R_m, double V_L, double I_L) {
  Node = At;
  Ref = R_Ref;
  Rm = R_m;
  V_Lim = V_L;
  I_Lim = I_L;
  V_Idx = -1;
  if (State == 0) {
    V_Idx = C.Add_V(Node, 0, Ref);
  } else if (State == 1 || State == -1) {
    int Out = C.New_Node();
    V_Idx = C.Add_V(Out, 0, State * V_Lim);
    C.Add_R(Out, Node, Rm);
  } else {
    C.Add_I(0, Node, (State > 0 ? 1 : -1) * I_Lim, 0);
    C.Add_R(Node, 0, 1e8);
  }
}

double Card_Model::Virtual_Ground::Rm_Volts(const Circuit& C) const {
  // The amplifier's current into its input node, through R_m.
  double I = V_Idx >= 0 ? C.I_V(V_Idx) : (State > 0 ? 1 : -1) * I_Lim;
  return -I * Rm;
}

int Card_Model::Virtual_Ground::Wanted(const Circuit& C) const {
  double I = V_Idx >= 0 ? C.I_V(V_Idx) : (State > 0 ? 1 : -1) * I_Lim;
  double Out = C.V(Node) + I * Rm;  // the amplifier output, below R_m
  if (State != 0) {
    // Saturated in the direction S: it keeps pushing while its input stays
    // on the far side of the reference.
    int S = State > 0 ? 1 : -1;
    if ((Ref - C.V(Node)) * S <= 0) return 0;
  }
  if (State != 2 && State != -2 && std::fabs(I) > I_Lim) return I > 0 ? 2 : -2;
  if ((State == 0 || State == 2 || State == -2) && std::fabs(Out) > V_Lim) return Out > 0 ? 1 : -1;
  return State;
}

void Card_Model::Reset_Limits() {
  Map_.S_Cc_Src.Clip = Map_.I_Cc_Src.Clip = Map_.Hv_Src.Clip = Map_.S_Cv_Src.Clip = 0;
  Map_.Vg.State = 0;
}

bool Card_Model::Update_States(bool Take) {
  bool Change = false;
  auto See = [&](bool On, int& State, const auto& Model) {
    if (!On) return;
    const int W = Model.Wanted(*Ckt_);
    if (W == State) return;
    Change = true;
    if (Take) State = W;
  };
  See(Map_.S_Cc_On, Map_.S_Cc_Src.Clip, Map_.S_Cc_Src);
  See(Map_.I_Cc_On, Map_.I_Cc_Src.Clip, Map_.I_Cc_Src);
  See(Map_.Hv_On, Map_.Hv_Src.Clip, Map_.Hv_Src);
  See(Map_.S_Cv_On, Map_.S_Cv_Src.Clip, Map_.S_Cv_Src);
  See(Map_.Vg_On, Map_.Vg.State, Map_.Vg);
  for (const Coil& K : Map_.Coils) {
    const double V = std::fabs(Ckt_->V(K.A) - Ckt_->V(K.B));
    const bool On = Relay_On_[K.No] ? V > K.Drop : V >= K.Pull;
    if (On == Relay_On_[K.No]) continue;
    Change = true;
    if (Take) Relay_On_[K.No] = On;
  }
  return Change;
}

Card_Model::Card_Model(Meas_Card* Card, Switch_Cards* Sw) : Card_(Card), Sw_(Sw) {
  Set_Charge_Credit(Charge_Budget, Charge_Rate);
  Set_Work_Credit(Effort_Budget, Effort_Rate);
}

void Card_Model::Set_Charge_Credit(long Budget, double Rate) {
  Credit_ = Credit_Budget_ = Budget;
  Credit_Rate_ = Rate;
}

void Card_Model::Set_Work_Credit(double Budget, double Rate) {
  Effort_ = Effort_Budget_ = Budget;
  Effort_Rate_ = Rate;
}

void Card_Model::Set_Board_Source(const void* Ctx, Boards_Fn Fn, int Groups) {
  Board_Ctx_ = Ctx;
  Boards_ = Fn;
  Groups_ = Groups;
  ++Board_Version_;
}

Card_Model::Key Card_Model::Current_Key() const {
  Key K{};
  K.Drv = Card_->Drv();
  K.Meter = Card_->Meter() & 0xE700;  // Imscale, GuadSel
  // The sine's frequency (its on/off switch only gates the phasors).
  double Hz = Card_->Sine_Hz();
  std::memcpy(&K.Sine, &Hz, sizeof Hz);
  K.Std_R = Card_->Std_R_Word() & 0xFF;
  for (int I = 0; I < 4; ++I) K.Dac[I] = Card_->Dac(4 + I);
  K.Relays = Sw_->Version();
  K.Board = Board_Version_;
  K.Fixture = Fixture_Closed_ ? Closings_ * 2 + 1 : 0;
  K.Discharge = Sw_->Discharge();
  K.Probe = Probe_;
  return K;
}

namespace {
// splitmix64: a uniform draw in [0, 1) from a generator's state.
double Uniform(uint64_t& State) {
  uint64_t Z = (State += 0x9E3779B97F4A7C15ull);
  Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
  Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
  Z ^= Z >> 31;
  return static_cast<double>(Z >> 11) * (1.0 / 9007199254740992.0);
}
}  // namespace

double Card_Model::Noise() {
  // Four uniforms summed to a unit-variance bell.
  double S = 0;
  for (int I = 0; I < 4; ++I) S += Uniform(Rng_) - 0.5;
  return S * 1.7320508075688772;
}

void Card_Model::Set_Fixture_Closed(bool Closed, VTime Now) {
  if (Closed == Fixture_Closed_) return;
  Sync(Now);
  Fixture_Closed_ = Closed;
  if (Closed) {
    // Every closing seats each nail afresh: its contact is drawn again.
    ++Closings_;
    Nail_U_.resize(Matrix_Points);
    for (double& U : Nail_U_) U = Uniform(Nail_Rng_);
  }
  Settings_Changed(Now);
}

double Card_Model::Nail_Factor(int Point) const {
  const double U = Point >= 0 && static_cast<std::size_t>(Point) < Nail_U_.size() ? Nail_U_[static_cast<std::size_t>(Point)] : 0.0;
  return 1 + Fix_.Spread * U;
}

double Card_Model::S_Ref_Volts() const {
  return (Card_->Dac(6) - 128) * Dac_Step + Card_->Dac(5) * Fine_Step + Err_.S_Dac_Zero;
}

double Card_Model::I_Ref_Volts() const { return (Card_->Dac(4) - 128) * Dac_Step + Err_.I_Dac_Zero; }

bool Card_Model::Hv_Channel(const Hv_Pin& H, int* Card, int* Ch) const {
  const int Slot = Sw_->Slot();
  if (Slot <= 0 || H.Pin < 1) return false;
  *Card = Slot - 1 + (H.Pin - 1) / 16;
  *Ch = (H.Pin - 1) % 16;
  return *Card < 16;
}

void Card_Model::Flatten() {
  Flat_.clear();
  Fix_Net_.assign(Matrix_Points, -1);
  Lifted_.assign(Matrix_Points, 0);
  Fix_ = Fixture_Params{};
  Fix_Points_ = 0;
  Net_Count_ = Slot_Count_ = 0;
  Slot_Net_.clear();
  Slot_Inductor_.clear();
  Base_Up_.clear();
  Relay_Nets_.clear();
  Net_Name_.clear();
  for (int G = 1; Boards_ && G <= Groups_; ++G) {
    Flat_Group F;
    F.B = Boards_(Board_Ctx_, G);
    const Board& B = F.B;
    if (G == 1) Fix_ = B.Fixture;
    Fix_Points_ = std::min(Matrix_Points, G * B.Points);
    for (int P : B.Lifted_Nails) {
      const int Fp = (G - 1) * B.Points + P - 1;
      if (P > 0 && Fp < Matrix_Points) Lifted_[static_cast<std::size_t>(Fp)] = 1;
    }
    std::map<std::string, int> Net;
    auto Node = [&](const std::string& Name) {
      auto It = Net.find(Name);
      if (It != Net.end()) return It->second;
      int N = Net_Count_++;
      Net[Name] = N;
      Net_Name_.push_back(G > 1 ? std::to_string(G) + ":" + Name : Name);
      int P = B.Point_Of(Name);
      int Fp = (G - 1) * B.Points + P - 1;
      if (P > 0 && !B.Lifted_Nails.count(P) && Fp >= 0 && Fp < Matrix_Points) Fix_Net_[static_cast<std::size_t>(Fp)] = N;
      return N;
    };
    for (const Part& P : B.Parts) {
      std::vector<int> N;
      for (const auto& Name : P.Nodes) N.push_back(Node(Name));
      int Slot = -1;
      if (N.size() >= 2 && ((P.Kind == 'c' && P.Value > 0) || P.Kind == 'l')) {
        Slot = Slot_Count_++;
        Slot_Net_.push_back(N[0]);
        Slot_Inductor_.push_back(P.Kind == 'l');
      }
      F.Part_Nets.push_back(std::move(N));
      F.Part_Slot.push_back(Slot);
    }
    for (const auto& H : B.Hv_Pins) F.Hv_Net.push_back(Node(H.Node));
    for (const auto& U : B.User_Relays) {
      F.Ur_Net1.push_back(Node(U.Node1));
      F.Ur_Net2.push_back(Node(U.Node2));
    }
    Flat_.push_back(std::move(F));
  }
  Charge_.assign(static_cast<std::size_t>(Slot_Count_), 0.0);
  Term_V_.assign(static_cast<std::size_t>(Net_Count_ + Matrix_Points + 1), 0.0);
  Map_.Live.assign(static_cast<std::size_t>(Net_Count_), 0);
  Map_.Untouched.assign(static_cast<std::size_t>(Net_Count_), 0);
  Flat_Version_ = Board_Version_;
}

void Card_Model::Save_Charge() {
  if (!Ckt_) return;
  std::vector<double> S = Ckt_->State();
  std::size_t K = 0;
  for (int Slot : Map_.Cap_Slot) {
    if (K < S.size() && Slot >= 0) Charge_[static_cast<std::size_t>(Slot)] = S[K];
    ++K;
  }
  for (int Slot : Map_.Ind_Slot)
    if (K < S.size()) Charge_[static_cast<std::size_t>(Slot)] = S[K++];
  // The fixture's capacitors by the voltages of their ends.
  for (const auto& [End, Node] : Map_.Fix_Terms)
    if (Node < Ckt_->Nodes()) Term_V_[static_cast<std::size_t>(End)] = Ckt_->V(Node);
}

void Card_Model::Drop_Quiet(const std::vector<double>& Start, double Dt) {
  if (std::find(Map_.Untouched.begin(), Map_.Untouched.end(), 1) == Map_.Untouched.end()) return;
  std::vector<double> I = Ckt_->Reactive_Currents(Start, Dt);
  std::vector<char> Busy(static_cast<std::size_t>(Net_Count_), 0);
  std::size_t K = 0;
  for (int Slot : Map_.Cap_Slot)
    if (K < I.size() && I[K++] >= 1e-9 && Slot >= 0) Busy[static_cast<std::size_t>(Map_.Root[static_cast<std::size_t>(Slot_Net_[static_cast<std::size_t>(Slot)])])] = 1;
  for (int Slot : Map_.Ind_Slot)
    if (K < I.size() && I[K++] >= 1e-9) Busy[static_cast<std::size_t>(Map_.Root[static_cast<std::size_t>(Slot_Net_[static_cast<std::size_t>(Slot)])])] = 1;
  for (std::size_t N = 0; N < Map_.Untouched.size(); ++N)
    if (Map_.Untouched[N] && !Busy[static_cast<std::size_t>(Map_.Root[N])]) Map_.Live[N] = Map_.Untouched[N] = 0;
}

void Card_Model::Settle_Untouched() {
  for (std::size_t N = 0; N < Map_.Untouched.size(); ++N)
    if (Map_.Untouched[N]) Map_.Live[N] = 0;
}

// Only the parts of the board that the card reaches (through the relays,
// the probe, the high-voltage channels), or that may still be charging, go
// into the circuit: the rest of the board is apart from the card and its
// charge state is held until it is reached again.
void Card_Model::Build() {
  if (Flat_Version_ != Board_Version_) {
    Ckt_.reset();
    Built_Cache_.clear();
    Built_Bytes_ = 0;
    Flatten();
  } else {
    Save_Charge();
  }
  ++Builds_;
  Settled_ = false;
  Soon_ = false;
  std::vector<uint64_t> In = Build_Inputs();
  const uint64_t H = Hash_Words(In);
  Built_Entry* Hit = nullptr;
  for (Built_Entry& E : Built_Cache_)
    if (E.Bytes && E.Hash == H && E.Inputs == In) Hit = &E;
  if (Hit) {
    Hit->Used = ++Built_Clock_;
    Ckt_ = Hit->Ckt;
    Map_ = Hit->Map;
  } else {
    Build_Circuit();
    const std::size_t Bytes = In.capacity() * sizeof In[0] + Map_Bytes(Map_) +
                              static_cast<std::size_t>(Ckt_->Nodes()) * Built_Node_Bytes;
    if (Ckt_->Nodes() >= Keep_Built_Nodes && Bytes <= Keep_Built_Bytes) {
      Lru_Free(Built_Cache_, Built_Bytes_, Bytes, Keep_Built_Bytes, [](Built_Entry& X) { X = Built_Entry{}; });
      Built_Entry& E = Lru_Slot(Built_Cache_, Keep_Built);
      Built_Bytes_ -= E.Bytes;
      E = Built_Entry{std::move(In), H, ++Built_Clock_, Ckt_, Map_, Bytes};
      Built_Bytes_ += Bytes;
    }
  }
  std::vector<double> State;
  State.reserve(Map_.Cap_Slot.size() + Map_.Ind_Slot.size());
  auto End_V = [this](int End) { return End < 0 ? 0.0 : Term_V_[static_cast<std::size_t>(End)]; };
  for (int Sl : Map_.Cap_Slot) {
    if (Sl >= 0) {
      State.push_back(Charge_[static_cast<std::size_t>(Sl)]);
    } else {
      const auto& Ends = Map_.Fix_Caps[static_cast<std::size_t>(-1 - Sl)];
      State.push_back(End_V(Ends.first) - End_V(Ends.second));
    }
  }
  for (int Sl : Map_.Ind_Slot) State.push_back(Charge_[static_cast<std::size_t>(Sl)]);
  Ckt_->Set_State(State);
  Built_ = true;
  Built_Key_ = Current_Key();
}

std::vector<uint64_t> Card_Model::Build_Inputs() const {
  std::vector<uint64_t> In;
  In.reserve(64 + Map_.Live.size() / 64 + Charge_.size() / 64);
  const Key K = Current_Key();
  In.push_back(static_cast<uint64_t>(K.Drv) << 32 | static_cast<uint64_t>(Card_->Meter()) << 16 | K.Std_R);
  In.push_back(K.Sine);
  In.push_back(static_cast<uint64_t>(K.Dac[0]) | static_cast<uint64_t>(K.Dac[1]) << 8 |
               static_cast<uint64_t>(K.Dac[2]) << 16 | static_cast<uint64_t>(K.Dac[3]) << 24);
  In.push_back(K.Board);
  In.push_back(K.Fixture);
  In.push_back(static_cast<uint64_t>(static_cast<uint32_t>(Probe_)));
  Sw_->Append_State(In);
  auto Pack = [&In](std::size_t N, auto Bit) {
    for (std::size_t W = 0; W < N; W += 64) {
      uint64_t Word = 0;
      for (std::size_t B = W; B < std::min(N, W + 64); ++B)
        if (Bit(B)) Word |= uint64_t{1} << (B - W);
      In.push_back(Word);
    }
  };
  Pack(Map_.Live.size(), [this](std::size_t N) { return Map_.Live[N] != 0; });
  Pack(Relay_On_.size(), [this](std::size_t N) { return static_cast<bool>(Relay_On_[N]); });
  // Which charge slots hold a charge (the parts apart from the card without one leave).
  Pack(Charge_.size(), [this](std::size_t Sl) { return std::fabs(Charge_[Sl]) >= Rest_Charge; });
  for (int L : {Map_.S_Cc_Src.Clip, Map_.I_Cc_Src.Clip, Map_.Hv_Src.Clip, Map_.S_Cv_Src.Clip, Map_.Vg.State})
    In.push_back(static_cast<uint64_t>(static_cast<uint32_t>(L)));
  for (double E : {Err_.S_Dac_Zero, Err_.I_Dac_Zero}) {
    uint64_t U;
    std::memcpy(&U, &E, sizeof U);
    In.push_back(U);
  }
  return In;
}

// The circuit itself, from the board, the card's registers and the relays:
// the card's nodes first, then the parts of the board that go in (their
// nodes made as they need them), then the card side and the matrix.
void Card_Model::Build_Circuit() {
  Ckt_ = std::make_shared<Circuit>();
  Circuit& C = *Ckt_;
  C.Use_Cache(&Patterns_);
  Map_.N_Drv = C.New_Node();
  Map_.N_Sf = C.New_Node();
  Map_.N_Ss = C.New_Node();
  Map_.N_If = C.New_Node();
  Map_.N_Is = C.New_Node();
  Map_.N_G = C.New_Node();
  Map_.N_N4 = C.New_Node();
  Map_.N_Hh = C.New_Node();
  Map_.S_Cc_On = Map_.I_Cc_On = Map_.Hv_On = Map_.S_Cv_On = Map_.Vg_On = false;
  Map_.Coils.clear();
  Map_.Cap_Slot.clear();
  Map_.Ind_Slot.clear();
  Map_.Fix_Caps.clear();
  Map_.Fix_Terms.clear();
  Map_.Nonlinear = false;
  Map_.N_X = 0;
  const std::vector<char> Included = Connect_Nets();
  std::vector<int> Node_Of(static_cast<std::size_t>(Net_Count_), 0);
  Add_Board(C, Included, Node_Of);
  // Fixture point (0-based) -> circuit node, 0 where no net of the circuit is.
  std::vector<int> Fix_Node(Matrix_Points, 0);
  for (int P = 0; Fixture_Closed_ && P < Matrix_Points; ++P) {
    int Net = Fix_Net_[static_cast<std::size_t>(P)];
    if (Net >= 0) Fix_Node[static_cast<std::size_t>(P)] = Node_Of[static_cast<std::size_t>(Net)];
  }
  Map_.Node_Net.assign(static_cast<std::size_t>(C.Nodes()), -1);
  for (int Net = 0; Net < Net_Count_; ++Net)
    if (const int N = Node_Of[static_cast<std::size_t>(Net)]) Map_.Node_Net[static_cast<std::size_t>(N)] = Net;
  Add_Card(C, Fix_Node);
}

// The nets joined by every part but the relays' contacts (a relay's coil
// joins its two nets), each net pointing at its root; and each relay's nets.
void Card_Model::Join_Fixed_Parts() {
  Base_Up_.resize(static_cast<std::size_t>(Net_Count_));
  for (int N = 0; N < Net_Count_; ++N) Base_Up_[static_cast<std::size_t>(N)] = N;
  auto Root = [this](int N) {
    while (Base_Up_[static_cast<std::size_t>(N)] != N)
      N = Base_Up_[static_cast<std::size_t>(N)] = Base_Up_[static_cast<std::size_t>(Base_Up_[static_cast<std::size_t>(N)])];
    return N;
  };
  auto Join = [&](int A, int B) {
    A = Root(A), B = Root(B);
    if (A != B) Base_Up_[static_cast<std::size_t>(std::max(A, B))] = std::min(A, B);
  };
  Relay_Nets_.clear();
  for (const Flat_Group& F : Flat_)
    for (std::size_t I = 0; I < F.B.Parts.size(); ++I) {
      const std::vector<int>& N = F.Part_Nets[I];
      if (F.B.Parts[I].Kind == 'k') {
        if (N.size() < 4) continue;
        Join(N[0], N[1]);
        Relay_Nets_.push_back({N[0], N[1], N[2], N[3]});
        continue;
      }
      for (std::size_t K = 1; K < N.size(); ++K) Join(N[0], N[K]);
    }
  for (int N = 0; N < Net_Count_; ++N) Root(N);
}

// Which board nets are joined by the board's parts as they stand, which of
// them the card reaches, and so which go into the circuit (by net); updates
// the map's live, untouched and root nets.
std::vector<char> Card_Model::Connect_Nets() {
  // The join of the parts that never change (everything but the relay
  // contacts), made once per board; a build joins only the closed contacts
  // to it.
  if (Base_Up_.size() != static_cast<std::size_t>(Net_Count_)) Join_Fixed_Parts();
  std::vector<int> Up = Base_Up_;
  auto Root = [&Up](int N) {
    while (Up[static_cast<std::size_t>(N)] != N) N = Up[static_cast<std::size_t>(N)] = Up[static_cast<std::size_t>(Up[static_cast<std::size_t>(N)])];
    return N;
  };
  auto Join = [&](int A, int B) {
    A = Root(A), B = Root(B);
    if (A != B) Up[static_cast<std::size_t>(std::max(A, B))] = std::min(A, B);
  };
  std::vector<char> Reach(static_cast<std::size_t>(Net_Count_), 0);
  if (Relay_On_.size() < Relay_Nets_.size()) Relay_On_.resize(Relay_Nets_.size(), false);
  for (std::size_t K = 0; K < Relay_Nets_.size(); ++K)
    if (Relay_On_[K]) {
      // A pulled-in relay stays in the circuit until its coil lets go.
      const std::array<int, 4>& N = Relay_Nets_[K];
      Join(N[2], N[3]);
      Join(N[0], N[2]);
      Reach[static_cast<std::size_t>(N[0])] = 1;
    }
  for (const Flat_Group& F : Flat_) {
    for (std::size_t U = 0; U < F.B.User_Relays.size(); ++U)
      if (Sw_->User_Relay(F.B.User_Relays[U].N)) {
        Join(F.Ur_Net1[U], F.Ur_Net2[U]);
        Reach[static_cast<std::size_t>(F.Ur_Net1[U])] = 1;
      }
  }
  if (!Flat_.empty()) {
    const Flat_Group& F = Flat_[0];
    for (std::size_t I = 0; I < F.B.Hv_Pins.size(); ++I) {
      int Card, Ch;
      if (!Hv_Channel(F.B.Hv_Pins[I], &Card, &Ch)) continue;
      if (Sw_->Special(Card, Ch) || Sw_->Special(Card, 16 + Ch)) Reach[static_cast<std::size_t>(F.Hv_Net[I])] = 1;
    }
  }
  // With the fixture open the board is off the nails: nothing reaches it.
  for (int P = 0; Fixture_Closed_ && P < Matrix_Points; ++P) {
    int N = Fix_Net_[static_cast<std::size_t>(P)];
    if (N < 0) continue;
    if (Probe_ == P + 1 || Sw_->Closed(Sw_Bus::S, P) || Sw_->Closed(Sw_Bus::I, P) || Sw_->Closed(Sw_Bus::G, P))
      Reach[static_cast<std::size_t>(N)] = 1;
  }
  // A part of the board is in when the card reaches it or it may still be charging.
  std::vector<char> Touched(static_cast<std::size_t>(Net_Count_), 0), In(static_cast<std::size_t>(Net_Count_), 0),
      Holds(static_cast<std::size_t>(Net_Count_), 0);
  for (int Net : Slot_Net_) Holds[static_cast<std::size_t>(Root(Net))] = 1;
  for (int N = 0; N < Net_Count_; ++N)
    if (Reach[static_cast<std::size_t>(N)]) Touched[static_cast<std::size_t>(Root(N))] = 1;
  // A part of the board apart from the card, with no charge left (every
  // capacitor below 1 uV, every inductor below 1 nA), stays at rest: the
  // board holds no sources. It leaves at once.
  std::vector<char> Charged(static_cast<std::size_t>(Net_Count_), 0);
  for (std::size_t Sl = 0; Sl < Slot_Net_.size(); ++Sl)
    if (std::fabs(Charge_[Sl]) >= (Slot_Inductor_[Sl] ? Rest_Current : Rest_Voltage))
      Charged[static_cast<std::size_t>(Root(Slot_Net_[Sl]))] = 1;
  for (int N = 0; N < Net_Count_; ++N) {
    if (!Map_.Live[static_cast<std::size_t>(N)]) continue;
    const int R = Root(N);
    if (!Touched[static_cast<std::size_t>(R)] && !Charged[static_cast<std::size_t>(R)])
      Map_.Live[static_cast<std::size_t>(N)] = 0;
    else
      In[static_cast<std::size_t>(R)] = 1;
  }
  for (int N = 0; N < Net_Count_; ++N) {
    int R = Root(N);
    bool T = Touched[static_cast<std::size_t>(R)];
    if (T && Holds[static_cast<std::size_t>(R)]) Map_.Live[static_cast<std::size_t>(N)] = 1;
    Map_.Untouched[static_cast<std::size_t>(N)] = !T && In[static_cast<std::size_t>(R)];
  }
  Map_.Root.resize(static_cast<std::size_t>(Net_Count_));
  for (int N = 0; N < Net_Count_; ++N) Map_.Root[static_cast<std::size_t>(N)] = Root(N);
  std::vector<char> Included(static_cast<std::size_t>(Net_Count_), 0);
  for (int N = 0; N < Net_Count_; ++N) {
    int R = Root(N);
    Included[static_cast<std::size_t>(N)] = Touched[static_cast<std::size_t>(R)] || In[static_cast<std::size_t>(R)];
  }
  return Included;
}

// One part of the board between circuit nodes N (in the order of its nets);
// Slot is its charge slot, My_Relay its number among the board's relays.
void Card_Model::Add_Part(Circuit& C, const Board& B, const Part& P, const std::vector<int>& N, int Slot,
                          std::size_t My_Relay) {
  const Model* M = nullptr;
  if (!P.Model.empty()) {
    auto It = B.Models.find(P.Model);
    if (It != B.Models.end()) M = &It->second;
  }
  static const std::map<std::string, double> None;
  const auto& Mp = M ? M->Params : None;
  auto Need = [&](std::size_t K) { return N.size() >= K; };
  switch (P.Kind) {
    case 'r':
      if (Need(2)) C.Add_R(N[0], N[1], std::max(P.Value, 1e-6));
      break;
    case 'w':
      if (Need(2)) C.Add_R(N[0], N[1], std::max(Param(P.Params, "r", 0.005), 1e-6));
      break;
    case 'c':
      // A capacitor of no value is open (its leakage remains).
      if (Need(2) && P.Value > 0)
      {
        C.Add_C(N[0], N[1], P.Value, Param(P.Params, "esr", 0), Param(P.Params, "leak", 0));
        Map_.Cap_Slot.push_back(Slot);
      } else if (Need(2) && Param(P.Params, "leak", 0) > 0)
        C.Add_R(N[0], N[1], Param(P.Params, "leak", 0));
      break;
    case 'l':
      if (Need(2)) {
        C.Add_L(N[0], N[1], std::max(P.Value, 1e-12), Param(P.Params, "r", 0));
        Map_.Ind_Slot.push_back(Slot);
      }
      break;
    case 'd':
      Map_.Nonlinear = true;
      if (Need(2)) {
        Diode_Model D;
        D.Is = Param(Mp, "is", D.Is);
        D.N = Param(Mp, "n", D.N);
        D.Rs = Param(Mp, "rs", D.Rs);
        D.Bv = Param(Mp, "bv", D.Bv);
        D.Ibv = Param(Mp, "ibv", D.Ibv);
        C.Add_D(N[0], N[1], D);
      }
      break;
    case 'q':
      Map_.Nonlinear = true;
      if (Need(3)) {
        Bjt_Model Q;
        Q.Pnp = M && M->Type == "pnp";
        Q.Is = Param(Mp, "is", Q.Is);
        Q.Bf = Param(Mp, "bf", Q.Bf);
        Q.Br = Param(Mp, "br", Q.Br);
        Q.Vaf = Param(Mp, "vaf", Q.Vaf);
        Q.Rb = Param(Mp, "rb", 0);
        Q.Rc = Param(Mp, "rc", 0);
        Q.Re = Param(Mp, "re", 0);
        C.Add_Q(N[0], N[1], N[2], Q);
      }
      break;
    case 'm':
    case 'j':
      Map_.Nonlinear = true;
      if (Need(3)) {
        Fet_Model Fm;
        Fm.Type = P.Kind == 'm' ? Fet_Model::Mos : Fet_Model::Jfet;
        Fm.P = M && (M->Type == "pmos" || M->Type == "pjf");
        Fm.Vto = Param(Mp, "vto", P.Kind == 'm' ? 1.0 : -2.0);
        Fm.K = Param(Mp, P.Kind == 'm' ? "kp" : "beta", P.Kind == 'm' ? 2e-5 : 1e-4);
        Fm.Lambda = Param(Mp, "lambda", 0);
        Fm.Rd = Param(Mp, "rd", 0);
        Fm.Rs = Param(Mp, "rs", 0);
        C.Add_F(N[0], N[1], N[2], Fm);
      }
      break;
    case 'k':
      if (Need(4)) {
        C.Add_R(N[0], N[1], std::max(Param(Mp, "rcoil", 500), 1e-3));
        double Pull = Param(Mp, "vpull", 3.5), Drop = Param(Mp, "vdrop", 1.0);
        Map_.Coils.push_back({N[0], N[1], Pull, Drop, My_Relay});
        if (Relay_On_[My_Relay]) C.Add_R(N[2], N[3], std::max(Param(Mp, "ron", 0.05), 1e-6));
      }
      break;
    case 'u':
      Map_.Nonlinear = true;
      if (Need(4)) {
        Opto_Model O;
        O.Vf = Param(Mp, "vf", O.Vf);
        O.Rs = Param(Mp, "rs", O.Rs);
        O.Ctr = Param(Mp, "ctr", O.Ctr);
        O.Vcesat = Param(Mp, "vcesat", O.Vcesat);
        O.Br = Param(Mp, "br", O.Br);
        O.Bveb = Param(Mp, "bveb", O.Bveb);
        C.Add_Opto(N[0], N[1], N[2], N[3], O);
      }
      break;
    default:
      break;
  }
}

// The parts of the board whose nets go in, the high-voltage channels and the
// user relays; Node_Of (board net -> circuit node, 0 none yet) is filled as
// the parts need nodes.
void Card_Model::Add_Board(Circuit& C, const std::vector<char>& Included, std::vector<int>& Node_Of) {
  auto Node = [&](int Net) {
    int& N = Node_Of[static_cast<std::size_t>(Net)];
    if (!N) N = C.New_Node();
    return N;
  };
  std::size_t Relay_No = 0;
  for (int G = 1; G <= static_cast<int>(Flat_.size()); ++G) {
    const Flat_Group& F = Flat_[static_cast<std::size_t>(G - 1)];
    const Board& B = F.B;
    for (std::size_t I = 0; I < B.Parts.size(); ++I) {
      const Part& P = B.Parts[I];
      const std::vector<int>& Nets = F.Part_Nets[I];
      bool K_Part = P.Kind == 'k' && Nets.size() >= 4;
      std::size_t My_Relay = K_Part ? Relay_No++ : 0;
      if (Nets.empty()) continue;
      auto Inc = [&Included](int Net) { return Included[static_cast<std::size_t>(Net)] != 0; };
      if (K_Part ? !Inc(Nets[0]) && !(Relay_On_[My_Relay] && Inc(Nets[2])) : !Inc(Nets[0])) continue;
      std::vector<int> N;
      for (int Net : Nets) N.push_back(Node(Net));
      Add_Part(C, B, P, N, F.Part_Slot[I], My_Relay);
    }
    // High-voltage channels: a step's pin P addresses channel (P - 1) mod 16
    // of special card Slot - 1 + (P - 1) / 16; the board file says which net
    // each channel touches. The pins carry no group offset, so the channels
    // reach the first board of the panel.
    for (std::size_t I = 0; I < B.Hv_Pins.size(); ++I) {
      int Card, Ch;
      if (G != 1 || !Hv_Channel(B.Hv_Pins[I], &Card, &Ch)) continue;
      if (Sw_->Special(Card, Ch)) C.Add_R(Node(F.Hv_Net[I]), Map_.N_Hh, Contact);
      if (Sw_->Special(Card, 16 + Ch)) C.Add_R(Node(F.Hv_Net[I]), 0, Contact);
    }
    for (std::size_t I = 0; I < B.User_Relays.size(); ++I) {
      const auto& U = B.User_Relays[I];
      if (!Sw_->User_Relay(U.N)) continue;
      C.Add_R(Node(F.Ur_Net1[I]), Node(F.Ur_Net2[I]), std::max(U.R, 1e-6));
    }
  }
}

// The card side: the S and I drivers, sense lines, standard resistors, guard
// bus, discharge and high-voltage unit, then the relays of the matrix to the
// fixture points (Fix_Node: each point's circuit node, 0 none).
void Card_Model::Add_Card(Circuit& C, const std::vector<int>& Fix_Node) {
  const uint16_t Drv = Card_->Drv(), Meter = Card_->Meter();
  const int Sscale = Drv & 7, Ssen = Drv >> 3 & 7, Iscale = Drv >> 8 & 7, Isen = Drv >> 11 & 7;
  const bool Sdrv = Drv & 0x40, Sshort = Drv & 0x80, Idrv = Drv & 0x4000, Ishort = Drv & 0x8000;
  const double S_Ref = S_Ref_Volts(), I_Ref = I_Ref_Volts();
  const double S_Ac = Card_->Dac(7) * Dac_Step / 2;  // the DAC codes peak-to-peak
  Map_.Rm = std::pow(10.0, Meter >> 8 & 7);

  // S driver: constant current (compliance +-10 V, at most 50 mA), constant
  // voltage through R_Out (at most 50 mA), or idle (0 V through R_Out).
  if (Sdrv) {
    if (Ssen == 0) {
      double R = std::pow(10.0, Sscale);
      double I = std::clamp(S_Ref / R, -Current_Limit, Current_Limit);
      double Scale = S_Ref != 0 ? std::fabs(I * R / S_Ref) : 1.0;
      Map_.S_Cc_Src.Stamp(C, Map_.N_Sf, I, S_Ac / R * Scale, Compliance);
      Map_.S_Cc_On = true;
    } else {
      double Level = Ssen == 1 ? S_Ref : 0.0, Ac = Ssen == 1 ? S_Ac : 0.0;
      Map_.S_Cv_Src.Stamp(C, Map_.N_Sf, Level, Ac, R_Out, Current_Limit);
      Map_.S_Cv_On = true;
    }
  }
  C.Add_R(Map_.N_Ss, Map_.N_Sf, Sense_Hold);
  if (Sshort) C.Add_R(Map_.N_Ss, Map_.N_Sf, Contact);

  // I driver: the virtual-ground current meter, or a current source; both
  // limited to +-10 V and +-50 mA.
  if (Idrv) {
    if (Isen == 0) {
      double R = std::pow(10.0, Iscale);
      Map_.I_Cc_Src.Stamp(C, Map_.N_If, std::clamp(I_Ref / R, -Current_Limit, Current_Limit), 0, Compliance);
      Map_.I_Cc_On = true;
    } else {
      Map_.Vg.Stamp(C, Map_.N_If, I_Ref, Map_.Rm, Compliance, Current_Limit);
      Map_.Vg_On = true;
    }
  }
  C.Add_R(Map_.N_Is, Map_.N_If, Sense_Hold);
  if (Ishort) C.Add_R(Map_.N_Is, Map_.N_If, Contact);

  // Standard resistors (active low), between the card's S and I force nodes.
  uint16_t On = static_cast<uint16_t>(~Card_->Std_R_Word()) & 0xFF;
  for (int B = 0; B < 8; ++B)
    if (On >> B & 1) C.Add_R(Map_.N_Sf, Map_.N_If, B == 0 ? 1e7 : std::pow(10.0, B));

  // Guard bus.
  int Guad = Meter >> 13 & 7;
  if (Guad == 1 || Guad == 2) {
    // The guard amplifier follows the I side's potential (the I reference
    // that the virtual ground holds), so a guarded path carries no current.
    int Amp = C.New_Node();
    C.Add_V(Amp, 0, I_Ref);
    C.Add_R(Amp, Map_.N_G, 0.05);
  }
  if (Guad == 4) C.Add_R(Map_.N_G, 0, 0.01);
  if (Sw_->Discharge()) C.Add_R(Map_.N_If, 0, 10.0);

  // The high-voltage unit: a 2 mA source from common into the high line with
  // the compliance of its range, a buffered 10:1 divider of the high line onto
  // the S sense line, 100 ohm across the lines.
  const Switch_Cards::Hv_State& Hv = Sw_->Hv();
  Map_.Hv_On = false;
  if (Sw_->Slot() > 0) {
    if (Hv.Source) {
      static constexpr double Hv_Compliance[8] = {15, 25, 35, 45, 55, 150, 150, 150};
      Map_.Hv_Src.Stamp(C, Map_.N_Hh, Hv_Current, 0, Hv_Compliance[Hv.Range & 7]);
      Map_.Hv_On = true;
    }
    if (Hv.Divider) {
      int Out = C.New_Node();
      C.Add_E(Out, 0, Map_.N_Hh, 0, 0.1);
      C.Add_R(Out, Map_.N_Ss, R_Out);
    }
    if (Hv.Discharge) C.Add_R(Map_.N_Hh, 0, 100.0);
  }

  // Relays of the matrix and the fixture. The S and I sense relays meet the
  // force relays at the relay side of the wire, so wire and nail contact
  // (RWIRE + RNAIL x the nail's factor) lie inside every measured loop. A
  // point's relays meet at its wire whether or not a nail touches a net there:
  // a wire with no net (none, the nail lifted, the fixture open) is a node of
  // its own once a relay or the probe reaches it. Points past the fixture's
  // (no wire, no nail), and every point of a fixture without capacitance,
  // that have no net and that the same buses reach are alike (the discharge
  // walk closes every point): one node stands for all of them, with their
  // contacts in parallel.
  const bool Caps = Fix_.Cwire > 0 || Fix_.Cadj > 0 || Fix_.Cfar > 0;
  std::vector<int> Term(static_cast<std::size_t>(Fix_Points_), 0);
  int Alike[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  auto Contacts = [&](int N, int Buses, double R) {
    if (Buses & 1) {
      C.Add_R(Map_.N_Sf, N, R);
      C.Add_R(Map_.N_Ss, N, R);
    }
    if (Buses & 2) {
      C.Add_R(Map_.N_If, N, R);
      C.Add_R(Map_.N_Is, N, R);
    }
    if (Buses & 4) C.Add_R(Map_.N_G, N, R);
  };
  for (int P = 0; P < Matrix_Points; ++P) {
    const std::size_t Pi = static_cast<std::size_t>(P);
    const int N = Fix_Node[Pi];  // the net on the nail (closed fixture, nail down), in the circuit
    const bool Wired = P < Fix_Points_;
    const bool Touch = Fixture_Closed_ && Wired && !Lifted_[Pi];
    const bool Probed = Probe_ == P + 1;
    // The probe on a pad: its net, or a pad of no net on its nail; past the
    // fixture's points (no nail) it touches the point's wiring.
    const bool Pad_Probe = Probed && Fix_Net_[Pi] < 0 && (Touch || !Wired);
    if (Probed && N) C.Add_R(N, 0, 0.1);
    const int Buses = (Sw_->Closed(Sw_Bus::S, P) ? 1 : 0) | (Sw_->Closed(Sw_Bus::I, P) ? 2 : 0) |
                      (Sw_->Closed(Sw_Bus::G, P) ? 4 : 0);
    const double Rc = Wired ? Fix_.Rwire + Fix_.Rnail * Nail_Factor(P) : 0.0;
    // No relay on the wire: it is one of the floating wires, lumped (its
    // net, if any, is left out of the wiring's coupling; see Add_Fixture).
    if (!Buses && !Pad_Probe) continue;
    int W;
    if (N && Rc <= 0) {
      W = N;  // an ideal wire: the relays on the net
    } else if (!N && !Pad_Probe && !(Wired && Caps)) {
      ++Alike[Buses];
      continue;
    } else {
      W = C.New_Node();
      if (N) C.Add_R(W, N, Rc);
    }
    if (Pad_Probe) C.Add_R(W, 0, Rc + 0.1);
    if (Wired) Term[Pi] = W;
    Contacts(W, Buses, Contact);
  }
  for (int Buses = 1; Buses < 8; ++Buses)
    if (Alike[Buses]) Contacts(C.New_Node(), Buses, Contact / Alike[Buses]);
  if (Caps) Add_Fixture(C, Term);
}

// The wiring capacitances: CWIRE from each wire to ground, CFAR between any
// two wires, CADJ between the wires of neighbouring points. The complete
// graph of CFAR among the n wires is a star, arms of n x CFAR to one floating
// centre (eliminating the centre gives n CFAR I - CFAR J, the same matrix),
// and neighbours have CADJ - CFAR more. A run of floating wires (no relay, no
// net in the circuit) between two ends is eliminated exactly, one wire after
// another: each leaves capacitances among the run's ends, the centre and
// ground (for capacitors alone the elimination holds at every frequency and
// in every transient). Capacitors between the same two nodes are one.
void Card_Model::Add_Fixture(Circuit& C, const std::vector<int>& Term) {
  const int Nf = Fix_Points_;
  if (std::all_of(Term.begin(), Term.end(), [](int T) { return T == 0; })) return;
  const double Arm = Nf >= 2 ? Nf * Fix_.Cfar : 0.0, Near = Fix_.Cadj - Fix_.Cfar;
  const int X = Arm > 0 ? C.New_Node() : -1;
  Map_.N_X = std::max(X, 0);
  // Each capacitance by its ends (higher node first), in the order added;
  // those between the same ends are summed in that order below.
  struct Cap_Part {
    std::pair<int, int> Ends;
    double F;
  };
  std::vector<Cap_Part> Cap;
  Cap.reserve(static_cast<std::size_t>(Nf) * 4);
  std::vector<int> End_Of(static_cast<std::size_t>(C.Nodes()), -1);  // circuit node -> its Term_V_ index
  auto Add = [&Cap](int A, int B, double F) {
    if (A < 0 || B < 0 || A == B || !(F > 0)) return;
    Cap.push_back({{std::max(A, B), std::min(A, B)}, F});
  };
  for (int P = 0; P < Nf; ++P) {
    const std::size_t Pi = static_cast<std::size_t>(P);
    if (!Term[Pi]) continue;
    // Each wire's voltage is kept (its charge state when it floats again);
    // a node's capacitors take their state from its first wire.
    int& End = End_Of[static_cast<std::size_t>(Term[Pi])];
    if (End < 0) End = Net_Count_ + P;
    Map_.Fix_Terms.push_back({Net_Count_ + P, Term[Pi]});
    Add(Term[Pi], 0, Fix_.Cwire);
    Add(Term[Pi], X, Arm);
    if (P + 1 < Nf && Term[Pi + 1]) Add(Term[Pi], Term[Pi + 1], Near);
  }
  // Runs of floating wires, eliminated from the left: the wire eliminated
  // carries capacitances to the run's left end (Ca), the centre (Cx), ground
  // (Cg) and the next wire (Cn).
  for (int P = 0; P < Nf;) {
    if (Term[static_cast<std::size_t>(P)]) {
      ++P;
      continue;
    }
    const int A = P > 0 ? Term[static_cast<std::size_t>(P - 1)] : -1;
    double Ca = A > 0 ? Near : 0, Cx = Arm, Cg = Fix_.Cwire;
    double Ax = 0, Ag = 0, Xg = 0;
    int Q = P;
    for (;; ++Q) {
      const bool Has_Next = Q + 1 < Nf;
      const double Cn = Has_Next ? Near : 0;
      const double S = Ca + Cx + Cg + Cn;
      double Na = 0, Nx = 0, Ng = 0;
      if (S > 0) {
        Ax += Ca * Cx / S, Ag += Ca * Cg / S, Xg += Cx * Cg / S;
        Na = Ca * Cn / S, Nx = Cx * Cn / S, Ng = Cg * Cn / S;
      }
      if (!Has_Next) break;
      if (Term[static_cast<std::size_t>(Q + 1)]) {
        const int B = Term[static_cast<std::size_t>(Q + 1)];
        Add(A, B, Na);
        Add(B, X, Nx);
        Add(B, 0, Ng);
        break;
      }
      Ca = Na, Cx = Arm + Nx, Cg = Fix_.Cwire + Ng;
    }
    Add(A, X, Ax);
    Add(A, 0, Ag);
    Add(X, 0, Xg);
    P = Q + 1;
  }
  if (X > 0) {
    End_Of[static_cast<std::size_t>(X)] = Net_Count_ + Matrix_Points;
    Map_.Fix_Terms.push_back({Net_Count_ + Matrix_Points, X});
  }
  std::stable_sort(Cap.begin(), Cap.end(), [](const Cap_Part& A, const Cap_Part& B) { return A.Ends < B.Ends; });
  for (std::size_t K = 0; K < Cap.size();) {
    const std::pair<int, int> Ends = Cap[K].Ends;
    double F = 0;
    for (; K < Cap.size() && Cap[K].Ends == Ends; ++K) F += Cap[K].F;
    C.Add_C(Ends.first, Ends.second, F);
    Map_.Cap_Slot.push_back(-1 - static_cast<int>(Map_.Fix_Caps.size()));
    Map_.Fix_Caps.push_back({End_Of.at(static_cast<std::size_t>(Ends.first)),
                             Ends.second ? End_Of.at(static_cast<std::size_t>(Ends.second)) : -1});
  }
}

// Solves the circuit as built at this instant (charge states held), then
// the driver limits and relay coils, rebuilding while one of them changes.
void Card_Model::Solve_Now(bool Solved, bool With_Ac) {
  for (int Round = 0; Round < 8; ++Round) {
    if (!Solved) {
      const long Before = Ckt_->Dense_Fallbacks();
      Solve_Ok_ = Within_Effort([this] {
        if (!Ckt_->Reactive()) return Ckt_->Solve_Dc();
        if (Map_.Nonlinear) {
          // A circuit built afresh knows nothing of its junctions: their
          // voltages start at 0 and grow by limited steps, and where
          // capacitors hold the nodes (the fixture's wiring) Newton stops
          // while a junction is still far below its nodes. The DC point
          // starts the junctions near where they are; the charge state is
          // put back before the instant is solved.
          const std::vector<double> State = Ckt_->State();
          Ckt_->Solve_Dc();
          Ckt_->Set_State(State);
        }
        return Ckt_->Advance(1e-9);
      });
      Note_Fallbacks(Before);
    }
    Solved = false;
    if (!Update_States(true)) break;
    Build();
    With_Ac = true;
  }

  // AC at the generator frequency about this point.
  double Hz = Card_->Sine_Hz();
  bool Ac = Card_->Dac(7) > 0 && Hz > 0;
  std::complex<double> H = Ac ? 1.0 / std::complex<double>(1.0, Hz / Drive_Pole) : 0.0;
  if (Ac && With_Ac) {
    const long Before = Ckt_->Dense_Fallbacks();
    if (!Within_Effort([this, Hz] { return Ckt_->Solve_Ac(Hz); })) Solve_Ok_ = false;
    Note_Fallbacks(Before);
  }
  for (int N = 1; Solve_Ok_ && N < Ckt_->Nodes(); ++N)
    if (!std::isfinite(Ckt_->V(N))) Solve_Ok_ = false;
  if (!Solve_Ok_) ++Failed_;
  if (!Solve_Ok_ && Exhausted_ && !Given_Up_Here_) {
    Given_Up_Here_ = true;
    ++Gave_Up_;
  }
  Omega_ = 2 * M_PI * Hz;
  auto Dc = [&](int N) { return Ckt_->V(N); };
  auto Ph = [&](int N) { return Ac ? Ckt_->V_Ac(N) * H : std::complex<double>(0); };
  // The voltage across the current-meter resistor: the bus current into the
  // virtual ground times R_m.
  double Rm_V = 0;
  std::complex<double> Rm_A = 0;
  if (Map_.Vg_On) {
    Rm_V = Map_.Vg.Rm_Volts(*Ckt_);
    if (Ac && Map_.Vg.V_Idx >= 0) Rm_A = -Ckt_->I_V_Ac(Map_.Vg.V_Idx) * H * Map_.Rm;
  }
  const double S_Ref = S_Ref_Volts(), I_Ref = I_Ref_Volts();
  P_Dc_ = {Dc(Map_.N_Ss), Dc(Map_.N_If), 0, S_Ref, I_Ref, 0.1, 2.5, 0};
  N_Dc_ = {Dc(Map_.N_Is), 0, Dc(Map_.N_G), 0, Dc(Map_.N_If) - Rm_V, 0.1, 2.5, 0};
  Rm_Dc_ = Rm_V;
  if (!With_Ac) return;
  P_Ac_ = {Ph(Map_.N_Ss), Ph(Map_.N_If), 0, 0, 0, 0, 0, 0};
  N_Ac_ = {Ph(Map_.N_Is), 0, Ph(Map_.N_G), 0, Ph(Map_.N_If) - Rm_A, 0, 0, 0};
  Rm_Ac_All_ = Rm_A;
}

void Card_Model::Update_Meter() {
  uint16_t M = Card_->Meter();
  int N = M & 7, P = M >> 3 & 7;
  Vm_Dc_ = P_Dc_[P] - N_Dc_[N];
  // The generator runs while Sinout is 1.
  bool Sine = Card_->Src() & 0x40;
  Vm_Ac_ = Sine ? P_Ac_[P] - N_Ac_[N] : 0.0;
  Rm_Ac_ = Sine ? Rm_Ac_All_ : 0.0;
}

double Card_Model::Pre_V(double T_S) const {
  int G = Card_->Meter() >> 6 & 3;
  double In = Vm_Dc_ + Err_.Vin_Offset + std::real(Vm_Ac_ * std::polar(1.0, Omega_ * T_S));
  return std::clamp(-Gain_Tbl[G] * (1 + Err_.Vpre_Gain[G]) * In, -12.0, 12.0);
}

double Card_Model::Pre_I(double T_S) const {
  int G = Card_->Meter() >> 11 & 3;
  double In = Rm_Dc_ + Err_.Iin_Offset + std::real(Rm_Ac_ * std::polar(1.0, Omega_ * T_S));
  return std::clamp(-Gain_Tbl[G] * (1 + Err_.Ipre_Gain[G]) * In, -12.0, 12.0);
}

void Card_Model::Advance_Integrators(VTime Now) {
  const uint16_t Src = Card_->Src();
  if (Src & 0x8000) {  // Discharg
    for (double& I : Int_) I = 0;
    Int_T_ = Now;
    return;
  }
  if (Now <= Int_T_) return;
  Update_Meter();
  const int Gv = Card_->Meter() >> 6 & 3, Gi = Card_->Meter() >> 11 & 3;
  const double Kv = -Gain_Tbl[Gv] * (1 + Err_.Vpre_Gain[Gv]), Ki = -Gain_Tbl[Gi] * (1 + Err_.Ipre_Gain[Gi]);
  const bool Dc = (Src >> 4 & 3) == 3;
  // Per second of integration: X and Y of the voltage and the current path.
  double Rate[4];
  if (Dc) {
    double V = Kv * (Vm_Dc_ + Err_.Vin_Offset), I = Ki * (Rm_Dc_ + Err_.Iin_Offset);
    Rate[0] = V, Rate[1] = -V, Rate[2] = I, Rate[3] = -I;
  } else {
    // Square-wave references at 0 and 90 degrees over whole periods.
    std::complex<double> V = Kv * Vm_Ac_, I = Ki * Rm_Ac_;
    Rate[0] = Two_Over_Pi * V.real(), Rate[1] = Two_Over_Pi * V.imag();
    Rate[2] = Two_Over_Pi * I.real(), Rate[3] = Two_Over_Pi * I.imag();
  }
  const Counter& C2 = Card_->Timer().C[2];
  VTime T = Int_T_;
  while (T < Now) {
    VTime Next = std::min(C2.Next_Out_Change(T), Now);
    if (Next <= T) Next = Now;
    if (!C2.Out(T)) {
      double Dt = static_cast<double>(Next - T) / static_cast<double>(plat::Ps_Per_S);
      for (int K = 0; K < 4; ++K) Int_[K] += Rate[K] * Dt;
    }
    T = Next;
  }
  Int_T_ = Now;
}

void Card_Model::Sync(VTime Now, bool Lazy) {
  Earn_Effort(Now);
  if (Pending_) {
    if (Keep_Pending(Now, Lazy)) {
      Advance_Integrators(Now);  // held in reset meanwhile
      return;
    }
    // The pending settings took effect when the first of them came.
    Flush();
  }
  if (!Built_) {
    Exhausted_ = false;
    Given_Up_Here_ = false;
    Credit_T_ = std::max(Credit_T_, Now);
    Build();
    Solve_Now();
    Last_T_ = Now;
    Int_T_ = Now;
  }
  Advance_Integrators(Now);
  if (Now > Last_T_ && Ckt_->Reactive() && !Settled_) {
    // Accesses that read nothing and change nothing may leave a short
    // interval for the next one (the circuit is the same until a rebuild,
    // which always brings it up to date first).
    if (Lazy && Now - Last_T_ < Lazy_Span) return;
    // Charging: advance the transient, and stop doing so once it has settled.
    // A driver that reaches its limit, or a relay coil that pulls in or
    // drops out, while charging changes the circuit at that moment: the
    // moment is found by halving the interval, the circuit rebuilt, and the
    // rest of the interval charged under the new state (at most 8 changes
    // an interval, so the work stays bounded). A limit that flips straight
    // back, twice in a row within the first halving step, is chattering
    // (the switched model of an amplifier at its edge): the rest of the
    // interval is then charged without locating more changes.
    double Left = static_cast<double>(Now - Last_T_) / static_cast<double>(plat::Ps_Per_S);
    bool Switched = false;
    int Quick = 0;
    for (int Changes = 0;; ++Changes) {
      double Dt = Left;
      std::vector<double> Start = Ckt_->State();
      const std::vector<double> Before = Ckt_->Solution();
      // A state change that the trial step after the rebuild already saw
      // is located at once, without charging the whole interval under the
      // wrong state first.
      const bool At_Once = Changes == 0 && Soon_;
      Soon_ = false;
      Solve_Ok_ = At_Once || Charge(Dt, Now);
      if (Changes < 8 && Quick < 2 && Solve_Ok_ && (At_Once || Update_States(false))) {
        // The charge state is kept at Lo, so that each probe charges only
        // from Lo. The moment is first bracketed by probes from the start
        // that double in length (a limit reached at once, as when a driver
        // starts at its edge, then costs a few solves rather than a halving
        // search over the whole interval), then found by halving.
        double Lo = 0, Hi = Dt;
        const double Resolution = std::max(1e-9, Dt * 1e-6);
        std::vector<double> At_Lo = Start;
        Ckt_->Set_State(At_Lo);
        for (double Probe = Resolution; Lo + Probe < Hi && !Exhausted_; Probe *= 2) {
          Charge(Probe, Now);
          if (Update_States(false)) {
            Hi = Lo + Probe;
            Ckt_->Set_State(At_Lo);
            break;
          }
          Lo += Probe;
          At_Lo = Ckt_->State();
        }
        while (Hi - Lo > Resolution && !Exhausted_) {
          double Mid = (Lo + Hi) / 2;
          Charge(Mid - Lo, Now);
          if (Update_States(false)) {
            Hi = Mid;
            Ckt_->Set_State(At_Lo);
          } else {
            Lo = Mid;
            At_Lo = Ckt_->State();
          }
        }
        Solve_Ok_ = !Exhausted_ && Charge(Hi - Lo, Now);
        if (!Exhausted_) {
          Quick = Hi <= 2 * Resolution ? Quick + 1 : 0;
          Left -= Hi;
          Solve_Now(true, false);
          Switched = true;
          if (Left > Dt * 1e-9) continue;
          break;
        }
      }
      if (Exhausted_) {
        // Out of work: the solve has failed, and the circuit is charged no
        // further until the settings change (every reading is over range).
        Solve_Ok_ = false;
        Solve_Now(true, false);
        Settled_ = true;
        if (!Given_Up_Here_) ++Gave_Up_;
        Given_Up_Here_ = true;
        break;
      }
      const bool Rest = At_Rest(Before, Start, Dt);
      Drop_Quiet(Start, Dt);
      Solve_Now(true, false);
      Settled_ = Solve_Ok_ && !Switched && Rest;
      // The parts the card no longer reaches have settled too: they leave the circuit at the next build.
      if (Settled_) Settle_Untouched();
      break;
    }
  }
  Last_T_ = std::max(Last_T_, Now);
}

void Card_Model::Settings_Changed(VTime Now, bool Lazy) {
  Earn_Effort(Now);
  if (Pending_) {
    if (Keep_Pending(Now, Lazy)) return;
    Flush();
  }
  bool Same = Current_Key() == Built_Key_;
  Sync(Now, Lazy && Same);
  if (Same) return;
  // A burst of register and relay writes (connecting a step, the discharge
  // commands) is built once: the relays take far longer to settle than the
  // writes take.
  if (Lazy && Built_ && Keep_Pending(Now, true)) {
    Pending_ = true;
    Pending_Since_ = Now;
    return;
  }
  Rebuild();
}

bool Card_Model::Keep_Pending(VTime Now, bool Lazy) const {
  // Integrators that run would integrate the readings of settings not yet in force.
  return Lazy && (!Pending_ || Now - Pending_Since_ < Lazy_Span) && (Card_->Src() & 0x8000);
}

void Card_Model::Flush() {
  Pending_ = false;
  if (Current_Key() != Built_Key_) Rebuild();
}

bool Card_Model::Charge(double Dt, VTime Now) {
  if (Now > Credit_T_) {
    const double Earned = static_cast<double>(Now - Credit_T_) / static_cast<double>(plat::Ps_Per_S) * Credit_Rate_;
    Credit_ = Earned >= static_cast<double>(Credit_Budget_ - Credit_) ? Credit_Budget_ : Credit_ + static_cast<long>(Earned);
    Credit_T_ = Now;
  }
  if (Credit_ <= 0) {
    Exhausted_ = true;
    return false;
  }
  const long Before = Ckt_->Solves(), Fallbacks_Before = Ckt_->Dense_Fallbacks();
  const bool Ok = Within_Effort([this, Dt] { return Ckt_->Advance(Dt, Credit_); });
  Note_Fallbacks(Fallbacks_Before);
  const long Used = Ckt_->Solves() - Before;
  Work_ += Used;
  Credit_ -= Used;
  if (!Ok && Credit_ <= 0) Exhausted_ = true;
  return Ok;
}

template <typename Fn>
bool Card_Model::Within_Effort(Fn Solve) {
  if (Effort_ <= 0) {
    Exhausted_ = true;
    return false;
  }
  const double Before = Ckt_->Work();
  Ckt_->Set_Work_Limit(Before + Effort_);
  const bool Ok = Solve();
  Ckt_->Set_Work_Limit(std::numeric_limits<double>::infinity());
  const double Used = Ckt_->Work() - Before;
  Effort_ -= Used;
  Effort_Used_ += Used;
  if (Effort_ <= 0) Exhausted_ = true;
  return Ok;
}

void Card_Model::Earn_Effort(VTime Now) {
  if (Now <= Effort_T_) return;
  const double Earned = static_cast<double>(Now - Effort_T_) / static_cast<double>(plat::Ps_Per_S) * Effort_Rate_;
  Effort_ = std::min(Effort_Budget_, Effort_ + Earned);
  Effort_T_ = Now;
}

void Card_Model::Rebuild() {
  Exhausted_ = false;
  Given_Up_Here_ = false;
  Reset_Limits();
  Build();
  Solve_Now();
  if (!Ckt_->Reactive() || !Solve_Ok_) return;
  // A change that leaves everything at rest (a board already discharged,
  // relays switched with nothing charged) costs no charging afterwards.
  if (Quiet_Now()) {
    Settled_ = true;
    Settle_Untouched();
  }
}

// Settled once no node moves by 1 mV a second and no capacitor takes more
// than 1 nA: a large capacitor still charging at 1 mV a second (47 nA for
// 47 uF) would otherwise stay in every later reading. X0 and S0 are the
// solution and the charge state of Dt seconds ago.
bool Card_Model::At_Rest(const std::vector<double>& X0, const std::vector<double>& S0, double Dt) const {
  for (int N = 1; N < Ckt_->Nodes(); ++N) {
    // The centre of the wires' mutual coupling stands for no wire: held only
    // by capacitors, it relaxes through their leakage over seconds, which
    // readings see only through the wires' own nodes. Its arms' current
    // still counts below (2 to 3 nA on the demo board, which keeps most of
    // its circuits charging; docs/analog.md).
    if (N == Map_.N_X) continue;
    const std::size_t K = static_cast<std::size_t>(N - 1);
    if (std::fabs(Ckt_->V(N) - (K < X0.size() ? X0[K] : 0.0)) / Dt >= 1e-3) return false;
  }
  return Ckt_->Max_Charge_Current(S0, Dt) < 1e-9;
}

// Whether the circuit as just solved is at rest by a trial step of 100 ns;
// the trial is undone. It draws on the charging credit like any charging, so
// that a circuit rebuilt at every write cannot crawl through its trials; a
// trial that runs out of credit finds the circuit not at rest.
bool Card_Model::Quiet_Now() {
  const std::vector<double> State = Ckt_->State(), X = Ckt_->Solution();
  const long Before = Ckt_->Solves(), Fallbacks_Before = Ckt_->Dense_Fallbacks();
  const bool Stepped = Credit_ > 0 && Within_Effort([this] { return Ckt_->Advance(Trial_Step, Credit_); });
  Note_Fallbacks(Fallbacks_Before);
  const long Used = Ckt_->Solves() - Before;
  Work_ += Used;
  Credit_ -= Used;
  const bool Quiet = Stepped && At_Rest(X, State, Trial_Step);
  Soon_ = Stepped && Update_States(false);
  Ckt_->Set_State(State);
  Ckt_->Set_Solution(X);
  return Quiet;
}

void Card_Model::Note_Fallbacks(long Before) {
  const long Now = Ckt_->Dense_Fallbacks();
  if (Now == Before) return;
  Fallbacks_ += Now - Before;
  const std::size_t Node = static_cast<std::size_t>(Ckt_->Fallback_Node());
  const int Net = Node < Map_.Node_Net.size() ? Map_.Node_Net[Node] : -1;
  Fallback_Net_ = Net >= 0 ? Net_Name_[static_cast<std::size_t>(Net)] : std::string();
}

void Card_Model::Before_Write(int Reg, uint16_t, VTime Now) {
  Sync(Now, Reg != 0x1C);
  if (Reg == 0x1C && !Card_->Holding()) {
    Update_Meter();
    double T = static_cast<double>(Now) / static_cast<double>(plat::Ps_Per_S);
    Held_V_ = Pre_V(T);
    Held_I_ = Pre_I(T);
  }
}

double Card_Model::Chan_Volts(int Ch, double T_S) const {
  switch (Ch) {
    case 0:
      return (Vm_Dc_ + Err_.Vin_Offset) * (1 + Err_.Vdc_Gain);
    case 3:
      return (Rm_Dc_ + Err_.Iin_Offset) * (1 + Err_.Idc_Gain);
    case 6:
      return 2.5;
    case 8:
      return Pre_V(T_S);
    case 9:
      return Card_->Holding() ? Held_V_ : Pre_V(T_S);
    case 12:
      return Pre_I(T_S);
    case 13:
      return Card_->Holding() ? Held_I_ : Pre_I(T_S);
    case 10:
    case 11:
    case 14:
    case 15: {
      int K = Ch == 10 ? 0 : Ch == 11 ? 1 : Ch == 14 ? 2 : 3;
      return std::clamp(Int_[K] / Tau * (1 + Err_.Int_Gain[K]), -5.0, 5.0);
    }
    default:
      return 0.0;
  }
}

int16_t Card_Model::Convert(int Channel, VTime Now) {
  Settings_Changed(Now);
  Update_Meter();
  // A failed solve: the voltage channels over range and the current channels
  // (DC 3, pre-amplifier 12/13, integrators IX/IY 14/15) at nothing, so that a
  // resistance reads open rather than as a plausible short.
  if (!Solve_Ok_) {
    const int Ch = Channel & 15;
    return Ch == 3 || Ch == 12 || Ch == 13 || Ch == 14 || Ch == 15 ? 0 : 32767;
  }
  double T = static_cast<double>(Now) / static_cast<double>(plat::Ps_Per_S);
  double V = std::clamp(Chan_Volts(Channel & 15, T), -5.0, 5.0);
  double Counts = V / Count_V + Err_.Adc_Offset + Err_.Noise * Noise();
  return static_cast<int16_t>(std::clamp(std::lround(Counts), -32767L, 32767L));
}

}  // namespace sim

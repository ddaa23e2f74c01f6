#include "analog/circuit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "analog/stamp.h"

namespace sim {
using namespace mna;
namespace {

constexpr double Ladder_Base = 1e-7;  // transient steps are this times a power of two
constexpr double Leak_Max = 1e-9;   // a capacitor end's step leakage, at most (1 Gohm)
constexpr double Min_R = 1e-6;      // smallest resistance stamped
constexpr int Max_Iter = 150;
// Newton iterations after which an update within rounding ends the iteration.
constexpr int Rounding_After = 30;

}  // namespace

int Circuit::New_Node() {
  if (Lu_.Ready()) Lu_.Clear();
  Group_ = 0;
  Lin_Kept_.clear();
  Base_Pos_ = 0;
  Break_Continuation();
  return Node_Count_++;
}

// Every Add_ passes here: the pattern is built again at the next solve.
void Circuit::Reserve_Nodes(int Count) {
  if (Lu_.Ready()) Lu_.Clear();
  Group_ = 0;
  Lin_Kept_.clear();
  Base_Pos_ = 0;
  Break_Continuation();
  Node_Count_ = std::max(Node_Count_, Count);
}

int Circuit::Add_R(int A, int B, double Ohms) {
  Reserve_Nodes(std::max(A, B) + 1);
  Rs_.push_back({A, B, 1.0 / std::max(Ohms, Min_R)});
  return static_cast<int>(Rs_.size()) - 1;
}

int Circuit::Add_C(int A, int B, double Farads, double Esr, double Leak) {
  Reserve_Nodes(std::max(A, B) + 1);
  int Mid = A;
  if (Esr > 0) {
    Mid = New_Node();
    Add_R(A, Mid, Esr);
  }
  if (Leak > 0) Add_R(A, B, Leak);
  Cs_.push_back({A, B, Mid, Farads, Leak, 0.0});
  return static_cast<int>(Cs_.size()) - 1;
}

int Circuit::Add_L(int A, int B, double Henries, double Ohms) {
  Reserve_Nodes(std::max(A, B) + 1);
  // Every winding has some resistance; it also keeps a source across it solvable.
  int Mid = New_Node();
  Add_R(A, Mid, std::max(Ohms, 1e-3));
  Ls_.push_back({A, B, Mid, Henries, 0.0});
  return static_cast<int>(Ls_.size()) - 1;
}

int Circuit::Add_V(int P, int N, double Volts, double Ac) {
  Reserve_Nodes(std::max(P, N) + 1);
  Vs_.push_back({P, N, Volts, Ac});
  return static_cast<int>(Vs_.size()) - 1;
}

int Circuit::Add_E(int P, int N, int Cp, int Cn, double Gain) {
  Reserve_Nodes(std::max(std::max(P, N), std::max(Cp, Cn)) + 1);
  Vs_.push_back({P, N, 0.0, 0.0, Cp, Cn, Gain});
  return static_cast<int>(Vs_.size()) - 1;
}

int Circuit::Add_I(int P, int N, double Amps, double Ac) {
  Reserve_Nodes(std::max(P, N) + 1);
  Is_.push_back({P, N, Amps, Ac});
  return static_cast<int>(Is_.size()) - 1;
}

void Circuit::Set_V(int Index, double Volts, double Ac) {
  Break_Continuation();
  Vs_.at(static_cast<std::size_t>(Index)).V = Volts;
  Vs_[static_cast<std::size_t>(Index)].Ac = Ac;
}

void Circuit::Set_I(int Index, double Amps, double Ac) {
  Break_Continuation();
  Is_.at(static_cast<std::size_t>(Index)).I = Amps;
  Is_[static_cast<std::size_t>(Index)].Ac = Ac;
}

void Circuit::Set_R(int Index, double Ohms) {
  Rs_.at(static_cast<std::size_t>(Index)).G = 1.0 / std::max(Ohms, Min_R);
  Group_ = 0;
  Lin_Kept_.clear();
  Base_Pos_ = 0;
  Break_Continuation();
}

void Circuit::Stamp_Linear(std::vector<double>& Av, std::vector<double>& Rhs, Mode M, double Dt) const {
  Slot_Tape& Tp = Tape_Lin_[M == Mode::Tran ? 1 : 0];
  Tape_Pass Pass(Tp);
  const Mat<double> A{Lu_, Av, Tp};
  // The leakage and the resistors stamp alike for every step length: a
  // transient stamp starts from them as last stamped (the same numbers).
  const bool Tran = M == Mode::Tran;
  if (Tran && Tp.Recorded && Base_Pos_ > 0 && Tran_Base_.size() == Av.size()) {
    std::copy(Tran_Base_.begin(), Tran_Base_.end(), Av.begin());
    Tp.Pos = Base_Pos_;
  } else {
    for (int n = 1; n < Node_Count_; ++n) A(n - 1, n - 1) += Gmin;
    for (const auto& R : Rs_) Stamp_G(A, R.A, R.B, R.G);
    if (Tran) {
      Tran_Base_ = Av;
      Base_Pos_ = Tp.Recorded ? Tp.Pos : Tp.Slots.size();
    }
  }
  if (Tran) {
    for (const auto& C : Cs_) {
      double G = C.C / Dt;
      Stamp_G(A, C.Mid, C.B, G);
      // Both ends leak to the reference by a part in 1e9 of the conductance
      // of a 100 ns step: nets joined only by a big capacitor stay determined
      // in double precision, and the charge lost is negligible (a time
      // constant of at least 100 s). The leak stays below 1 nS, so that a
      // large capacitor puts no low resistance to the reference on its nets,
      // and it is the same for every step length: a net held only by leaks
      // (an island behind a reverse-biased junction) would otherwise move
      // with the step, and the step control could never lengthen the step.
      const double Leak = std::min(C.C / Ladder_Base * 1e-9, Leak_Max);
      Stamp_G(A, C.Mid, 0, Leak);
      Stamp_G(A, C.B, 0, Leak);
    }
  }
  int Br = Node_Count_ - 1;
  for (const auto& V : Vs_) {
    Stamp_Branch(A, V.P, V.N, Br);
    if (V.Gain != 0.0) {
      if (V.Cp) A(Br, V.Cp - 1) -= V.Gain;
      if (V.Cn) A(Br, V.Cn - 1) += V.Gain;
    }
    ++Br;
  }
  for (const auto& L : Ls_) {
    Stamp_Branch(A, L.Mid, L.B, Br);
    if (M == Mode::Tran) A(Br, Br) -= L.L / Dt;
    ++Br;
  }
  Stamp_Rhs(Rhs, M, Dt);
}

void Circuit::Stamp_Rhs(std::vector<double>& Rhs, Mode M, double Dt) const {
  if (M == Mode::Tran)
    for (const auto& C : Cs_) Inject(Rhs, C.B, C.Mid, C.C / Dt * C.V_State);
  int Br = Node_Count_ - 1;
  for (const auto& V : Vs_) Rhs[Br++] += V.V;
  for (const auto& L : Ls_) {
    if (M == Mode::Tran) Rhs[Br] -= L.L / Dt * L.I_State;
    ++Br;
  }
  for (const auto& I : Is_) Inject(Rhs, I.P, I.N, I.I);
}

uint64_t Circuit::Linear_Group() {
  if (Group_) return Group_;
  // Everything the linear matrix is made of, in stamping order.
  std::vector<uint64_t> D;
  D.reserve(8 + 3 * Rs_.size() + 3 * Cs_.size() + 5 * Vs_.size() + 3 * Ls_.size());
  auto Bits = [](double X) {
    uint64_t U;
    std::memcpy(&U, &X, sizeof U);
    return U;
  };
  auto Node = [](int N) { return static_cast<uint64_t>(static_cast<uint32_t>(N)); };
  D.push_back(Node(Node_Count_));
  D.push_back(Rs_.size());
  D.push_back(Cs_.size());
  D.push_back(Vs_.size());
  D.push_back(Ls_.size());
  auto Two_Pole = [&](int A, int B, double X) {
    D.push_back(Node(A));
    D.push_back(Node(B));
    D.push_back(Bits(X));
  };
  for (const auto& R : Rs_) Two_Pole(R.A, R.B, R.G);
  for (const auto& C : Cs_) Two_Pole(C.Mid, C.B, C.C);
  for (const auto& V : Vs_) {
    Two_Pole(V.P, V.N, V.Gain);
    D.push_back(Node(V.Cp));
    D.push_back(Node(V.Cn));
  }
  for (const auto& L : Ls_) Two_Pole(L.Mid, L.B, L.L);
  Group_ = Cache_->Group(D);
  return Group_;
}

void Circuit::Build_Pattern() {
  std::vector<std::pair<int, int>> E;
  E.reserve(4 * (Rs_.size() + Cs_.size()) + 4 * (Vs_.size() + Ls_.size()) + 9 * (Ds_.size() + Qs_.size() + Fs_.size()) +
            16 * Os_.size());
  auto Clique = [&E](std::initializer_list<int> Nodes) {
    for (int P : Nodes)
      for (int Q : Nodes)
        if (P && Q) E.push_back({P - 1, Q - 1});
  };
  auto Branch = [&E](int Br, int Node) {
    if (!Node) return;
    E.push_back({Node - 1, Br});
    E.push_back({Br, Node - 1});
  };
  for (const auto& R : Rs_) Clique({R.A, R.B});
  for (const auto& C : Cs_) Clique({C.Mid, C.B});
  int Br = Node_Count_ - 1;
  for (const auto& V : Vs_) {
    Branch(Br, V.P);
    Branch(Br, V.N);
    if (V.Gain != 0.0) {
      if (V.Cp) E.push_back({Br, V.Cp - 1});
      if (V.Cn) E.push_back({Br, V.Cn - 1});
    }
    ++Br;
  }
  for (const auto& L : Ls_) {
    Branch(Br, L.Mid);
    Branch(Br, L.B);
    ++Br;
  }
  for (const auto& D : Ds_) Clique({D.A, D.K});
  for (const auto& Q : Qs_) Clique({Q.C, Q.B, Q.E});
  for (const auto& F : Fs_) Clique({F.D, F.G, F.S});
  for (const auto& O : Os_) Clique({O.A, O.K, O.C, O.E});
  Tape_Lin_[0] = Tape_Lin_[1] = Tape_Nl_ = Tape_Ac_ = Slot_Tape{};
  Lin_Kept_.clear();
  Base_Pos_ = 0;
  if (Cache_)
    Cache_->Analyse(Lu_, Size(), E);
  else
    Lu_.Analyse(Size(), std::move(E));
}

template <typename T>
bool Circuit::Solve_System(const std::vector<T>& A, std::vector<T>& B) {
  if (!Dense_) {
    // A factorisation that fails leaves B as it was.
    if (Lu_.Solve(A, B)) {
      if (Cache_) Cache_->Keep(Lu_);
      return true;
    }
    ++Fallbacks_;
    Fallback_Node_ = Floating_Node(A);
  }
  // The dense elimination, and the search for the floating node before it.
  const double N = Size();
  Work_ += N * N * (Dense_ ? 1.0 : 2.0) + N * N * N / 3;
  std::vector<T> D = Lu_.Dense(A);
  return Lu_Solve(Size(), D, B);
}

// A node's row sum over the node columns is its conductance to the
// reference; a node no source holds whose sum is lost in rounding beside its
// diagonal floats in double precision.
template <typename T>
int Circuit::Floating_Node(const std::vector<T>& A) const {
  const int Nv = Node_Count_ - 1, S = Size();
  const std::vector<T> D = Lu_.Dense(A);
  for (int R = 0; R < Nv; ++R) {
    const T* Row_Of = &D[static_cast<std::size_t>(R) * static_cast<std::size_t>(S)];
    bool Held = false;
    for (int K = Nv; K < S; ++K) Held = Held || Row_Of[K] != T(0);
    if (Held) continue;
    T Sum = T(0);
    for (int K = 0; K < Nv; ++K) Sum += Row_Of[K];
    if (std::abs(Sum) <= 16 * std::numeric_limits<double>::epsilon() * std::abs(Row_Of[R])) return R + 1;
  }
  return 0;
}

double Circuit::Solve_Cost() const {
  const auto& F = Lu_.Real_Factors();
  return static_cast<double>(Lu_.Entries()) + static_cast<double>(F.Li.size() + F.Ui.size()) + Size();
}

bool Circuit::Newton(Mode M, double Dt) {
  const int S = Size();
  if (S == 0) return true;
  if (Out_Of_Work()) return false;
  X_.resize(static_cast<std::size_t>(S), 0.0);
  if (!Lu_.Ready()) Build_Pattern();
  std::vector<double>& A = New_A_;
  std::vector<double>& Rhs = New_Rhs_;
  // A linear circuit whose matrix was factored before (built again alike, or
  // the same step again) needs only its right-hand side and the substitutions.
  const bool Reuse = Cache_ && !Dense_ && Linear();
  const int Mi = M == Mode::Tran ? 1 : 0;
  if (Reuse) {
    if (Sparse_Lu::Factors<double>* F = Cache_->Find_Factors<double>(Linear_Group(), Mi, Dt)) {
      Rhs.assign(static_cast<std::size_t>(S), 0.0);
      Stamp_Rhs(Rhs, M, Dt);
      ++Solves_;
      Work_ += static_cast<double>(F->Li.size() + F->Ui.size()) + S;
      if (Lu_.Solve_With(*F, Rhs)) {
        X_.swap(Rhs);
        return true;
      }
    }
  }
  // The linear elements stamp the same in every iteration: once, then copied.
  std::vector<double>& A_Lin = Lin_A_;
  std::vector<double>& Rhs_Lin = Lin_Rhs_;
  for (int It = 0; It < Max_Iter; ++It) {
    if (It > 0 && Out_Of_Work()) return false;
    ++Solves_;
    Work_ += Solve_Cost();
    if (It == 0) {
      Rhs.assign(static_cast<std::size_t>(S), 0.0);
      if (const std::vector<double>* Kept = Linear() ? nullptr : Kept_Linear(M, Dt)) {
        // The linear elements' matrix for this analysis and step, as
        // stamped before (the same numbers); only the right-hand side moves.
        A = *Kept;
        Stamp_Rhs(Rhs, M, Dt);
      } else {
        A.assign(static_cast<std::size_t>(Lu_.Entries()), 0.0);
        Stamp_Linear(A, Rhs, M, Dt);
        if (!Linear()) Keep_Linear(M, Dt, A);
      }
      if (!Linear()) {
        A_Lin = A;
        Rhs_Lin = Rhs;
      }
    } else {
      A = A_Lin;
      Rhs = Rhs_Lin;
    }
    // A stamp at limited junction voltages is not about X_: an update within
    // the tolerance proves nothing then (a diode fed through a resistor would
    // stay off at the resistor's voltage).
    const bool At_X = Stamp_Nonlinear(A, Rhs, X_);
    if (!Solve_System(A, Rhs)) return false;
    double Worst = 0, Rounding = 0;
    for (int i = 0; i < S; ++i) {
      double D = std::fabs(Rhs[i] - X_[i]);
      const bool Is_Node = i < Node_Count_ - 1;
      double Tol = (Is_Node ? 1e-7 : 1e-12) + 1e-6 * std::fabs(Rhs[i]);
      Worst = std::max(Worst, D / Tol);
      Rounding = std::max(Rounding, D / ((Is_Node ? 1e-6 : 1e-9) + 1e-5 * std::fabs(Rhs[i])));
    }
    X_ = Rhs;
    if (Worst <= 1.0 && It > 0 && At_X) return true;
    // A Newton still moving after many iterations, by less than a part in a
    // thousand, is held by rounding, not by the circuit: a net that only
    // picosiemens of leakage and junctions off hold to the rest, beside
    // siemens inside it (a relay coil and its diode behind a transistor
    // off), has its voltage from a difference of currents lost in rounding,
    // microvolts that move at every iteration.
    if (It >= Rounding_After && Rounding <= 1.0 && At_X) return true;
    if (Linear()) {
      // Factors of the dense fallback are not kept.
      if (Reuse && Lu_.Factored()) Cache_->Keep_Factors<double>(Linear_Group(), Mi, Dt, Lu_.Real_Factors());
      return true;
    }
  }
  return false;
}

const std::vector<double>* Circuit::Kept_Linear(Mode M, double Dt) {
  for (Lin_Entry& E : Lin_Kept_)
    if (E.M == M && E.Dt == Dt) {
      E.Used = ++Lin_Clock_;
      return &E.A;
    }
  return nullptr;
}

void Circuit::Keep_Linear(Mode M, double Dt, const std::vector<double>& A) {
  Lin_Entry* Slot = nullptr;
  if (Lin_Kept_.size() < Max_Lin_Kept) {
    Slot = &Lin_Kept_.emplace_back();
  } else {
    Slot = &Lin_Kept_[0];
    for (Lin_Entry& E : Lin_Kept_)
      if (E.Used < Slot->Used) Slot = &E;
  }
  Slot->M = M;
  Slot->Dt = Dt;
  Slot->A = A;
  Slot->Used = ++Lin_Clock_;
}

bool Circuit::Solve_Dc() {
  Break_Continuation();
  bool Ok = Newton(Mode::Dc, 0.0);
  if (!Ok) {
    // Source stepping: bring the sources up from a tenth of their level.
    std::vector<V_El> V0 = Vs_;
    std::vector<I_El> I0 = Is_;
    Ok = true;
    for (int Step = 1; Step <= 10 && Ok; ++Step) {
      double F = Step / 10.0;
      for (std::size_t i = 0; i < Vs_.size(); ++i) Vs_[i].V = V0[i].V * F;
      for (std::size_t i = 0; i < Is_.size(); ++i) Is_[i].I = I0[i].I * F;
      Ok = Newton(Mode::Dc, 0.0);
    }
    Vs_ = V0;
    Is_ = I0;
  }
  for (auto& C : Cs_) C.V_State = V(C.Mid) - V(C.B);
  int Br = Node_Count_ - 1 + static_cast<int>(Vs_.size());
  for (auto& L : Ls_) L.I_State = X_[static_cast<std::size_t>(Br++)];
  return Ok;
}

std::vector<double> Circuit::State() const {
  std::vector<double> S;
  S.reserve(Cs_.size() + Ls_.size());
  for (const auto& C : Cs_) S.push_back(C.V_State);
  for (const auto& L : Ls_) S.push_back(L.I_State);
  return S;
}

void Circuit::Set_State(const std::vector<double>& S) {
  Break_Continuation();
  std::size_t K = 0;
  for (auto& C : Cs_)
    if (K < S.size()) C.V_State = S[K++];
  for (auto& L : Ls_)
    if (K < S.size()) L.I_State = S[K++];
}

double Circuit::Charge_Current(std::size_t K, const std::vector<double>& Before, double Dt) const {
  return K < Before.size() ? std::fabs(Cs_[K].C * (Cs_[K].V_State - Before[K]) / Dt) : 0.0;
}

double Circuit::Max_Charge_Current(const std::vector<double>& Before, double Dt) const {
  double Most = 0;
  for (std::size_t K = 0; K < Cs_.size(); ++K) Most = std::max(Most, Charge_Current(K, Before, Dt));
  return Most;
}

std::vector<double> Circuit::Reactive_Currents(const std::vector<double>& Before, double Dt) const {
  std::vector<double> I;
  I.reserve(Cs_.size() + Ls_.size());
  for (std::size_t K = 0; K < Cs_.size(); ++K) I.push_back(Charge_Current(K, Before, Dt));
  for (const auto& L : Ls_) I.push_back(std::fabs(L.I_State));
  return I;
}

void Circuit::Reset_State() {
  Break_Continuation();
  for (auto& C : Cs_) C.V_State = 0;
  for (auto& L : Ls_) L.I_State = 0;
}

bool Circuit::Advance(double Seconds, long Max_Solves) {
  double Done = 0;
  const long Solves_Before = Solves_;
  // Steps are 100 ns times a power of two (but for the last of an interval),
  // so that the same steps come back and a linear circuit reuses its factors.
  auto Ladder_Up = [](double X) {
    int K = 0;
    while (std::ldexp(Ladder_Base, K) < X) ++K;
    while (K > -40 && std::ldexp(Ladder_Base, K - 1) >= X) --K;
    return std::ldexp(Ladder_Base, K);
  };
  // An advance that follows another with nothing changed in between goes on
  // with the step and the error estimate where that one left them.
  double Dt = std::max(Ladder_Base, Cont_Dt_);
  bool Ok = true;
  const int Nv = Node_Count_ - 1;
  X_.resize(static_cast<std::size_t>(Size()), 0.0);
  std::vector<double>& Prev_Delta = Cont_Delta_;  // node voltage change of the last accepted step, per second
  if (Prev_Delta.size() != static_cast<std::size_t>(Nv)) Prev_Delta.clear();
  std::vector<double>& Saved = Saved_;
  std::vector<double>& Delta = Delta_;
  Delta.resize(static_cast<std::size_t>(Nv));
  // The error control never asks for steps below a ten-thousandth of the
  // interval (backward Euler stays stable), so an advance costs bounded work.
  const double Floor = Ladder_Up(std::max(1e-9, Seconds * 1e-4));
  // The last sliver left by rounding is not a step of its own.
  while (Seconds - Done > Seconds * 1e-9) {
    // Out of work: the advance ends where it is, as a failed solve.
    if (Max_Solves >= 0 && Solves_ - Solves_Before >= Max_Solves) {
      Ok = false;
      break;
    }
    const bool Cut = Seconds - Done < Dt;  // the last step, cut to what is left
    double Step = Cut ? Seconds - Done : Dt;
    Saved = X_;
    if (!Newton(Mode::Tran, Step)) {
      X_ = Saved;
      if (Out_Of_Work()) {
        Ok = false;
        break;
      }
      if (Step < 1e-12) {
        Ok = false;
        break;
      }
      Dt = Step / 4;
      continue;
    }
    // Local error of backward Euler from the change of slope between steps.
    double Ratio = 0;
    const bool Have_Prev = !Prev_Delta.empty();
    for (int i = 0; i < Nv; ++i) {
      Delta[i] = (X_[i] - Saved[i]) / Step;
      if (Have_Prev) {
        double Err = std::fabs(Delta[i] - Prev_Delta[i]) * Step / 2;
        double Tol = 1e-4 + 1e-4 * std::fabs(X_[i]);
        Ratio = std::max(Ratio, Err / Tol);
      }
    }
    if (Ratio > 4 && Step > Floor) {
      X_ = Saved;
      Dt = Step / 2;
      continue;
    }
    for (auto& C : Cs_) C.V_State = V(C.Mid) - V(C.B);
    int Br = Nv + static_cast<int>(Vs_.size());
    for (auto& L : Ls_) L.I_State = X_[static_cast<std::size_t>(Br++)];
    Done += Step;
    Prev_Delta.swap(Delta);
    Delta.resize(static_cast<std::size_t>(Nv));
    // Double, keep or halve the step as the error allows; a cut step that
    // was good enough leaves the step as it was.
    double Grow = Ratio > 0 ? std::sqrt(1.0 / Ratio) : 2.0;
    if (!Cut || Grow < 1.0) Dt = std::max(Step * (Grow >= 2.0 ? 2.0 : Grow >= 1.0 ? 1.0 : 0.5), Floor);
  }
  // The instant solved after a change (a nanosecond) tells nothing of the
  // slope that follows it.
  if (Ok && Seconds >= Ladder_Base)
    Cont_Dt_ = Dt;
  else
    Break_Continuation();
  return Ok;
}

void Circuit::Break_Continuation() {
  Cont_Dt_ = 0.0;
  Cont_Delta_.clear();
}

bool Circuit::Solve_Ac(double Hz) {
  const int S = Size();
  if (S == 0) return true;
  X_.resize(static_cast<std::size_t>(S), 0.0);
  if (!Lu_.Ready()) Build_Pattern();
  if (Out_Of_Work()) return false;
  Work_ += Solve_Cost();
  const double W = 2 * M_PI * Hz;
  // The sources' AC amplitudes.
  std::vector<Complex> B(static_cast<std::size_t>(S), 0.0);
  int Br = Node_Count_ - 1;
  for (const auto& V : Vs_) B[static_cast<std::size_t>(Br++)] = V.Ac;
  for (const auto& I : Is_) {
    if (I.P) B[static_cast<std::size_t>(I.P - 1)] -= I.Ac;
    if (I.N) B[static_cast<std::size_t>(I.N - 1)] += I.Ac;
  }
  // A linear circuit's AC matrix depends only on its elements and the frequency.
  const bool Reuse = Cache_ && !Dense_ && Linear();
  if (Reuse)
    if (Sparse_Lu::Factors<Complex>* F = Cache_->Find_Factors<Complex>(Linear_Group(), 2, Hz)) {
      std::vector<Complex> Bk = B;
      if (Lu_.Solve_With(*F, Bk)) {
        Xac_ = std::move(Bk);
        return true;
      }
    }
  std::vector<double> A(static_cast<std::size_t>(Lu_.Entries()), 0.0), Rhs(static_cast<std::size_t>(S), 0.0);
  Stamp_Linear(A, Rhs, Mode::Dc, 0.0);
  // Device conductances about the present point (no limiting: it is a solution).
  for (auto& D : Ds_) D.Vd = V(D.A) - V(D.K);
  for (auto& Q : Qs_) {
    double Sg = Q.M.Pnp ? -1.0 : 1.0;
    Q.Vbe = Sg * (V(Q.B) - V(Q.E));
    Q.Vbc = Sg * (V(Q.B) - V(Q.C));
  }
  for (auto& O : Os_) O.Vd = V(O.A) - V(O.K);
  Stamp_Nonlinear(A, Rhs, X_);
  std::vector<Complex> Ac(A.begin(), A.end());
  {
    Tape_Pass Pass(Tape_Ac_);
    const Mat<Complex> Am{Lu_, Ac, Tape_Ac_};
    for (const auto& C : Cs_) Stamp_G(Am, C.Mid, C.B, Complex(0, W * C.C));
    Br = Node_Count_ - 1 + static_cast<int>(Vs_.size());
    for (const auto& L : Ls_) {
      Am(Br, Br) -= Complex(0, W * L.L);
      ++Br;
    }
  }
  if (!Solve_System(Ac, B)) return false;
  if (Reuse && Lu_.Complex_Factored()) Cache_->Keep_Factors<Complex>(Linear_Group(), 2, Hz, Lu_.Complex_Factors());
  Xac_ = B;
  return true;
}

double Circuit::V(int Node) const {
  if (Node <= 0 || static_cast<std::size_t>(Node - 1) >= X_.size()) return 0.0;
  return X_[static_cast<std::size_t>(Node - 1)];
}

Circuit::Complex Circuit::V_Ac(int Node) const {
  if (Node <= 0 || static_cast<std::size_t>(Node - 1) >= Xac_.size()) return 0.0;
  return Xac_[static_cast<std::size_t>(Node - 1)];
}

double Circuit::I_V(int Index) const {
  std::size_t K = static_cast<std::size_t>(Node_Count_ - 1 + Index);
  return K < X_.size() ? -X_[K] : 0.0;
}

Circuit::Complex Circuit::I_V_Ac(int Index) const {
  std::size_t K = static_cast<std::size_t>(Node_Count_ - 1 + Index);
  return K < Xac_.size() ? -Xac_[K] : 0.0;
}

}  // namespace sim

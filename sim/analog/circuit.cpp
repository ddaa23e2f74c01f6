#include "analog/circuit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {
namespace {

constexpr double Vt = 0.025852;     // thermal voltage at 300 K
constexpr double Gmin = 1e-12;      // node and junction leakage
constexpr double Ladder_Base = 1e-7;  // transient steps are this times a power of two
constexpr double Leak_Max = 1e-9;   // a capacitor end's step leakage, at most (1 Gohm)
constexpr double Min_R = 1e-6;      // smallest resistance stamped
constexpr int Max_Iter = 150;

// Junction voltage limiting: keeps Newton from stepping far up an exponential.
double Pn_Limit(double Vnew, double Vold, double Nvt, double Is) {
  double Vcrit = Nvt * std::log(Nvt / (std::sqrt(2.0) * Is));
  if (Vnew > Vcrit && std::fabs(Vnew - Vold) > 2 * Nvt) {
    if (Vold > 0) {
      double Arg = 1 + (Vnew - Vold) / Nvt;
      Vnew = Arg > 0 ? Vold + Nvt * std::log(Arg) : Vcrit;
    } else {
      Vnew = Nvt * std::log(Vnew / Nvt);
    }
  }
  return Vnew;
}

double Safe_Exp(double X) { return std::exp(std::min(X, 80.0)); }

// Diode junction current and conductance, with reverse breakdown.
void Diode_Iv(const Diode_Model& M, double Vd, double* I, double* G) {
  double Nvt = M.N * Vt;
  double E = Safe_Exp(Vd / Nvt);
  *I = M.Is * (E - 1) + Gmin * Vd;
  *G = M.Is * E / Nvt + Gmin;
  if (M.Bv > 0) {
    double Eb = Safe_Exp(-(M.Bv + Vd) / Nvt);
    *I -= M.Ibv * Eb;
    *G += M.Ibv * Eb / Nvt;
  }
}

// Limits a diode voltage in both directions (forward and breakdown).
double Diode_Limit(const Diode_Model& M, double Vnew, double Vold) {
  double Nvt = M.N * Vt;
  Vnew = Pn_Limit(Vnew, Vold, Nvt, M.Is);
  if (M.Bv > 0) {
    double Ibv = std::max(M.Ibv, 1e-15);
    Vnew = -M.Bv - Pn_Limit(-(Vnew + M.Bv), -(Vold + M.Bv), Nvt, Ibv);
  }
  return Vnew;
}

// Matrix entry by row and column, into the slots of the pattern.
template <typename T>
struct Mat {
  const Sparse_Lu& P;
  std::vector<T>& V;
  Slot_Tape& Tape;
  bool Direct = false;  // a stamp whose entries depend on the operating point: no tape
  T& operator()(int R, int C) const {
    if (Direct) return V[static_cast<std::size_t>(P.Slot(R, C))];
    if (Tape.Recorded) return V[static_cast<std::size_t>(Tape.Slots[Tape.Pos++])];
    int S = P.Slot(R, C);
    Tape.Slots.push_back(S);
    return V[static_cast<std::size_t>(S)];
  }
};

// Starts a pass over a tape; Done() marks the first pass as recorded.
struct Tape_Pass {
  Slot_Tape& Tape;
  explicit Tape_Pass(Slot_Tape& T) : Tape(T) {
    Tape.Pos = 0;
    if (!Tape.Recorded) Tape.Slots.clear();
  }
  ~Tape_Pass() { Tape.Recorded = true; }
};

// Adds a device's linearised terminal currents to the system: I[k] is the
// current drawn from node T[k] into the device, J[k][m] = dI[k]/dV(T[m]).
template <int K>
void Stamp_Device(const Mat<double>& A, std::vector<double>& Rhs, const int (&T)[K], const double (&I)[K],
                  const double (&J)[K][K], const double (&V)[K]) {
  for (int k = 0; k < K; ++k) {
    if (T[k] == 0) continue;
    int r = T[k] - 1;
    double Eq = I[k];
    for (int m = 0; m < K; ++m) {
      Eq -= J[k][m] * V[m];
      if (T[m] != 0) A(r, T[m] - 1) += J[k][m];
    }
    Rhs[r] -= Eq;
  }
}

template <typename T>
void Stamp_G(const Mat<T>& A, int P, int N, T G) {
  if (P) A(P - 1, P - 1) += G;
  if (N) A(N - 1, N - 1) += G;
  if (P && N) {
    A(P - 1, N - 1) -= G;
    A(N - 1, P - 1) -= G;
  }
}

// The incidence of a branch current (voltage source, inductor) from P to N.
template <typename T>
void Stamp_Branch(const Mat<T>& A, int P, int N, int Br) {
  if (P) {
    A(P - 1, Br) += 1;
    A(Br, P - 1) += 1;
  }
  if (N) {
    A(N - 1, Br) -= 1;
    A(Br, N - 1) -= 1;
  }
}

void Inject(std::vector<double>& Rhs, int P, int N, double I) {
  // Current I driven out of the element into node N, drawn from node P.
  if (P) Rhs[P - 1] -= I;
  if (N) Rhs[N - 1] += I;
}

template <typename T>
bool Lu_Solve_T(int N, std::vector<T>& A, std::vector<T>& B) {
  for (int c = 0; c < N; ++c) {
    int Piv = c;
    double Best = std::abs(A[c * N + c]);
    for (int r = c + 1; r < N; ++r) {
      double Mag = std::abs(A[r * N + c]);
      if (Mag > Best) {
        Best = Mag;
        Piv = r;
      }
    }
    if (Best < 1e-300) return false;
    if (Piv != c) {
      for (int k = 0; k < N; ++k) std::swap(A[c * N + k], A[Piv * N + k]);
      std::swap(B[c], B[Piv]);
    }
    T Inv = T(1) / A[c * N + c];
    for (int r = c + 1; r < N; ++r) {
      T F = A[r * N + c] * Inv;
      if (F == T(0)) continue;
      A[r * N + c] = T(0);
      for (int k = c + 1; k < N; ++k) A[r * N + k] -= F * A[c * N + k];
      B[r] -= F * B[c];
    }
  }
  for (int r = N - 1; r >= 0; --r) {
    T S = B[r];
    for (int k = r + 1; k < N; ++k) S -= A[r * N + k] * B[k];
    B[r] = S / A[r * N + r];
  }
  return true;
}

}  // namespace

bool Lu_Solve(int N, std::vector<double>& A, std::vector<double>& B) { return Lu_Solve_T(N, A, B); }
bool Lu_Solve(int N, std::vector<std::complex<double>>& A, std::vector<std::complex<double>>& B) {
  return Lu_Solve_T(N, A, B);
}

int Circuit::New_Node() {
  if (Lu_.Ready()) Lu_.Clear();
  Group_ = 0;
  Break_Continuation();
  return Node_Count_++;
}

// Every Add_ passes here: the pattern is built again at the next solve.
void Circuit::Reserve_Nodes(int Count) {
  if (Lu_.Ready()) Lu_.Clear();
  Group_ = 0;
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

int Circuit::Add_D(int A, int K, const Diode_Model& M) {
  Reserve_Nodes(std::max(A, K) + 1);
  int Mid = A;
  if (M.Rs > 0) {
    Mid = New_Node();
    Add_R(A, Mid, M.Rs);
  }
  Ds_.push_back({Mid, K, M});
  return static_cast<int>(Ds_.size()) - 1;
}

int Circuit::Add_Q(int C, int B, int E, const Bjt_Model& M) {
  Reserve_Nodes(std::max({C, B, E}) + 1);
  auto Inner = [this](int Node, double R) {
    if (R <= 0) return Node;
    int N = New_Node();
    Add_R(Node, N, R);
    return N;
  };
  Qs_.push_back({Inner(C, M.Rc), Inner(B, M.Rb), Inner(E, M.Re), M});
  return static_cast<int>(Qs_.size()) - 1;
}

int Circuit::Add_F(int D, int G, int S, const Fet_Model& M) {
  Reserve_Nodes(std::max({D, G, S}) + 1);
  int Di = D, Si = S;
  if (M.Rd > 0) {
    Di = New_Node();
    Add_R(D, Di, M.Rd);
  }
  if (M.Rs > 0) {
    Si = New_Node();
    Add_R(S, Si, M.Rs);
  }
  Fs_.push_back({Di, G, Si, M});
  Diode_Model J;
  J.Is = 1e-14;
  if (M.Type == Fet_Model::Mos) {
    // Body diode, the body tied to the source.
    if (M.P) Add_D(D, S, J); else Add_D(S, D, J);
  } else {
    // Gate junctions.
    if (M.P) {
      Add_D(S, G, J);
      Add_D(D, G, J);
    } else {
      Add_D(G, S, J);
      Add_D(G, D, J);
    }
  }
  return static_cast<int>(Fs_.size()) - 1;
}

int Circuit::Add_Opto(int A, int K, int C, int E, const Opto_Model& M) {
  Reserve_Nodes(std::max({A, K, C, E}) + 1);
  int Mid = A;
  if (M.Rs > 0) {
    Mid = New_Node();
    Add_R(A, Mid, M.Rs);
  }
  O_El O{Mid, K, C, E, M};
  // LED with emission coefficient 2, Vf at 10 mA.
  O.Is = 0.01 / std::exp(M.Vf / (2 * Vt));
  Os_.push_back(O);
  return static_cast<int>(Os_.size()) - 1;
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
  Break_Continuation();
}

void Circuit::Stamp_Linear(std::vector<double>& Av, std::vector<double>& Rhs, Mode M, double Dt) const {
  Slot_Tape& Tp = Tape_Lin_[M == Mode::Tran ? 1 : 0];
  Tape_Pass Pass(Tp);
  const Mat<double> A{Lu_, Av, Tp};
  for (int n = 1; n < Node_Count_; ++n) A(n - 1, n - 1) += Gmin;
  for (const auto& R : Rs_) Stamp_G(A, R.A, R.B, R.G);
  if (M == Mode::Tran) {
    for (const auto& C : Cs_) {
      double G = C.C / Dt;
      Stamp_G(A, C.Mid, C.B, G);
      // Both ends leak to the reference by a part in 1e9 of the step's
      // conductance: nets joined only by a big capacitor stay determined in
      // double precision, and the charge lost is negligible (1e-9 a step).
      // The leak stays below 1 nS: a large capacitor over a short step (the
      // 1 ns solve of an instant) would otherwise put a few hundred ohms to
      // the reference on its nets and load what is measured there.
      Stamp_G(A, C.Mid, 0, std::min(G * 1e-9, Leak_Max));
      Stamp_G(A, C.B, 0, std::min(G * 1e-9, Leak_Max));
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

void Circuit::Stamp_Nonlinear(std::vector<double>& Av, std::vector<double>& Rhs,
                              const std::vector<double>& X) {
  Tape_Pass Pass(Tape_Nl_);
  const Mat<double> A{Lu_, Av, Tape_Nl_};
  auto Vn = [&X](int N) { return N ? X[N - 1] : 0.0; };
  for (auto& D : Ds_) {
    double Vd = Diode_Limit(D.M, Vn(D.A) - Vn(D.K), D.Vd);
    D.Vd = Vd;
    double I, G;
    Diode_Iv(D.M, Vd, &I, &G);
    const int T[2] = {D.A, D.K};
    const double Ic[2] = {I, -I};
    const double J[2][2] = {{G, -G}, {-G, G}};
    const double V[2] = {Vn(D.A), Vn(D.A) - Vd};
    Stamp_Device(A, Rhs, T, Ic, J, V);
  }
  for (auto& Q : Qs_) {
    const double Sg = Q.M.Pnp ? -1.0 : 1.0;
    Diode_Model Jm;
    Jm.Is = Q.M.Is;
    double Vbe = Pn_Limit(Sg * (Vn(Q.B) - Vn(Q.E)), Q.Vbe, Vt, Q.M.Is);
    double Vbc = Pn_Limit(Sg * (Vn(Q.B) - Vn(Q.C)), Q.Vbc, Vt, Q.M.Is);
    Q.Vbe = Vbe;
    Q.Vbc = Vbc;
    double Ef = Safe_Exp(Vbe / Vt), Er = Safe_Exp(Vbc / Vt);
    double If = Q.M.Is * (Ef - 1), Ir = Q.M.Is * (Er - 1);
    double Gf = Q.M.Is * Ef / Vt + Gmin, Gr = Q.M.Is * Er / Vt + Gmin;
    double Qf = 1.0, Dq = 0.0;
    if (Q.M.Vaf > 0) {
      Qf = 1.0 - Vbc / Q.M.Vaf;
      Dq = -1.0 / Q.M.Vaf;
    }
    double Ict = (If - Ir) * Qf;
    double Ic = Ict - Ir / Q.M.Br;
    double Ib = If / Q.M.Bf + Ir / Q.M.Br;
    double dIc_be = Gf * Qf, dIc_bc = -Gr * Qf + (If - Ir) * Dq - Gr / Q.M.Br;
    double dIb_be = Gf / Q.M.Bf, dIb_bc = Gr / Q.M.Br;
    // Terminal currents (C, B, E) drawn from the nodes, and their derivatives.
    const int T[3] = {Q.C, Q.B, Q.E};
    const double Ik[3] = {Sg * Ic, Sg * Ib, -Sg * (Ic + Ib)};
    // dVbe/dV = Sg*(0, 1, -1); dVbc/dV = Sg*(-1, 1, 0); Sg*Sg = 1.
    auto Row = [](double Dbe, double Dbc, double* Out) {
      Out[0] = -Dbc;
      Out[1] = Dbe + Dbc;
      Out[2] = -Dbe;
    };
    double J[3][3];
    Row(dIc_be, dIc_bc, J[0]);
    Row(dIb_be, dIb_bc, J[1]);
    for (int m = 0; m < 3; ++m) J[2][m] = -(J[0][m] + J[1][m]);
    // Terminal voltages consistent with the limited junction voltages.
    const double Ve = Vn(Q.E);
    const double Vb = Ve + Sg * Vbe;
    const double V[3] = {Vb - Sg * Vbc, Vb, Ve};
    Stamp_Device(A, Rhs, T, Ik, J, V);
  }
  for (auto& F : Fs_) {
    const double Sg = F.M.P ? -1.0 : 1.0;
    double Vd = Vn(F.D), Vg = Vn(F.G), Vs = Vn(F.S);
    bool Swap = Sg * (Vd - Vs) < 0;  // symmetric device: the lower terminal is the source
    if (Swap) std::swap(Vd, Vs);
    double Vgs = Sg * (Vg - Vs), Vds = Sg * (Vd - Vs);
    // A PMOS threshold is given negative; JFET pinch-off voltages keep their sign.
    double Vto = F.M.Type == Fet_Model::Mos ? Sg * F.M.Vto : F.M.Vto;
    double Vov = Vgs - Vto;
    double Id = 0, Gm = 0, Gds = 0;
    double Lm = 1 + F.M.Lambda * Vds;
    double K = F.M.Type == Fet_Model::Mos ? F.M.K : 2 * F.M.K;  // JFET: Id = BETA (Vgs - Vto)^2
    if (Vov > 0) {
      if (Vds < Vov) {
        Id = K * (Vov * Vds - Vds * Vds / 2) * Lm;
        Gm = K * Vds * Lm;
        Gds = K * (Vov - Vds) * Lm + K * (Vov * Vds - Vds * Vds / 2) * F.M.Lambda;
      } else {
        Id = K / 2 * Vov * Vov * Lm;
        Gm = K * Vov * Lm;
        Gds = K / 2 * Vov * Vov * F.M.Lambda;
      }
    }
    Gds += Gmin;
    Id += Gmin * Vds;
    int Dn = Swap ? F.S : F.D, Sn = Swap ? F.D : F.S;
    // Current Sg*Id drawn from the drain, returned at the source.
    const int T[3] = {Dn, F.G, Sn};
    const double Ik[3] = {Sg * Id, 0, -Sg * Id};
    const double J[3][3] = {{Gds, Gm, -Gds - Gm}, {0, 0, 0}, {-Gds, -Gm, Gds + Gm}};
    const double V[3] = {Vn(Dn), Vn(F.G), Vn(Sn)};
    // Drain and source trade places with the polarity, so this stamp looks its slots up.
    const Mat<double> Af{Lu_, Av, Tape_Nl_, true};
    Stamp_Device(Af, Rhs, T, Ik, J, V);
  }
  for (auto& O : Os_) {
    Diode_Model Led;
    Led.Is = O.Is;
    Led.N = 2;
    double Vd = Diode_Limit(Led, Vn(O.A) - Vn(O.K), O.Vd);
    O.Vd = Vd;
    double Il, Gl;
    Diode_Iv(Led, Vd, &Il, &Gl);
    double Vce = Vn(O.C) - Vn(O.E);
    double Il_pos = std::max(Il, 0.0), Gl_pos = Il > 0 ? Gl : 0.0;
    double Fv, dFv;
    if (Vce >= 0) {
      Fv = 1 - std::exp(-Vce / O.M.Vcesat);
      dFv = std::exp(-Vce / O.M.Vcesat) / O.M.Vcesat;
    } else {
      Fv = Vce / O.M.Vcesat;
      dFv = 1 / O.M.Vcesat;
    }
    double Ic = O.M.Ctr * Il_pos * Fv + Gmin * Vce;
    double Dc_dl = O.M.Ctr * Gl_pos * Fv, Dc_ce = O.M.Ctr * Il_pos * dFv + Gmin;
    const int T[4] = {O.A, O.K, O.C, O.E};
    const double Ik[4] = {Il, -Il, Ic, -Ic};
    const double J[4][4] = {{Gl, -Gl, 0, 0},
                            {-Gl, Gl, 0, 0},
                            {Dc_dl, -Dc_dl, Dc_ce, -Dc_ce},
                            {-Dc_dl, Dc_dl, -Dc_ce, Dc_ce}};
    const double V[4] = {Vn(O.A), Vn(O.A) - Vd, Vn(O.C), Vn(O.E)};
    Stamp_Device(A, Rhs, T, Ik, J, V);
  }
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
  if (Cache_)
    Cache_->Analyse(Lu_, Size(), E);
  else
    Lu_.Analyse(Size(), std::move(E));
}

template <typename T>
bool Circuit::Solve_System(const std::vector<T>& A, std::vector<T>& B) {
  if (!Dense_) {
    std::vector<T> Saved = B;
    if (Lu_.Solve(A, B)) {
      if (Cache_) Cache_->Keep(Lu_);
      return true;
    }
    B = std::move(Saved);
  }
  std::vector<T> D = Lu_.Dense(A);
  return Lu_Solve(Size(), D, B);
}

bool Circuit::Newton(Mode M, double Dt) {
  const int S = Size();
  if (S == 0) return true;
  X_.resize(static_cast<std::size_t>(S), 0.0);
  if (!Lu_.Ready()) Build_Pattern();
  std::vector<double> A, Rhs;
  // A linear circuit whose matrix was factored before (built again alike, or
  // the same step again) needs only its right-hand side and the substitutions.
  const bool Reuse = Cache_ && !Dense_ && Linear();
  const int Mi = M == Mode::Tran ? 1 : 0;
  if (Reuse) {
    if (Sparse_Lu::Factors<double>* F = Cache_->Find_Factors<double>(Linear_Group(), Mi, Dt)) {
      Rhs.assign(static_cast<std::size_t>(S), 0.0);
      Stamp_Rhs(Rhs, M, Dt);
      ++Solves_;
      if (Lu_.Solve_With(*F, Rhs)) {
        X_ = std::move(Rhs);
        return true;
      }
    }
  }
  for (int It = 0; It < Max_Iter; ++It) {
    ++Solves_;
    A.assign(static_cast<std::size_t>(Lu_.Entries()), 0.0);
    Rhs.assign(static_cast<std::size_t>(S), 0.0);
    Stamp_Linear(A, Rhs, M, Dt);
    Stamp_Nonlinear(A, Rhs, X_);
    if (!Solve_System(A, Rhs)) return false;
    double Worst = 0;
    for (int i = 0; i < S; ++i) {
      double D = std::fabs(Rhs[i] - X_[i]);
      double Tol = (i < Node_Count_ - 1 ? 1e-7 : 1e-12) + 1e-6 * std::fabs(Rhs[i]);
      Worst = std::max(Worst, D / Tol);
    }
    X_ = Rhs;
    if (Worst <= 1.0 && It > 0) return true;
    if (Linear()) {
      // Factors of the dense fallback are not kept.
      if (Reuse && Lu_.Factored()) Cache_->Keep_Factors<double>(Linear_Group(), Mi, Dt, Lu_.Real_Factors());
      return true;
    }
  }
  return false;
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

std::string Circuit::Spice_Netlist(bool Initial) const {
  std::string S;
  char B[512];
  auto Line = [&](const char* Fmt, auto... Args) {
    std::snprintf(B, sizeof B, Fmt, Args...);
    S += B;
    S += '\n';
  };
  std::size_t K = 0;
  for (const auto& R : Rs_) Line("R%zu %d %d %.17g", K++, R.A, R.B, 1.0 / R.G);
  K = 0;
  for (const auto& C : Cs_) {
    if (Initial)
      Line("C%zu %d %d %.17g IC=%.17g", K++, C.Mid, C.B, C.C, C.V_State);
    else
      Line("C%zu %d %d %.17g", K++, C.Mid, C.B, C.C);
  }
  K = 0;
  for (const auto& L : Ls_) Line("L%zu %d %d %.17g", K++, L.Mid, L.B, L.L);
  K = 0;
  for (const auto& V : Vs_) {
    if (V.Gain != 0.0)
      Line("E%zu %d %d %d %d %.17g", K++, V.P, V.N, V.Cp, V.Cn, V.Gain);
    else
      Line("V%zu %d %d DC %.17g AC %.17g", K++, V.P, V.N, V.V, V.Ac);
  }
  K = 0;
  for (const auto& I : Is_) Line("I%zu %d %d DC %.17g AC %.17g", K++, I.P, I.N, I.I, I.Ac);
  K = 0;
  for (const auto& D : Ds_) {
    Line("D%zu %d %d DM%zu", K, D.A, D.K, K);
    if (D.M.Bv > 0)
      Line(".model DM%zu D(IS=%.17g N=%.17g BV=%.17g IBV=%.17g)", K, D.M.Is, D.M.N, D.M.Bv, D.M.Ibv);
    else
      Line(".model DM%zu D(IS=%.17g N=%.17g)", K, D.M.Is, D.M.N);
    ++K;
  }
  K = 0;
  for (const auto& Q : Qs_) {
    Line("Q%zu %d %d %d QM%zu", K, Q.C, Q.B, Q.E, K);
    if (Q.M.Vaf > 0)
      Line(".model QM%zu %s(IS=%.17g BF=%.17g BR=%.17g VAF=%.17g)", K, Q.M.Pnp ? "PNP" : "NPN", Q.M.Is, Q.M.Bf,
           Q.M.Br, Q.M.Vaf);
    else
      Line(".model QM%zu %s(IS=%.17g BF=%.17g BR=%.17g)", K, Q.M.Pnp ? "PNP" : "NPN", Q.M.Is, Q.M.Bf, Q.M.Br);
    ++K;
  }
  K = 0;
  for (const auto& F : Fs_) {
    // The body and gate junctions are diodes of their own above.
    if (F.M.Type == Fet_Model::Mos) {
      Line("M%zu %d %d %d %d FM%zu W=1 L=1", K, F.D, F.G, F.S, F.S, K);
      Line(".model FM%zu %s(LEVEL=1 VTO=%.17g KP=%.17g LAMBDA=%.17g IS=0 CBD=0 CBS=0)", K, F.M.P ? "PMOS" : "NMOS",
           F.M.Vto, F.M.K, F.M.Lambda);
    } else {
      Line("J%zu %d %d %d FM%zu", K, F.D, F.G, F.S, K);
      Line(".model FM%zu %s(VTO=%.17g BETA=%.17g LAMBDA=%.17g IS=0)", K, F.M.P ? "PJF" : "NJF", F.M.Vto, F.M.K,
           F.M.Lambda);
    }
    ++K;
  }
  K = 0;
  for (const auto& O : Os_) {
    Line("DO%zu %d o%zu OM%zu", K, O.A, K, K);
    Line(".model OM%zu D(IS=%.17g N=2)", K, O.Is);
    Line("VO%zu o%zu %d DC 0", K, K, O.K);
    Line("BO%zu %d %d I = %.17g * i(VO%zu) * u(i(VO%zu)) * (1 - exp(-v(%d,%d) / %.17g))", K, O.C, O.E, O.M.Ctr, K, K,
         O.C, O.E, O.M.Vcesat);
    ++K;
  }
  // Nodes that no element reaches exist here (at 0 V through the node
  // leakage) but not in a netlist without a line of their own.
  std::vector<bool> Used(static_cast<std::size_t>(Node_Count_), false);
  auto Use = [&](std::initializer_list<int> Ns) {
    for (int N : Ns)
      if (N > 0 && N < Node_Count_) Used[static_cast<std::size_t>(N)] = true;
  };
  for (const auto& R : Rs_) Use({R.A, R.B});
  for (const auto& C : Cs_) Use({C.Mid, C.B});
  for (const auto& L : Ls_) Use({L.Mid, L.B});
  for (const auto& V : Vs_) Use({V.P, V.N, V.Cp, V.Cn});
  for (const auto& I : Is_) Use({I.P, I.N});
  for (const auto& D : Ds_) Use({D.A, D.K});
  for (const auto& Q : Qs_) Use({Q.C, Q.B, Q.E});
  for (const auto& F : Fs_) Use({F.D, F.G, F.S});
  for (const auto& O : Os_) Use({O.A, O.K, O.C, O.E});
  for (int N = 1; N < Node_Count_; ++N)
    if (!Used[static_cast<std::size_t>(N)]) Line("RZ%d %d 0 1e12", N, N);
  return S;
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

// The semiconductor devices of the circuit solver: diodes, bipolar
// transistors, MOS and junction FETs and photo-couplers, with their inner
// series resistances and junctions, and their linearised stamps for Newton.
#include <algorithm>
#include <cmath>

#include "analog/circuit.h"
#include "analog/stamp.h"

namespace sim {
using namespace mna;
namespace {

// Junction voltage limiting: keeps Newton from stepping far up an exponential.
double Pn_Limit(double Vnew, double Vold, double Nvt, double Is) {
  // A step within two thermal voltages is never limited (and needs no log).
  if (!(std::fabs(Vnew - Vold) > 2 * Nvt)) return Vnew;
  double Vcrit = Nvt * std::log(Nvt / (std::sqrt(2.0) * Is));
  if (Vnew > Vcrit) {
    if (Vold > 0) {
      double Arg = 1 + (Vnew - Vold) / Nvt;
      Vnew = Arg > 0 ? Vold + Nvt * std::log(Arg) : Vcrit;
    } else {
      Vnew = Nvt * std::log(Vnew / Nvt);
    }
  }
  return Vnew;
}

// A junction voltage left as it was (the breakdown side's limit gives it
// back within rounding).
bool Near(double Limited, double At_X) { return std::fabs(Limited - At_X) <= 1e-9; }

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

}  // namespace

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

bool Circuit::Stamp_Nonlinear(std::vector<double>& Av, std::vector<double>& Rhs,
                              const std::vector<double>& X) {
  bool At_X = true;
  Tape_Pass Pass(Tape_Nl_);
  const Mat<double> A{Lu_, Av, Tape_Nl_};
  auto Vn = [&X](int N) { return N ? X[N - 1] : 0.0; };
  for (auto& D : Ds_) {
    const double Vx = Vn(D.A) - Vn(D.K);
    double Vd = Diode_Limit(D.M, Vx, D.Vd);
    At_X = At_X && Near(Vd, Vx);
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
    const double Vbe_X = Sg * (Vn(Q.B) - Vn(Q.E)), Vbc_X = Sg * (Vn(Q.B) - Vn(Q.C));
    double Vbe = Pn_Limit(Vbe_X, Q.Vbe, Vt, Q.M.Is);
    double Vbc = Pn_Limit(Vbc_X, Q.Vbc, Vt, Q.M.Is);
    At_X = At_X && Near(Vbe, Vbe_X) && Near(Vbc, Vbc_X);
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
    const double Vx = Vn(O.A) - Vn(O.K);
    double Vd = Diode_Limit(Led, Vx, O.Vd);
    At_X = At_X && Near(Vd, Vx);
    O.Vd = Vd;
    double Il, Gl;
    Diode_Iv(Led, Vd, &Il, &Gl);
    double Vce = Vn(O.C) - Vn(O.E);
    double Il_pos = std::max(Il, 0.0), Gl_pos = Il > 0 ? Gl : 0.0;
    // The phototransistor: forward, CTR x I(LED) falling off below VCESAT;
    // turned (C below E) the reverse gain, BR of the forward transfer,
    // saturating over BR x VCESAT (the slope at 0 the same both ways), and
    // the emitter-base junction breaking down at BVEB (10 ohm, a 0.1 V knee).
    double Fv, dFv;
    if (Vce >= 0) {
      Fv = 1 - std::exp(-Vce / O.M.Vcesat);
      dFv = std::exp(-Vce / O.M.Vcesat) / O.M.Vcesat;
    } else if (O.M.Br > 0) {
      const double E = std::exp(Vce / (O.M.Br * O.M.Vcesat));
      Fv = -O.M.Br * (1 - E);
      dFv = E / O.M.Vcesat;
    } else {
      Fv = dFv = 0;
    }
    constexpr double Knee = 0.1, G_Bd = 0.1;
    const double Xb = (-Vce - O.M.Bveb) / Knee;
    const double Soft = Xb > 30 ? Xb : std::log1p(std::exp(Xb)), Sig = 1 / (1 + std::exp(-Xb));
    double Ic = O.M.Ctr * Il_pos * Fv + Gmin * Vce - G_Bd * Knee * Soft;
    double Dc_dl = O.M.Ctr * Gl_pos * Fv, Dc_ce = O.M.Ctr * Il_pos * dFv + Gmin + G_Bd * Sig;
    const int T[4] = {O.A, O.K, O.C, O.E};
    const double Ik[4] = {Il, -Il, Ic, -Ic};
    const double J[4][4] = {{Gl, -Gl, 0, 0},
                            {-Gl, Gl, 0, 0},
                            {Dc_dl, -Dc_dl, Dc_ce, -Dc_ce},
                            {-Dc_dl, Dc_dl, -Dc_ce, Dc_ce}};
    const double V[4] = {Vn(O.A), Vn(O.A) - Vd, Vn(O.C), Vn(O.E)};
    Stamp_Device(A, Rhs, T, Ik, J, V);
  }
  return At_X;
}

}  // namespace sim

// The circuit as a SPICE netlist, for the cross-check with another simulator.
#include <cstdio>
#include <string>
#include <vector>

#include "analog/circuit.h"

namespace sim {

// Element names are numbered afresh for each letter, so R0 and C0 stand side by side. Values are
// printed with %.17g, enough digits for a double to be read back unchanged. Initial adds IC= to
// the capacitors only; inductor lines carry no starting current.
std::string Circuit::Spice_Netlist(bool Initial) const {
  std::string S;
  char B[1024];
  auto Line = [&](const char* Fmt, auto... Args) {
    std::snprintf(B, sizeof B, Fmt, Args...);
    S += B;
    S += '\n';
  };
  std::size_t K = 0;
  // The resistor is held as a conductance, so G = 0.001 is written as 1000 ohms.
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
    // K is raised only at the end of the body, because the device and its model line must carry
    // the same number.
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
      // The source is named twice, the second time as the bulk. W=1 L=1 leaves KP unscaled, and
      // the zero IS, CBD and CBS keep the built-in junctions from adding to the separate diodes.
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
    // A 0 V source passes the LED current unchanged and gives the B line below a current to read,
    // i(VO).
    Line("VO%zu o%zu %d DC 0", K, K, O.K);
    // Forward and reverse transfer, and the emitter-base breakdown (a
    // softplus written so that no exponential overflows).
    const double Rs = O.M.Br > 0 ? O.M.Br * O.M.Vcesat : 1.0;
    // At V_CE = Vcesat the forward factor is 1 - exp(-1), about 0.63 of Ctr times the LED current.
    // At 1 V beyond Bveb the breakdown argument is 10, so that term is about 0.1 A. When Br is 0,
    // Rs is 1 only to keep the division defined.
    Line("BO%zu %d %d I = %.17g * i(VO%zu) * u(i(VO%zu)) * (v(%d,%d) >= 0 ? 1 - exp(-v(%d,%d) / %.17g) : "
         "-%.17g * (1 - exp(v(%d,%d) / %.17g))) - 0.01 * (max((-v(%d,%d) - %.17g) / 0.1, 0) + "
         "ln(1 + exp(-abs((-v(%d,%d) - %.17g) / 0.1))))",
         K, O.C, O.E, O.M.Ctr, K, K, O.C, O.E, O.C, O.E, O.M.Vcesat, O.M.Br, O.C, O.E, Rs, O.C, O.E, O.M.Bveb, O.C,
         O.E, O.M.Bveb);
    ++K;
  }
  // Nodes that no element reaches exist here (at 0 V through the node
  // leakage) but not in a netlist without a line of their own.
  std::vector<bool> Used(static_cast<std::size_t>(Node_Count_), false);
  // The calls below must follow the element lists written above; ground and numbers outside the
  // table are passed over.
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
  // 1e12 ohms equals the solver's Gmin of 1e-12 S. Node 0 is ground, so the loop starts at 1.
  for (int N = 1; N < Node_Count_; ++N)
    if (!Used[static_cast<std::size_t>(N)]) Line("RZ%d %d 0 1e12", N, N);
  return S;
}

}  // namespace sim

// The stamping helpers shared by the circuit solver's files: matrix entries
// by row and column into the slots of the sparse pattern (replayed from a
// tape after the first pass), and the stamps of conductances, branch
// currents and linearised devices.
#pragma once
#include <vector>

#include "analog/circuit.h"

namespace sim::mna {

constexpr double Vt = 0.025852;     // thermal voltage at 300 K
constexpr double Gmin = 1e-12;      // node and junction leakage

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

inline void Inject(std::vector<double>& Rhs, int P, int N, double I) {
  // Current I driven out of the element into node N, drawn from node P.
  if (P) Rhs[P - 1] -= I;
  if (N) Rhs[N - 1] += I;
}

}  // namespace sim::mna

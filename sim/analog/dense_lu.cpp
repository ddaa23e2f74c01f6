/*
 * Gaussian elimination with row swaps, for real and complex values through one template. Each
 * elimination step is applied to B at once, so no factors are kept, and back substitution then
 * leaves the solution in B.
 */
#include "analog/dense_lu.h"

#include <cmath>
#include <utility>

namespace sim {
namespace {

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
    // An absolute limit, not scaled to the matrix; on this return A and B are left partly
    // eliminated.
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
      // Starts past column c, which was just set to zero.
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

}  // namespace sim

// Dense LU with partial pivoting: the circuit solver's fallback when the
// sparse factorisation finds no usable pivot, and the reference the sparse
// one is tested against.
#pragma once
#include <complex>
#include <vector>

namespace sim {

// Solves A x = b in place (A row-major N x N); false when singular.
bool Lu_Solve(int N, std::vector<double>& A, std::vector<double>& B);
bool Lu_Solve(int N, std::vector<std::complex<double>>& A, std::vector<std::complex<double>>& B);

}  // namespace sim

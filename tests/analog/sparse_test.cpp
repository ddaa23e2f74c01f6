// The sparse LU against the dense one: on matrices directly and on circuits.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

#include "analog/circuit.h"
#include "analog/sparse_lu.h"

using sim::Circuit;
using sim::Sparse_Lu;

namespace {

// A dense row-major matrix given as its nonzeros.
struct Dense_Case {
  const char* Name;
  int N;
  std::vector<double> A;
  std::vector<double> B;
};

Sparse_Lu Pattern_Of(int N, const std::vector<double>& A) {
  std::vector<std::pair<int, int>> E;
  for (int R = 0; R < N; ++R)
    for (int C = 0; C < N; ++C)
      if (A[R * N + C] != 0) E.push_back({R, C});
  Sparse_Lu Lu;
  Lu.Analyse(N, E);
  return Lu;
}

std::vector<double> Values_Of(const Sparse_Lu& Lu, int N, const std::vector<double>& A) {
  std::vector<double> V(static_cast<std::size_t>(Lu.Entries()), 0.0);
  for (int R = 0; R < N; ++R)
    for (int C = 0; C < N; ++C)
      if (A[R * N + C] != 0) V[Lu.Slot(R, C)] = A[R * N + C];
  return V;
}

TEST(Sparse_Lu, Agrees_With_Dense_Lu) {
  const Dense_Case Cases[] = {
      {"diagonal", 3, {2, 0, 0, 0, 4, 0, 0, 0, 8}, {2, 2, 2}},
      // A source's branch row: zero on the diagonal.
      {"branch", 3, {1e-3, -1e-3, 1, -1e-3, 2e-3, 0, 1, 0, 0}, {0, 0, 5}},
      {"unsymmetric", 4, {0, 3, 0, 1, 2, 0, 0, 0, 0, 1, 4, 0, 1, 0, 2, 5}, {1, 2, 3, 4}},
      // A tiny diagonal beside a large entry: the pivot must move.
      {"tiny diagonal", 2, {1e-12, 1, 1, 1}, {1, 2}},
  };
  for (const auto& K : Cases) {
    Sparse_Lu Lu = Pattern_Of(K.N, K.A);
    std::vector<double> Xs = K.B, Xd = K.B, Ad = K.A;
    ASSERT_TRUE(Lu.Solve(Values_Of(Lu, K.N, K.A), Xs)) << K.Name;
    ASSERT_TRUE(sim::Lu_Solve(K.N, Ad, Xd)) << K.Name;
    for (int I = 0; I < K.N; ++I) EXPECT_NEAR(Xs[I], Xd[I], 1e-12 * (1 + std::fabs(Xd[I]))) << K.Name << " " << I;
    // Residual of the sparse answer.
    for (int R = 0; R < K.N; ++R) {
      double S = 0;
      for (int C = 0; C < K.N; ++C) S += K.A[R * K.N + C] * Xs[C];
      EXPECT_NEAR(S, K.B[R], 1e-9) << K.Name << " row " << R;
    }
  }
}

TEST(Sparse_Lu, Refactor_Pivots_Again_When_Values_Change) {
  // Same pattern; the second matrix has a zero where the first pivoted.
  const int N = 2;
  std::vector<double> A1 = {4, 1, 1, 3};
  Sparse_Lu Lu = Pattern_Of(N, A1);
  std::vector<double> X = {5, 4};
  ASSERT_TRUE(Lu.Solve(Values_Of(Lu, N, A1), X));
  EXPECT_NEAR(X[0], 1.0, 1e-12);
  EXPECT_NEAR(X[1], 1.0, 1e-12);
  std::vector<double> V2(static_cast<std::size_t>(Lu.Entries()));
  V2[Lu.Slot(0, 1)] = 1;
  V2[Lu.Slot(1, 0)] = 1;
  V2[Lu.Slot(1, 1)] = 3;  // (0, 0) stays in the pattern at zero
  X = {1, 4};
  ASSERT_TRUE(Lu.Solve(V2, X));
  EXPECT_NEAR(X[0], 1.0, 1e-12);
  EXPECT_NEAR(X[1], 1.0, 1e-12);
}

TEST(Sparse_Lu, Result_Does_Not_Depend_On_Earlier_Factorisations) {
  // A refactor over an old pivot sequence gives the bits of a fresh factorisation.
  const int N = 4;
  std::vector<double> A1 = {5, 1, 0, 2, 1, 4, 1, 0, 0, 1, 3, 1, 2, 0, 1, 6};
  std::vector<double> A2 = {1e-9, 1, 0, 2, 1, 4e-9, 1, 0, 0, 1, 3, 1, 2, 0, 1, 6};
  const std::vector<std::vector<double>> Mats = {A1, A2};
  for (const auto& Before : Mats)
    for (const auto& After : Mats) {
      Sparse_Lu Used = Pattern_Of(N, A1), Fresh = Pattern_Of(N, A1);
      std::vector<double> B = {1, 2, 3, 4}, X = B, Y = B;
      ASSERT_TRUE(Used.Solve(Values_Of(Used, N, Before), B));
      ASSERT_TRUE(Used.Solve(Values_Of(Used, N, After), X));
      ASSERT_TRUE(Fresh.Solve(Values_Of(Fresh, N, After), Y));
      for (int I = 0; I < N; ++I) EXPECT_EQ(X[I], Y[I]) << I;
    }
}

// A refactorisation redoes only the columns that changed and those that
// take them; each change below, made to a matrix factored before, must give
// the bits of a fresh factorisation, whichever column it touches.
TEST(Sparse_Lu, A_Refactor_After_A_Few_Changed_Entries_Gives_The_Bits_Of_A_Fresh_One) {
  const int N = 30;
  std::mt19937 Rng(11);
  std::vector<double> A(static_cast<std::size_t>(N * N), 0.0);
  for (int I = 0; I < N; ++I) {
    A[I * N + I] = 4 + Rng() % 5;
    if (I + 1 < N) A[I * N + I + 1] = A[(I + 1) * N + I] = -1.0 - (Rng() % 7) / 10.0;
    if (I + 7 < N && I % 3 == 0) A[I * N + I + 7] = A[(I + 7) * N + I] = -0.5;
  }
  struct Change {
    const char* Name;
    int R, C;
    double V;
  };
  const Change Changes[] = {
      {"first diagonal", 0, 0, 6.5},
      {"middle off-diagonal", 14, 15, -1.9},
      {"last diagonal", N - 1, N - 1, 3.25},
      {"a long coupling", 21, 28, -0.75},
      {"a pivot that must move", 10, 10, 1e-9},
      {"back as it was", 10, 10, A[10 * N + 10]},
  };
  Sparse_Lu Used = Pattern_Of(N, A);
  std::vector<double> B(static_cast<std::size_t>(N)), X;
  for (int I = 0; I < N; ++I) B[I] = 1.0 + I % 4;
  X = B;
  ASSERT_TRUE(Used.Solve(Values_Of(Used, N, A), X));
  std::vector<double> M = A;
  for (const Change& K : Changes) {
    M[K.R * N + K.C] = K.V;
    Sparse_Lu Fresh = Pattern_Of(N, A);
    std::vector<double> Y = B;
    X = B;
    ASSERT_TRUE(Used.Solve(Values_Of(Used, N, M), X)) << K.Name;
    ASSERT_TRUE(Fresh.Solve(Values_Of(Fresh, N, M), Y)) << K.Name;
    for (int I = 0; I < N; ++I) EXPECT_EQ(X[I], Y[I]) << K.Name << " row " << I;
  }
  // A long run of changes, one to three entries at a time, some of them put
  // back, each over the factors of the one before: every one must still
  // give the bits of a fresh factorisation.
  std::vector<std::pair<int, int>> Nonzero;
  for (int R = 0; R < N; ++R)
    for (int C = 0; C < N; ++C)
      if (A[R * N + C] != 0) Nonzero.push_back({R, C});
  for (int Round = 0; Round < 200; ++Round) {
    for (int K = 0, Count = 1 + static_cast<int>(Rng() % 3); K < Count; ++K) {
      const auto [R, C] = Nonzero[Rng() % Nonzero.size()];
      M[R * N + C] = Rng() % 4 == 0 ? A[R * N + C] : (R == C ? 3.0 + (Rng() % 100) / 25.0 : -(Rng() % 100) / 50.0);
    }
    Sparse_Lu Fresh = Pattern_Of(N, A);
    std::vector<double> Y = B;
    X = B;
    ASSERT_TRUE(Used.Solve(Values_Of(Used, N, M), X)) << "round " << Round;
    ASSERT_TRUE(Fresh.Solve(Values_Of(Fresh, N, M), Y)) << "round " << Round;
    for (int I = 0; I < N; ++I) ASSERT_EQ(X[I], Y[I]) << "round " << Round << " row " << I;
  }
}

TEST(Sparse_Lu, Singular_Matrix_Is_Reported) {
  const int N = 2;
  std::vector<double> A = {1, 2, 2, 4};
  Sparse_Lu Lu = Pattern_Of(N, A);
  std::vector<double> X = {1, 1};
  EXPECT_FALSE(Lu.Solve(Values_Of(Lu, N, A), X));
}

// Random resistor mesh over Nodes nodes, fed by a source at node 1.
void Mesh(Circuit& C, int Nodes, unsigned Seed) {
  std::mt19937 Rng(Seed);
  C.Reserve_Nodes(Nodes + 1);
  C.Add_V(1, 0, 5.0, 1.0);
  for (int N = 2; N <= Nodes; ++N) {
    C.Add_R(static_cast<int>(Rng() % (N - 1)) + 1, N, 100.0 + Rng() % 10000);
    if (Rng() % 3 == 0) C.Add_R(N, static_cast<int>(Rng() % N), 1000.0 + Rng() % 100000);
  }
}

struct Circuit_Case {
  const char* Name;
  std::function<void(Circuit&)> Build;
  double Ac_Hz;        // 0: DC only
  double Advance_S;    // 0: no transient
};

void Compare(const Circuit_Case& K) {
  Circuit S, D;
  K.Build(S);
  K.Build(D);
  D.Use_Dense(true);
  ASSERT_TRUE(S.Solve_Dc()) << K.Name;
  ASSERT_TRUE(D.Solve_Dc()) << K.Name;
  ASSERT_EQ(S.Nodes(), D.Nodes());
  for (int N = 1; N < S.Nodes(); ++N) EXPECT_NEAR(S.V(N), D.V(N), 1e-9 * (1 + std::fabs(D.V(N)))) << K.Name << " node " << N;
  EXPECT_NEAR(S.I_V(0), D.I_V(0), 1e-12 + 1e-9 * std::fabs(D.I_V(0))) << K.Name;
  if (K.Ac_Hz > 0) {
    ASSERT_TRUE(S.Solve_Ac(K.Ac_Hz)) << K.Name;
    ASSERT_TRUE(D.Solve_Ac(K.Ac_Hz)) << K.Name;
    for (int N = 1; N < S.Nodes(); ++N)
      EXPECT_LE(std::abs(S.V_Ac(N) - D.V_Ac(N)), 1e-9 * (1 + std::abs(D.V_Ac(N)))) << K.Name << " node " << N;
    EXPECT_LE(std::abs(S.I_V_Ac(0) - D.I_V_Ac(0)), 1e-12 + 1e-9 * std::abs(D.I_V_Ac(0))) << K.Name;
  }
  if (K.Advance_S > 0) {
    S.Reset_State();
    D.Reset_State();
    ASSERT_TRUE(S.Advance(K.Advance_S)) << K.Name;
    ASSERT_TRUE(D.Advance(K.Advance_S)) << K.Name;
    for (int N = 1; N < S.Nodes(); ++N) EXPECT_NEAR(S.V(N), D.V(N), 1e-7 * (1 + std::fabs(D.V(N)))) << K.Name << " node " << N;
  }
}

std::vector<Circuit_Case> Circuit_Table() {
  sim::Bjt_Model Npn;
  Npn.Bf = 150;
  Npn.Vaf = 80;
  Npn.Rb = 10;
  sim::Diode_Model Si;
  Si.Is = 2.5e-9;
  Si.N = 1.75;
  Si.Rs = 0.5;
  sim::Diode_Model Zener = Si;
  Zener.Bv = 3.3;
  return {
      {"resistor mesh", [](Circuit& C) { Mesh(C, 80, 1); }, 0, 0},
      {"mesh with diodes",
       [=](Circuit& C) {
         Mesh(C, 120, 2);
         for (int N = 5; N <= 120; N += 11) C.Add_D(N, 0, Si);
         C.Add_D(0, 40, Zener);
         C.Add_I(0, 77, 2e-3);
       },
       0, 0},
      {"mesh with a transistor",
       [=](Circuit& C) {
         Mesh(C, 60, 3);
         int Vcc = C.New_Node(), Col = C.New_Node(), Emi = C.New_Node();
         C.Add_V(Vcc, 0, 12.0);
         C.Add_R(Vcc, Col, 4700);
         C.Add_R(Emi, 0, 1000);
         C.Add_Q(Col, 30, Emi, Npn);
         C.Add_D(Col, 45, Si);
       },
       0, 0},
      {"fet and opto",
       [=](Circuit& C) {
         Mesh(C, 40, 4);
         sim::Fet_Model M;
         M.Vto = 1.0;
         M.K = 1e-3;
         int Vdd = C.New_Node();
         C.Add_V(Vdd, 0, 10.0);
         C.Add_R(Vdd, 41, 2200);
         C.Add_F(41, 10, 0, M);
         C.Add_Opto(20, 0, 41, 0, sim::Opto_Model{});
       },
       0, 0},
      {"ac with capacitors and an inductor",
       [=](Circuit& C) {
         Mesh(C, 70, 5);
         for (int N = 3; N <= 70; N += 9) C.Add_C(N, 0, 1e-7 * N, 0.5);
         C.Add_L(12, 50, 1e-3, 2.0);
         C.Add_D(33, 0, Si);
       },
       1000.0, 0},
      // A board's common net beside every shunt: the hub of the pattern,
      // which the ordering updates in place as its neighbours go.
      {"ladder on a common net",
       [=](Circuit& C) {
         const int Common = C.New_Node();
         C.Add_R(Common, 0, 10.0);
         int Prev = C.New_Node();
         C.Add_V(Prev, 0, 1.5);
         for (int K = 0; K < 300; ++K) {
           const int Next = C.New_Node();
           C.Add_R(Prev, Next, 100.0 + K);
           if (K % 4 == 3)
             C.Add_C(Next, Common, 1e-7, 0.2);
           else
             C.Add_R(Next, Common, 1000.0 + 7 * K);
           if (K % 50 == 17) C.Add_D(Next, Common, Si);
           Prev = Next;
         }
       },
       1000.0, 2e-4},
      {"transient charge",
       [=](Circuit& C) {
         Mesh(C, 50, 6);
         for (int N = 4; N <= 50; N += 7) C.Add_C(N, 0, 1e-6);
         C.Add_L(7, 21, 1e-2, 5.0);
       },
       0, 1e-3},
  };
}

TEST(Circuit_Sparse, Agrees_With_Dense_On_A_Table_Of_Circuits) {
  for (const auto& K : Circuit_Table()) Compare(K);
}

// DC, AC and transient solution of a circuit, in that order.
std::vector<double> Solve_All(Circuit& C, const Circuit_Case& K) {
  std::vector<double> X;
  EXPECT_TRUE(C.Solve_Dc()) << K.Name;
  for (int N = 1; N < C.Nodes(); ++N) X.push_back(C.V(N));
  if (K.Ac_Hz > 0) {
    EXPECT_TRUE(C.Solve_Ac(K.Ac_Hz)) << K.Name;
    for (int N = 1; N < C.Nodes(); ++N) X.push_back(C.V_Ac(N).real()), X.push_back(C.V_Ac(N).imag());
  }
  if (K.Advance_S > 0) {
    C.Reset_State();
    EXPECT_TRUE(C.Advance(K.Advance_S)) << K.Name;
    for (int N = 1; N < C.Nodes(); ++N) X.push_back(C.V(N));
  }
  return X;
}

TEST(Circuit_Sparse, A_Kept_Analysis_Gives_The_Numbers_Of_A_Fresh_One) {
  // The first circuit of a pattern fills the cache under other source levels
  // (other factors, maybe other pivots); the second, built alike with the
  // levels of the reference, starts from what was kept.
  for (const auto& K : Circuit_Table()) {
    Circuit Fresh;
    K.Build(Fresh);
    const std::vector<double> Want = Solve_All(Fresh, K);
    sim::Pattern_Cache Cache;
    Circuit First, Second;
    K.Build(First);
    First.Use_Cache(&Cache);
    First.Set_V(0, -3.0, 0.25);
    Solve_All(First, K);
    const long Analyses = sim::Stats().Analyses;
    K.Build(Second);
    Second.Use_Cache(&Cache);
    EXPECT_EQ(Solve_All(Second, K), Want) << K.Name;
    EXPECT_EQ(sim::Stats().Analyses, Analyses) << K.Name;
  }
}

TEST(Circuit_Sparse, Kept_Factors_Serve_Only_The_Same_Matrix) {
  // An RC divider charging, then its AC response; a second circuit like it,
  // with one value other or changed after a solve, must not be solved with
  // the first one's factors.
  auto Build = [](Circuit& C, double R2) {
    C.Add_V(1, 0, 5.0, 0.1);
    C.Add_R(1, 2, 1000);
    C.Add_R(2, 0, R2);
    C.Add_C(2, 0, 1e-6);
  };
  auto Run = [](Circuit& C) {
    EXPECT_TRUE(C.Advance(2e-3));
    EXPECT_TRUE(C.Solve_Ac(100));
    return std::vector<double>{C.V(2), C.V_Ac(2).real(), C.V_Ac(2).imag()};
  };
  Circuit Fresh_1k, Fresh_3k;
  Build(Fresh_1k, 1000);
  Build(Fresh_3k, 3000);
  const std::vector<double> Want_1k = Run(Fresh_1k), Want_3k = Run(Fresh_3k);
  ASSERT_NE(Want_1k, Want_3k);

  sim::Pattern_Cache Cache;
  Circuit First, Same, Other, Changed;
  for (Circuit* C : {&First, &Same, &Other, &Changed}) C->Use_Cache(&Cache);
  Build(First, 1000);
  EXPECT_EQ(Run(First), Want_1k);
  const long Reuses = sim::Stats().Reuses;
  Build(Same, 1000);
  EXPECT_EQ(Run(Same), Want_1k);
  // Every step of the same interval and the AC solve come back.
  EXPECT_GT(sim::Stats().Reuses, Reuses + 1);
  Build(Other, 3000);
  EXPECT_EQ(Run(Other), Want_3k);
  Build(Changed, 1000);
  EXPECT_EQ(Run(Changed), Want_1k);
  Changed.Set_R(1, 3000);
  Changed.Reset_State();
  EXPECT_EQ(Run(Changed), Want_3k);
}

TEST(Circuit_Sparse, An_Element_Added_After_A_Solve_Takes_Part) {
  // The pattern is built again when the topology grows.
  Circuit C;
  C.Add_V(1, 0, 6.0);
  C.Add_R(1, 2, 1000);
  C.Add_R(2, 0, 2000);
  ASSERT_TRUE(C.Solve_Dc());
  EXPECT_NEAR(C.V(2), 4.0, 1e-6);
  C.Add_R(2, 0, 2000);
  ASSERT_TRUE(C.Solve_Dc());
  EXPECT_NEAR(C.V(2), 3.0, 1e-6);
  int N = C.New_Node();
  C.Add_R(2, N, 1000);
  C.Add_R(N, 0, 1000);
  ASSERT_TRUE(C.Solve_Dc());
  EXPECT_NEAR(C.V(2), 2.4, 1e-6);  // 2 kohm || 2 kohm || 2 kohm below 1 kohm
  EXPECT_NEAR(C.V(N), 1.2, 1e-6);
}

}  // namespace

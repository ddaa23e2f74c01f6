// The kept analyses of the pattern cache go back only to their own pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

#include "sim/analog/sparse_lu.h"

namespace {

using Pattern = std::vector<std::pair<int, int>>;

// A tridiagonal pattern of N nodes, and its values (diagonally dominant).
Pattern Chain(int N) {
  Pattern P;
  for (int K = 0; K < N; ++K) {
    P.push_back({K, K});
    if (K + 1 < N) {
      P.push_back({K, K + 1});
      P.push_back({K + 1, K});
    }
  }
  return P;
}

// Analyses and factorises a chain of N nodes through Cache; true when it solved.
bool Solve_Chain(sim::Pattern_Cache& Cache, sim::Sparse_Lu& Lu, int N) {
  Cache.Analyse(Lu, N, Chain(N));
  std::vector<double> A(static_cast<std::size_t>(Lu.Entries()), -1.0);
  for (int K = 0; K < N; ++K) A[static_cast<std::size_t>(Lu.Slot(K, K))] = 4.0;
  std::vector<double> B(static_cast<std::size_t>(N), 1.0);
  if (!Lu.Solve(A, B)) return false;
  Cache.Keep(Lu);
  return true;
}

// A circuit analysed, then another analysed before the first one's factors
// exist: the first one's factors must not land with the second's pattern,
// or a later circuit like the second gets a pattern without its entries.
TEST(Pattern_Cache, Factors_Are_Kept_Only_With_Their_Own_Pattern) {
  const Pattern Small = {{0, 0}, {1, 1}};
  const Pattern Large = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 2}};
  sim::Pattern_Cache Cache;
  sim::Sparse_Lu A, B, C;
  Cache.Analyse(A, 2, Small);
  Cache.Analyse(B, 3, Large);
  std::vector<double> X = {2, 3};
  ASSERT_TRUE(A.Solve(std::vector<double>{2, 3}, X));
  Cache.Keep(A);
  Cache.Analyse(C, 3, Large);
  EXPECT_EQ(C.Size(), 3);
  EXPECT_EQ(C.Entries(), 5);
  EXPECT_GE(C.Slot(2, 2), 0);
}

// Many patterns of distinct sizes go through a cache with small budgets:
// the bytes kept never exceed them, the recent patterns still come back with
// their factors, and the first ones have gone.
TEST(Pattern_Cache, Analyses_Stay_Within_Their_Byte_Budget) {
  sim::Pattern_Cache::Budgets B;
  B.Analyses = 128 << 10;
  sim::Pattern_Cache Cache(B);
  std::size_t Most = 0;
  for (int N = 20; N < 220; ++N) {
    sim::Sparse_Lu Lu;
    ASSERT_TRUE(Solve_Chain(Cache, Lu, N)) << N;
    EXPECT_LE(Cache.Analysis_Bytes(), B.Analyses) << N;
    Most = std::max(Most, Cache.Analysis_Bytes());
  }
  // The budget is what bounds it (not too few entries kept): most of it is in use.
  EXPECT_GT(Most, B.Analyses / 2);
  for (int N : {219, 218, 216}) {
    const long Hits = Cache.Analysis_Hits(), Analyses = sim::Stats().Analyses;
    sim::Sparse_Lu Lu;
    Cache.Analyse(Lu, N, Chain(N));
    EXPECT_EQ(Cache.Analysis_Hits(), Hits + 1) << N;
    EXPECT_EQ(sim::Stats().Analyses, Analyses) << N;
    EXPECT_TRUE(Lu.Factored()) << N;
  }
  const long Analyses = sim::Stats().Analyses;
  sim::Sparse_Lu Old;
  Cache.Analyse(Old, 20, Chain(20));
  EXPECT_EQ(sim::Stats().Analyses, Analyses + 1);
  EXPECT_EQ(Old.Size(), 20);
}

// An analysis larger than the whole budget is made and handed out, not kept.
TEST(Pattern_Cache, An_Analysis_Over_The_Whole_Budget_Is_Not_Kept) {
  sim::Pattern_Cache::Budgets B;
  B.Analyses = 4 << 10;
  sim::Pattern_Cache Cache(B);
  sim::Sparse_Lu Small, Large;
  ASSERT_TRUE(Solve_Chain(Cache, Small, 10));
  const std::size_t Kept = Cache.Analysis_Bytes();
  EXPECT_GT(Kept, 0u);
  ASSERT_TRUE(Solve_Chain(Cache, Large, 2000));
  EXPECT_EQ(Large.Size(), 2000);
  EXPECT_EQ(Cache.Analysis_Bytes(), Kept);
  const long Hits = Cache.Analysis_Hits();
  Cache.Analyse(Small, 10, Chain(10));
  EXPECT_EQ(Cache.Analysis_Hits(), Hits + 1);
}

// Factors of many groups and steps, real and complex, under one small
// budget: within it at every point, the recent ones found, the old ones gone.
TEST(Pattern_Cache, Factors_Stay_Within_Their_Byte_Budget) {
  sim::Pattern_Cache::Budgets B;
  B.Factors = 96 << 10;
  B.Groups = 2 << 10;
  sim::Pattern_Cache Cache(B);
  sim::Sparse_Lu Lu;
  ASSERT_TRUE(Solve_Chain(Cache, Lu, 100));
  std::vector<std::complex<double>> Ac(static_cast<std::size_t>(Lu.Entries()), {-1.0, 0.5});
  for (int K = 0; K < 100; ++K) Ac[static_cast<std::size_t>(Lu.Slot(K, K))] = {4.0, 1.0};
  std::vector<std::complex<double>> Bc(100, 1.0);
  ASSERT_TRUE(Lu.Solve(Ac, Bc));
  const auto& Real = Lu.Real_Factors();
  const auto& Cplx = Lu.Complex_Factors();
  std::vector<uint64_t> Groups;
  std::size_t Most = 0;
  for (uint64_t G = 0; G < 300; ++G) {
    Groups.push_back(Cache.Group({G, G * 7 + 1, 42}));
    for (int Step = 1; Step <= 3; ++Step) Cache.Keep_Factors<double>(Groups.back(), 1, Step * 1e-6, Real);
    Cache.Keep_Factors<std::complex<double>>(Groups.back(), 2, 1000.0, Cplx);
    EXPECT_LE(Cache.Factor_Bytes(), B.Factors) << G;
    EXPECT_LE(Cache.Group_Bytes(), B.Groups) << G;
    Most = std::max(Most, Cache.Factor_Bytes());
  }
  EXPECT_GT(Most, B.Factors / 2);
  // The group met last is found again under its id; its factors too.
  EXPECT_EQ(Cache.Group({299, 299 * 7 + 1, 42}), Groups.back());
  const long Hits = Cache.Factor_Hits();
  EXPECT_NE(Cache.Find_Factors<double>(Groups.back(), 1, 3e-6), nullptr);
  EXPECT_NE(Cache.Find_Factors<double>(Groups.back(), 1, 1e-6), nullptr);
  EXPECT_NE(Cache.Find_Factors<std::complex<double>>(Groups.back(), 2, 1000.0), nullptr);
  EXPECT_EQ(Cache.Factor_Hits(), Hits + 3);
  EXPECT_EQ(Cache.Find_Factors<double>(Groups.front(), 1, 1e-6), nullptr);
  EXPECT_EQ(Cache.Find_Factors<std::complex<double>>(Groups.front(), 2, 1000.0), nullptr);
  // The first group has gone: met again, it is a new one.
  EXPECT_NE(Cache.Group({0, 1, 42}), Groups.front());
  // Found factors solve as fresh ones do.
  std::vector<double> X(100, 1.0), Y(100, 1.0);
  ASSERT_TRUE(Lu.Solve_With(*Cache.Find_Factors<double>(Groups.back(), 1, 2e-6), X));
  sim::Sparse_Lu::Factors<double> Fresh = Real;
  ASSERT_TRUE(Lu.Solve_With(Fresh, Y));
  EXPECT_EQ(X, Y);
}

}  // namespace

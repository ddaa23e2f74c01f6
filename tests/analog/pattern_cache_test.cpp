// The kept analyses of the pattern cache go back only to their own pattern.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sim/analog/sparse_lu.h"

namespace {

using Pattern = std::vector<std::pair<int, int>>;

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

}  // namespace

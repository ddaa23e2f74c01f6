/*
 * Collects reset functions and later runs them by ascending order number, equal numbers in order
 * of registration.
 */
#include "platform/state.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace plat {
namespace {
// A function-local static exists from its first use, whichever file's initialiser registers first.
std::vector<std::pair<int, Reset_Fn>>& Registry() {
  static std::vector<std::pair<int, Reset_Fn>> r;
  return r;
}
}  // namespace

bool Register_Reset(Reset_Fn Fn, int Order) {
  Registry().emplace_back(Order, Fn);
  return true;
}

void Reset_All_State() {
  auto list = Registry();
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [order, fn] : list) fn();
}

}  // namespace plat

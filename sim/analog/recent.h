// Small stores of the things made lately (the solver's analyses and factors,
// the card model's circuits), kept by exactly what they were made from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// The least recently used entry (lowest Used), or a new one while there is room.
template <typename E>
E& Lru_Slot(std::vector<E>& V, std::size_t Max) {
  if (V.size() < Max) return V.emplace_back();
  std::size_t At = 0;
  for (std::size_t K = 1; K < V.size(); ++K)
    if (V[K].Used < V[At].Used) At = K;
  return V[At];
}

// Drops the least recently used entries of a store (their contents released
// by Drop, each entry's size in its Bytes) until Need more bytes fit in
// Budget beside the Total kept; a dropped entry stays as an empty slot
// (Bytes and Used 0), so that indices into the store keep their meaning.
template <typename E, typename Fn>
void Lru_Free(std::vector<E>& V, std::size_t& Total, std::size_t Need, std::size_t Budget, Fn Drop) {
  while (Total + Need > Budget) {
    E* Old = nullptr;
    for (E& X : V)
      if (X.Bytes && (!Old || X.Used < Old->Used)) Old = &X;
    if (!Old) return;
    Total -= Old->Bytes;
    Drop(*Old);
    Old->Bytes = 0;
    Old->Used = 0;
  }
}

// A hash of a list of words, to pass over lists that differ at once (lists
// with equal hashes are still compared word by word).
inline uint64_t Hash_Words(const std::vector<uint64_t>& Words) {
  uint64_t H = 0x9e3779b97f4a7c15ULL;
  for (uint64_t W : Words) {
    H ^= W + 0x9e3779b97f4a7c15ULL + (H << 6) + (H >> 2);
    H *= 0xff51afd7ed558ccdULL;
  }
  return H;
}

}  // namespace sim

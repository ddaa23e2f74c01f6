// Reading a board file of 10k, 100k and 1M resistor lines (on fixture points
// 1-1024 and on named nets): time per line, and the peak of heap bytes the
// read holds per line (counted by the allocator below, the file's own bytes
// read into memory included).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "sim/board_file.h"

namespace {
std::atomic<long long> Live{0}, Peak{0};

void Count(long long D) {
  long long Now = Live.fetch_add(D) + D;
  long long P = Peak.load();
  while (Now > P && !Peak.compare_exchange_weak(P, Now)) {
  }
}
}  // namespace

void* operator new(std::size_t N) {
  void* P = std::malloc(N);
  if (!P) throw std::bad_alloc();
  Count(static_cast<long long>(malloc_usable_size(P)));
  return P;
}
void operator delete(void* P) noexcept {
  if (P) Count(-static_cast<long long>(malloc_usable_size(P)));
  std::free(P);
}
void operator delete(void* P, std::size_t) noexcept { operator delete(P); }

namespace {
// Line K: a resistor between two fixture points, or a point and a named net.
std::string Board_Text(int Lines) {
  std::string T = "* generated board\n.points 1024\n";
  char Buf[96];
  for (int K = 0; K < Lines; ++K) {
    int A = K % 1024 + 1, B = (K * 7 + 3) % 1024 + 1;
    if (K % 3 == 2)
      std::snprintf(Buf, sizeof Buf, "R%d %d net_%d %.3gk\n", K + 1, A, K % 5000, 1 + K % 97 * 0.1);
    else
      std::snprintf(Buf, sizeof Buf, "R%d %d %d %.3gk\n", K + 1, A, B == A ? B % 1024 + 1 : B, 1 + K % 89 * 0.1);
    T += Buf;
  }
  T += ".end\n";
  return T;
}

std::string Board_Path(int Lines) {
  std::string P = "/tmp/bench_board_" + std::to_string(getpid()) + "_" + std::to_string(Lines) + ".cir";
  FILE* F = std::fopen(P.c_str(), "w");
  if (!F) std::abort();
  std::string T = Board_Text(Lines);
  std::fwrite(T.data(), 1, T.size(), F);
  std::fclose(F);
  return P;
}

void Report(benchmark::State& S, int Lines, long long Most) {
  S.SetItemsProcessed(S.iterations() * Lines);
  S.counters["peak_bytes_per_line"] = static_cast<double>(Most) / Lines;
  S.counters["ns_per_line"] =
      benchmark::Counter(static_cast<double>(Lines) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}

// Read(&B, &Error) is one read; returns the peak of heap bytes it held.
template <class F>
long long Peak_Of(benchmark::State& S, F Read) {
  long long Base = Live.load();
  Peak.store(Base);
  {
    sim::Board B;
    std::string Error;
    if (!Read(&B, &Error)) S.SkipWithError(Error.c_str());
    benchmark::DoNotOptimize(B.Parts.data());
  }
  return Peak.load() - Base;
}

// The text in memory (the 1M-line board is above the 16 MB a board file may have).
void Bm_Parse_Board(benchmark::State& S) {
  const int Lines = static_cast<int>(S.range(0));
  const std::string Text = Board_Text(Lines);
  long long Most = 0;
  for (auto _ : S)
    Most = std::max(Most, Peak_Of(S, [&](sim::Board* B, std::string* E) { return sim::Parse_Board(Text, B, E); }));
  Report(S, Lines, Most);
}
BENCHMARK(Bm_Parse_Board)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void Bm_Load_Board_File(benchmark::State& S) {
  const int Lines = static_cast<int>(S.range(0));
  const std::string Path = Board_Path(Lines);
  long long Most = 0;
  for (auto _ : S)
    Most = std::max(Most, Peak_Of(S, [&](sim::Board* B, std::string* E) { return sim::Load_Board_File(Path, B, E); }));
  std::remove(Path.c_str());
  Report(S, Lines, Most);
}
BENCHMARK(Bm_Load_Board_File)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();

// The circuit solver on boards of growing size: a resistor mesh with diodes.
#include <benchmark/benchmark.h>

#include "analog/circuit.h"

namespace {
sim::Circuit Mesh(int Nodes) {
  sim::Circuit C;
  C.Reserve_Nodes(Nodes + 1);
  C.Add_V(1, 0, 1.0);
  for (int N = 2; N <= Nodes; ++N) {
    C.Add_R(N - 1, N, 1000.0 + N);
    if (N > 8) C.Add_R(N - 8, N, 4700.0);
    if (N % 16 == 0) C.Add_D(N, 0, sim::Diode_Model{});
    if (N % 10 == 0) C.Add_C(N, 0, 1e-7);
  }
  return C;
}

void Bm_Dc(benchmark::State& S) {
  sim::Circuit C = Mesh(static_cast<int>(S.range(0)));
  for (auto _ : S) benchmark::DoNotOptimize(C.Solve_Dc());
}
BENCHMARK(Bm_Dc)->Arg(50)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same with the dense LU, for comparison.
void Bm_Dc_Dense(benchmark::State& S) {
  sim::Circuit C = Mesh(static_cast<int>(S.range(0)));
  C.Use_Dense(true);
  for (auto _ : S) benchmark::DoNotOptimize(C.Solve_Dc());
}
BENCHMARK(Bm_Dc_Dense)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

// One small-signal solve (complex refactor) about the operating point.
void Bm_Ac(benchmark::State& S) {
  sim::Circuit C = Mesh(static_cast<int>(S.range(0)));
  C.Solve_Dc();
  for (auto _ : S) benchmark::DoNotOptimize(C.Solve_Ac(1000.0));
}
BENCHMARK(Bm_Ac)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// Building a circuit and its first solve: pattern, order and fill included.
void Bm_Build_And_Dc(benchmark::State& S) {
  for (auto _ : S) {
    sim::Circuit C = Mesh(static_cast<int>(S.range(0)));
    benchmark::DoNotOptimize(C.Solve_Dc());
  }
}
BENCHMARK(Bm_Build_And_Dc)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void Bm_Transient_10ms(benchmark::State& S) {
  sim::Circuit C = Mesh(static_cast<int>(S.range(0)));
  for (auto _ : S) {
    C.Reset_State();
    benchmark::DoNotOptimize(C.Advance(0.01));
  }
}
BENCHMARK(Bm_Transient_10ms)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();

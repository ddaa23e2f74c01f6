// Host time of the start-up calibration and of single readings on a board of
// 100 parts, and of one solve of a 1000-net board (goals: 0.5 s, 1 ms, 1 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "analog/circuit.h"
#include "hw/calibration.h"
#include "hw/ict_bus.h"
#include "hw/rlc.h"
#include "hw/start_up.h"
#include "hw/switch_matrix.h"
#include "model/ranges.h"
#include "platform/state.h"
#include "sim/tester.h"

namespace {

// A ladder of 100 parts over 51 fixture points: resistors, a few capacitors.
sim::Board Ladder() {
  std::string Text = "* ladder\n.points 64\n";
  for (int I = 1; I <= 50; ++I) {
    Text += "R" + std::to_string(I) + " " + std::to_string(I) + " " + std::to_string(I + 1) + " 1k\n";
    if (I % 10 == 0)
      Text += "C" + std::to_string(I) + " " + std::to_string(I) + " 0 100n\n";
    else
      Text += "RG" + std::to_string(I) + " " + std::to_string(I) + " 0 47k\n";
  }
  sim::Board B;
  std::string Err;
  sim::Parse_Board(Text + ".end\n", &B, &Err);
  return B;
}

void Init_Hard_Calibration(benchmark::State& S) {
  for (auto _ : S) {
    S.PauseTiming();
    plat::Reset_All_State();
    sim::Tester T;
    T.Install();
    S.ResumeTiming();
    benchmark::DoNotOptimize(Init_Hard(1, 0));
    S.PauseTiming();
    T.Uninstall();
    S.ResumeTiming();
  }
}
BENCHMARK(Init_Hard_Calibration)->Unit(benchmark::kMillisecond);

template <bool Ac>
void Reading_On_100_Parts(benchmark::State& S) {
  plat::Reset_All_State();
  sim::Tester T;
  T.Set_Board(Ladder());
  T.Install();
  Init_Hard(1, 0);
  T.Close_Fixture();  // the board on the nails
  Dischg_Off();
  Set_SW(SW_S, 0x8000, 10);
  Set_SW(SW_I, 0x8000, 11);
  H_ATTR A{};
  if (Ac)
    C_To_Mode_Range(1e-7f, &A, T_C);
  else
    R_To_Mode_Range(1000, &A, 0);
  if (Ac) Set_LC_Mode(A);
  SH_SYNC Adc;
  for (auto _ : S) {
    if (Ac) {
      benchmark::DoNotOptimize(Meas_RX(&Adc, A));
    } else {
      int D = 0;
      benchmark::DoNotOptimize(Rd_R_Value(&Adc, A, &D));
    }
  }
  T.Uninstall();
}
BENCHMARK(Reading_On_100_Parts<false>)->Name("Rd_R_Value_100_Parts")->Unit(benchmark::kMillisecond);
BENCHMARK(Reading_On_100_Parts<true>)->Name("Meas_RX_100_Parts")->Unit(benchmark::kMillisecond);

// A 1000-net resistor mesh with a source: one DC solve.
void Solve_1000_Nets(benchmark::State& S) {
  sim::Circuit C;
  const int N = 1000;
  C.Reserve_Nodes(N + 1);
  for (int I = 1; I < N; ++I) C.Add_R(I, I + 1, 100);
  for (int I = 1; I <= N; I += 7) C.Add_R(I, 0, 10000);
  for (int I = 1; I + 31 <= N; I += 31) C.Add_R(I, I + 31, 1000);
  C.Add_V(1, 0, 1.0);
  for (auto _ : S) benchmark::DoNotOptimize(C.Solve_Dc());
}
BENCHMARK(Solve_1000_Nets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

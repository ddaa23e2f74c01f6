// The measuring cycle on a board of 200 mixed R, L and C parts, each between
// its own two nails: host time per measured step by type, against the
// tester's (virtual) time for the same step. Counters: host_ms and tester_ms
// per step, and tester_over_host (goal: at least 20); per step also the card
// model's circuit builds, and the solver's analyses (pattern and order),
// fresh factorisations, numeric refactorisations, solves, and solves with kept factors.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "hw/ict_bus.h"
#include "hw/start_up.h"
#include "meas/measure.h"
#include "model/program.h"
#include "model/ranges.h"
#include "platform/state.h"
#include "platform/vclock.h"
#include "analog/sparse_lu.h"
#include "sim/card_model.h"
#include "sim/tester.h"

namespace {

constexpr int PARTS = 200;

struct Part {
  int Type;
  float Value;
};

// Decades of each kind in turn: R 10 ohm-1 Mohm, C 1 nF-100 uF, L 100 uH-1 H.
Part Part_Of(int K) {
  static const float R[] = {10, 100, 1e3, 10e3, 100e3, 1e6};
  static const float C[] = {1e-9f, 10e-9f, 100e-9f, 1e-6f, 10e-6f, 100e-6f};
  static const float L[] = {100e-6f, 1e-3f, 10e-3f, 100e-3f, 1};
  switch (K % 3) {
    case 0: return {T_R, R[K / 3 % 6]};
    case 1: return {T_C, C[K / 3 % 6]};
    default: return {T_L, L[K / 3 % 5]};
  }
}

std::string Num(double V) {
  char B[32];
  std::snprintf(B, sizeof B, "%.6g", V);
  return B;
}

struct Bench_Board {
  sim::Tester T;
  std::vector<S_DATA> Steps;
  Bench_Board() {
    plat::Reset_All_State();
    std::string Text = "* 200 parts\n.points " + std::to_string(2 * PARTS) + "\n";
    for (int K = 0; K < PARTS; ++K) {
      const Part P = Part_Of(K);
      const char* Kind = P.Type == T_R ? "R" : P.Type == T_C ? "C" : "L";
      Text += std::string(Kind) + std::to_string(K) + " " + std::to_string(2 * K + 1) + " " +
              std::to_string(2 * K + 2) + " " + Num(P.Value) + "\n";
    }
    sim::Board B;
    std::string Err;
    sim::Parse_Board(Text + ".end\n", &B, &Err);
    T.Set_Board(B);
    T.Install();
    Init_Hard(1, 0);
    T.Close_Fixture();  // the board on the nails
    for (int K = 0; K < PARTS; ++K) {
      const Part P = Part_Of(K);
      S_DATA S = Init_Val;
      S.Sts.Mode = static_cast<uint16_t>(P.Type);
      S.Std.Val = P.Value;
      S.Pin1 = static_cast<int16_t>(2 * K + 1);
      S.Pin2 = static_cast<int16_t>(2 * K + 2);
      S.Tol_Low = S.Tol_Hi = 5;
      Std_To_Mode_Range(&S);
      Measure(&S, MEAS_LEARN);
      Steps.push_back(S);
    }
  }
  ~Bench_Board() { T.Uninstall(); }
};

// Type -1: every step of the board.
void Measure_Steps(benchmark::State& St, int Type) {
  Bench_Board B;
  std::vector<S_DATA*> Chosen;
  for (S_DATA& S : B.Steps)
    if (Type < 0 || S.Sts.Mode == Type) Chosen.push_back(&S);
  double Host_S = 0, Tester_S = 0;
  long N = 0;
  const int Builds0 = B.T.Card()->Builds();
  const sim::Solver_Stats S0 = sim::Stats();
  for (auto _ : St) {
    const auto H0 = std::chrono::steady_clock::now();
    const plat::VTime V0 = plat::V_Now();
    for (S_DATA* S : Chosen) Measure(S, MEAS_TEST);
    Tester_S += static_cast<double>(plat::V_Now() - V0) / plat::Ps_Per_S;
    Host_S += std::chrono::duration<double>(std::chrono::steady_clock::now() - H0).count();
    N += static_cast<long>(Chosen.size());
  }
  St.counters["host_ms"] = 1000 * Host_S / N;
  St.counters["tester_ms"] = 1000 * Tester_S / N;
  St.counters["tester_over_host"] = Tester_S / Host_S;
  const sim::Solver_Stats S1 = sim::Stats();
  const double Per = 1.0 / static_cast<double>(N);
  St.counters["builds"] = (B.T.Card()->Builds() - Builds0) * Per;
  St.counters["analyses"] = static_cast<double>(S1.Analyses - S0.Analyses) * Per;
  St.counters["nodes_analysed"] =
      S1.Analyses > S0.Analyses
          ? static_cast<double>(S1.Analysed_Size - S0.Analysed_Size) / static_cast<double>(S1.Analyses - S0.Analyses)
          : 0.0;
  St.counters["factors"] = static_cast<double>(S1.Factors - S0.Factors) * Per;
  St.counters["refactors"] = static_cast<double>(S1.Refactors - S0.Refactors) * Per;
  St.counters["solves"] = static_cast<double>(S1.Solves - S0.Solves) * Per;
  St.counters["reuses"] = static_cast<double>(S1.Reuses - S0.Reuses) * Per;
  St.SetItemsProcessed(N);
}

BENCHMARK_CAPTURE(Measure_Steps, R_Steps, int{T_R})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Measure_Steps, L_Steps, int{T_L})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Measure_Steps, C_Steps, int{T_C})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Measure_Steps, Board_200_Mixed, -1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// One test run (Start_Test, as F1 starts it) of a panel of four boards of 60
// steps each (R, C and L, each part between its own two nails): the
// tester's (virtual) time and the host's time per run. Counters: tester_ms
// and host_ms per run, tester_over_host, and fails (runs that did not pass:
// 0 on this good panel). With argument 1 every group is also recorded in a
// results database (written: the records).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <string>

#include "cycle/test_cycle.h"
#include "hw/ict_bus.h"
#include "hw/start_up.h"
#include "learn/os_learn.h"
#include "meas/meas_switch.h"
#include "model/program.h"
#include "model/ranges.h"
#include "platform/kbd_buffer.h"
#include "platform/state.h"
#include "platform/vclock.h"
#include "results/recorder.h"
#include "sim/tester.h"
#include "ui/win.h"
#include "ui/window.h"

namespace {

constexpr int PARTS = 60;
constexpr int GROUPS = 4;

struct Part {
  char Kind;
  int Type;
  float Value;
  int Tol;
};

// 30 resistors, 15 capacitors, 15 inductors, in turn.
Part Part_Of(int K) {
  static const float R[] = {47, 100, 1e3, 4.7e3, 10e3, 47e3, 100e3};
  static const float C[] = {10e-9f, 100e-9f, 1e-6f, 10e-6f};
  static const float L[] = {1e-3f, 10e-3f, 100e-3f};
  switch (K % 4) {
    case 0: case 2: return {'R', T_R, R[K % 7], 5};
    case 1: return {'C', T_C, C[K % 4], 10};
    default: return {'L', T_L, L[K % 3], 20};
  }
}

std::string Num(double V) {
  char B[32];
  std::snprintf(B, sizeof B, "%.6g", V);
  return B;
}

void Esc_When_Starved() { plat::Kbd_Put_Code(27); }

struct Bench_Panel {
  sim::Tester T;
  WIN Frame = {0, 0, 79, 22, 0x1F, 0x1F, -1, -1, nullptr};
  Bench_Panel() {
    plat::Reset_All_State();
    std::string Text = "* 4 x 60 parts\n.points " + std::to_string(2 * PARTS) + "\n.groups " +
                       std::to_string(GROUPS) + "\n";
    for (int K = 0; K < PARTS; ++K) {
      const Part P = Part_Of(K);
      Text += std::string(1, P.Kind) + std::to_string(K) + " " + std::to_string(2 * K + 1) + " " +
              std::to_string(2 * K + 2) + " " + Num(P.Value) + "\n";
    }
    Text += ".end\n";
    sim::Board B;
    std::string Err;
    if (!sim::Parse_Board(Text, &B, &Err)) std::fprintf(stderr, "board: %s\n", Err.c_str());
    T.Set_Board(B);
    T.Install();
    Clear_All_Data();
    for (int K = 0; K < PARTS; ++K) {
      const Part P = Part_Of(K);
      if (!Step_Head[K]) Step_Head[K] = Alloc_Step();
      S_DATA& S = *Init_One_Step(Step_Head[K]);
      std::snprintf(S.Part_No, sizeof S.Part_No, "%c%d", P.Kind, K);
      S.Sts.Mode = static_cast<uint16_t>(P.Type);
      S.Std.Val = P.Value;
      S.Pin1 = static_cast<int16_t>(2 * K + 1);
      S.Pin2 = static_cast<int16_t>(2 * K + 2);
      S.Tol_Low = S.Tol_Hi = static_cast<uint8_t>(P.Tol);
      S.Rep = 1;
      Std_To_Mode_Range(&S);
    }
    Setup.Brd.Steps = PARTS;
    Setup.Brd.Points = 2 * PARTS;
    Setup.Brd.Groups = GROUPS;
    Setup.Sys.Show = 0;  // no failure view waiting for a key
    plat::Set_Kbd_Starved(&Esc_When_Starved);
    Init_Hard(1, 0);
    T.Close_Fixture();
    Discharge_Walk();
    int Max_Short = 1024;
    Learn_Os(OS_LEARN, S_Table, &Max_Short);
    Make_Window(&Frame);
  }
  ~Bench_Panel() {
    Remove_Window(&Frame);
    T.Uninstall();
  }
};

// Arg 1: every group recorded with all its readings in an SQLite file of a
// temporary directory (one transaction per board, flushed to the disk).
void Test_Run_Panel_4x60(benchmark::State& St) {
  Bench_Panel P;
  char Dir[] = "/tmp/tev-bench-XXXXXX";
  const bool Record = St.range(0) == 1 && mkdtemp(Dir);
  if (Record) {
    results::Settings S;
    S.All_Readings = true;
    S.Db = std::string(Dir) + "/RESULTS.DB";
    results::Configure(S);
  }
  double Host_S = 0, Tester_S = 0;
  long Runs = 0, Fails = 0;
  for (auto _ : St) {
    P.T.Close_Fixture();
    Cmp_Err_Tbl[0] = nullptr;
    const auto H0 = std::chrono::steady_clock::now();
    const plat::VTime V0 = plat::V_Now();
    Start_Test(&P.Frame);
    Tester_S += static_cast<double>(plat::V_Now() - V0) / plat::Ps_Per_S;
    Host_S += std::chrono::duration<double>(std::chrono::steady_clock::now() - H0).count();
    ++Runs;
    if (Fail.Os || Fail.Cmp || Fail.Abort) ++Fails;
  }
  St.counters["tester_ms"] = 1000 * Tester_S / Runs;
  St.counters["host_ms"] = 1000 * Host_S / Runs;
  St.counters["tester_over_host"] = Tester_S / Host_S;
  St.counters["fails"] = static_cast<double>(Fails);
  St.SetItemsProcessed(Runs);
  if (Record) {
    St.counters["written"] = results::Recorder_Counts().Written;
    results::Close();
    std::filesystem::remove_all(Dir);
  }
}

BENCHMARK(Test_Run_Panel_4x60)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Learning the demo board as `make demo` does it (ictool learn --stray on the
// unlearnt program written from data/DEMO.LST): the tester's (virtual) time
// and the host's time per learning. Counters: tester_ms, host_ms,
// tester_over_host (the goal is above 10), failed (steps still failing: 0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ictool/commands.h"
#include "platform/state.h"
#include "platform/vclock.h"

namespace {

const std::string Src = TEV_SOURCE_DIR;

// The unlearnt demo program, written once by the repository's script.
std::string Raw_Program() {
  static const std::string Raw = [] {
    const std::string F = (std::filesystem::temp_directory_path() / "bench_learn_demo.ict").string();
    const std::string Cmd = "python3 " + Src + "/tools/make_demo_ict.py " + Src + "/data/DEMO.LST " + F;
    if (std::system(Cmd.c_str()) != 0) std::fprintf(stderr, "bench_learn: %s failed\n", Cmd.c_str());
    return F;
  }();
  return Raw;
}

void Learn_Demo_Board(benchmark::State& St) {
  const std::string Raw = Raw_Program();
  const std::string Out = Raw + ".out";
  double Host_S = 0, Tester_S = 0;
  long Runs = 0, Failed = 0;
  for (auto _ : St) {
    plat::Reset_All_State();
    std::string O, E;
    const auto H0 = std::chrono::steady_clock::now();
    const plat::VTime V0 = plat::V_Now();
    const int Rc = Ictool_Main({"learn", "--board", Src + "/data/DEMO.CIR", Raw, "-o", Out, "--stray", "--seed",
                                "1", "--today", "2026-12-22"},
                               &O, &E);
    Tester_S += static_cast<double>(plat::V_Now() - V0) / plat::Ps_Per_S;
    Host_S += std::chrono::duration<double>(std::chrono::steady_clock::now() - H0).count();
    ++Runs;
    if (Rc != 0) ++Failed;
  }
  std::filesystem::remove(Out);
  St.counters["tester_ms"] = 1000 * Tester_S / Runs;
  St.counters["host_ms"] = 1000 * Host_S / Runs;
  St.counters["tester_over_host"] = Tester_S / Host_S;
  St.counters["failed"] = static_cast<double>(Failed);
  St.SetItemsProcessed(Runs);
}

BENCHMARK(Learn_Demo_Board)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

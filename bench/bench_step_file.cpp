// Load and save of a full program (2048 steps).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "model/program.h"
#include "model/step_file.h"
#include "platform/dos_files.h"
#include "platform/state.h"

namespace {
// Makes a new temporary directory on each call, mounts it as drive C and fills the step table up
// to MAX_STEP. The caller must remove the directory.
std::string Setup_Dir() {
  char T[] = "/tmp/tevbenchXXXXXX";
  // mkdtemp replaces the X's in T itself, so T must be a writable array.
  if (!mkdtemp(T)) std::abort();
  plat::Reset_All_State();
  plat::Set_Drive('C', T);
  Setup.Brd.Steps = MAX_STEP;
  for (int i = 1; i < MAX_STEP; ++i) Step_Head[i] = Alloc_Step();
  return T;
}

void Bm_Save_Full(benchmark::State& S) {
  std::string D = Setup_Dir();
  for (auto _ : S) benchmark::DoNotOptimize(Save_File("FULL.ICT"));
  std::system(("rm -rf " + D).c_str());
}
BENCHMARK(Bm_Save_Full);

void Bm_Load_Full(benchmark::State& S) {
  std::string D = Setup_Dir();
  // Saved once before the timed loop, so that only the loads count.
  Save_File("FULL.ICT");
  for (auto _ : S) benchmark::DoNotOptimize(Load_File("FULL.ICT"));
  std::system(("rm -rf " + D).c_str());
}
BENCHMARK(Bm_Load_Full);
}  // namespace

BENCHMARK_MAIN();

// Wall time from the start of tev32 to its main screen on the simulated
// tester, with the interactive pacing at speed 1 (the default of a run on
// the terminal): the start-up, the main screen, the exit. Goal: under 0.5 s.
// "Paced_Throughout" paces the start-up too, for comparison (about 5.2 s,
// the virtual time of the card self-tests and the calibration).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/command_line.h"
#include "app/shell.h"
#include "platform/data_dir.h"
#include "platform/dos_files.h"
#include "platform/kbd_buffer.h"
#include "platform/state.h"
#include "platform/vclock.h"
#include "platform/vpacer.h"
#include "backend/hw_setup.h"
#include "ui/keys.h"

namespace {

void Run_Start_Up(benchmark::State& S, bool Pace_Start_Up) {
  std::string Dir = (std::filesystem::temp_directory_path() / "tevbenchXXXXXX").string();
  if (!mkdtemp(Dir.data()) || chdir(Dir.c_str()) != 0) return S.SkipWithError("no work directory");
  plat::VTime Virtual = 0;
  for (auto _ : S) {
    plat::Reset_All_State();
    plat::Set_Drive('C', Dir);
    plat::Set_Current_Drive(3);
    plat::Set_Data_Dir(std::string(TEV_SOURCE_DIR) + "/data");
    std::string Err;
    auto Hw = backend::Open_Hardware(backend::Hw_Options{}, &Err);
    if (!Hw) return S.SkipWithError(Err.c_str());
    plat::Pace_Interactive(1.0);
    if (Pace_Start_Up) plat::Pace_Key_Poll();
    plat::Kbd_Script({K_ALT_X, 'Y'});
    Initial_System(Parse_Command_Line({"tev32", "DEMO.ICT"}));
    Main_Loop();
    Virtual += plat::V_Now();
    plat::Pace_Off();
  }
  if (chdir("/") == 0) std::filesystem::remove_all(Dir);
  S.counters["virtual_s"] = benchmark::Counter(double(Virtual) / plat::Ps_Per_S, benchmark::Counter::kAvgIterations);
}

void Start_Up(benchmark::State& S) { Run_Start_Up(S, false); }
BENCHMARK(Start_Up)->Unit(benchmark::kMillisecond)->UseRealTime();

void Start_Up_Paced_Throughout(benchmark::State& S) { Run_Start_Up(S, true); }
BENCHMARK(Start_Up_Paced_Throughout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

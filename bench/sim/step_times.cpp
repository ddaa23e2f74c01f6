// step_times BOARD PROGRAM [REPEAT]: measures every step of PROGRAM on BOARD in
// the simulated tester REPEAT times (default 3) after one discharge walk, and
// prints per step type: steps, host and tester time per step and their ratio,
// as one JSON line per type and one for all. Host time is the wall time of
// this process, so run it on an otherwise idle machine.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "ictool/dump.h"
#include "ictool/tester.h"
#include "meas/meas_switch.h"
#include "meas/measure.h"
#include "model/program.h"
#include "model/step_file.h"
#include "platform/state.h"
#include "platform/vclock.h"
#include "analog/sparse_lu.h"

namespace {
struct Sum {
  int Steps = 0;
  double Host = 0, Tester = 0, Worst = 0;
  long An = 0, Fa = 0, Re = 0, So = 0, Ru = 0, Size = 0;
  int Worst_Step = 0;
};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: step_times BOARD PROGRAM [REPEAT]\n");
    return 1;
  }
  const int Repeat = argc > 3 ? std::atoi(argv[3]) : 3;
  plat::Reset_All_State();
  if (Load_Program(argv[2], false) != 1) {
    std::fprintf(stderr, "step_times: cannot load %s\n", argv[2]);
    return 2;
  }
  std::string Err;
  auto Hw = Open_Tester({argv[1], {}, false, 0, ""}, &Err);
  if (!Hw) {
    std::fprintf(stderr, "%s", Err.c_str());
    return 2;
  }
  Discharge_Walk();
  std::map<std::string, Sum> By_Type;
  for (int R = 0; R < Repeat; ++R)
    for (int N = 1; N <= Setup.Brd.Steps; ++N) {
      S_DATA* S = Step_Head[N - 1];
      const sim::Solver_Stats St0 = sim::Stats();
      const plat::VTime V0 = plat::V_Now();
      const auto H0 = std::chrono::steady_clock::now();
      Measure(S, MEAS_CHECK);
      const double Host = std::chrono::duration<double>(std::chrono::steady_clock::now() - H0).count();
      const double Tester = static_cast<double>(plat::V_Now() - V0) / static_cast<double>(plat::Ps_Per_S);
      for (const std::string& K : {Type_Name(S->Sts.Mode), std::string("all")}) {
        Sum& T = By_Type[K];
        ++T.Steps;
        T.Host += Host;
        T.Tester += Tester;
        const sim::Solver_Stats& St = sim::Stats();
        T.An += St.Analyses - St0.Analyses, T.Fa += St.Factors - St0.Factors, T.Re += St.Refactors - St0.Refactors;
        T.So += St.Solves - St0.Solves, T.Ru += St.Reuses - St0.Reuses, T.Size += St.Analysed_Size - St0.Analysed_Size;
        if (Tester > 0 && Host / Tester > T.Worst) T.Worst = Host / Tester, T.Worst_Step = N;
      }
    }
  for (const auto& [K, T] : By_Type)
    std::printf("{\"type\": \"%s\", \"steps\": %d, \"host_ms\": %.4f, \"tester_ms\": %.4f, \"ratio\": %.4f, "
                "\"worst_ratio\": %.4f, \"worst_step\": %d, \"per_step\": {\"analyses\": %.1f, \"size\": %.0f, "
                "\"factors\": %.1f, \"refactors\": %.1f, \"solves\": %.1f, \"reuses\": %.1f}}\n",
                K.c_str(), T.Steps, 1e3 * T.Host / T.Steps, 1e3 * T.Tester / T.Steps,
                T.Tester > 0 ? T.Host / T.Tester : 0.0, T.Worst, T.Worst_Step, double(T.An) / T.Steps,
                T.An ? double(T.Size) / T.An : 0.0, double(T.Fa) / T.Steps, double(T.Re) / T.Steps, double(T.So) / T.Steps,
                double(T.Ru) / T.Steps);
  return 0;
}

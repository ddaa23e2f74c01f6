// Host time of the busy waits against the virtual time they stand for.
// The counter "speedup" is virtual seconds per host second (goal for the
// 1 s wait: at least 1000).
#include <benchmark/benchmark.h>

#include "hw/ict_bus.h"
#include "hw/fixture.h"
#include "hw/start_up.h"
#include "platform/state.h"
#include "platform/vclock.h"
#include "sim/tester.h"

namespace {

void Hard_Delay_Wait(benchmark::State& S) {
  plat::Reset_All_State();
  sim::Tester T;
  T.Install();
  Exist_IO_Card(-1);
  const unsigned long Counts = static_cast<unsigned long>(S.range(0));
  plat::VTime Virtual = 0;
  for (auto _ : S) {
    plat::VTime T0 = plat::V_Now();
    Hard_Delay(Counts);
    Virtual += plat::V_Now() - T0;
  }
  double Virtual_S = double(Virtual) / plat::Ps_Per_S;
  S.counters["virtual_s"] = benchmark::Counter(Virtual_S);
  S.counters["speedup"] = benchmark::Counter(Virtual_S, benchmark::Counter::kIsRate);
}
BENCHMARK(Hard_Delay_Wait)->Arg(8000)->Arg(524287)->Arg(8000000);

// The fixture wait of the operator loop: 5 s until the press is closed.
void Check_Fix_Wait(benchmark::State& S) {
  plat::Reset_All_State();
  sim::Tester T;
  T.Install();
  Exist_IO_Card(-1);
  plat::VTime Virtual = 0;
  for (auto _ : S) {
    T.Open_Fixture();
    plat::VTime T0 = plat::V_Now();
    T.At(T0 + 5 * plat::Ps_Per_S, [&T] { T.Close_Fixture(); });
    Check_Fix(1);
    Virtual += plat::V_Now() - T0;
  }
  double Virtual_S = double(Virtual) / plat::Ps_Per_S;
  S.counters["speedup"] = benchmark::Counter(Virtual_S, benchmark::Counter::kIsRate);
}
BENCHMARK(Check_Fix_Wait);

// Start-up detection and the I/O-card self-test (about 1.5 s of virtual time).
void Start_Up(benchmark::State& S) {
  plat::VTime Virtual = 0;
  for (auto _ : S) {
    plat::Reset_All_State();
    sim::Tester T;
    T.Install();
    Init_Hard(1, 0);
    Virtual += plat::V_Now();
  }
  double Virtual_S = double(Virtual) / plat::Ps_Per_S;
  S.counters["speedup"] = benchmark::Counter(Virtual_S, benchmark::Counter::kIsRate);
}
BENCHMARK(Start_Up)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

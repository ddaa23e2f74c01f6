// scale_measure ICTOOL_ARGS...: runs one ictool command in this process (as
// build/ictool does) and prints, as one JSON line, its host time, the virtual
// (tester) time it simulated and the peak resident memory. The command's own
// output is dropped.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ictool/commands.h"
#include "platform/state.h"
#include "platform/vclock.h"

int main(int argc, char** argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  plat::Reset_All_State();
  std::string Out, Err;
  const plat::VTime V0 = plat::V_Now();
  const auto H0 = std::chrono::steady_clock::now();
  int Rc = Ictool_Main(Args, &Out, &Err);
  const auto H1 = std::chrono::steady_clock::now();
  const plat::VTime V1 = plat::V_Now();
  if (Rc != 0) {
    std::fwrite(Err.data(), 1, Err.size(), stderr);
    return Rc;
  }
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  std::printf("{\"host_s\": %.6f, \"tester_s\": %.6f, \"maxrss_kb\": %ld}\n",
              std::chrono::duration<double>(H1 - H0).count(),
              static_cast<double>(V1 - V0) / static_cast<double>(plat::Ps_Per_S), U.ru_maxrss);
  return 0;
}

// Feeds an arbitrary ictool command line (command and arguments separated
// by NUL bytes) to its parser and the date of --today to the date reader;
// nothing is loaded, written or measured.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "fuzz_args.h"
#include "ictool/commands.h"
#include "platform/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::vector<std::string> Args;
  Fuzz_Args(Data, Size, &Args);
  if (Args.empty()) return 0;

  const Ictool_Options O = Parse_Ictool_Args(Args);
  if (!O.Error.empty()) return 0;
  // What was taken is what its rule says: numbers from 1, no option among the files.
  if (O.Meas.Group < 1) std::abort();
  for (int N : O.Meas.Steps)
    if (N < 1) std::abort();
  for (const auto& P : O.Pos)
    if (P.rfind("--", 0) == 0) std::abort();
  if (!O.Today.empty()) {
    std::time_t T;
    (void)plat::Parse_Date(O.Today.c_str(), &T);
  }
  return 0;
}

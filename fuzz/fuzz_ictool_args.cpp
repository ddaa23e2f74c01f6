// Feeds an arbitrary ictool command line (command and arguments separated
// by NUL bytes) to its parser and the date of --today to the date reader;
// nothing is loaded, written or measured.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ictool/commands.h"
#include "platform/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::vector<std::string> Args;
  std::string Arg;
  for (size_t I = 0; I < Size; ++I) {
    if (Data[I] == 0) {
      Args.push_back(Arg);
      Arg.clear();
    } else {
      Arg += static_cast<char>(Data[I]);
    }
  }
  if (Size) Args.push_back(Arg);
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

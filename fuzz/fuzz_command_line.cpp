// Feeds an arbitrary tev32 command line (arguments separated by NUL bytes)
// to the parser, then the simulator options it kept to the simulated tester
// as start-up applies them. No board file is opened (the simulated tester
// starts with an empty fixture) and the ports are never asked for.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "fuzz_args.h"
#include "platform/state.h"
#include "backend/hw_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::vector<std::string> Argv{"tev32"};
  Fuzz_Args(Data, Size, &Argv);

  const COMMAND_LINE C = Parse_Command_Line(Argv, backend::Is_Sim_Option);
  if (C.Help) return 0;
  // What was taken is what its rule says.
  if (!C.Font.empty() && !Find_Ext(C.Font.c_str(), ".FON")) std::abort();
  if (!C.Program.empty() && !Find_Ext(C.Program.c_str(), ".ICT")) std::abort();
  for (const auto& [Key, Value] : C.Sim) {
    bool Takes = false;
    if (!backend::Is_Sim_Option(Key, &Takes)) std::abort();
  }
  if (!C.Error.empty()) return 0;

  plat::Reset_All_State();
  backend::Hw_Options Opt;
  std::string Err;
  for (const auto& [Key, Value] : C.Sim)
    if (!backend::Apply_Sim_Option(Key, Value, &Opt, &Err)) return 0;
  if (C.Hw != "sim") return 0;
  auto Hw = backend::Open_Hardware(Opt, &Err);
  if (!Hw) std::abort();  // an empty fixture with accepted options always opens
  return 0;
}

// tev32: the tester program. Until its screen exists it loads the program
// named on the command line (or in ICT.CNF) and tells what the tools do.
#include <cstdio>
#include <strings.h>

#include <cstring>

#include "model/program.h"
#include "model/step_file.h"
#include "model/sys_config.h"
#include "platform/state.h"

int main(int argc, char** argv) {
  plat::Reset_All_State();
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "/H") || !std::strcmp(argv[i], "/h") || !std::strcmp(argv[i], "/?") ||
        !std::strcmp(argv[i], "--help")) {
      std::printf("usage: tev32 [/H] [/?] [/M] [FILE.FON] [FILE.ICT]\n");
      return 0;
    }
  }
  Read_Config();
  Init_Loc_Sign();
  const char* Name = Setup.Sys.Filename[0] ? Setup.Sys.Filename : nullptr;
  for (int i = 1; i < argc; ++i)
    if (std::strlen(argv[i]) > 4 && !strcasecmp(argv[i] + std::strlen(argv[i]) - 4, ".ICT")) Name = argv[i];
  if (Name && Load_File(Name) == 1)
    std::printf("Loaded %s: board \"%.16s\", %u steps.\n", Setup.Sys.Filename, Setup.Brd.Name,
                static_cast<unsigned>(Setup.Brd.Steps));
  std::printf(
      "The tester screen is not built yet. What works now:\n"
      "  ../ictool dump DEMO.ICT            the demo program as JSON\n"
      "  ../ictool convert OLD.ICT NEW.ICT  any program version saved as 4.00\n");
  return 0;
}

// tev32: the tester program. Until its screen exists it loads the program
// named on the command line (or in ICT.CNF) and tells what the tools do.
#include <cstdio>

#include "app/command_line.h"
#include "model/program.h"
#include "model/step_file.h"
#include "model/sys_config.h"
#include "platform/state.h"

int main(int argc, char** argv) {
  COMMAND_LINE Cl = Parse_Command_Line(std::vector<std::string>(argv, argv + argc));
  if (Cl.Help || Cl.Long_Help) {
    std::fputs(USAGE_TEXT, stdout);
    return 0;
  }
  if (!Cl.Error.empty()) {
    std::fprintf(stderr, "tev32: %s\n", Cl.Error.c_str());
    return 1;
  }
  plat::Reset_All_State();
  Read_Config();
  Init_Loc_Sign();
  std::string Name = !Cl.Program.empty() ? Cl.Program : Setup.Sys.Filename;
  if (!Name.empty() && Load_File(Name.c_str()) == 1)
    std::printf("Loaded %s: board \"%.16s\", %u steps.\n", Setup.Sys.Filename, Setup.Brd.Name,
                static_cast<unsigned>(Setup.Brd.Steps));
  std::printf(
      "The tester screen is not built yet. What works now:\n"
      "  ../ictool dump DEMO.ICT            the demo program as JSON\n"
      "  ../ictool convert OLD.ICT NEW.ICT  any program version saved as 4.00\n");
  return 0;
}

// ictool: batch commands over the program's own code, printing JSON.
#include <cstdio>
#include <string>
#include <vector>

#include "ictool/commands.h"
#include "platform/state.h"

int main(int argc, char** argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  plat::Reset_All_State();
  std::string Out, Err;
  int Rc = Ictool_Main(Args, &Out, &Err);
  std::fwrite(Out.data(), 1, Out.size(), stdout);
  std::fwrite(Err.data(), 1, Err.size(), stderr);
  return Rc;
}

// Writes tests/data/SMALL.ICT (or the file named) from small_board.cpp.
#include <cstdio>
#include <string>

#include "../small_board.h"
#include "model/program.h"
#include "model/step_file.h"
#include "platform/state.h"

int main(int argc, char** argv) {
  plat::Reset_All_State();
  const std::string Out = argc > 1 ? argv[1] : small_board::Program_File();
  small_board::Make_Program();
  // Any result but 1 from Save_File counts as failure: the path goes to stderr and the exit code
  // is 2, so a calling script can stop.
  if (Save_File(Out.c_str()) != 1) {
    std::fprintf(stderr, "make_small_ict: %s cannot be written\n", Out.c_str());
    return 2;
  }
  return 0;
}

// Feeds arbitrary bytes to the test program loader and the merge.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/program.h"
#include "model/step_file.h"
#include "platform/dos_files.h"
#include "platform/state.h"

namespace {
std::string Dir;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Dir.empty()) {
    char T[] = "/tmp/tevfuzzXXXXXX";
    if (!mkdtemp(T)) std::abort();
    Dir = T;
  }
  plat::Reset_All_State();
  plat::Set_Drive('C', Dir);
  const std::string Path = Dir + "/IN.ICT";
  FILE* F = std::fopen(Path.c_str(), "wb");
  if (!F) std::abort();
  std::fwrite(Data, 1, Size, F);
  std::fclose(F);
  if (Load_File("IN.ICT") == 1) {
    // What loaded must fit its tables.
    if (Setup.Brd.Steps > MAX_STEP) std::abort();
    if (O_Table[O_TABLE_SIZE - 1] != -1) std::abort();
    Merge_File("IN.ICT");
    if (Setup.Brd.Steps > MAX_STEP) std::abort();
  }
  return 0;
}

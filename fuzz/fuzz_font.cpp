// Feeds arbitrary bytes to the text resource loader.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/font_file.h"
#include "platform/dos_files.h"
#include "platform/state.h"

namespace {
std::string Dir;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Dir.empty()) {
    char T[] = "/tmp/tevfontXXXXXX";
    if (!mkdtemp(T)) std::abort();
    Dir = T;
  }
  plat::Reset_All_State();
  plat::Set_Drive('C', Dir);
  const std::string Path = Dir + "/IN.FON";
  FILE* F = std::fopen(Path.c_str(), "wb");
  if (!F) std::abort();
  std::fwrite(Data, 1, Size, F);
  std::fclose(F);
  Load_Scr_Font("IN.FON");
  return 0;
}

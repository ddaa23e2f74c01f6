// Feeds arbitrary bytes to the text resource loader.
#include "app/font_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  Load_Scr_Font(Fuzz_Input_File(Data, Size, "IN.FON"));
  return 0;
}

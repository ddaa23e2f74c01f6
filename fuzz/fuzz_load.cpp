// Feeds arbitrary bytes to the test program loader and the merge.
#include "fuzz_input.h"
#include "model/program.h"
#include "model/step_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const char* Name = Fuzz_Input_File(Data, Size, "IN.ICT");
  if (Load_File(Name) == 1) {
    // What loaded must fit its tables.
    if (Setup.Brd.Steps > MAX_STEP) std::abort();
    if (O_Table[O_TABLE_SIZE - 1] != -1) std::abort();
    Merge_File(Name);
    if (Setup.Brd.Steps > MAX_STEP) std::abort();
  }
  return 0;
}

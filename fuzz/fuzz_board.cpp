// Feeds arbitrary text to the board file reader and, when it parses, a fault
// text made of the input's last line.
#include <cstdint>
#include <string>

#include "sim/board_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  sim::Board B;
  std::string Error;
  if (!sim::Parse_Board(Text, &B, &Error)) return 0;
  std::size_t Nl = Text.rfind('\n', Text.size() > 1 ? Text.size() - 2 : 0);
  std::string Last = Nl == std::string::npos ? Text : Text.substr(Nl + 1);
  sim::Fault F;
  if (sim::Parse_Fault(Last, B, &F, &Error)) {
    for (int G = 1; G <= B.Groups && G <= 20; ++G) (void)sim::Apply_Faults(B, {F}, G);
  }
  return 0;
}

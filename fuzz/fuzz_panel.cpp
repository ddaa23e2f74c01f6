// Feeds arbitrary panel lines (one command a line) to the simulated tester
// with the demo board in the fixture. A board command may name only a file
// of a private directory: the demo board, a board without parts, or a name
// that is not there; no other host file is read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz_dir.h"
#include "platform/state.h"
#include "sim/panel.h"
#include "sim/tester.h"

namespace {

// The demo board and a board without parts in the private directory.
const std::string& Dir() {
  static const bool Made = [] {
    Fuzz_Copy(TEV_SOURCE_DIR "/data/DEMO.CIR", "DEMO.CIR");
    FILE* Empty = std::fopen((Fuzz_Dir() + "/EMPTY.CIR").c_str(), "wb");
    if (!Empty) std::abort();
    std::fputs("* no parts\n.points 8\n.end\n", Empty);
    std::fclose(Empty);
    return true;
  }();
  (void)Made;
  return Fuzz_Dir();
}

// The line with the file of a board command moved into the private directory.
std::string Confined(const std::string& Line) {
  std::istringstream In(Line);
  std::string Cmd, Rest;
  In >> Cmd;
  std::getline(In, Rest);
  if (Cmd != "board" || Rest.find_first_not_of(" \t") == std::string::npos) return Line;
  std::string Name;
  for (char C : Rest)
    if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '.' || C == '_')
      Name += C;
  if (Name.size() > 32) Name.resize(32);
  if (Name.empty() || Name[0] == '.') Name = "x" + Name;
  return "board " + Dir() + "/" + Name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  plat::Reset_All_State();
  sim::Tester T;
  std::string Err;
  if (!T.Load_Board(Dir() + "/DEMO.CIR", &Err)) std::abort();
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  int Lines = 0;
  for (size_t At = 0; At <= Text.size() && Lines < 64; ++Lines) {
    size_t Nl = Text.find('\n', At);
    if (Nl == std::string::npos) Nl = Text.size();
    const std::string Line = Confined(Text.substr(At, Nl - At));
    const std::string Reply = sim::Panel_Command(T, Line);
    // Every command answers; a line of blanks is no command.
    if (Reply.empty() && Line.find_first_not_of(" \t\r\v\f") != std::string::npos) std::abort();
    At = Nl + 1;
  }
  // The board as each group sits in the fixture, faults applied.
  if (const sim::Board* B = T.Loaded_Board())
    for (int G = 1; G <= B->Groups && G <= 20; ++G) (void)T.Board_In_Group(G);
  (void)T.Status_Line();
  return 0;
}

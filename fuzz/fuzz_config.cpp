// Feeds arbitrary bytes as ICT.CNF to the program's start-up, then opens the
// three setup dialogs and leaves through the exit command (which writes
// ICT.CNF back), headless on the simulated tester without a measurement card
// (start-up then skips the calibration). The names of the program and of the
// text file in the input are kept to the private directory that is drive C:,
// the current directory and the data directory (holding copies of the demo
// program and the text file); drive Z: is taken away.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "app/command_line.h"
#include "app/menu_bar.h"
#include "app/shell.h"
#include "fuzz_dir.h"
#include "model/records.h"
#include "model/sys_config.h"
#include "platform/data_dir.h"
#include "platform/dos_files.h"
#include "platform/kbd_buffer.h"
#include "platform/state.h"
#include "backend/hw_setup.h"
#include "ui/keys.h"

namespace {

// The demo program and the text file in the private directory.
const std::string& Dir() {
  static const bool Made = [] {
    Fuzz_Copy(TEV_SOURCE_DIR "/data/DEMO.ICT", "DEMO.ICT");
    Fuzz_Copy(TEV_SOURCE_DIR "/data/USA.FON", "USA.FON");
    return true;
  }();
  (void)Made;
  return Fuzz_Dir();
}

struct Out_Of_Keys {};

// The keys, one whenever the program looks for one and none is there: Esc
// answers a box and closes a dialog; in the main loop the exit command and
// Y. A program that still asks after that many keys is a finding.
bool In_Main_Loop = false;
int Hunger = 0;
void Feed(bool) {
  if (plat::Kbd_Pending()) return;
  if (++Hunger > 400) throw Out_Of_Keys{};
  plat::Kbd_Put_Code(!In_Main_Loop ? K_ESC : Hunger % 2 ? K_ALT_X : 'Y');
}

// A name field without drive or directory: it can only name a file of C:.
void Confine(char* Field, size_t Size) {
  for (size_t I = 0; I < Size; ++I)
    if (Field[I] == '/' || Field[I] == '\\' || Field[I] == ':') Field[I] = '_';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > sizeof(SYS) + 16) return 0;  // only the record's bytes are read
  SYS S;
  unsigned char* Raw = reinterpret_cast<unsigned char*>(&S);
  std::memset(Raw, 0, sizeof S);
  std::memcpy(Raw, Data, Size < sizeof S ? Size : sizeof S);
  Confine(S.Filename, sizeof S.Filename);
  Confine(S.Font, sizeof S.Font);
  std::string Cnf(reinterpret_cast<const char*>(Raw), Size < sizeof S ? Size : sizeof S);
  if (Size > sizeof S) Cnf.append(reinterpret_cast<const char*>(Data + sizeof S), Size - sizeof S);
  FILE* F = std::fopen((Dir() + "/ICT.CNF").c_str(), "wb");
  if (!F) std::abort();
  std::fwrite(Cnf.data(), 1, Cnf.size(), F);
  std::fclose(F);

  plat::Reset_All_State();
  plat::Set_Drive('C', Dir());
  plat::Clear_Drive('Z');
  plat::Set_Current_Drive(3);
  plat::Change_Dir("C:\\");
  plat::Set_Data_Dir(Dir());
  plat::Set_Kbd_Poll(Feed);
  In_Main_Loop = false;
  Hunger = 0;
  backend::Hw_Options Opt;
  Opt.Meas_Card = false;
  std::string Err;
  auto Hw = backend::Open_Hardware(Opt, &Err);
  if (!Hw) std::abort();
  try {
    Initial_System(Parse_Command_Line({"tev32"}));
    Set_Program(&Menu_Bar[6], 0);
    Set_System(&Menu_Bar[6], 1);
    Set_Toler(&Menu_Bar[6], 2);
    In_Main_Loop = true;
    Main_Loop();
  } catch (const Out_Of_Keys&) {
    std::fprintf(stderr, "fuzz_config: the program did not end after %d keys\n", Hunger - 1);
    std::abort();
  }
  return 0;
}

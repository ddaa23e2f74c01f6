// tev32: the tester program on the terminal, with the simulated tester by
// default (--hw ports for the real cards).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/command_line.h"
#include "app/shell.h"
#include "backend/hw_setup.h"
#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/file_read.h"
#include "platform/kbd_buffer.h"
#include "platform/key_poll.h"
#include "platform/state.h"
#include "platform/terminal.h"
#include "platform/vpacer.h"
#include "results/recorder.h"
#include "tev32/front_end.h"
#include "ui/keyboard.h"
#include "ui/printer.h"
#include "ui/video.h"

namespace {

// The tester backend's options, and the results options --db URL and --serial S.
bool Pass_Through(const std::string& Key, bool* Takes_Value) {
  if (Key == "--db" || Key == "--serial") {
    if (Takes_Value) *Takes_Value = true;
    return true;
  }
  return backend::Is_Sim_Option(Key, Takes_Value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") { std::printf("tev32 %s\n", VERSION); return 0; }
  COMMAND_LINE Cl = Parse_Command_Line(std::vector<std::string>(argv, argv + argc), Pass_Through);
  if (Cl.Help || Cl.Long_Help) {
    std::fputs(Cl.Long_Help && !Cl.Help ? LONG_USAGE_TEXT : USAGE_TEXT, stdout);
    return 0;
  }
  if (!Cl.Error.empty()) {
    std::fprintf(stderr, "tev32: %s (tev32 --help lists the options)\n", Cl.Error.c_str());
    return 2;
  }
  plat::Reset_All_State();  // every module in its start-up state (drive table, tables, flags)
  if (!Cl.Today.empty()) plat::Set_Start_Time(Cl.Today_T);
  const char* Env_Data = std::getenv("TEV_DATA_DIR");
  const std::string Installed = plat::Installed_Data_Dir();
  if (!Env_Data && !Installed.empty()) Env_Data = Installed.c_str();  // an installed tree's own
#ifdef TEV_DEFAULT_DATA_DIR
  plat::Set_Data_Dir(Env_Data ? Env_Data : TEV_DEFAULT_DATA_DIR);
#else
  if (Env_Data) plat::Set_Data_Dir(Env_Data);
#endif

  backend::Hw_Options Opt;
  Opt.Mode = Cl.Hw;
  Opt.Board = Cl.Board;
  if (Opt.Board.empty() && Opt.Mode == "sim") Opt.Board = plat::Find_Data_File("DEMO.CIR");
  std::string Err;
  // The results record: RESULTS.CNF next to ICT.CNF, then the options.
  results::Settings Rs;
  std::string Serial;
  if (std::string Why; !results::Load_Settings(results::Settings_File(), &Rs, &Why)) plat::Add_Load_Note(Why);
  for (const auto& [Key, Value] : Cl.Sim) {
    if (Key == "--db") Rs.Db = Value;
    if (Key == "--serial") Serial = Value;
  }
  results::Configure(Rs);
  results::Set_Serial(Serial);
  for (const auto& [Key, Value] : Cl.Sim) {
    if (Key == "--db" || Key == "--serial") continue;
    if (!backend::Apply_Sim_Option(Key, Value, &Opt, &Err)) {
      std::fprintf(stderr, "tev32: %s\n", Err.c_str());
      return 2;
    }
  }
  auto Hw = backend::Open_Hardware(Opt, &Err);
  if (!Hw) {
    std::fprintf(stderr, "tev32: %s\n", Err.c_str());
    return 2;
  }

  const bool Tty = Cl.Ui != "headless";
  if (Tty && !plat::Tty_Open()) {
    std::fprintf(stderr, "tev32: standard input and output must be a terminal (or use --ui headless)\n");
    return 2;
  }
  Install_Exit_Code();
  if (Tty) Add_Exit_Hook(plat::Tty_Close);
  Route_Standard_Output();
  plat::Set_Key_Scan(Scan_Char);
  plat::Set_Key_Wait(Get_Char);
  if (Tty) {
    // Paced from the first key poll on; the start-up runs unpaced (vpacer.h).
    plat::Pace_Interactive(Cl.Speed_Factor);
  } else {
    plat::Set_Kbd_Poll(plat::Kbd_Poll_No_Input);  // no input: keys run out at once
  }
  Install_Panel_Front_End(Hw->Sim(), Tty);

  Initial_System(Cl);
  Main_Loop();
  plat::Tty_Close();
  return 0;
}

#include "ictool/cycle.h"

#include <chrono>

#include "cycle/test_cycle.h"
#include "hw/fixture.h"
#include "hw/switch_matrix.h"
#include "ictool/commands.h"
#include "ictool/dump.h"
#include "ictool/json.h"
#include "ictool/run_result.h"
#include "ictool/tester.h"
#include "learn/auto_learn.h"
#include "learn/mask_stray.h"
#include "learn/os_learn.h"
#include "meas/meas_switch.h"
#include "model/program.h"
#include "platform/kbd_buffer.h"
#include "platform/vclock.h"
#include "results/recorder.h"
#include "ui/win.h"
#include "ui/window.h"

namespace {

Tester_Options Tester_Of(const Cycle_Options& O) { return {O.Board, O.Faults, O.Has_Seed, O.Seed, O.Trace}; }

// A tool run has no operator: a wait for a key that nothing can answer gets
// Esc, so that the run ends instead of the program (a bounded number of times).
int Starved_Count = 0;
void Esc_When_Starved() {
  if (++Starved_Count <= 100) plat::Kbd_Put_Code(27);
}


}  // namespace

int Learn_Program(const Cycle_Options& O, const std::string& Program, std::string* Out, std::string* Err) {
  auto Hw = Open_Tester(Tester_Of(O), Err);
  if (!Hw) return 2;
  Base_Pin = 0;
  Starved_Count = 0;
  plat::Set_Kbd_Starved(&Esc_When_Starved);
  if (O.Stray) {
    // As the Learn menu does: discharged with the fixture closed, then read
    // while it is open, after the settling wait; closed again for the rest.
    Discharge_Walk();
    Hw->Sim()->Open_Fixture();
    Settling_Wait();
    Stray_Walk(20, 10);
    Meas_Spst_All_Off(3);
    All_On_Flag = 0;
    Hw->Sim()->Close_Fixture();
  }
  // Open/short learning as the Learn menu does it: the discharge steps, the
  // settling wait, then the scan of the board's points with the fixture's
  // first group.
  Discharge_Walk();
  Settling_Wait();
  int Max_Short = 1024;
  Learn_Os(OS_LEARN, S_Table, &Max_Short);
  Cmp_Err_Tbl[0] = nullptr;
  if (!O.Os_Only) {
    // The tool works for the engineer who owns the file: the program's
    // password is taken as given. The end's wait for a key gets Esc.
    My_In = 1;
    Auto_Learn(nullptr, 0);
  }
  plat::Set_Kbd_Starved(nullptr);
  File_Be_Saved = 0;
  if (!Save_Program(O.Out.empty() ? Program : O.Out, Err)) return 2;
  std::string Text;
  Json_Writer J(&Text);
  J.Begin_Object();
  J.Key("o_table");
  Write_Pins(J, O_Table, O_TABLE_SIZE);
  J.Key("s_table");
  Write_Nets(J, S_Table, S_TABLE_SIZE);
  J.Key("steps");
  J.Begin_Array();
  for (int N = 0; N < Setup.Brd.Steps && Step_Head[N]; ++N) {
    const S_DATA& S = *Step_Head[N];
    J.Begin_Object();
    Write_Step_Keys(J, S, N + 1, {"step", "part_no", "type_name", "pin1", "pin2", "guard", "std", "delay"});
    Write_Attr(J, S.Attr);
    Write_Step_Keys(J, S, N + 1, {"mea", "err", "stray"});
    J.End_Object();
  }
  J.End_Array();
  J.Key("failed");
  J.Begin_Array();
  for (int N = 0; Cmp_Err_Tbl[N]; ++N) J.Str(Text_Field(Cmp_Err_Tbl[N]->Part_No, sizeof Cmp_Err_Tbl[N]->Part_No));
  J.End_Array();
  J.End_Object();
  *Out += Text + "\n";
  return Cmp_Err_Tbl[0] ? 1 : 0;
}

int Test_Program(const Cycle_Options& O, const std::string& Program, std::string* Out, std::string* Err) {
  // The tester refuses to test a board whose nets were never learnt while
  // the program asks for the open/short test; the tool says so.
  if (Setup.Brd.Type != 1 && O_Table[0] == -1 && S_Table[0] == -1) {
    *Err += "ictool: " + Program + ": not open/short learnt (ictool learn first)\n";
    return 2;
  }
  // The record of the run: RESULTS.CNF here, then the options.
  results::Settings Rs;
  std::string Why;
  if (!results::Load_Settings(results::Settings_File(), &Rs, &Why)) {
    *Err += "ictool: " + Why + "\n";
    return 2;
  }
  if (!O.Db.empty()) Rs.Db = O.Db;
  if (!O.Station.empty()) Rs.Station = O.Station;
  if (!O.Messages.empty()) Rs.Messages = O.Messages;
  if (O.All_Readings) Rs.All_Readings = true;
  auto Hw = Open_Tester(Tester_Of(O), Err);
  if (!Hw) return 2;
  results::Configure(Rs);
  results::Set_Serial(O.Serial);
  results::Set_Program_Name(Program);
  const SYS Saved = Setup.Sys;  // the run's settings are its own
  if (O.Retry >= 0) Setup.Sys.Retry = static_cast<int16_t>(O.Retry);
  // No failure view after the banner: it would wait for the operator.
  Setup.Sys.Show = 0;
  Setup.Sys.Prt = 0;
  Starved_Count = 0;
  plat::Set_Kbd_Starved(&Esc_When_Starved);
  // The test screen as F1 opens it, and one run on the closed fixture.
  WIN Frame = {0, 0, 79, 22, 0x1F, 0, 0xFF, -1, nullptr};
  Make_Window(&Frame);
  Cmp_Err_Tbl[0] = nullptr;
  Run_Watch W;
  const auto Host0 = std::chrono::steady_clock::now();
  const plat::VTime T0 = plat::V_Now();
  if (Check_Test_In() == 0) {
    W.Start();
    Start_Test(&Frame);
    W.Finish();
  }
  const double Tester_Ms = static_cast<double>(plat::V_Now() - T0) / static_cast<double>(plat::Ps_Per_Ms);
  const double Host_Ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Host0).count();
  Remove_Window(&Frame);
  plat::Set_Kbd_Starved(nullptr);
  Setup.Sys = Saved;
  // A database that cannot take the record never fails the test: it says so.
  if (!results::Last_Problem().empty())
    *Err += "ictool: results database " + results::Target() + ": " + results::Last_Problem() +
            (results::Recorder_Counts().Lost ? "; the record is lost\n" : "; record kept in RESULTS.SPL\n");
  results::Close();
  *Out += Run_Result_Json(W.Groups(), Tester_Ms, Host_Ms);
  return Fail.Os || Fail.Cmp || Fail.Abort ? 1 : 0;
}

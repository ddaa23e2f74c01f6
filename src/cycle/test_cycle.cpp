/*
 * Runs the test screen: Test loops over commands, and F1 leads through the fixture wait and the
 * serial number to Start_Test. That takes the groups in turn, repeating failed tests while retries
 * remain, and gathers the verdicts from Group_Fail into Fail. Test_Os, Test_Cmp and the printing
 * share Os_Err_Tbl and Cmp_Err_Tbl, which hold one group at a time, so a group has to be counted,
 * reported and printed before the next one is tested. The result display's return value goes to
 * Select_Fun, which supplies the next command.
 */
#include "cycle/test_cycle.h"

#include <cstdint>
#include <cstdio>

#include "cycle/cmp_test.h"
#include "cycle/os_test.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "hw/switch_matrix.h"
#include "meas/meas_switch.h"
#include "model/program.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/port_io.h"
#include "platform/state.h"
#include "platform/vclock.h"
#include "report/frames.h"
#include "report/prt_fail.h"
#include "report/result_screen.h"
#include "results/recorder.h"
#include "testrun/select_fun.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

int Fixture_Flag;

namespace {

MULTI_STR* Labels;
FUNC* Keys;
Group_Done_Fn Group_Done;

void Reset() {
  Fixture_Flag = 0;
  Labels = nullptr;
  Keys = nullptr;
  Group_Done = nullptr;
}
const bool Registered = plat::Register_Reset(&Reset, 40);

bool Mono() { return Get_Vmode() == 7; }
bool Closed() { return plat::Inp(Active_Fix_In()) & FIX_USW; }

// A fixture output of the station that is not under test.
void Set_Other_Fix(int Op) {
  // Set_Fix is given no station, so IO_2nd is turned over for the call and then put back.
  const int Own = IO_2nd;
  IO_2nd = !Own;
  Set_Fix(Op);
  IO_2nd = Own;
}


// Waits while the micro-switch reads Closed_State, at most Ticks BIOS ticks.
void Wait_While(bool Closed_State, uint32_t Ticks) {
  // The tick limit keeps a switch that does not change from holding up the run; at about 18.2
  // ticks a second, 36 ticks are roughly 2 s.
  const uint32_t T0 = plat::Bios_Ticks();
  while (Closed() == Closed_State && plat::Ticks_Between(T0, plat::Bios_Ticks()) < Ticks) {
  }
}

// The press opened and closed again on the first retry of a run.
void Re_Press() {
  Set_Fix(5);
  Set_Fix(6);
  // Waits for the press to open, and further down for it to close; either wait simply runs out if
  // the switch does not follow.
  Wait_While(true, 10);
  Hard_Delay(1600000);
  Set_Fix(6);
  Set_Fix(4);
  Hard_Delay(2400000);
  Set_Fix(7);
  Wait_While(false, 36);
  Settling_Wait();
}

void Draw_Test_Screen() {
  Prt_Len_Mark(0, 78, 0, 1, -1);
  Repeat_Char(' ', 80, Mono() ? 0x70 : 0x31, 0, 0, -1);
  if (Labels) Prt_Multi_Str(Labels);
  if (Keys) Func_Help(Keys, 0x74, 0x70, 23);
  const std::tm Now = plat::Local_Now();
  char Date[40];
  std::snprintf(Date, sizeof Date, "%d-%d-%d", Now.tm_mon + 1, Now.tm_mday, Now.tm_year + 1900);
  Prt_Str(Date, 9, 0, Mono() ? 0x70 : 0x3F, -1);
}

// The serial number of the board about to be tested, typed or scanned, when
// the results settings ask for it; false when Esc cancels the test.
bool Ask_Serial() {
  if (!results::Enabled() || !results::Current_Settings().Ask_Serial) return true;
  // Empty each time: a scanner's code is the whole entry.
  char Buf[41] = {};
  if (Get_Input_Str("Serial no.: ", Buf, 40, 0, 0) == K_ESC) return false;
  results::Set_Serial(Buf);
  return true;
}

}  // namespace

void Set_Test_Screen_Texts(MULTI_STR* L, FUNC* K) {
  Labels = L;
  Keys = K;
}

int Check_Test_In() {
  if (!Closed()) plat::Msg_Comment(12);
  for (;;) {
    // The switch is read before the keyboard, so a closed fixture wins over a key already typed.
    if (Closed()) return 0;
    if (int K = Scan_Char()) return K;
  }
}

void Set_Group_Done(Group_Done_Fn Fn) { Group_Done = Fn; }

int Start_Test(WIN* Frame) {
  const bool Two = IO_Flag == 1;
  const int Value_Color = Mono() ? 0x70 : 0x3F;
  int Retry_Flag = 0, First = 1;
  if (Two) Set_Other_Fix(1);
  Fixture_Flag = IO_2nd;
  Clock_Reset();
  // A board with an open/short test needs at least one learnt table; with both empty the run ends
  // here, before the clock or any test starts.
  if ((Setup.Brd.Type == 0 || Setup.Brd.Type == 2) && O_Table[0] == -1 && S_Table[0] == -1) {
    plat::Msg_Comment(10);
    Get_Char();
    Set_Fix_Off();
    if (Two) Set_Other_Fix(0);
    return 0;
  }
  Prt_Str("Wait ", 69, 0, Value_Color, -1);
  Clear_Scr(Frame->St_X + 2, Frame->St_Y + 2, Frame->End_X - 2, Frame->End_Y - 1,
            (Mono() ? 0x07 : 0x1F) * 256 + ' ');
  plat::Msg_Comment_Text(Redo ? "Redo" : "Testing...");
  plat::Outp(Active_Lamps(), LAMP_TESTING);
  Disp_Percent_Frame(54, 3);
  Disp_Test_Frame(Frame->St_X + 4, Frame->St_Y + 11);
  const int Groups = Setup.Brd.Groups < 1 ? 1 : (Setup.Brd.Groups > 20 ? 20 : Setup.Brd.Groups);
  for (int G = 0; G < Groups; ++G) Group_Fail[G].Os = Group_Fail[G].Cmp = Group_Fail[G].Abort = 0;
  Fail.Os = Fail.Cmp = Fail.Abort = 0;
  Settling_Wait();
  Prt_Str(" 0.00", 69, 0, Value_Color, -1);
  // Started only after the settling wait, so that wait is not part of the time shown; Clock writes
  // over the \" 0.00\" just printed.
  plat::Set_Tick_Handler(&Clock);

  int G = 0;
  for (; G < Groups && !Fail.Abort; ++G, Retry_Flag = 0) {
    // Shifts the pins to this group's part of the panel: with 128 points a group, the third group
    // (G = 2) starts at 256.
    Base_Pin = G * Setup.Brd.Points;
    int Retry_Time = Setup.Sys.Retry;
    Retry_Flag = 0;
    int Cmp_No_Test = 1;
    // The previous group is printed now, while its failures are still in the tables; the last
    // group has no successor and is printed after the loop.
    if (G > 0 && !Fail.Abort && Setup.Sys.Prt) Prt_Fail(nullptr, G - 1);
    // The failed list belongs to its group: a group that gets no component
    // test (Os_Break) must not show the last group's failures as its own.
    Cmp_Err_Tbl[0] = nullptr;
    Prt_Num("%04d", G + 1, Mono() ? 0x0F : 0x1F, Frame->St_X + 25, Frame->St_Y + 12, -1);
    for (;;) {
      // First lasts for the whole run, so the press is worked again at most once, however many
      // groups need a retry.
      if (Retry_Flag && First) {
        Re_Press();
        First = 0;
      }
      if (Setup.Sys.Slot != 0) Test_DCH_Mode(Frame, Retry_Time, Retry_Flag, G);
      // A retry repeats the open/short test only if this group failed it.
      if (Setup.Brd.Type != 1 && !Fail.Abort && (!Retry_Flag || Group_Fail[G].Os)) {
        if (Setup.Sys.Slot != 0) Meas_Spst_All_On(3);
        Test_Os(Frame, Retry_Time, Retry_Flag, G);
        if (Setup.Sys.Slot != 0) Meas_Spst_All_Off(3);
      }
      if (Setup.Brd.Type != 0 && !Fail.Abort && (!Group_Fail[G].Os || !Setup.Sys.Os_Break) &&
          (Cmp_No_Test || !Retry_Flag || Group_Fail[G].Cmp)) {
        // The first component test of a group tests every step, on a retry pass too.
        if (Cmp_No_Test) Cmp_No_Test = Retry_Flag = 0;
        Test_Cmp(Frame, Retry_Time, Retry_Flag, G);
      }
      // Retry_Time counts the passes still to come: a setting of 2 gives passes with 2, 1 and 0,
      // three at most, and the tests take 0 as the last one.
      if (Retry_Time != 0) Retry_Flag = 1;
      const bool More = Retry_Time-- > 0;
      if (More && (Group_Fail[G].Os || Group_Fail[G].Cmp) && !Fail.Abort) continue;
      break;
    }
    Fail.Os |= Group_Fail[G].Os;
    Fail.Cmp |= Group_Fail[G].Cmp;
    // An aborted group is left out of the counters.
    if (!Fail.Abort) Step_Statis(G);
    if (Groups > 1) Show_Group_Result(Frame->St_X + 4, Frame->St_Y + 11, G);
    if (Group_Done) Group_Done(G);
    results::Group_Tested(G, Redo != 0);
  }
  plat::Set_Tick_Handler(nullptr);

  // Press 0 releases the board after every run, 2 only after a pass; other values leave the press
  // as it is.
  if (Setup.Sys.Press == 0 || (Setup.Sys.Press == 2 && !Fail.Os && !Fail.Cmp)) Set_Fix_Off();
  Test_Enable = Closed() ? 0 : 1;
  Dischg_On();
  Base_Pin = 0;
  // Cleared only here because Step_Statis and the results recorder still need it inside the loop;
  // a redo thus covers one run.
  Redo = 0;
  // The loop has already advanced G, so G - 1 is the last group tested, after an abort as well.
  if (!Fail.Abort && Setup.Sys.Prt) Prt_Fail(nullptr, G - 1);
  if (Two) Set_Other_Fix(0);
  Disp_Percent_Frame(54, 3);
  return Disp_Result(Frame->St_X + 4, Frame->St_Y + 4);
}

int Test(int No) {
  WIN Frame{0, 0, 79, 22, Mono() ? 7 : 0x1F, 0, 0xFF, -1, nullptr};
  Make_Window(&Frame);
  Draw_Test_Screen();
  Test_Enable = 0;
  int Cmd = No, Result = 0;
  for (;;) {
    plat::Msg_Comment(16);
    switch (Cmd) {
      case K_F1:
        if (!Exist_Meas_Card(0)) {
          plat::Msg_Comment(9);
          Get_Char();
        } else if (Check_Test_In() == 0 && Ask_Serial()) {
          Cmp_Err_Tbl[0] = nullptr;
          Result = Start_Test(&Frame);
        } else {
          Result = 0;
        }
        break;
      case K_F5:
        Result = Show_Err(1);
        break;
      case K_F7:
        Prt_Fail(nullptr, 0);
        Result = 0;
        break;
      default:
        break;
    }
    // Set once the fixture has been seen open, also when that happens after the run has ended.
    if (!Test_Enable) Test_Enable = Closed() ? 0 : 1;
    if (Result == K_ESC) break;
    Cmd = Select_Fun(Result);
    if (Cmd == K_ESC) break;
  }
  Remove_Window(&Frame);
  return 0;
}

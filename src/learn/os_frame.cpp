/*
 * Runs open/short learning from the menu and shows the groups on the pin map. Os_Learn checks
 * password, cards and fixture, then discharges and waits, so that no scan starts before the board
 * is ready. Os_Frame either draws the groups already in the table or has Learn_Os fill it first,
 * and holds the window until a key is pressed.
 */
#include "learn/os_frame.h"

#include <cstdio>
#include <cstring>

#include "edit/password.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "learn/os_learn.h"
#include "meas/meas_switch.h"
#include "model/program.h"
#include "platform/text_page.h"
#include "report/pin_map.h"
#include "ui/keyboard.h"
#include "ui/text_source.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {
constexpr int CMT_KEY = 7, CMT_NO_POINTS = 8, CMT_NO_CARD = 9, CMT_OS_LEARN = 11;
constexpr int CAPACITY = 1024;  // pins written into the short table by one grouping
}  // namespace

int Os_Frame(const char* Messg, int16_t* S_Tbl, int Type) {
  WIN W{2, 1, 75, 21, Tev.Learn, Tev.Learn, 0, 1, nullptr};
  Make_Window(&W);
  TITLE T{0, 0, Messg, Tev.L_Title, Tev.L_Title};
  Make_Title(&T, &W);
  Disp_Map_Frame(W.St_X, W.St_Y);
  if (Type == OS_SHOW) {
    Disp_Os_Link(W.St_X, W.St_Y, S_Tbl);
  } else if (Setup.Brd.Points > 0) {
    char Text[160];
    std::snprintf(Text, sizeof Text, "%s%s", Messg, ", please wait..");
    // The text starts at column 22 and the right edge is made odd: 30 characters give 52, raised
    // to 53.
    int Right = 22 + static_cast<int>(std::strlen(Text));
    if (Right % 2 == 0) ++Right;
    WIN Box{20, 9, Right, 11, 0x1F, 0x1F, 0, 1, nullptr};
    Make_Window(&Box);
    Prt_Str(Text, 22, 10, W_CHAR_ONLY, -1);
    plat::Page_Flush(false);  // the box stays up while the board is scanned
    int Max_Short = CAPACITY;
    Learn_Os(Type, S_Tbl, &Max_Short);
    // Learning alone clears the flag; the diagnostic fills a table too but leaves it.
    if (Type == OS_LEARN) File_Be_Saved = 0;
    Remove_Window(&Box);
    Disp_Os_Link(W.St_X, W.St_Y, S_Tbl);
    Comment(Cmt_Text(CMT_KEY));
  } else {
    Prt_Str(Cmt_Text(CMT_NO_POINTS), 20, 10, 0x1F, -1);
  }
  Get_Char();
  Remove_Window(&W);
  return 1;
}

int Os_Learn(MENU*, int) {
  if (!Check_Password()) return 0;
  if (IO_Flag < 0 || !Exist_IO_Card(0) || !Exist_Meas_Card(0)) {
    Comment(Cmt_Text(CMT_NO_CARD));
    Get_Char();
    return 0;
  }
  // A non-zero fixture result ends the command and becomes its return value.
  if (int K = IO_Flag == 1 ? Check_Fix_2nd(1) : Check_Fix(1)) return K;
  if (!Disc_Flag) Discharge_Walk();
  Comment(Cmt_Text(CMT_OS_LEARN));
  plat::Page_Flush(false);
  Settling_Wait();
  Os_Frame(" \xAE Open/Short Learning \xAF ", S_Table, OS_LEARN);
  return 0;
}

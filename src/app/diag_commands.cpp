// The diagnostics menu: hardware reset, the card self-tests, the switch
// sub-menu (relay test, pin finding), calibration, press adjustment, the
// panel buttons and the printer test.
#include "app/diag_commands.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>

#include "app/commands.h"
#include "app/font_file.h"
#include "app/menu_bar.h"
#include "app/screen_text.h"
#include "hw/calibration.h"
#include "hw/diag_io.h"
#include "hw/diag_meas.h"
#include "hw/diag_screen.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "hw/meter_cal.h"
#include "hw/start_up.h"
#include "hw/switch_matrix.h"
#include "learn/os_frame.h"
#include "learn/os_learn.h"
#include "meas/meas_screen.h"
#include "meas/meas_switch.h"
#include "model/program.h"
#include "platform/fatal.h"
#include "platform/port_io.h"
#include "platform/text_page.h"
#include "report/end_prt.h"
#include "report/pin_map.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/printer.h"
#include "ui/speaker.h"
#include "ui/video.h"
#include "ui/window.h"

// Five cells: Release, Print, Redo, Start, micro-switch (0xE6 is the mu).
const char* const IO_Sts_Tbl[3] = {
    "\xBA\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xDA\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xBF \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xBA",
    "\xBA\xB3Release\xB3 \xB3 Print \xB3 \xB3 Redo  \xB3 \xB3 Start \xB3 \xB3  \xE6SW  \xB3 \xBA",
    "\xBA\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 \xC0\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xD9 \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 \xBA",
};
// The same cells in double-byte box characters (two columns each), the
// captions at the same columns.
const char* const IO_Sts_Chinese_Tbl[3] = {
    "\xA2\x7A\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77"
    "\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x7B",
    "\xA2\x78Release \xA2\x78 Print  \xA2\x78 Redo   \xA2\x78 Start  \xA2\x78  uSW   \xA2\x78",
    "\xA2\x7C\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77"
    "\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x77\xA2\x7D",
};

namespace {

// The one window of the hardware self-tests, shared by the four Win_ functions that
// Install_Diag_Screen hands over. A second Win_Open overwrites it, so the first window needs its
// Win_Close before that.
WIN Diag_Win;

void Win_Open(int X1, int Y1, int X2, int Y2) {
  Diag_Win = WIN{X1, Y1, X2, Y2, Tev.Messg, 0, 0, 1, nullptr};
  Make_Window(&Diag_Win);
}
void Win_Clear() {
  // One cell is left out on each side so that the frame stays. The fill word has the attribute in
  // its high byte and the space in its low byte.
  Clear_Scr(Diag_Win.St_X + 1, Diag_Win.St_Y + 1, Diag_Win.End_X - 1, Diag_Win.End_Y - 1,
            Tev.Messg * 256 + ' ');
}
void Win_Print(int X, int Y, const char* Text) { Prt_Str(Text, X, Y, W_CHAR_ONLY, -1); }
void Win_Close() {
  if (Diag_Win.Mem_Ptr) Remove_Window(&Diag_Win);
}

void Show(int Entry) { Comment(Cmt_Msg(Entry)); }

// The pin-map window of the switch tests, with its title.
struct Map_Window {
  WIN W{2, 1, 75, 21, 0, 0, 0, 1, nullptr};
  TITLE T{0, 0, nullptr, 0, 0};
  explicit Map_Window(const char* Title) {
    W.Color = W.Hot_Color = Tev.Learn;
    T.Messg = Title;
    T.Color = T.Hot_Color = Tev.L_Title;
    Make_Window(&W);
    Make_Title(&T, &W);
  }
  // Removing the window here covers each way out of a test. Copying is deleted because a second
  // owner would remove the window twice.
  ~Map_Window() { Remove_Window(&W); }
  Map_Window(const Map_Window&) = delete;
  Map_Window& operator=(const Map_Window&) = delete;
};

int Fixture_Points() { return Setup.Brd.Points * Setup.Brd.Groups; }

// The cells of one panel: attribute 0x71 while the contact reads 1.
void Show_Buttons(int Left, int Row, int Inputs) {
  // One mask per cell, in the order of the captions, with the cells 10 columns apart. Inputs of
  // 0x06 light the first and fourth cells, Release and Start, at Left + 2 and Left + 32.
  static const int Contact[5] = {0x02, 0x10, 0x20, 0x04, 0x01};
  for (int K = 0; K < 5; ++K)
    Repeat_Char(' ', 7, W_ATTR_ONLY | ((Inputs & Contact[K]) ? 0x71 : 0x1F), Left + 2 + 10 * K, Row, -1);
}

void Panel_Window(WIN* W, TITLE* T, int Left, int Top, const char* Title) {
  *W = WIN{Left, Top, Left + 51, Top + 3, Tev.Learn, Tev.Learn, 0xFF, 0xFF, nullptr};
  Make_Window(W);
  *T = TITLE{0, 0, Title, Tev.Learn, Tev.Learn};
  Make_Title(T, W);
  const char* const* Lines = Is_Chinese(0) ? IO_Sts_Chinese_Tbl : IO_Sts_Tbl;
  for (int I = 0; I < 3; ++I) Prt_Str(Lines[I], Left, Top + 1 + I, 0x1F, -1);
}

// Fixture 8255 control words of both cards (two-card stations).
void Both_Fix_Ctrl(int Word) {
  // Base + 3 is the 8255's control port. A word with the top bit clear changes a single port C
  // bit: 2 clears bit 1 and 3 sets it, so the other outputs stay as they are.
  plat::Outp(Io_8255 + 3, static_cast<uint8_t>(Word));
  plat::Outp(Io2_8255 + 3, static_cast<uint8_t>(Word));
}
// Set_Fix_Off works on the card IO_2nd selects, so it runs once for each. Card 0 is selected on
// return, whichever was before.
void Both_Fix_Off() {
  IO_2nd = 0;
  Set_Fix_Off();
  IO_2nd = 1;
  Set_Fix_Off();
  IO_2nd = 0;
}

void Wait_Esc() {
  while (Get_Char() != K_ESC) {
  }
}

}  // namespace

void Install_Diag_Screen() { Set_Diag_Screen(DIAG_SCREEN{Win_Open, Win_Clear, Win_Print, Win_Close}); }

void Install_Meas_Screen() {
  Set_Meas_Screen(MEAS_SCREEN{[](int X, int Y, const char* Text) {
    // Mode 7 is monochrome text, so it gets bright white instead of yellow on red.
    Prt_Str(Text, X, Y, Vmode == 7 ? 0x0F : 0x4E, -1);
  }});
}

int Reset_Hardware(MENU*, int) { return Init_Hard(1, Setup.Sys.Freq) == 0 ? K_ESC : 0; }

int Diag_IO_Card(MENU*, int Item) { return Diag_IO(Item); }

int Diag_Measure(MENU*, int Item) {
  Diag_Meas(Item);
  return 0;
}

int Diag_Switch(MENU* Menu, int Item) {
  // The items carry no functions; the loop below acts on the index Menu_Select returns.
  static const PULL_FUNC No_Func[SUB_ITEMS] = {};
  MENU Sub{};
  Sub.Body.Hot = "RSAP";
  Sub.Body.Name = Scr_Text.Sub_Menu_Item[1];
  Sub.Body.Help = Scr_Text.Sub_Menu_Help[1];
  Sub.Body.Func = No_Func;
  Sub.Frame.Color = Tev.Pu_Dn;
  Sub.Frame.Hot_Color = Tev.Pu_Dn_Ht;
  const int Left = Menu ? Menu->Frame.St_X : 40, Top = Menu ? Menu->Frame.St_Y : 1;
  Cal_Menu_Loc(&Sub, Left + 6, Top + Item + 1);
  if (Sub.Body.Item_No == 0) return 0;  // a text file without the sub-menu's items
  Make_Menu(&Sub);
  int K = 0;
  for (;;) {
    int R = Menu_Select(&Sub, K);
    if (R == K_ESC) break;
    K = R;
    // The reset comes before each test, so that none inherits relays from the one before. Item 0
    // has no branch below: the reset is all it does.
    Reset_SW(0x2000);
    if (K == 1) SW_Test();
    else if (K == 2) All_Open_Short();
    else if (K == 3) Pin_Find(nullptr, 0);
  }
  Remove_Menu(&Sub);
  return 0;
}

void SW_Test() {
  Map_Window M(" \xAE Switch Test \xAF ");
  Disp_Map_Frame(M.W.St_X, M.W.St_Y);
  if (!Exist_Meas_Card(0)) {
    Show(9);
  } else {
    Reset_SW(0x2000);
    for (int Pin = 1; Pin <= Fixture_Points(); ++Pin) {
      // A non-zero result marks the point X, zero marks it O; the run goes on past bad points.
      int Bad = Test_SW(Pin);
      Set_Attrib(W_CHAR_ONLY);
      Pin_Sign(M.W.St_X, M.W.St_Y, Pin, Bad ? 'X' : 'O');
      plat::Page_Flush(false);  // the marks appear as the points are tested
      Beep(400, 5);
    }
    Show(7);
  }
  Get_Char();
}

void All_Open_Short() {
  if (!Exist_Meas_Card(0)) {
    Show(9);
    Get_Char();
    return;
  }
  // The table of the whole fixture: 1024 points, a group's 0 and the -1.
  int16_t* Table = new (std::nothrow) int16_t[1026];
  // nothrow turns a failed allocation into a null pointer, which must be caught before Table[0] is
  // written.
  if (!Table) plat::Fatal(1);
  Table[0] = -1;
  Os_Frame(" \xAE All Open / All Short Test \xAF ", Table, OS_ALL_OPEN_SHORT);
  delete[] Table;
}

int Pin_Find(MENU*, int) {
  Map_Window M("  \xAE Pin Finding \xAF ");
  const int X = M.W.St_X, Y = M.W.St_Y, Line = M.W.End_Y - 1;
  // Only Esc and the probe work here (F9 comes from the function-key line).
  Help("");
  Show(18);
  Disp_Map_Frame(X, Y);
  Prt_Str("Current Pin :", X + 8, Line, W_CHAR_ONLY, -1);
  // Two lists of up to 10 points, each ended by -1. New is the one Find_Pin fills, the other holds
  // the marks on the screen, and they swap after each hit. Both start empty, so the first hit has
  // nothing to erase.
  int Tbl[2][11];
  Tbl[0][0] = Tbl[1][0] = -1;
  int New = 0, S = 0;
  while (Scan_Char() != K_ESC) {
    if (!Exist_Meas_Card(0) || Setup.Brd.Points <= 0) continue;
    S = Find_Pin(S, 10, Tbl[New], Setup.Brd.Judge_R);
    // Finding nothing keeps the last marks and numbers, so the operator can lift the probe and
    // still read them.
    if (Tbl[New][0] == -1) continue;
    const int Old = 1 - New;
    Set_Attrib(Tev.Diag);
    // The old marks are repainted first, so a point in both lists ends up in the new colour.
    for (int I = 0; Tbl[Old][I] != -1; ++I) Pin_Sign(X, Y, Tbl[Old][I], '*');
    Set_Attrib(0x34);
    for (int I = 0; Tbl[New][I] != -1; ++I) Pin_Sign(X, Y, Tbl[New][I], '*');
    Beep(1000, 10);
    Locate(X + 22, Line);
    Set_Attrib(W_CHAR_ONLY);
    int I = 0;
    for (; Tbl[New][I] != -1; ++I) Prt_Num("%-4d ", Tbl[New][I], -1);
    // Each number takes 5 columns of a 50-column field. With 3 points found, 35 blanks wipe what a
    // longer list left behind.
    Repeat_Char(' ', 5 * (10 - I), -1);
    New = Old;
    if (S != 0) {
      // The probe still touches a net of more points than the table holds.
      Show(7);
      // New has already been swapped, so these polls overwrite the list just erased and not the
      // one on the screen.
      while (Find_Pin(S, 10, Tbl[New], Setup.Brd.Judge_R) != 0 && !Scan_Char()) {
      }
      Comment("");
    }
  }
  return 0;
}

int Calibration(MENU*, int) {
  Comment("Calibrating...");
  if (Exist_Meas_Card(0)) {
    RdStd_GainOffset(-1);
    Rd_Im_DCR(0);
    Rd_Im_ACR(-1);
  }
  return K_ESC;
}

int Press_Adj(MENU*, int) {
  WIN W{10, 10, 73, 12, Tev.Messg, Tev.Messg, 0, 1, nullptr};
  Make_Window(&W);
  Prt_Str(Cmt_Msg(15), W.St_X + 2, W.St_Y + 1, W_CHAR_ONLY, -1);
  // Two fixtures are driven only when both cards answer; if the second is silent, the next branch
  // still works the first. Word 2 holds until Esc, then 3 reverses it before the outputs go off.
  if (IO_Flag == 1 && Exist_IO_Card(0) && Exist_IO_Card_2nd(0)) {
    Both_Fix_Ctrl(2);
    Wait_Esc();
    Both_Fix_Ctrl(3);
    Both_Fix_Off();
  } else if (IO_Flag >= 0 && Exist_IO_Card(0)) {
    IO_2nd = 0;
    Set_Fix(2);
    Wait_Esc();
    Set_Fix(3);
    Set_Fix_Off();
  } else {
    Get_Char();
  }
  Remove_Window(&W);
  return K_ESC;
}

int Switch_Test(MENU* Menu, int Item) {
  Buttom_Test(Menu, Item);
  return K_ESC;
}

int Buttom_Test(MENU* Menu, int) {
  if (IO_Flag < 0 || !Exist_IO_Card(0)) {
    Comment("IO Card not found..\a");
    Get_Char();
    return 0;
  }
  Comment("Please press buttom\a");
  const bool Two = IO_Flag == 1;
  // A menu further left than the panel windows are wide (a text file's short
  // titles) would put them off the screen: they stay inside it.
  const int Left = std::clamp((Menu ? Menu->Frame.St_X : 48) - 38, 0, 79 - 51);
  // The second panel starts 9 rows lower and reaches 3 rows further, so Top may be 12 at most for
  // it to end on row 24. With no menu the panels start at column 10, row 4.
  const int Top = std::clamp((Menu ? Menu->Frame.St_Y : 1) + 3, 0, 24 - 12);
  IO_2nd = 0;
  WIN W1, W2;
  TITLE T1, T2;
  Panel_Window(&W1, &T1, Left, Top, " \xAE CONTROL PANEL 1 PUSHBUTTOM SWITCH TEST \xAF ");
  if (Two) Panel_Window(&W2, &T2, Left, Top + 9, " \xAE CONTROL PANEL 2 PUSHBUTTOM SWITCH TEST \xAF ");
  if (Two) Both_Fix_Ctrl(2);
  else Set_Fix(2);
  int Last = IO_2nd;  // the card read last stays selected
  while (Scan_Char() != K_ESC) {
    int In = plat::Inp(Active_Fix_In());
    // Noted before the toggle below, so it names the card just read; with two cards each pass
    // reads the other one.
    Last = IO_2nd;
    Show_Buttons(Left, Top + 2 + (IO_2nd ? 9 : 0), In);
    if (Two) IO_2nd = !IO_2nd;
  }
  if (Two) {
    Both_Fix_Ctrl(3);
    Both_Fix_Off();
    // Both_Fix_Off has left card 0 selected, so the choice is put back after it, not before.
    IO_2nd = Last;
  } else {
    Set_Fix(3);
    Set_Fix_Off();
  }
  if (Two) Remove_Window(&W2);
  Remove_Window(&W1);
  return 0;
}

int Printer_Test(MENU*, int) {
  Init_Print(0);
  if (int R = Test_Print()) return R;
  // The literal is split because \x takes every hex digit that follows: "\x1B4" would be one
  // escape, not ESC and 4. ESC 4 turns italics on, ESC 5 turns them off.
  std::fputs("\x1B"
             "4",
             Std_Prn());
  Conout = Std_Prn();
  for (int C = 33; C <= 232 && !Prt_Err; ++C) std::fputc(C, Conout);
  std::fputs("\x1B"
             "5",
             Conout);
  std::fputs("\n\n"
             "          TEVRON-6814  In-Circuit Tester\n"
             "          Printer test: the characters 33 to 232 in italics\n"
             "          TEVRON test systems\n"
             "          End of the printer test\n",
             Conout);
  End_Prt();
  // Conout was pointed at the printer above; without this line later output through it would still
  // go there.
  Conout = Std_Out();
  return 0;
}

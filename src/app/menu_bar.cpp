/*
 * Runs the pull-down menus. Pull_Func ties each item position to a command; Bind_Menu_Texts
 * attaches titles, items and help lines to the records in Menu_Bar, Create_Menu_Bar then colours
 * and places them, and Show_Menu_Bar draws the row. That order matters, because binding zeroes the
 * records and so drops colours and positions set earlier. Select_Menu is the key loop over an open
 * menu: it moves the bar, changes menus or calls a command, and a command's return value steers
 * the loop like a typed key.
 */
#include "app/menu_bar.h"

#include <cstdio>
#include <cstring>

#include "app/commands.h"
#include "app/font_file.h"
#include "app/screen_text.h"
#include "learn/auto_learn.h"
#include "learn/mask_stray.h"
#include "learn/os_frame.h"
#include "model/program.h"
#include "platform/messages.h"
#include "platform/state.h"
#include "report/prt_fail.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/letter_case.h"
#include "ui/video.h"

const int Hot_Key[] = {K_F1,    K_F2,    K_F5,    K_F7,    K_F9,    K_F10,     K_ALT_X, K_ALT_F,
                       K_ALT_E, K_ALT_L, K_ALT_P, K_ALT_S, K_ALT_D, K_ALT_C, K_CTRL_F2, K_ALT_O, 0};
const int Menu_Key[] = {K_ALT_F, K_ALT_E, K_ALT_L, K_ALT_P, K_ALT_S, K_ALT_D, K_ALT_C, K_ALT_O, 0};
const int Normal_Key[] = {K_ESC, K_ENTER, K_TAB, K_LEFT, K_RIGHT, K_UP, K_DOWN, 0};

// The position in a row is the item number shared with Hot_Letters and the resource texts, so a
// command moved here must move there too. Unused places are null, and the first null ends a row.
PULL_FUNC Pull_Func[MENU_COUNT][PULL_ITEMS] = {
    {Load, Save, New_File, Merge, About_ICT, DOS_Shell, Exit_Dos},
    {Quick_Edit, Debug_All, Edit_Mask_Pin, Sorting},
    {Os_Learn, Auto_Learn, Stray_C_Learn},
    {Prt_Fail, Prt_Link, Show_Link, Pin_To_Comp, Prt_Statis_Loc, Report, Prt_All},
    {Statis_Loc, Statis_Comp, Statis_Today_Comp, Statis_Chart, Delete_Statis},
    {Reset_Hardware, Diag_IO_Card, Diag_Measure, Diag_Switch, Calibration, Press_Adj, Switch_Test,
     Printer_Test},
    {Set_Program, Set_System, Set_Toler},
    {Other},
};

MENU Menu_Bar[MENU_COUNT + 1];

namespace {

// One letter for each command of the matching Pull_Func row, in the same order: X stands seventh
// in the first string, and Exit_Dos is the seventh command of row 0.
const char* const Hot_Letters[MENU_COUNT] = {"LSNMADX", "QDES", "OAS", "PODCLRA",
                                             "LCTBS",   "RIMSCPWT", "PST", "N"};
// The item texts and help lines the menus show: the file's, cut to the commands.
const char* Item_Text[MENU_COUNT][PULL_ITEMS + 1];
const char* Item_Help[MENU_COUNT][PULL_ITEMS + 1];

void Reset() {
  std::memset(Menu_Bar, 0, sizeof Menu_Bar);
  std::memset(Item_Text, 0, sizeof Item_Text);
  std::memset(Item_Help, 0, sizeof Item_Help);
  // The clearing above also wiped the pointers to these tables, so they are set again for each
  // menu before a text is bound.
  for (int I = 0; I < MENU_COUNT; ++I) {
    Menu_Bar[I].Body.Hot = Hot_Letters[I];
    Menu_Bar[I].Body.Name = Item_Text[I];
    Menu_Bar[I].Body.Help = Item_Help[I];
    Menu_Bar[I].Body.Func = Pull_Func[I];
  }
}
const bool Registered = plat::Register_Reset(&Reset, 40);

void Park_Cursor() {
  Locate(78, 0);
  Video_Cursor(CUR_HIDE);
}

}  // namespace

// Counts up to the first null command; row 1 gives 4, row 7 gives 1.
int Menu_Commands(int Menu) {
  int N = 0;
  while (N < PULL_ITEMS && Pull_Func[Menu][N]) ++N;
  return N;
}

void Bind_Menu_Texts() {
  Reset();
  bool Ended = false;
  for (int I = 0; I < MENU_COUNT; ++I) {
    // The first null title ends the bar; what follows it is not shown.
    if (!Scr_Text.Menu_Title[I]) Ended = true;
    Menu_Bar[I].Title.Messg = Ended ? nullptr : Scr_Text.Menu_Title[I];
    const int Cmds = Menu_Commands(I);
    // Stops at the first missing text or after the last command, so an item is not shown without
    // something to call. The extra column of Item_Text stays null and closes even a full list.
    for (int K = 0; K < Cmds && Scr_Text.Pull_Down[I][K]; ++K) {
      Item_Text[I][K] = Scr_Text.Pull_Down[I][K];
      Item_Help[I][K] = Scr_Text.Pull_Help[I][K] ? Scr_Text.Pull_Help[I][K] : "";
    }
  }
}

int Menu_Bar_Count(const MENU* Bar) {
  int N = 0;
  while (N < MENU_COUNT && Bar[N].Title.Messg) ++N;
  return N;
}

void Create_Menu_Bar(MENU* Bar, int Row) {
  // Shares 70 columns among the gaps, starting at column 3. With eight titles of 42 letters
  // together the gap is (70 - 42) / 7 = 4, so after a six-letter title the next one starts at 3 +
  // 6 + 4 = 13. The division drops any remainder.
  const int N = Menu_Bar_Count(Bar);
  int Total = 0;
  for (int I = 0; I < N; ++I) Total += static_cast<int>(std::strlen(Bar[I].Title.Messg));
  // One title has no gap to share out.
  const int Gap = N > 1 ? (70 - Total) / (N - 1) : 0;
  int C = 3;
  for (int I = 0; I < N; ++I) {
    Bar[I].Title.Color = Tev.Mu_Bar;
    Bar[I].Title.Hot_Color = Tev.Mu_Bar_Ht;
    Bar[I].Frame.Color = Tev.Pu_Dn;
    Bar[I].Frame.Hot_Color = Tev.Pu_Dn_Ht;
    Bar[I].Frame.Shadow = 0;
    Bar[I].Frame.Border = 0;
    Cal_Menu_Loc(&Bar[I], C, Row);
    C += static_cast<int>(std::strlen(Bar[I].Title.Messg)) + Gap;
  }
}

void Show_Menu_Bar(MENU* Bar, int Row) {
  Repeat_Char(' ', 80, Tev.Mu_Bar, 0, Row, -1);
  for (int I = 0; I < MENU_COUNT && Bar[I].Title.Messg; ++I) Prt_Title(&Bar[I].Title, 0);
}

int Select_Menu(MENU* Bar, int Menu_Idx, int Menu_No) {
  // Only the menus that have a title on the bar can open.
  const int Shown = Menu_Bar_Count(Bar);
  if (Menu_No > Shown) Menu_No = Shown;
  // Leaves before the exit keys are switched or a window is made, so there is nothing to undo on
  // this path.
  if (Menu_No <= 0 || Menu_Idx < 0 || Menu_Idx >= Menu_No) return K_ESC;
  int M = Menu_Idx, K = 0, Key = 0;
  // Installs the keys that end input inside a menu; the -1002 call at the bottom is its
  // counterpart and must be reached on every way out of the loop.
  Check_Exit_Key(-1001, Normal_Key);
  Make_Menu(&Bar[M]);
  if (Bar[M].Body.Item_No > 0) Prt_Menu_Item(&Bar[M], 0, 1);
  do {
    MENU* Open = &Bar[M];
    const int N = Open->Body.Item_No;
    Comment(N > 0 ? Open->Body.Help[K] : "");
    Help(Help_Msg(0));
    Park_Cursor();
    Key = Get_Char();
    if (Key == K_ENTER && N > 0 && Open->Body.Func[K]) {
      // The menu's keys do not work in the command's windows.
      Help("");
      // The result takes the place of the key and runs through the tests below: 0 keeps the menu
      // open, K_ESC closes it, -1 closes it and tells the caller to end the program.
      Key = Open->Body.Func[K](Open, K);
      Park_Cursor();
    }
    int New_M = M, New_K = K;
    // Up and down wrap within the items, left and right within the shown menus: with five items,
    // down from item 4 goes to item 0. An empty menu still allows left and right.
    if (N > 0 && Key == K_DOWN) New_K = K + 1 >= N ? 0 : K + 1;
    else if (N > 0 && Key == K_UP) New_K = K - 1 < 0 ? N - 1 : K - 1;
    else if (Key == K_RIGHT) New_M = M + 1 >= Menu_No ? 0 : M + 1;
    else if (Key == K_LEFT) New_M = M - 1 < 0 ? Menu_No - 1 : M - 1;
    if (Key > 0) {
      int P = Is_Hot_Key(Open->Body.Hot, Upper(Key));
      // P counts from 1. The upper limit ignores a letter whose item has no text in the loaded
      // file.
      if (P > 0 && P <= N) New_K = P - 1;
    }
    int P = Is_Menu_Key(Menu_Key, Key);
    if (P > 0 && P <= Menu_No) New_M = P - 1;
    // A change of menu goes before a change of item. The old window is removed while Open still
    // refers to it, and the new menu starts at its first item.
    if (New_M != M) {
      Remove_Menu(Open);
      M = New_M;
      K = 0;
      Make_Menu(&Bar[M]);
      if (Bar[M].Body.Item_No > 0) Prt_Menu_Item(&Bar[M], 0, 1);
    } else if (New_K != K) {
      Prt_Menu_Item(Open, K, 0);
      K = New_K;
      Prt_Menu_Item(Open, K, 1);
    }
  } while (Key != K_ESC && Key != -1);
  Remove_Menu(&Bar[M]);
  Check_Exit_Key(-1002, nullptr);
  return Key;
}

int Other(MENU*, int) { return 0; }

// One key serves both ways. While My_In is 0 it asks for the password and compares it with the
// board's; a wrong entry is wiped. Once accepted, a Y to the closing question stores up to four
// characters of My_Pass as the board's password and sets My_In back to 0.
int Process_Password() {
  if (My_In == 0) {
    My_Pass[0] = 0;
    Get_Input_Str("PASSWORD : ", My_Pass, 4, 0, 1);
    My_In = std::strncmp(My_Pass, Setup.Brd.Password, sizeof Setup.Brd.Password) == 0 ? 1 : 0;
    if (!My_In) {
      My_Pass[0] = 0;
      Comment("Password Not Accept\a, Press \"Ctrl+F2\" to Input, press any key...");
      Get_Char();
    }
  } else if (My_Pass[0]) {
    if (Confirm_At("Close Data File ? (Y/N) \a", 14, 9, 0, 1) == 'Y') {
      std::snprintf(Setup.Brd.Password, sizeof Setup.Brd.Password, "%.4s", My_Pass);
      My_In = 0;
    }
  }
  return 0;
}

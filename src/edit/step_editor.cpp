/*
 * Runs the full-screen step table. Quick_Edit and Debug_All ask for the password and open the
 * frame; Create_Step_Data then loops, letting the current field be edited, offering the ending key
 * to the Alt, Ctrl and other handlers in turn, and bringing the screen up to date. The handlers
 * share Cur, Start and Tail, which point into Step_Head, and raise Ins, Del or Redraw when the
 * table must be drawn again. Inserting and deleting keep Step_Head closed by a null pointer and
 * holding at least one step, even when Setup.Brd.Steps is 0.
 */
#include "edit/step_editor.h"

#include <cstdio>
#include <cstring>

#include "edit/blocks.h"
#include "edit/edit_tools.h"
#include "edit/jumpers.h"
#include "edit/password.h"
#include "edit/step_fields.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "hw/switch_matrix.h"
#include "meas/meas_switch.h"
#include "model/step_file.h"
#include "model/sys_config.h"
#include "platform/dos_files.h"
#include "platform/kbd_buffer.h"
#include "platform/messages.h"
#include "platform/text_page.h"
#include "report/histogram_view.h"
#include "report/step_line.h"
#include "report/value_text.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/printer.h"
#include "ui/text_source.h"
#include "ui/video.h"

namespace edit {
int Scr_Mode = 0;
int Idx = 0;
int End_Idx = 5;
int Offset = 0;
int Ins = 0, Del = 0;
int Mark_Flag = 0;
S_DATA** Pre_Start = nullptr;
S_DATA** Mark_Step[2] = {nullptr, nullptr};
long Table_Draws = 0;
int Redraw = 0;

// Screen column and width of each field, indexed by Idx; Quick mode uses the first five.
const int Idx_Col[15] = {8, 17, 25, 28, 33, 38, 42, 50, 58, 63, 67, 71, 73, 75, 77};
const int Digit[15] = {8, 7, 2, 4, 4, 3, 7, 7, 4, 3, 3, 1, 1, 1, 1};

// Counts up to the first null, but never gives less than 1, since an empty program still has a
// blank step in place 0.
int Elements() {
  int N = 0;
  while (N < STEP_HEAD_SIZE - 1 && Step_Head[N]) ++N;
  return N > 0 ? N : 1;
}

void Show_Cur() {
  // Start moves only when Cur has left the page, and is pulled back so that the page does not run
  // past Tail: on 18 rows, with Tail at place 99 and Cur at 95, it becomes 82.
  if (Cur >= Start && Cur <= Start + PAGE) return;
  int S = Pos(Cur);
  if (S > Pos(Tail) - PAGE) S = Pos(Tail) - PAGE;
  Start = &Step_Head[S < 0 ? 0 : S];
}
}  // namespace edit

using namespace edit;

namespace {

const char* const Quick_Title = " Step Part No  Act_Val Lc Pin+ Pin- ";
const char* const All_Title = "Tm  Std_Val Mea_Val Dly  T+  T-  M T S G";

// The keys that end a field's input while the editor runs.
const int Scr_Key[] = {9,   13,  -15, -20,  -34,  -22,  -31,  -32,  -38,  -44,  -50, -59, -60, -61,
                       -62, -66, -67, -53,  -71,  -72,  -73,  -79,  -80,  -81,  -94, 1,   6,   127,
                       -117, -118, -119, -132, -115, -116, 27,   -25,  -30,  -103, -102, -95, -47, -107,
                       0};

struct HELP_ITEM {
  const char* Key;
  const char* Text;
};
const HELP_ITEM Help_Index1[] = {
    {"TAB", "Word right"},       {"Shift-TAB", "Word left"},     {"Ins", "Insert char"},
    {"Del", "Delete char"},      {"Home", "Start word"},         {"End", "End word"},
    {"PgUp", "Page up"},         {"PgDn", "Page down"},          {"F3", "Save and exit"},
    {"F4", "Exit"},              {"F9", "Display histogram"},    {"Ctrl-F1", "Insert step"},
    {"Ctrl-F5", "Delete word"},  {"Ctrl-F6", "Delete to end"},   {"Ctrl-F9", "Edit repeat"},
    {nullptr, nullptr}};
const HELP_ITEM Help_Index2[] = {
    {"Ctrl-F2", "Chg/Close Password"}, {"Ctrl-BKSP", "Delete step"},  {"Ctrl-Left", "Previous error"},
    {"Ctrl-Right", "Next error"},      {"Ctrl-Home", "Start step"},   {"Ctrl-End", "End step"},
    {"Ctrl-PgUp", "Top step"},         {"Ctrl-PgDn", "Bottom step"},  {"Ctrl-A", "Single step learn"},
    {"Ctrl-F", "Modify V,I,F"},        {"Alt-S", "Quick/Debug"},      {"Alt-L", "Mark step"},
    {"Alt-U", "Cancel mark"},          {"Alt-D", "Del mark step"},    {"Alt-M", "Move mark step"},
    {nullptr, nullptr}};
const HELP_ITEM Help_Index3[] = {
    {"Alt-Z", "Copy mark step"}, {"Alt-G", "Enter guard point"}, {"Alt-V", "Edit stray"},
    {"Alt-P", "Page test"},      {"Alt-A", "All step test"},     {"Alt-/", "Repeat last command"},
    {"ESC", "Toggle command/edit"}, {nullptr, nullptr}};

MULTI_STR* Labels = nullptr;
FUNC* Keys = nullptr;
Single_Learn_Fn Learn = nullptr;
void (*Key_Hook)() = nullptr;

// The words of the box that keys of later work show (as the menus word it).
void Not_Yet(const char* What) {
  char Buf[80];
  std::snprintf(Buf, sizeof Buf, "%s: not available yet, press any key...", What);
  plat::Msg_Box_Text(Buf);
}

int Steps() { return Setup.Brd.Steps; }
S_DATA** First() { return &Step_Head[0]; }
int Last_Pos() { return Pos(Tail); }

bool In_Block(S_DATA** P) { return Mark_Flag && Mark_Step[0] && P >= Mark_Step[0] && P <= Mark_Step[1]; }

int Row_Color(S_DATA** P) { return In_Block(P) ? Tev.E_Block : Tev.E_Frame; }

int Line_Width() { return Scr_Mode ? 76 : 44; }

// The step line of element P in screen row Row, in Attr, blank to the width of the mode.
void Draw_Row(S_DATA** P, int Row, int Attr) {
  Locate(2, Row);
  Set_Attrib(Attr);
  Print_Step_Data(*P, Pos(P), Scr_Mode);
  // The printed line may be shorter than the mode's width, so the rest is blanked from where the
  // cursor stopped: in Quick mode, stopping at column 40 leaves 6 blanks.
  int Col = 0, R = 0;
  Get_XY(&Col, &R);
  if (Col < 2 + Line_Width()) Repeat_Char(' ', 2 + Line_Width() - Col, -1);
}

void Show_Count() {
  Prt_Num("%04d", Steps(), Tev.E_Name, 74, 0, -1);
}

// Comment entry Entry, then Y or N (either case).
int Ask_Y_N(int Entry) {
  // Other keys, ESC among them, are ignored.
  Comment(Cmt_Text(Entry));
  for (;;) {
    int K = Get_Char();
    if (K == 'y' || K == 'Y') return 'Y';
    if (K == 'n' || K == 'N') return 'N';
  }
}

void Wait_Cmt(int Entry) {
  plat::Msg_Comment(Entry);
  Get_Char();
}

}  // namespace

void Editor_Func_Line() {
  if (Keys) Func_Help(Keys, 0x74, 0x70, 23);
}
void Edit_Not_Yet(const char* What) { Not_Yet(What); }

void Set_Editor_Texts(MULTI_STR* L, FUNC* K) {
  Labels = L;
  Keys = K;
}
void Set_Single_Learn(Single_Learn_Fn Fn) { Learn = Fn; }
int Edit_Single_Learn(S_DATA* Step, int Create) {
  if (!Learn) return 0;
  Learn(Step, Create);
  return 1;
}
void Set_Editor_Key_Hook(void (*Fn)()) { Key_Hook = Fn; }

int Quick_Edit(MENU*, int) {
  if (!Check_Password()) return 0;
  return Create_Edit_Frame(0);
}

int Debug_All(MENU*, int) {
  if (!Check_Password()) return 0;
  return Create_Edit_Frame(1);
}

int Create_Edit_Frame(int Scr_Type) {
  WIN Frame{0, 0, 79, 22, Tev.E_Frame, 0, 255, 255, nullptr};
  Make_Window(&Frame);
  Repeat_Char(' ', 80, Tev.E_Title, 0, 0, -1);
  if (Labels) Prt_Multi_Str(Labels);
  Prt_Len_Mark(0, 78, 0, 1, W_CHAR_ONLY, -1);
  Check_Exit_Key(-1001, Scr_Key);
  Scr_Mode = Scr_Type ? 1 : 0;
  Dischg_Off();
  Create_Step_Data();
  Dischg_On();
  Check_Exit_Key(-1002, nullptr);
  Remove_Window(&Frame);
  // Editing may have changed types, masks or pins, so the jumper table is rebuilt.
  Create_Jump();
  return 27;
}

void Change_Scr() {
  End_Idx = Scr_Mode ? 15 : 5;
  Clear_Scr(2, 2, 77, 21, Tev.E_Frame * 256 + ' ');
  Prt_Len_Mark(1, 78, 0, 3, Tev.E_Frame, -1);
  Prt_Str(Quick_Title, 2, 2, Tev.E_Frame, -1);
  if (Scr_Mode) Prt_Str(All_Title, -1);
  Prt_Str(Setup.Sys.Filename, 19, 0, Tev.E_Name, -1);
  Display_Step_Data(Start, Mark_Step);
  Editor_Func_Line();
}

void Display_Step_Data(S_DATA** Start_Step, S_DATA** const*) {
  ++Table_Draws;
  S_DATA** P = Start_Step;
  for (int R = 0; R < ROWS; ++R) {
    // P stops advancing at the end of the program, so the rows after it are blanked too.
    if (P <= Tail && *P) {
      Draw_Row(P, 4 + R, Row_Color(P));
      ++P;
    } else {
      Repeat_Char(' ', Line_Width(), Tev.E_Blank, 2, 4 + R, -1);
    }
  }
  Show_Count();
}

void Scroll_Step(int Dir) {
  unsigned char* Page = plat::Shown_Page();
  // An 80-column text row holds a character and an attribute byte per column. Rows 5 to 21 move up
  // or rows 4 to 20 move down, and Cur fills the freed row, so it must be the step at that edge of
  // the page.
  const int Row_Bytes = 160;
  if (Dir == 0) std::memmove(Page + 4 * Row_Bytes, Page + 5 * Row_Bytes, 17 * Row_Bytes);
  else std::memmove(Page + 5 * Row_Bytes, Page + 4 * Row_Bytes, 17 * Row_Bytes);
  Draw_Row(Cur, Dir == 0 ? 21 : 4, Row_Color(Cur));
}

int Create_Step_Data() {
  Mark_Flag = 0;
  Mark_Step[0] = Mark_Step[1] = nullptr;
  Offset = Idx = Del = Ins = Redraw = 0;
  Chg_Block = 0;
  Ins_Mode = 0;
  Pre_Start = Start = Cur = First();
  Tail = Steps() > 0 ? &Step_Head[Elements() - 1] : First();
  Change_Scr();
  int Ch = 0;
  while (Ch != K_F4) {
    Offset = static_cast<int>(Cur - Start);
    S_DATA** Old = Cur;
    const int Old_Row = Offset + 4;
    // The previous key goes in with the step, which lets Alt-G take effect on the next pass.
    Ch = Input_Step_Data(*Cur, Ch);
    // A handler returns 1 when it has taken the key. Run_Other_Key may replace Ch: F3 becomes F4
    // after a successful save and so ends the loop.
    if (!Run_Alt_Key(Ch) && !Run_Ctrl_Key(Ch)) Ch = Run_Other_Key(Ch);
    // These two lines follow a move by one row; a handler that jumps further has to set Start
    // itself.
    if (Cur - Start >= ROWS) ++Start;
    if (Cur < Start) --Start;
    // The previous step's line in its old row, so that edited values show.
    if (!Ins && !Del && Old <= Tail) {
      Locate(2, Old_Row);
      Set_Attrib(W_CHAR_ONLY);
      Print_Step_Data(*Old, Pos(Old), Scr_Mode);
    }
    // Up or Down shifting the page by one row is done by scrolling; other changes of Start redraw
    // the table.
    if (Ch == K_DOWN && Start == Pre_Start + 1) {
      Scroll_Step(0);
    } else if (Ch == K_UP && Start == Pre_Start - 1) {
      Scroll_Step(1);
    } else if (Start != Pre_Start || Ins || Del || Redraw || Chg_Block) {
      Display_Step_Data(Start, Mark_Step);
    }
    Pre_Start = Start;
    Ins = Del = Redraw = 0;
    if (Key_Hook) Key_Hook();
  }
  if (All_On_Flag) {
    Meas_Spst_All_Off(3);
    All_On_Flag = 0;
  }
  Disc_Flag = 0;
  return Ch;
}

int Run_Alt_Key(int Ch) {
  switch (Ch) {
    case K_ALT_S:
      Scr_Mode = !Scr_Mode;
      // Fields from 5 on do not exist in Quick mode.
      if (Idx >= 5) Idx = 4;
      Change_Scr();
      return 1;
    case K_ALT_T:
      if (Scr_Mode) Idx = 7;
      return 1;
    case K_ALT_V:
      if (Scr_Mode) Input_Offset(*Cur, Offset);
      return 1;
    case K_ALT_G:
      return 1;  // the next input opens the guard entry
    case K_ALT_P:
      Page_All_Test(Pre_Start, Start, 0);
      Redraw = 1;
      return 1;
    case K_ALT_A:
      Page_All_Test(First(), First(), 1);
      Redraw = 1;
      return 1;
    case K_ALT_L:
    case K_ALT_U:
    case K_ALT_D:
    case K_ALT_M:
    case K_ALT_Z:
      if (Check_Mark_Ch(Ch)) Redraw = 1;
      return 1;
    case K_ALT_SLASH: Command_Line(1); return 1;
    case K_ALT_F4:
      // Bit 0x04 of the shift state is Ctrl, so Alt-F4 alone clears nothing.
      if (plat::Kbd_Shift_State() & 0x04) Del_Rep_Avg_Stray();
      return 1;
    default: return 0;
  }
}

int Run_Ctrl_Key(int Ch) {
  switch (Ch) {
    case K_CTRL_HOME:
      Start = Cur = First();
      return 1;
    case K_CTRL_END:
      Cur = Tail;
      if (Last_Pos() + 1 > ROWS) Start = Tail - PAGE;
      return 1;
    case K_CTRL_PGUP:
      Cur = Start;
      return 1;
    case K_CTRL_PGDN:
      Cur = Start + PAGE <= Tail ? Start + PAGE : Tail;
      return 1;
    case K_CTRL_LEFT: Search_Fail(0); return 1;
    case K_CTRL_RIGHT: Search_Fail(1); return 1;
    case K_CTRL_F1:
      if (Steps() < MAX_STEP) Ins_One_Step(Ch);
      else Wait_Cmt(26);
      return 1;
    case K_CTRL_BKSP:
      if (Steps() > 0) {
        // The block must shrink while Cur still points at the step about to go.
        Check_Mark_Ch(Ch);
        Del_One_Step();
      }
      return 1;
    case K_CTRL_A:
      if (!Exist_Meas_Card(0)) Wait_Cmt(9);
      else if (Learn) Learn(*Cur, 1);
      else Not_Yet("Single step learning");
      return 1;
    case K_CTRL_F:
      if (Scr_Mode) Modify_V_I_F(*Cur, Offset);
      return 1;
    case K_CTRL_F2: Input_Password(); return 1;
    case K_CTRL_F9:
      if (Scr_Mode) Input_Rep_Avg(*Cur, Offset);
      return 1;
    case K_CTRL_F10:
      if ((*Cur)->Stray_Val != 0) File_Be_Saved = 0;
      (*Cur)->Stray_Val = 0;
      return 1;
    default: return 0;
  }
}

int Run_Other_Key(int Ch) {
  switch (Ch) {
    case K_TAB:
    case K_RIGHT:
      // Past the last field the cursor goes to the first field of the next step, or of the same
      // step at Tail.
      if (++Idx >= End_Idx) {
        Idx = 0;
        if (Cur < Tail) ++Cur;
      }
      break;
    case K_SHIFT_TAB:
    case K_LEFT:
      if (--Idx < 0) {
        Idx = End_Idx - 1;
        if (Cur > First()) --Cur;
      }
      break;
    case K_ENTER:
      if (++Idx >= End_Idx) {
        Idx = 0;
        if (Cur < Tail) ++Cur;
        else if (Steps() < MAX_STEP) Ins_One_Step(Ch);
        else Wait_Cmt(26);
      }
      break;
    case K_HOME: Idx = 0; break;
    case K_END: Idx = End_Idx - 1; break;
    case K_UP:
      if (Cur > First()) --Cur;
      break;
    case K_DOWN:
      if (Cur < Tail) ++Cur;
      break;
    case K_PGUP: {
      // The cursor keeps its screen row: Start 5 and Cur 8 become 0 and 3.
      S_DATA** S = Start - PAGE < First() ? First() : Start - PAGE;
      Cur = S + (Cur - Start);
      Start = S;
      break;
    }
    case K_PGDN:
      if (Last_Pos() + 1 > ROWS) {
        // Stops where Tail stands in the bottom row. On 18 rows with Tail at 39, Start 10 goes to
        // 22 and Cur 13 to 25; a Start already beyond that point stays.
        S_DATA** S = Start + PAGE > Tail - PAGE ? Tail - PAGE : Start + PAGE;
        if (S < Start) S = Start;
        Cur = S + (Cur - Start);
        if (Cur > Tail) Cur = Tail;
        Start = S;
      }
      break;
    case K_F1: Edit_Help(); break;
    case K_F2: return Save_And_Exit(0);
    case K_F3: return Save_And_Exit(1);
    case K_F8: {
      int16_t T = (*Cur)->Pin1;
      (*Cur)->Pin1 = (*Cur)->Pin2;
      (*Cur)->Pin2 = T;
      File_Be_Saved = 0;
      break;
    }
    case K_F9:
      Cur = Step_Histogram(Cur);  // the view may page to another step
      Show_Cur();
      Redraw = 1;
      break;
    case K_ESC: Command_Line(0); break;
    default: break;
  }
  return Ch;
}

// Looks from the neighbour of Cur for a step with Err set, forward for Dir 1 and back otherwise,
// without wrapping round. When none is found Cur stays.
void Search_Fail(int Dir) {
  S_DATA** P = Cur;
  if (Dir == 1) {
    for (++P; P <= Tail; ++P)
      if ((*P)->Sts.Err) break;
    if (P > Tail) return;
  } else {
    if (P == First()) return;
    for (--P;; --P) {
      if ((*P)->Sts.Err) break;
      if (P == First()) return;
    }
  }
  Cur = P;
  Show_Cur();
}

// Puts a new step with the current one's part number, pins, location and type behind it and makes
// it current. The caller must have checked that Steps is below MAX_STEP.
void Ins_One_Step(int Ch) {
  // The blank step of an empty program counts as a step from now on, so the total becomes 2.
  if (Setup.Brd.Steps == 0) Setup.Brd.Steps = 1;
  S_DATA* New = Alloc_Step();
  Init_One_Step(New);
  const S_DATA* C = *Cur;
  std::memcpy(New->Part_No, C->Part_No, sizeof New->Part_No);
  New->Pin1 = C->Pin1;
  New->Pin2 = C->Pin2;
  New->Sts.Loc = C->Sts.Loc;
  New->Sts.Mode = C->Sts.Mode;
  // With three steps and Cur at place 0, At is 1 and N is 3: places 1 and 2 move to 2 and 3, the
  // new step takes 1 and the null goes to 4.
  const int At = Pos(Cur) + 1;
  const int N = Elements();
  if (Ch != K_ENTER || At < N)
    for (int i = N; i > At; --i) Step_Head[i] = Step_Head[i - 1];
  Step_Head[At] = New;
  Step_Head[N + 1] = nullptr;
  ++Cur;
  Tail = &Step_Head[N];
  ++Setup.Brd.Steps;
  Ins = 1;
  File_Be_Saved = 0;
}

void Del_One_Step() {
  --Setup.Brd.Steps;
  const int N = Elements();
  Del = 1;
  File_Be_Saved = 0;
  // The only step is blanked, not freed, because Cur and Tail need a step to point at.
  if (N <= 1) {
    Init_One_Step(Step_Head[0]);
    return;
  }
  const int At = Pos(Cur);
  Free_Step(Step_Head[At]);
  for (int i = At; i < N - 1; ++i) Step_Head[i] = Step_Head[i + 1];
  Step_Head[N - 1] = nullptr;
  Tail = &Step_Head[N - 2];
  // The last step is gone, so Cur falls back to the new Tail, and Start with it if that step stood
  // in the top row.
  if (At == N - 1) {
    if (Start == Cur && Start > First()) --Start;
    --Cur;
  }
  // Needs the new Tail, so it comes last.
  Keep_Mark_In_Tail();
}

// After a successful save Type 1 returns K_F4, which ends the editor loop. A refusal or a failed
// save returns 0 and editing goes on.
int Save_And_Exit(int Type) {
  char Name[51];
  std::snprintf(Name, sizeof Name, "%s", Setup.Sys.Filename);
  int Ch = Get_Input_Str(Cmt_Text(25), Name, 50, 1, 0);
  if (Ch != K_ENTER || !Setup.Sys.Filename[0] || !Name[0]) return 0;
  // Opening for reading tests whether the file exists; only then is the extra question asked.
  if (std::FILE* F = plat::Dos_Fopen(Name, "rb")) {
    std::fclose(F);
    if (Ask_Y_N(33) != 'Y') return 0;
  }
  if (Ask_Y_N(32) != 'Y') return 0;
  // The typed name replaces the default one; a program that already has a name keeps it, even when
  // saved under another.
  if (std::strcmp(Setup.Sys.Filename, "NONAME.ICT") == 0)
    std::snprintf(Setup.Sys.Filename, sizeof Setup.Sys.Filename, "%s", Name);
  if (!Save_File(Name)) return 0;
  Prt_Str(Setup.Sys.Filename, 19, 0, Tev.E_Name, 31, -1);
  return Type == 1 ? K_F4 : 0;
}

void Edit_Help() {
  WIN W{4, 2, 73, 21, 0x70, 0, 255, 0, nullptr};
  Make_Window(&W);
  Prt_Str(" Help ", 36, 2, W_CHAR_ONLY, -1);
  Prt_Str("Cursor Control Command", 7, 4, 0x70, -1);
  Prt_Str("----------------------", 7, 5, 0x70, -1);
  // Fifteen items fill rows 6 to 20, the area cleared for each page; a null Key ends a column.
  auto Column = [](const HELP_ITEM* Items, int Col) {
    for (int R = 0; Items[R].Key; ++R) {
      Prt_Str(Items[R].Key, Col, 6 + R, 0x74, -1);
      Prt_Str(Items[R].Text, Col + 12, 6 + R, W_CHAR_ONLY, -1);
    }
  };
  int Page = 0;
  for (;;) {
    Clear_Scr(7, 6, 71, 20, 0x70 * 256 + ' ');
    if (Page == 0) {
      Column(Help_Index1, 7);
      Column(Help_Index2, 41);
    } else {
      Column(Help_Index3, 7);
    }
    if (Get_Char() == K_ESC) break;
    Page = !Page;
  }
  Remove_Window(&W);
}

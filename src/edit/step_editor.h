// The full-screen step editor: the table of steps in Quick mode (five fields)
// or Debug mode (fifteen), its cursor, the step line, the key dispatch and the
// single-step insert, delete, failure search and save commands.
#pragma once
#include "model/program.h"
#include "model/records.h"
#include "ui/window.h"

// Menu commands: the password, then the editor in Quick (0) or Debug (1) mode.
int Quick_Edit(MENU* Menu, int Item);
int Debug_All(MENU* Menu, int Item);

// Opens the editor window, runs the editor, closes it and rebuilds the
// jumper table; returns 27.
int Create_Edit_Frame(int Scr_Type);
// The editor loop, until F4.
int Create_Step_Data();
// Heading and table for the current mode; sets End_Idx.
void Change_Scr();
// Rows 4-21 from Start_Step; rows inside the marked block in E_Block.
void Display_Step_Data(S_DATA** Start_Step, S_DATA** const* Mark);
// One row of scrolling: 0 upward after Down (new row 21), 1 downward after Up (new row 4).
void Scroll_Step(int Dir);

int Run_Alt_Key(int Ch);
int Run_Ctrl_Key(int Ch);
int Run_Other_Key(int Ch);
void Edit_Help();
int Save_And_Exit(int Type);
void Ins_One_Step(int Ch);
void Del_One_Step();
void Search_Fail(int Dir);

// The editor's texts of the text resource file: the fixed labels of row 0
// and the function-key line (bound after the file is loaded).
void Set_Editor_Texts(MULTI_STR* Labels, FUNC* Keys);

// Single-step learning (Ctrl-A) lives above the editor; until it is
// installed the key says that it is not available yet.
using Single_Learn_Fn = void (*)(S_DATA* Step, int Create);
void Set_Single_Learn(Single_Learn_Fn Fn);
// Runs the installed single-step learning on Step; 0 when none is installed.
int Edit_Single_Learn(S_DATA* Step, int Create);

// The editor's function-key line on row 23.
void Editor_Func_Line();
// The box of a key whose work comes later: "What: not available yet, ...".
void Edit_Not_Yet(const char* What);

// Called after every key the editor loop has acted on (tests and benchmarks).
void Set_Editor_Key_Hook(void (*Fn)());

namespace edit {
// Editor state (reset when the editor opens).
extern int Scr_Mode;   // 0 Quick, 1 Debug
extern int Idx;        // current field 0-14
extern int End_Idx;    // fields of the mode: 5 or 15
extern int Offset;     // screen row of Cur below Start (0-17)
extern int Ins, Del;   // a step was inserted or deleted: redraw the table
extern int Mark_Flag;  // a block is marked
extern S_DATA** Pre_Start;
extern S_DATA** Mark_Step[2];
extern long Table_Draws;  // full table redraws since the start (for checks)
constexpr int ROWS = 18;  // table rows 4-21
constexpr int PAGE = 17;

// Field columns and widths, by field index.
extern const int Idx_Col[15];
extern const int Digit[15];

// Number of elements in Step_Head (at least 1), and the element index of P.
int Elements();
// After a jump to Cur: Start unchanged when Cur is visible, else Cur, or the
// last step - 17 when Cur lies among the last 17 steps, never before the first.
void Show_Cur();
// The table must be drawn whole after this key (a block or window command).
extern int Redraw;
inline int Pos(S_DATA** P) { return static_cast<int>(P - Step_Head); }
}  // namespace edit

// The test program in memory: the board and system records, the step array
// and the pin tables, with their capacities and sentinels.
#pragma once
#include <cstdint>
#include <ctime>

#include "model/records.h"

// Capacities (entries, sentinels included).
constexpr int MAX_STEP = 2048;
constexpr int STEP_HEAD_SIZE = 2050;
constexpr int MASK_PIN_SIZE = 102;
constexpr int JUMP_TABLE_SIZE = 202;
constexpr int O_TABLE_SIZE = 1026;
constexpr int S_TABLE_SIZE = 2050;
constexpr int OS_ERR_TBL_SIZE = 44;
constexpr int G_LIST_SIZE = 1026;
constexpr int MAX_MASK_PIN = 100;

constexpr int BLANK_STEP = 27;  // type code of a blank step

// Component type names by type code 0-26 ("" for the blank step 27).
extern const char* const T_Mode[28];

extern SETUP Setup;
extern const S_DATA Init_Val;  // blank step: all 0, Sts.Mode 27, Attr.Scale 1
extern const BRD BRD_VAL;      // built-in board defaults

extern S_DATA* Step_Head[STEP_HEAD_SIZE];
// The editor's place in the step list; in their own namespace, so that the
// many routines with a step parameter Cur do not hide them.
namespace edit {
extern S_DATA** Start;  // first step on the screen
extern S_DATA** Cur;    // current step
extern S_DATA** Tail;   // last step
}  // namespace edit
extern S_DATA* Cmp_Err_Tbl[STEP_HEAD_SIZE];

extern int16_t Mask_Pin[MASK_PIN_SIZE];
extern J_PIN Jump_Table[JUMP_TABLE_SIZE];
extern int16_t O_Table[O_TABLE_SIZE];
extern int16_t S_Table[S_TABLE_SIZE];
extern int16_t Os_Err_Tbl[OS_ERR_TBL_SIZE];
extern POINT G_List[G_LIST_SIZE];

extern int File_Be_Saved;  // 1 nothing to save, 0 changed
extern int Base_Pin;       // first point of the group under test minus 1

// Counters of the program and of the day; fail flags of a run and its groups.
extern STATIS Board;
extern STATIS Today;
extern const STATIS INIT_STATIS;
extern ERR_TYPE Fail;
extern ERR_TYPE Group_Fail[21];

// Password state of the running program.
extern int My_In;        // 1 while the password has been accepted
extern char My_Pass[5];  // accepted, newly set or locking password; never a rejected entry

// Start of the backup interval, and the time last looked at (calendar seconds).
extern std::time_t Start_Time;
extern std::time_t Cur_Time;

// Sets a step to the blank-step defaults; returns it.
S_DATA* Init_One_Step(S_DATA* Step);

// A newly allocated blank step; the program ends (Exit_Code 1) when memory is out.
S_DATA* Alloc_Step();
void Free_Step(S_DATA* Step);

// Empties the program in memory (Filename "NONAME.ICT", one blank step, empty tables).
void Clear_All_Data();

// What a confirmed new program does to the data.
void New_File_Data();

// Frees every node of the guard link lists and clears their heads.
void Free_G_List();

// Start-up state of everything above (what Init_Global does for these globals).
void Init_Program_State();

/*
 * Defines the program held in memory and sets it to its defaults. Init_Program_State builds the
 * whole start-up state, while Clear_All_Data and New_File_Data empty a program in use. All three
 * leave a blank step in Step_Head[0] and put -1 at the front of the pin tables, where it marks the
 * end of an empty list.
 */
#include "model/program.h"

#include <cstring>
#include <new>

#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/state.h"

// The order must follow T_Code: entry 9, "R/C", belongs to T_R_PAR_C.
const char* const T_Mode[28] = {"R",   "L",   "C",   "D",   "ZEN", "TR",  "FET", "IC",  "J",   "R/C",
                                "C/R", "R/L", "L/R", "C/L", "L/C", "R+C", "C+R", "R+L", "L+R", "C+L",
                                "L+C", "PHO", "RLY", "HFE", "DR",  "DCH", "HV",  ""};

SETUP Setup;

static S_DATA Make_Init_Val() {
  S_DATA s;
  std::memset(&s, 0, sizeof s);
  s.Sts.Mode = BLANK_STEP;
  s.Attr.Scale = 1;
  return s;
}
// Filled during static initialization in file order, so it is ready before Registered is.
const S_DATA Init_Val = Make_Init_Val();

static BRD Make_Brd_Val() {
  BRD b;
  std::memset(&b, 0, sizeof b);
  b.Type = 2;
  b.Groups = 1;
  b.Jumper = 2;
  b.Judge_R = 20;
  b.Short_R = 5;
  b.Open_R = 80;
  return b;
}
const BRD BRD_VAL = Make_Brd_Val();

S_DATA* Step_Head[STEP_HEAD_SIZE];
namespace edit {
S_DATA** Start;
S_DATA** Cur;
S_DATA** Tail;
}  // namespace edit
S_DATA* Cmp_Err_Tbl[STEP_HEAD_SIZE];

int16_t Mask_Pin[MASK_PIN_SIZE];
J_PIN Jump_Table[JUMP_TABLE_SIZE];
int16_t O_Table[O_TABLE_SIZE];
int16_t S_Table[S_TABLE_SIZE];
int16_t Os_Err_Tbl[OS_ERR_TBL_SIZE];
POINT G_List[G_LIST_SIZE];

int File_Be_Saved = 1;
int Base_Pin = 0;

STATIS Board;
STATIS Today;
const STATIS INIT_STATIS = {0, 0, 0, 0, 0, 0};
ERR_TYPE Fail;
ERR_TYPE Group_Fail[21];

int My_In = 0;
char My_Pass[5];

std::time_t Start_Time;
std::time_t Cur_Time;

S_DATA* Init_One_Step(S_DATA* Step) {
  std::memcpy(Step, &Init_Val, sizeof(S_DATA));
  return Step;
}

S_DATA* Alloc_Step() {
  S_DATA* s = new (std::nothrow) S_DATA;
  if (!s) plat::Fatal(1);
  return Init_One_Step(s);
}

void Free_Step(S_DATA* Step) { delete Step; }

static void Empty_Tables() {
  Mask_Pin[0] = -1;
  S_Table[0] = -1;
  O_Table[0] = -1;
  // A second mark in the last slot ends a list that fills the table.
  O_Table[O_TABLE_SIZE - 1] = -1;
  Jump_Table[0].Pin1 = -1;
  Jump_Table[0].Pin2 = -1;
}

void Clear_All_Data() {
  std::strcpy(Setup.Sys.Filename, "NONAME.ICT");
  // Stops at 1, because entry 0 is kept and blanked: Load_Program reads through Step_Head[0]
  // without testing it.
  for (int i = STEP_HEAD_SIZE - 1; i >= 1; --i) {
    if (Step_Head[i]) {
      Free_Step(Step_Head[i]);
      Step_Head[i] = nullptr;
      if (Setup.Brd.Steps > 1) --Setup.Brd.Steps;
    }
  }
  if (!Step_Head[0]) Step_Head[0] = Alloc_Step();
  Init_One_Step(Step_Head[0]);
  Setup.Brd = BRD_VAL;
  Empty_Tables();
}

void New_File_Data() {
  Clear_All_Data();
  File_Be_Saved = 1;
  // Save_File copies My_Pass into the board when either of these is set, so both are cleared to
  // keep the old password out of the new program.
  My_In = 0;
  My_Pass[0] = '\0';
  Setup.Brd.Password[0] = '\0';
  Fail.Os = 0;
  Fail.Cmp = 0;
  Setup.Brd.Loc_No = 0;
}

void Free_G_List() {
  for (auto& g : G_List) {
    POINT* n = g.Next;
    while (n) {
      // The link must be read before its node is deleted; the heads are array elements and are
      // only reset.
      POINT* next = n->Next;
      delete n;
      n = next;
    }
    g = POINT{0, 0, nullptr};
  }
}

void Init_Program_State() {
  for (int i = 0; i < STEP_HEAD_SIZE; ++i) {
    if (Step_Head[i]) Free_Step(Step_Head[i]);
    Step_Head[i] = nullptr;
    Cmp_Err_Tbl[i] = nullptr;
  }
  edit::Start = edit::Cur = edit::Tail = nullptr;
  Step_Head[0] = Alloc_Step();
  std::memset(Mask_Pin, 0, sizeof Mask_Pin);
  std::memset(Jump_Table, 0, sizeof Jump_Table);
  std::memset(O_Table, 0, sizeof O_Table);
  std::memset(S_Table, 0, sizeof S_Table);
  std::memset(Os_Err_Tbl, 0, sizeof Os_Err_Tbl);
  Empty_Tables();
  Os_Err_Tbl[0] = Os_Err_Tbl[1] = -1;
  Free_G_List();
  Setup.Brd = BRD_VAL;
  File_Be_Saved = 1;
  Base_Pin = 0;
  Board = INIT_STATIS;
  Today = INIT_STATIS;
  Fail = ERR_TYPE{};
  for (auto& g : Group_Fail) g = ERR_TYPE{};
  My_In = 0;
  std::memset(My_Pass, 0, sizeof My_Pass);
  // Equal times start the backup interval of Check_Backup at zero.
  Start_Time = Cur_Time = plat::Now();
}

namespace {
// The constant exists for its initializer, which registers the reset function without a call from
// elsewhere.
const bool Registered = plat::Register_Reset(&Init_Program_State, 10);
}

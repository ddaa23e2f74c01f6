/*
 * Edits the board, system and tolerance settings in three dialogs built from one field table. Each
 * command copies the 16-bit record fields into int arrays, lets Run_Dialog change them through the
 * pointers in Inp_Data, and copies them back; text fields are edited directly in Setup.
 * Build_Tables sets places, limits and targets, and Bind_Dialog_Texts adds labels and comments, so
 * it must follow each load of a text file. A field's index has to agree between the table, the int
 * array and the pointer list F of its command.
 */
#include "app/setup_dialogs.h"

#include <cstring>

#include "app/commands.h"
#include "app/font_file.h"
#include "app/screen_text.h"
#include "edit/password.h"
#include "hw/start_up.h"
#include "model/program.h"
#include "model/sys_config.h"
#include "platform/state.h"
#include "ui/video.h"

INP_DATA Inp_Data[3][20];

namespace {

// The dialogs edit ints; the records hold 16-bit fields.
int Brd_Val[BOARD_FIELDS];
int Sys_Val[SYSTEM_FIELDS];
int Tol_Val[TOLER_FIELDS];
// Held as a pointer so that a test can replace the hardware start; Reset brings Init_Hard back.
int (*Reinit)(int, int) = Init_Hard;

INP_DATA Num(int Col, int Row, int Len, int Max, int* V) {
  INP_DATA D{Col, Row, 0, "", "", nullptr, Len, Max, {}};
  D.Input.No = V;
  return D;
}
INP_DATA Text(int Col, int Row, int Len, char* S) {
  INP_DATA D{Col, Row, 1, "", "", nullptr, Len, 0, {}};
  D.Input.Str = S;
  return D;
}
// Counts the choices up to the null that ends List and stores the count as Len, which Choice_In
// later uses as the upper limit.
INP_DATA Pick(int Col, int Row, const char* const* List, int* V) {
  int N = 0;
  while (List[N]) ++N;
  INP_DATA D{Col, Row, 3, "", "", List, N, 0, {}};
  D.Input.No = V;
  return D;
}

// Wipes labels and comments along with the rest, so a caller that wants them has to fill them in
// afterwards, as Bind_Dialog_Texts does.
void Build_Tables() {
  std::memset(Inp_Data, 0, sizeof Inp_Data);
  INP_DATA* B = Inp_Data[0];
  B[0] = Text(2, 1, 14, Setup.Brd.Name);
  B[1] = Pick(2, 2, Test_Msg, &Brd_Val[1]);
  B[2] = Pick(2, 3, Loc_Msg, &Brd_Val[2]);
  B[3] = Pick(2, 4, DirGroup_Msg, &Brd_Val[3]);
  B[4] = Num(2, 5, 2, 20, &Brd_Val[4]);
  B[5] = Num(2, 6, 4, 1024, &Brd_Val[5]);
  B[6] = Num(2, 7, 2, 20, &Brd_Val[6]);
  B[7] = Num(2, 8, 3, 250, &Brd_Val[7]);
  B[8] = Num(2, 9, 3, 250, &Brd_Val[8]);
  B[9] = Num(2, 10, 3, 250, &Brd_Val[9]);
  INP_DATA* S = Inp_Data[1];
  S[0] = Pick(2, 1, Press_Msg, &Sys_Val[0]);
  S[1] = Pick(2, 2, Show_Type, &Sys_Val[1]);
  S[2] = Pick(2, 3, On_Off, &Sys_Val[2]);
  S[3] = Pick(2, 4, Sound_Msg, &Sys_Val[3]);
  S[4] = Num(2, 5, 1, 3, &Sys_Val[4]);
  S[5] = Pick(2, 6, On_Off, &Sys_Val[5]);
  S[6] = Num(2, 7, 2, 11, &Sys_Val[6]);
  S[7] = Num(2, 8, 2, 20, &Sys_Val[7]);
  S[8] = Num(2, 9, 3, 100, &Sys_Val[8]);
  S[9] = Num(2, 10, 2, 60, &Sys_Val[9]);
  S[10] = Pick(2, 11, Freq_Msg, &Sys_Val[10]);
  S[11] = Pick(2, 12, Loc_Type_Msg, &Sys_Val[11]);
  S[12] = Text(2, 13, 12, Setup.Sys.Font);
  S[13] = Pick(2, 14, On_Off, &Sys_Val[13]);
  S[14] = Num(2, 15, 2, 16, &Sys_Val[14]);
  // Even indexes are the low limits at column 2, odd ones the high limits at column 27: I = 3
  // gives fields 6 and 7, both on row 4. Set_Toler uses the same numbering.
  for (int I = 0; I < 9; ++I) {
    Inp_Data[2][2 * I] = Num(2, I + 1, 3, 99, &Tol_Val[2 * I]);
    Inp_Data[2][2 * I + 1] = Num(27, I + 1, 3, 200, &Tol_Val[2 * I + 1]);
  }
}

void Reset() {
  Reinit = Init_Hard;
  Build_Tables();
}
const bool Registered = plat::Register_Reset(&Reset, 40);

// A choice outside its list (a damaged ICT.CNF) starts at the first choice.
int Choice_In(int V, const INP_DATA& D) { return D.Inp_Type == 3 && (V < 0 || V >= D.Len) ? 0 : V; }

// Returns after the dialog is closed; by then the entries are in the int arrays or, for text, in
// Setup.
void Run_Dialog(const char* Title, int X1, int Y1, int X2, int Y2, int Group, int Count) {
  DIALOG D{};
  D.Title = TITLE{0, 0, Title, Tev.D_Title, Tev.D_Title};
  D.Frame = WIN{X1, Y1, X2, Y2, Tev.Dialog, 0, 0, 0, nullptr};
  D.Inp_Data = Inp_Data[Group];
  D.Help = Help_Msg(3);
  D.Count = Count;
  D.Color = Tev.Diag_Bar;
  Make_Dialog(&D);
  Input_Dialog(&D);
  Remove_Dialog(&D);
}

}  // namespace

// Null brings back Init_Hard, so Set_System can call the hook without a test.
void Set_Reinit_Hook(int (*Fn)(int, int)) { Reinit = Fn ? Fn : Init_Hard; }

void Bind_Dialog_Texts() {
  Build_Tables();
  const int Counts[3] = {BOARD_FIELDS, SYSTEM_FIELDS, TOLER_FIELDS};
  for (int G = 0; G < 3; ++G)
    for (int K = 0; K < Counts[G]; ++K) {
      const char* T = Scr_Text.Diag_Text[G][K];
      const char* C = Scr_Text.Diag_Comment[G][K];
      Inp_Data[G][K].Text = T ? T : "";
      Inp_Data[G][K].Comment = C ? C : "";
    }
}

int Set_Program(MENU*, int) {
  if (!Check_Password()) return 0;
  BRD& B = Setup.Brd;
  // The name is edited in place as a C string, so its end must be sure even if the file filled the
  // whole field.
  B.Name[sizeof B.Name - 1] = 0;
  // Entry 0 is null because the name is a text field without an int copy; both loops therefore
  // start at 1.
  int16_t* const F[BOARD_FIELDS] = {nullptr,    &B.Type,   &B.Loc_No,  &B.Dir_Group, &B.Groups,
                                    &B.Points,  &B.Jumper, &B.Judge_R, &B.Short_R,   &B.Open_R};
  // A list value outside its choices becomes 0 here: with three choices, 3 or -1 starts at the
  // first one. The corrected value is what the second loop writes back, even if the user leaves
  // the field alone. Number fields pass unchanged.
  for (int I = 1; I < BOARD_FIELDS; ++I) Brd_Val[I] = Choice_In(*F[I], Inp_Data[0][I]);
  Run_Dialog(" \xAE Board  Setup \xAF ", 44, 3, 75, 14, 0, BOARD_FIELDS);
  for (int I = 1; I < BOARD_FIELDS; ++I) *F[I] = static_cast<int16_t>(Brd_Val[I]);
  return 0;
}

int Set_System(MENU*, int) {
  SYS& S = Setup.Sys;
  S.Font[sizeof S.Font - 1] = 0;
  // Null at index 12 marks the font name, which the dialog edits directly in S.Font; the loops
  // skip it.
  int16_t* const F[SYSTEM_FIELDS] = {&S.Press,  &S.Show,   &S.Prt,      &S.Sound,  &S.Retry,
                                     &S.Os_Break, &S.Feed_No, &S.Err_Limit, &S.Delay, &S.Backup,
                                     &S.Freq,   &S.Loc_Type, nullptr,   &S.Auto_Scale, &S.Slot};
  // Taken before the dialog, as the copy-back overwrites S.Freq. The hardware is started again
  // after the copy-back and just for a changed frequency, since the call takes the new value.
  const int Old_Freq = S.Freq;
  for (int I = 0; I < SYSTEM_FIELDS; ++I)
    if (F[I]) Sys_Val[I] = Choice_In(*F[I], Inp_Data[1][I]);
  Run_Dialog(" \xAE System Setup \xAF ", 42, 4, 75, 20, 1, SYSTEM_FIELDS);
  for (int I = 0; I < SYSTEM_FIELDS; ++I)
    if (F[I]) *F[I] = static_cast<int16_t>(Sys_Val[I]);
  if (S.Freq != Old_Freq) Reinit(1, S.Freq);
  Init_Loc_Sign();
  return 0;
}

int Set_Toler(MENU*, int) {
  SYS& S = Setup.Sys;
  for (int I = 0; I < 9; ++I) {
    Tol_Val[2 * I] = S.Tol_Low[I];
    Tol_Val[2 * I + 1] = S.Tol_Hi[I];
  }
  Run_Dialog("  \xAE Tolerance \xAF ", 34, 5, 75, 15, 2, TOLER_FIELDS);
  // Splits the pairs again in the numbering of Build_Tables: Tol_Val[6] goes to Tol_Low[3] and
  // Tol_Val[7] to Tol_Hi[3].
  for (int I = 0; I < 9; ++I) {
    S.Tol_Low[I] = static_cast<int16_t>(Tol_Val[2 * I]);
    S.Tol_Hi[I] = static_cast<int16_t>(Tol_Val[2 * I + 1]);
  }
  return 0;
}

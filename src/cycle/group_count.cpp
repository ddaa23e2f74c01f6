#include "cycle/test_cycle.h"
#include "model/program.h"
#include "testrun/select_fun.h"
#include "ui/video.h"

void Step_Statis(int Group) {
  if (Redo) return;
  const ERR_TYPE G = Group_Fail[Group];
  STATIS* Both[2] = {&Board, &Today};
  for (STATIS* S : Both) {
    ++S->Test;
    if (Setup.Brd.Type == 0 || Setup.Brd.Type == 2) ++S->Os_Test;
    if (Setup.Brd.Type == 1 || Setup.Brd.Type == 2) ++S->Cmp_Test;
    if (G.Os || G.Cmp) ++S->Fail;
    if (G.Os) ++S->Os_Fail;
    if (G.Cmp) ++S->Cmp_Fail;
  }
  // The failed list is this group's only when its component test failed;
  // otherwise it may still hold an earlier group's (a group whose component
  // test was skipped after an open/short failure).
  if (G.Cmp) {
    for (int I = 0; I < STEP_HEAD_SIZE && Cmp_Err_Tbl[I]; ++I) {
      S_DATA* S = Cmp_Err_Tbl[I];
      if (S->Sts.Err == 1) {
        ++S->Hi_Err;
        ++S->Today_Hi_Err;
      } else {
        ++S->Low_Err;
        ++S->Today_Lo_Err;
      }
    }
  }
  File_Be_Saved = 0;
}

void Show_Group_Result(int Col, int Row, int Group) {
  const bool Failed = Group_Fail[Group].Os || Group_Fail[Group].Cmp;
  const int Pos = Setup.Brd.Dir_Group == 1 ? (19 - Group) % 10 : Group % 10;
  Prt_Char(Failed ? 'X' : 'O', Col + 3 * Pos, Row + 8 + 2 * (Group / 10), W_CHAR_ONLY, -1);
}

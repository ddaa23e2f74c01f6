#include "cycle/os_test.h"

#include "hw/switch_matrix.h"
#include "learn/os_learn.h"
#include "model/program.h"
#include "ui/video.h"
#include "ui/win.h"

namespace {
// Index of the first -1 from From on (the end of a section), at most Last:
// both terminators always fit in the table.
int Section_End(int From, int Last) {
  int I = From;
  while (I < Last && Os_Err_Tbl[I] != -1) ++I;
  Os_Err_Tbl[I] = -1;
  return I;
}
}  // namespace

void Test_Os(WIN* Frame, int Retry_Time, int Retry, int Group) {
  const int Col = Frame->St_X + 25, Row = Frame->St_Y + 14;
  int16_t Re_Open[OS_ERR_TBL_SIZE], Re_Short[OS_ERR_TBL_SIZE];
  Dischg_Off();
  Reset_SW(0x2000);
  int Max_Err = Setup.Sys.Err_Limit;
  Prt_Str("Testing", Col, Row, Get_Vmode() == 7 ? 0x0F : 0x1E, -1);
  if (Retry) Setup_Retry_Table(Re_Open, Re_Short);
  Os_Err_Tbl[0] = -1;
  if (!Retry) {
    Open_Find_Short(O_Table, S_Table, Os_Err_Tbl, &Max_Err);
  } else if (Re_Open[0] != -1) {
    const float R = Setup.Brd.Short_R;
    Find_Short_Link(OS_TEST, nullptr, Os_Err_Tbl, Re_Open, &Max_Err, R, R);
  }
  // An empty open section after the shorts; the open search writes over it.
  const int Open_At = Section_End(0, OS_ERR_TBL_SIZE - 2) + 1;
  Os_Err_Tbl[Open_At] = -1;
  const int16_t* Groups = Retry ? Re_Short : S_Table;
  if (Groups[0] != -1) Short_Find_Open(Groups, &Os_Err_Tbl[Open_At], Max_Err, static_cast<float>(Setup.Brd.Open_R));
  Section_End(Open_At, OS_ERR_TBL_SIZE - 1);
  Group_Fail[Group].Os = (Os_Err_Tbl[0] != -1 || Os_Err_Tbl[Open_At] != -1) ? 1 : 0;
  const char* Outcome = Fail.Abort ? "Abort" : (Group_Fail[Group].Os ? (Retry_Time ? "Waiting" : "Fail") : "OK");
  Prt_Str(Outcome, Col, Row, 0, 7, -1);
}

#include <cstdio>

#include "cycle/cmp_test.h"

#include <cstring>

#include "cycle/adj_test.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "hw/switch_matrix.h"
#include "meas/meas_switch.h"
#include "meas/measure.h"
#include "model/program.h"
#include "platform/port_io.h"
#include "report/histogram.h"
#include "testrun/judge.h"
#include "ui/video.h"
#include "ui/win.h"

namespace {

constexpr int T_R = 0, T_L = 1, T_C = 2, T_R_PAR_C = 9, T_R_PAR_L = 11, T_R_SER_C = 15, T_R_SER_L = 17,
              T_DCH_STEP = 25;

bool Adjustable_R(const S_DATA* S) {
  const int M = S->Sts.Mode;
  return S->Sts.Flag == 1 &&
         (M == T_R || M == T_R_PAR_C || M == T_R_SER_C || M == T_R_PAR_L || M == T_R_SER_L);
}

// A failing R, L or C reading measured once more with a searched range: a
// copy of the step with a standard of 0 is measured, and only its reading
// comes back to the step.
int Auto_Range(S_DATA* S) {
  S_DATA Copy;
  std::memcpy(&Copy, S, sizeof Copy);
  Copy.Std.Val = 0;
  Measure(&Copy, MEAS_CHECK);
  S->Mea = Copy.Mea;
  return Check_Tol(S);
}

bool Fixture_Open() { return !(plat::Inp_Once(Active_Fix_In()) & FIX_USW); }

}  // namespace

void Test_Cmp(WIN* Frame, int Retry_Time, int Retry, int Group) {
  const int Col = Frame->St_X + 25, Row = Frame->St_Y + 16;
  const int Color = Get_Vmode() == 7 ? 0x0F : 0x1E;
  Reset_SW(0x2000);
  Dischg_Off();
  Prt_Str(Retry ? "Retry  " : "Testing", Col, Row, Color, -1);

  // The failed list is read and rewritten in place on a retry pass; the
  // write position never overtakes the read position.
  int Out = 0;
  bool Aborted = false;
  const int Count = Setup.Brd.Steps < STEP_HEAD_SIZE - 1 ? Setup.Brd.Steps : STEP_HEAD_SIZE - 1;
  for (int N = 0; N < STEP_HEAD_SIZE - 1; ++N) {
    S_DATA* S = Retry ? Cmp_Err_Tbl[N] : (N < Count ? Step_Head[N] : nullptr);
    if (!S) break;
    Prt_Str("        ", Col, Row, Color, -1);
    char Name[sizeof S->Part_No + 1];
    std::snprintf(Name, sizeof Name, "%.*s", static_cast<int>(sizeof S->Part_No), S->Part_No);
    Prt_Str(Name, Col, Row, -1);
    S->Sts.Err = 0;
    if (S->Sts.Mask) continue;
    if (Fixture_Open()) {
      Aborted = true;
      break;
    }
    if (S->Sts.Mode == T_DCH_STEP) continue;
    if (Setup.Sys.Slot != 0) User_Relays_For(S->Sts.Mode);
    Measure(S, MEAS_TEST);
    if (Check_Tol(S)) {
      bool Failed = true;
      if (Adjustable_R(S)) Failed = Vrc_Adj_Test(S) != 0;
      const int M = S->Sts.Mode;
      if (Failed && Setup.Sys.Auto_Scale == 1 && (M == T_R || M == T_L || M == T_C)) Failed = Auto_Range(S) != 0;
      if (Failed) Cmp_Err_Tbl[Out++] = S;
    }
    // A failing reading is filed only on the last pass, a passing one on
    // every pass it passes.
    if (Retry_Time == 0 || Check_Tol(S) == 0) Statis_Histogram(S, 3);
  }
  Cmp_Err_Tbl[Out] = nullptr;
  Fail.Abort = Aborted ? 1 : 0;
  if (!Aborted) Group_Fail[Group].Cmp = Out ? 1 : 0;
  const char* Outcome = Aborted ? "Abort" : (Out ? (Retry_Time ? "Waiting" : "Fail") : "OK");
  Prt_Str(Outcome, Col, Row, Color, 7, -1);
  if (Setup.Sys.Slot != 0) {
    Meas_Spst_All_Off(3);
    All_On_Flag = 0;
  }
}

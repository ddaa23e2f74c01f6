/*
 * Measures the discharge steps of the step list, or of Cmp_Err_Tbl on a retry, and shows each name
 * as it goes. Masked steps and other modes are passed over; an open fixture or a null entry ends
 * the pass.
 */
#include <cstdio>

#include "cycle/os_test.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "hw/switch_matrix.h"
#include "meas/measure.h"
#include "model/program.h"
#include "platform/port_io.h"
#include "ui/video.h"
#include "ui/win.h"

namespace {
constexpr int T_DCH_STEP = 25;
}

void Test_DCH_Mode(WIN* Frame, int Retry_Time, int Retry, int Group) {
  const int Col = Frame->St_X + 25, Row = Frame->St_Y + 16;
  Reset_SW(0x2000);
  Dischg_Off();
  const int Color = Get_Vmode() == 7 ? 0x0F : 0x1E;
  Prt_Str(Retry ? "Retry  " : "Testing", Col, Row, Color, -1);
  const int Count = Setup.Brd.Steps < STEP_HEAD_SIZE - 1 ? Setup.Brd.Steps : STEP_HEAD_SIZE - 1;
  for (int N = 0; N < STEP_HEAD_SIZE - 1; ++N) {
    S_DATA* S = Retry ? Cmp_Err_Tbl[N] : (N < Count ? Step_Head[N] : nullptr);
    if (!S) break;
    if (S->Sts.Mask) continue;
    if (!(plat::Inp(Active_Fix_In()) & FIX_USW)) break;
    if (S->Sts.Mode != T_DCH_STEP) continue;
    Prt_Str("        ", Col, Row, Color, -1);
    char Name[sizeof S->Part_No + 1];
    // The precision bounds the read, so a Part_No that fills its whole field without a closing
    // zero is still copied correctly.
    std::snprintf(Name, sizeof Name, "%.*s", static_cast<int>(sizeof S->Part_No), S->Part_No);
    Prt_Str(Name, Col, Row, -1);
    S->Sts.Err = 0;
    Measure(S, MEAS_TEST);
  }
}

/*
 * Writes one step record to Conout in fixed columns, using the shared value formatters, and ends
 * without a newline so that the caller can continue the line.
 */
#include "report/step_line.h"
#include <cstdio>
#include "model/sys_config.h"
#include "report/value_text.h"
#include "ui/printer.h"

void Print_Step_Data(const S_DATA* S, int Step_No, int Type) {
  char Act[8], Loc[4];
  const int Mode = S->Sts.Mode;
  Disp_Real(Act, &S->Act, Mode);
  Disp_Location(Loc, S->Sts.Loc);
  // Sts.Err picks one of four signs and must be 0 to 3; step 0 prints as 0001.
  std::fprintf(Conout, "%c%04d %-8.8s %s %s%-4d %-4d ", " +-*"[S->Sts.Err], Step_No + 1, S->Part_No, Act, Loc,
               S->Pin1, S->Pin2);
  if (Type == 0) return;
  char Tm[5], Std[8], Mea[8];
  Disp_Test_Mode(Tm, Mode);
  Disp_Real(Std, &S->Std, Mode);
  Disp_Real(Mea, &S->Mea, Mode);
  // Mode 21 has its own flag letters; Sts.Flag must be 0 to 3.
  const char* Flags = Mode == 21 ? "CENP" : " VNP";
  std::fprintf(Conout, "%s%s %s %-4d %-3d %-3d %c %c %-1d %c", Tm, Std, Mea, S->Delay, S->Tol_Hi, S->Tol_Low,
               S->Sts.Mask ? 'M' : ' ', Flags[S->Sts.Flag], S->Attr.Scale, S->Guard[0] > 0 ? 'G' : ' ');
}

#include "report/prt_reports.h"

#include <cstdio>
#include <cstdlib>

#include "model/program.h"
#include "model/sys_config.h"
#include "report/end_prt.h"
#include "report/prt_out.h"
#include "report/statistics.h"
#include "report/step_line.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/printer.h"
#include "ui/text_source.h"
#include "ui/window.h"

using report::Esc;
using report::Out;

namespace {

const char* Name() {
  static char Buf[18];
  return report::Board_Name(Buf, Setup.Brd.Name);
}

// The full step line of the editor as one write: the line is made whole
// before it goes out, so that a printer error in it stops it at once.
void Out_Step_Line(const S_DATA* S, int Step_No) {
  char* Buf = nullptr;
  size_t Len = 0;
  FILE* Mem = open_memstream(&Buf, &Len);
  if (!Mem) return;
  FILE* const Printer = Conout;
  Conout = Mem;  // not the screen stream: the printer's unit signs
  Print_Step_Data(S, Step_No, 1);
  std::fclose(Mem);
  Conout = Printer;
  Out("%.*s", static_cast<int>(Len), Buf);
  std::free(Buf);
}

bool Esc_Typed() { return Scan_Char() == K_ESC; }

}  // namespace

int Prt_All(MENU*, int) {
  if (Setup.Brd.Steps == 0) return 27;
  if (Test_Print()) return 27;
  Comment(Cmt_Text(19));
  Conout = Std_Prn();
  Out("Board Name : %s\n\n", Name());
  for (int I = 0; I < Setup.Brd.Steps && I < STEP_HEAD_SIZE && Step_Head[I] && !Prt_Err; ++I) {
    const S_DATA* S = Step_Head[I];
    Out("\n");
    Out_Step_Line(S, I);
    if (S->Guard[0] > 0) {
      Out("\n  Guard Point : ");
      for (int G = 0; G < 10 && S->Guard[G] > 0; ++G) Out("%04d ", S->Guard[G]);
    }
    if (Esc_Typed()) break;
  }
  if (!Prt_Err) End_Prt();
  Prt_Err = 0;
  Conout = Std_Out();
  return 27;
}

int Prt_Link(MENU*, int) {
  if (S_Table[0] == -1) return 27;
  if (Test_Print()) return 27;
  Conout = Std_Prn();
  Out("Board Name : %s\n\n", Name());
  int Links = 0, I = 0;
  while (I < S_TABLE_SIZE && S_Table[I] != -1 && !Prt_Err) {
    Esc('4');
    Out("Link %d: ", ++Links);
    Esc('5');
    for (; I < S_TABLE_SIZE && S_Table[I] != 0 && S_Table[I] != -1; ++I) Out("P%d, ", S_Table[I]);
    Out("\n");
    if (I < S_TABLE_SIZE && S_Table[I] == 0) ++I;
  }
  Out("\nThere are %d short link(s).\n", Links);
  if (!Prt_Err) End_Prt();
  Conout = Std_Out();
  return 27;
}

int Pin_To_Comp(MENU*, int) {
  if (Test_Print()) return 27;
  Comment(Cmt_Text(19));
  Conout = Std_Prn();
  bool Stop = false;
  for (int P = 1; P <= Setup.Brd.Points && !Stop && !Prt_Err; ++P) {
    Out("\nPin%-4d: ", P);
    int Parts = 0;
    for (int I = 0; I < STEP_HEAD_SIZE && Step_Head[I] && !Prt_Err; ++I) {
      const S_DATA* S = Step_Head[I];
      if (S->Pin1 == P || S->Pin2 == P) {
        char Part[sizeof S->Part_No + 1];
        std::snprintf(Part, sizeof Part, "%.*s", static_cast<int>(sizeof S->Part_No), S->Part_No);
        Out("%-8s, ", Part);
        if (++Parts % 7 == 0) Out("\n%9s", "");
      }
    }
    // One keyboard poll per point: a poll that follows another at once waits
    // for input in the front end, so a poll per step examined would make the
    // list of a large board take minutes.
    if (Esc_Typed()) Stop = true;
  }
  Conout = Std_Out();
  return 27;
}

int Prt_Statis_Loc(MENU*, int) {
  if (Test_Print()) return 27;
  Comment(Cmt_Text(19));
  int Count[41], Undefined;
  const int Sum = Count_Loc_Fail(Count, &Undefined);
  Conout = Std_Prn();
  Out("Board Name : %s\n", Name());
  Out("LC   Fail    %%\n");
  Out("------------------\n");
  Esc('4');
  for (int Code = 1; Code <= 40 && !Prt_Err; ++Code) {
    if (Count[Code] <= 0) continue;
    char Loc[8];
    Disp_Location(Loc, Code);
    Out("%s %5d  %5.1f\n", Loc, Count[Code], static_cast<double>(100.0f * Count[Code] / Sum));
  }
  Esc('5');
  Out("\nTotal errors: %-5d\nUndefined LC: %-5d\n", Sum, Undefined);
  if (!Prt_Err) End_Prt();
  Conout = Std_Out();
  return 27;
}

int Report(MENU*, int) {
  if (Test_Print()) return 27;
  Conout = Std_Prn();
  Out("Board Name : %s\n\n", Name());
  Disp_Main_Statis(0, 0);
  if (!Prt_Err) End_Prt();
  Conout = Std_Out();
  return 27;
}

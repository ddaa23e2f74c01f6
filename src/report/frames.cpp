/*
 * Draws the main screen's frames and writes live figures over them. Frame lines come from a lookup
 * function installed at run time. Disp_Any_Frame paints them, and the status, percent and test
 * drawers then add values from the global records at fixed offsets from the frame's corner. The
 * frame goes first, since its text would otherwise cover the figures.
 */
#include "report/frames.h"

#include <cstdio>
#include <cstring>

#include "model/program.h"
#include "model/sys_config.h"
#include "platform/state.h"
#include "ui/video.h"

namespace {
Frame_Lookup Lookup = nullptr;
// After a reset the frames are absent until a lookup is installed again; the figures are still
// drawn.
void Reset() { Lookup = nullptr; }
const bool Registered = plat::Register_Reset(&Reset, 10);

// Monochrome shows every colour as 0x0F; a write operation (characters only)
// is no colour and stays.
int Color_Of(int C) { return Get_Vmode() == 7 && !(C & 0xFF00) ? 0x0F : C; }

// A choice text, or blanks for a setting outside its list.
const char* Choice(const char* const* List, int N, int Idx, const char* Blank) {
  return Idx >= 0 && Idx < N ? List[Idx] : Blank;
}

void Board_Name(int Col, int Row, int Color) {
  const BRD& B = Setup.Brd;
  char Name[sizeof B.Name + 1];
  // The precision stops the read at the field's size, so a name that fills the field without a
  // terminator is still copied whole.
  std::snprintf(Name, sizeof Name, "%.*s", static_cast<int>(sizeof B.Name), B.Name);
  Prt_Str(Name, Col, Row, Color, 16, -1);
}

void Percent(int Col, int Row, int Color, unsigned Failed, unsigned Tested) {
  char Buf[16];
  // With nothing tested the rate is 0.00% and no division takes place; 3 failures in 40 tests give
  // 7.50%.
  std::snprintf(Buf, sizeof Buf, "%6.2f%%", Tested ? 100.0 * Failed / Tested : 0.0);
  Prt_Str(Buf, Col, Row, Color, -1);
}
}  // namespace

void Set_Frame_Lookup(Frame_Lookup Fn) { Lookup = Fn; }
const char* const* Frame_Lines(int Frame_No) { return Lookup ? Lookup(Frame_No) : nullptr; }

void Disp_Any_Frame(int Col, int Row, int Color, const char* const* Frame) {
  if (!Frame) return;
  // Ends at the null entry or after screen row 24. Color_Of is applied here, so callers pass the
  // unmapped colour.
  for (int I = 0; Frame[I] && Row + I < 25; ++I) Prt_Str(Frame[I], Col, Row + I, Color_Of(Color), -1);
}

void Disp_Status_Frame(int St_Col, int St_Row) {
  Disp_Any_Frame(St_Col, St_Row, 0x31, Frame_Lines(0));
  const int V = Color_Of(0x3F);
  const BRD& B = Setup.Brd;
  Board_Name(St_Col + 2, St_Row + 1, V);
  const int C = St_Col + 13;
  char Buf[16];
  struct {
    const char* Fmt;
    int Value;
    int Row;
  } const Nums[] = {{"%04d", B.Points, 3}, {"%04d", B.Steps, 5},    {"%04d", B.Groups, 7},
                    {"%-3d", B.Judge_R, 9}, {"%-3d", B.Short_R, 11}, {"%-3d", B.Open_R, 13}};
  for (const auto& N : Nums) {
    std::snprintf(Buf, sizeof Buf, N.Fmt, N.Value);
    Prt_Str(Buf, C, St_Row + N.Row, V, -1);
  }
  Prt_Str(Choice(Show_Type, 3, Setup.Sys.Show, "        "), C, St_Row + 15, V, -1);
  Prt_Str(Choice(On_Off, 2, Setup.Sys.Prt, "   "), C, St_Row + 17, V, -1);
}

void Disp_Percent_Frame(int St_Col, int St_Row) {
  Disp_Any_Frame(St_Col, St_Row, 0x1F, Frame_Lines(7));
  const int V = Color_Of(0x1E);
  Board_Name(St_Col + 2, St_Row + 1, V);
  const int C = St_Col + 13;
  struct {
    const STATIS& S;
    int Row;
  } const Sets[] = {{Board, 5}, {Today, 13}};
  for (const auto& Set : Sets) {
    Percent(C, St_Row + Set.Row, V, Set.S.Fail, Set.S.Test);
    Percent(C, St_Row + Set.Row + 2, V, Set.S.Os_Fail, Set.S.Os_Test);
    Percent(C, St_Row + Set.Row + 4, V, Set.S.Cmp_Fail, Set.S.Cmp_Test);
  }
}

void Disp_Test_Frame(int Col, int Row) {
  Disp_Any_Frame(Col, Row, W_CHAR_ONLY, Frame_Lines(1));
  const int Groups = Setup.Brd.Groups;
  if (Groups <= 1) return;
  // At most 20 groups: ten on each of the two rows below the frame.
  for (int G = 1; G <= Groups && G <= 20; ++G) {
    const bool First = G <= 10;
    int X;
    // With Dir_Group 0 group 1 stands at Col and group 10 at Col + 27. Otherwise each row is
    // mirrored and fills from the right: of 12 groups, 11 stands at Col + 27 and 12 at Col + 24.
    if (Setup.Brd.Dir_Group == 0) X = Col + (First ? G - 1 : G - 11) * 3;
    else X = Col + ((First ? 10 : 20) - G) * 3;
    Prt_Num("%-3d", G, W_CHAR_ONLY, X, Row + (First ? 7 : 9), -1);
  }
}

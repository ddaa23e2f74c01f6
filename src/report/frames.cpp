#include "report/frames.h"

#include <cstdio>
#include <cstring>

#include "model/program.h"
#include "model/sys_config.h"
#include "platform/state.h"
#include "ui/video.h"

namespace {
Frame_Lookup Lookup = nullptr;
void Reset() { Lookup = nullptr; }
const bool Registered = plat::Register_Reset(&Reset, 10);

int Color_Of(int C) { return Get_Vmode() == 7 ? 0x0F : C; }

// A choice text, or blanks for a setting outside its list.
const char* Choice(const char* const* List, int N, int Idx, const char* Blank) {
  return Idx >= 0 && Idx < N ? List[Idx] : Blank;
}
}  // namespace

void Set_Frame_Lookup(Frame_Lookup Fn) { Lookup = Fn; }
const char* const* Frame_Lines(int Frame_No) { return Lookup ? Lookup(Frame_No) : nullptr; }

void Disp_Any_Frame(int Col, int Row, int Color, const char* const* Frame) {
  if (!Frame) return;
  for (int I = 0; Frame[I] && Row + I < 25; ++I) Prt_Str(Frame[I], Col, Row + I, Color_Of(Color), -1);
}

void Disp_Status_Frame(int St_Col, int St_Row) {
  Disp_Any_Frame(St_Col, St_Row, 0x31, Frame_Lines(0));
  const int V = Color_Of(0x3F);
  const BRD& B = Setup.Brd;
  char Name[sizeof B.Name + 1];
  std::snprintf(Name, sizeof Name, "%.*s", static_cast<int>(sizeof B.Name), B.Name);
  Prt_Str(Name, St_Col + 2, St_Row + 1, V, 16, -1);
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

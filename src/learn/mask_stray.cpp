#include "learn/mask_stray.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "edit/password.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "hw/switch_matrix.h"
#include "learn/learn_texts.h"
#include "meas/meas_switch.h"
#include "meas/measure.h"
#include "model/program.h"
#include "model/ranges.h"
#include "platform/kbd_buffer.h"
#include "platform/port_io.h"
#include "report/pin_map.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/text_source.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// The settling wait (Delay tenths of a second), in 10 ms slices with the
// front end's input fetched between them: the operator opens the fixture
// during this wait, and on the simulated tester that is a panel key, which
// takes effect only when input is fetched. Keys typed meanwhile stay queued.
void Settling_Wait_For_Opening() {
  const long Slices = Setup.Sys.Delay > 0 ? Setup.Sys.Delay * 10L : 0;
  for (long K = 0; K < Slices; ++K) {
    Hard_Delay(80000UL);
    if (const plat::Kbd_Poll_Fn Poll = plat::Get_Kbd_Poll()) Poll(false);
  }
}

constexpr int MAX_PIN = 1024;
constexpr int CMT_NO_POINTS = 8, CMT_NO_CARD = 9;
constexpr int CUR_MASK = 0x607;

bool Fixture_Closed() { return (plat::Inp_Once(Active_Fix_In()) & FIX_USW) != 0; }

int Attr_At(int Col, int Row) { return static_cast<unsigned char>(Video_Seg[(Row * 80 + Col) * 2 + 1]); }

bool Stray_Type(int T) { return T == T_C || T == T_C_PAR_R || T == T_C_SER_R; }

}  // namespace

int Edit_Mask_Pin(MENU*, int) {
  if (!Check_Password()) return 0;
  WIN W{2, 1, 75, 21, Tev.Learn, Tev.Learn, 0, 1, nullptr};
  Make_Window(&W);
  TITLE T{0, 0, "  \xAE Set Mask Pin Editor \xAF ", Tev.L_Title, Tev.L_Title};
  Make_Title(&T, &W);
  const int X = W.St_X, Y = W.St_Y, Row = W.End_Y - 1;
  Disp_Map_Frame(X, Y);
  Help(Mask_Pin_Help());
  const int Points = std::min<int>(Setup.Brd.Points, MAX_PIN);
  if (Points <= 0) {
    Comment(Cmt_Text(CMT_NO_POINTS));
    Get_Char();
    Remove_Window(&W);
    return 0;
  }
  // The list is read up to its first 0 or -1, in whatever order it holds
  // the pins; a pin listed twice is one masked pin.
  std::vector<int> Flag(MAX_PIN + 1, 0);
  for (int I = 0; I < MASK_PIN_SIZE && Mask_Pin[I] != -1 && Mask_Pin[I] != 0; ++I)
    if (Mask_Pin[I] > 0 && Mask_Pin[I] <= MAX_PIN) Flag[static_cast<std::size_t>(Mask_Pin[I])] = 1;
  // Counted are the pins the editor writes back: those of the board.
  int Count = 0;
  Set_Attrib(W_CHAR_ONLY);
  for (int P = 1; P <= Points; ++P)
    if (Flag[static_cast<std::size_t>(P)]) {
      Pin_Sign(X, Y, P, '*');
      ++Count;
    }
  Prt_Str("Current Pin :", X + 15, Row, W_CHAR_ONLY, -1);
  Prt_Str("Total Mask Pin : ", X + 36, Row, W_CHAR_ONLY, -1);
  int P = 1;
  for (;;) {
    Prt_Num("%-4d", P, 0x34, X + 29, Row, -1);
    Prt_Num("%-3d", Count, 0x34, X + 53, Row, -1);
    // The cursor's cell is lit while the key is awaited.
    const int Cx = X + 7 + (P - 1) % 64, Cy = Y + 3 + (P - 1) / 64;
    const int Was = Attr_At(Cx, Cy);
    Prt_Char(' ', Cx, Cy, W_ATTR_ONLY | Tev.Diag, -1);
    Locate(Cx, Cy);
    Video_Cursor(CUR_MASK);
    const int K = Get_Char();
    Prt_Char(' ', Cx, Cy, W_ATTR_ONLY | Was, -1);
    if (K == K_ESC) break;
    switch (K) {
      case K_HOME: P = 1; break;
      case K_END: P = Points; break;
      case K_UP: P = std::max(P - 64, 1); break;
      case K_DOWN: P = std::min(P + 64, Points); break;
      case K_LEFT: P = std::max(P - 1, 1); break;
      case K_RIGHT: P = std::min(P + 1, Points); break;
      case K_SPACE: {
        int& F = Flag[static_cast<std::size_t>(P)];
        if (F) {
          F = 0;
          --Count;
        } else if (Count < MAX_MASK_PIN) {
          F = 1;
          ++Count;
        }
        Set_Attrib(W_CHAR_ONLY);
        Pin_Sign(X, Y, P, F ? '*' : '.');
        break;
      }
      default: break;
    }
  }
  int N = 0;
  for (int Pin = 1; Pin <= Points && N < MAX_MASK_PIN; ++Pin)
    if (Flag[static_cast<std::size_t>(Pin)]) Mask_Pin[N++] = static_cast<int16_t>(Pin);
  Mask_Pin[N] = -1;
  Remove_Window(&W);
  Video_Cursor(CUR_HIDE);
  return 27;
}

int Stray_Walk(int X, int Y) {
  int Learnt = 0;
  for (int N = 0; N < Setup.Brd.Steps && N < MAX_STEP && Step_Head[N]; ++N) {
    if (Fixture_Closed()) break;  // the fixture's own capacitance is read with the fixture open
    S_DATA* S = Step_Head[N];
    Prt_Num("%04d", N, 0x3F, X + 22, Y + 1, -1);
    if (Setup.Sys.Slot != 0) User_Relays_For(S->Sts.Mode);
    if (!Stray_Type(S->Sts.Mode) || !(S->Act.Val <= STRAY_MAX_ACT)) continue;
    // Measured as a copy with a small standard: only the reading is kept.
    S_DATA Copy = *S;
    Copy.Stray_Val = 0;
    Copy.Std.Val = static_cast<float>(STRAY_STD);
    Std_To_Mode_Range(&Copy);
    Measure(&Copy, MEAS_TEST);
    const double C = Copy.Mea.Val;
    if (C > 0 && C < STRAY_LIMIT) {
      S->Stray_Val = Copy.Mea.Val;
      ++Learnt;
    }
  }
  return Learnt;
}

int Stray_C_Learn(MENU*, int) {
  if (!Check_Password()) return 0;
  WIN W{20, 10, 51, 12, Tev.Learn, Tev.Learn, 0, 1, nullptr};
  Make_Window(&W);
  const int X = W.St_X, Y = W.St_Y;
  Prt_Str("Stray C Learning : ", X + 2, Y + 1, W_CHAR_ONLY, -1);
  if (!Exist_Meas_Card(0)) {
    Comment(Cmt_Text(CMT_NO_CARD));
  } else if ((IO_Flag == 1 ? Check_Fix_2nd(1) : Check_Fix(1)) == 0) {
    if (!Disc_Flag) Discharge_Walk();
    Settling_Wait_For_Opening();
    Stray_Walk(X, Y);
    Prt_Str("End.", X + 22, Y + 1, W_CHAR_ONLY, -1);
  }
  Get_Char();
  Remove_Window(&W);
  Meas_Spst_All_Off(3);
  All_On_Flag = 0;
  return 27;
}

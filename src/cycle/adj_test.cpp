/*
 * Turns a step's reading into a place on a 31-cell text bar and redraws it until a key or the
 * opened fixture stops the loop. Vrc_Adj_Test builds the window and paints the band from Adj_Band,
 * then hands over to Adj_Test_Cursor, which measures, moves the marker through Adj_Position and
 * judges. Both sides share one geometry: cell 0 lies at St_X + 14, so the bar painted from St_X +
 * 4 has to stay in step with Cell_Col.
 */
#include "cycle/adj_test.h"

#include <cmath>
#include <cstdio>

#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "meas/measure.h"
#include "platform/messages.h"
#include "platform/port_io.h"
#include "report/value_text.h"
#include "testrun/alarm.h"
#include "testrun/judge.h"
#include "ui/keyboard.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr float OVER_RANGE = 1.0E11f;
constexpr int FIRST_CELL = -10, LAST_CELL = 20;

bool Mono() { return Get_Vmode() == 7; }
int Cell_Col(const WIN* Frame, int K) { return Frame->St_X + 14 + K; }

}  // namespace

int Adj_Position(float Mea, float Std) {
  if (Mea >= OVER_RANGE) return LAST_CELL;
  if (Mea <= -OVER_RANGE) return FIRST_CELL;
  double T = std::trunc(100.0 * Mea / Std - 100.0);
  if (std::isnan(T)) return LAST_CELL;  // 0 / 0: no place on the bar but its end
  // The limits come before the cast because a standard of 0 can give an infinity, which has no int
  // value.
  if (T > 200) T = 200;
  if (T < -110) T = -110;  // far below the bar: its first cell
  const int Ti = static_cast<int>(T);
  // Rounds away from zero, so one whole percent off already leaves cell 0: 1040 against 1000 is +4
  // and gives 13 / 10 = 1, while 960 gives -1.
  int P = Ti >= 0 ? (Ti + 9) / 10 : -((-Ti + 9) / 10);
  if (P < FIRST_CELL) P = FIRST_CELL;
  return P;
}

void Adj_Band(int Tol_Low, int Tol_Hi, int* A, int* B) {
  *A = (Tol_Low + 9) / 10;
  *B = (Tol_Hi + 9) / 10;
  if (*A > -FIRST_CELL) *A = -FIRST_CELL;
  if (*B > LAST_CELL) *B = LAST_CELL;
}

int Adj_Test_Cursor(WIN* Frame, S_DATA* Cur) {
  const int Hi_Color = Mono() ? 0x0F : 0x3F, Plain = Mono() ? 0x07 : 0x30;
  const int Bar_Row = Frame->St_Y + 2;
  int Pos = 0;
  for (;;) {
    if (Scan_Char()) break;
    if (!(plat::Inp(Active_Fix_In()) & FIX_USW)) break;
    Measure(Cur, MEAS_TEST);
    char Value[24], Line[48];
    Disp_Real(Value, &Cur->Mea, Cur->Sts.Mode);
    std::snprintf(Line, sizeof Line, "%.9s = %s", Cur->Part_No, Value);
    Prt_Str(Line, Frame->St_X + 10, Frame->St_Y + 5, Hi_Color, -1);
    const int P = Adj_Position(Cur->Mea.Val, Cur->Std.Val);
    if (P != Pos) {
      Repeat_Char(0, 1, Plain, Cell_Col(Frame, Pos), Bar_Row, -1);
      Repeat_Char(0, 1, Hi_Color, Cell_Col(Frame, P), Bar_Row, -1);
      Pos = P;
    }
    Alarm(Check_Tol(Cur) ? 5 : 4);
  }
  // If the loop ends before its first reading, this is still the judgement the step came in with.
  return Cur->Sts.Err;
}

int Vrc_Adj_Test(S_DATA* Cur) {
  plat::Msg_Comment(7);
  WIN Frame{12, 6, 51, 13, Tev.Learn, 0, 255, 0, nullptr};
  Make_Window(&Frame);
  TITLE Title{0, 0, " \xAE VR/VC TEST \xAF ", Tev.Learn, Tev.Learn};
  Make_Title(&Title, &Frame);
  int A, B;
  Adj_Band(Cur->Tol_Low, Cur->Tol_Hi, &A, &B);
  const int Row = Frame.St_Y + 2;
  // With A = 1 and B = 3 the four runs are 9, 2, 3 and 17 cells, 31 together; the limits in
  // Adj_Band keep these counts from going negative.
  Repeat_Char('-', 10 - A, W_CHAR_ONLY, Frame.St_X + 4, Row, -1);
  Repeat_Char('O', A + 1, W_CHAR_ONLY, -1);
  Repeat_Char('O', B, W_CHAR_ONLY, -1);
  Repeat_Char('+', 20 - B, W_CHAR_ONLY, -1);
  Prt_Char(0x1E, Frame.St_X + 14, Row + 1, Mono() ? 0x0F : 0x3F, -1);
  Prt_Str("Low", Frame.St_X + 4, Row + 1, W_CHAR_ONLY, -1);
  Prt_Str("High", Frame.St_X + 31, Row + 1, W_CHAR_ONLY, -1);
  const int Result = Adj_Test_Cursor(&Frame, Cur);
  Remove_Window(&Frame);
  Comment("");
  return Result;
}

/*
 * Shows a step's histogram as a full-screen bar chart with a count table and lets the user page
 * through the steps. Step_Histogram wraps the graphics session in a text window; Histogram_Display
 * sets the mode, then redraws the chart after each accepted key until ESC. The drawing functions
 * share one coordinate space of 1024 by 728 units, whatever the pixel size, and depend on the font
 * and current position left by earlier calls. Bin numbers, bar positions and table rows must stay
 * in step with the tolerance multipliers used for counting.
 */
#include "report/histogram_view.h"

#include <cstdio>
#include <cstring>

#include "model/program.h"
#include "platform/graphics.h"
#include "report/histogram.h"
#include "report/screen_dump.h"
#include "report/value_text.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

// 1 labels the table edges as percentages, other values as measured quantities. F10 flips it, and
// the choice outlasts one display.
int Percent_Value = 0;

namespace {

using namespace plat;

const int Chart_Key[] = {K_PGUP, K_PGDN, K_ALT_C, K_F7, K_F10, K_ESC, 0};
// Names of the 15 edges between the 16 bins, from low to high; the blank one in the middle is the
// standard itself.
const char* const Value_Str[15] = {"L1", "L2", "1", "2", "3", "4", "5", " ",
                                   "6",  "7",  "8", "9", "10", "H1", "H2"};

bool Mono() { return Get_Vmode() == 7; }
int Mono_0(int Colour) { return Mono() ? 0 : Colour; }

void Text_At(double X, double Y, const char* S) {
  Gfx_Move_To(X, Y);
  Gfx_Out_Text(S);
}

void Line(double X1, double Y1, double X2, double Y2) {
  Gfx_Move_To(X1, Y1);
  Gfx_Line_To(X2, Y2);
}

void Set_Background() {
  Gfx_Set_Bk_Color(Mono() ? Gfx_Rgb(0x2A, 0x2A, 0x2A) : Gfx_Rgb(0, 0x2A, 0x2A));
}

// Drops a trailing ohm sign (the window's value texts carry no unit sign).
void Drop_Ohm(char* S) {
  const std::size_t N = std::strlen(S);
  if (N > 0 && static_cast<unsigned char>(S[N - 1]) == 0xEA) S[N - 1] = 0;
}

// One key name at X on the key line, its description right after it.
void Key_Name(double X, const char* Name, const char* Text) {
  Gfx_Set_Color(Mono_0(4));
  Text_At(X, 695, Name);
  // The extent is in pixels and X in window units, hence the scaling: 40 pixels on a screen 640
  // wide are 64 units.
  const double W = Gfx_Text_Extent(Name).Width * 1024.0 / Gfx_Get_Config().X_Pixels;
  Gfx_Set_Color(Mono_0(15));
  Text_At(X + W, 695, Text);
}

void Counters(const S_DATA* Cur, uint16_t* Value) {
  for (int i = 0; i < 16; ++i) Value[i] = Cur->Histogram.Value[i];
}

}  // namespace

int Histogram_Mode(int Adapter) {
  switch (Adapter) {
    case Gfx_Cga:
    case Gfx_Mcga: return 6;
    case Gfx_Ega: return 15;
    case Gfx_Vga:
    case Gfx_Super_Vga: return Gfx_Mode_Vres16;
    case Gfx_Hercules: return 8;
    case Gfx_Olivetti_Cga:
    case Gfx_Olivetti_Ega:
    case Gfx_Olivetti_Vga: return 64;
    default: return -1;
  }
}

void Get_Test_Val(const S_DATA* Cur, float* Val, float Factor) {
  float S, H, L, M;
  Get_Std_Hi_Low(Cur, &S, &H, &L, &M);
  *Val = S * Factor;
}

// Str needs room for at least 20 bytes. Pos_Neg is 1 for an edge above the standard; other values
// mean below it.
void Percent_To_Str(const S_DATA* Cur, double Percent, int Pos_Neg, char* Str) {
  if (Percent_Value == 1) {
    // Three significant digits and the decimal exponent, as the run time's
    // digit conversion gives them.
    char E[32];
    std::snprintf(E, sizeof E, "%.2e", Percent < 0 ? -Percent : Percent);
    const char Digits[4] = {E[0], E[2], E[3], 0};
    int Dec = 0;
    std::sscanf(std::strchr(E, 'e') + 1, "%d", &Dec);
    Dec = Percent == 0 ? 0 : Dec + 1;
    char Fmt[32];
    if (Dec > 0) {
      const int N = (Dec - 1) % 3 + 1;
      // Builds a format that splits the three digits at the decimal point. For 12.5 the digits are
      // "125" and Dec is 2, so N is 2, the format becomes "%2.2s.%1.1s%%" and the text "12.5%".
      std::snprintf(Fmt, sizeof Fmt, "%%%d.%ds.%%%d.%ds%s", N, N, 3 - N, 3 - N, "%%");
      std::snprintf(Str, 20, Fmt, Digits, Digits + N);
    } else {
      std::snprintf(Fmt, sizeof Fmt, "0.%%2.2s%s", "%%");
      std::snprintf(Str, 20, Fmt, Digits);
    }
    return;
  }
  float Factor;
  if (Pos_Neg == 1) {
    Factor = static_cast<float>(1 + Percent / 100);
  } else {
    Factor = static_cast<float>(1 - Percent / 100);
    // A wide tolerance can pass 100%: 60 times 2.0 is 120%, which would give a factor of -0.2. The
    // edge is held at zero instead.
    if (Factor < 0) Factor = 0;
  }
  float V;
  Get_Test_Val(Cur, &V, Factor);
  Real_To_Str(V, Cur->Sts.Mode, Str);
  Drop_Ohm(Str);
}

void Disp_Count_Border() {
  Gfx_Set_Color(1);
  Gfx_Rectangle(Gfx_Fill_Interior, 750, 100, 1014, 650);
  Gfx_Set_Color(Mono_0(15));
  // The labels line up with the edge rows of Disp_Histogram_Count. The step of 30 is widened once,
  // between 410 and 320, to leave room for the dividing line at 375.
  for (int k = 0; k < 15; ++k) Text_At(770, k < 8 ? 590 - 30 * k : 560 - 30 * k, Value_Str[k]);
  Line(750, 375, 1014, 375);
}

void Disp_Border(const S_DATA*) {
  Gfx_Set_Color(14);
  Line(100, 100, 100, 540);
  // Continues from the point where the vertical axis ended, so no other move may come between the
  // two calls.
  Gfx_Line_To(740, 540);
  Gfx_Set_Font("h10w8");
  for (int k = 0; k < 15; ++k) {
    // Edges 0, 1, 13 and 14 lie outside the tolerance limits and get the other colour.
    Gfx_Set_Color(k < 2 || k > 12 ? 4 : 15);
    Line(140 + 40 * k, 540, 140 + 40 * k, 550);
    Text_At(130 + 40 * k, 560, Value_Str[k]);
  }
  Gfx_Set_Color(14);
  char Buf[8];
  for (int k = 0; k < 10; ++k) {
    // One percent is 4 units high above the base line at 540, the same scale that Disp_Single_Bar
    // uses.
    Line(80, 500 - 40 * k, 100, 500 - 40 * k);
    std::snprintf(Buf, sizeof Buf, "%3d", 10 * (k + 1));
    Text_At(30, 490 - 40 * k, Buf);
  }
  Text_At(30, 100, "  %");
  Disp_Count_Border();
}

void Disp_Std_HiLow(const S_DATA* Cur, int Step) {
  float Std, Hi, Low, Mea;
  Get_Std_Hi_Low(Cur, &Std, &Hi, &Low, &Mea);
  char Low_Str[20], Std_Str[20], Hi_Str[20];
  Real_To_Str(Low, Cur->Sts.Mode, Low_Str);
  Real_To_Str(Std, Cur->Sts.Mode, Std_Str);
  Real_To_Str(Hi, Cur->Sts.Mode, Hi_Str);
  const std::size_t N = std::strlen(Std_Str);
  // The standard's text decides for all three, so they are shown alike. An empty text is skipped,
  // as it has no last character to cut.
  if (N > 0 && static_cast<unsigned char>(Std_Str[N - 1]) == 0xEA) {
    for (char* S : {Low_Str, Std_Str, Hi_Str})
      if (*S) S[std::strlen(S) - 1] = 0;
  }
  Gfx_Set_Color(15);
  // These are the chart's edges 2, 7 and 12: the low limit, the standard and the high limit.
  for (int X : {220, 420, 620}) Line(X, 580, X, 610);
  Text_At(220, 620, Low_Str);
  Text_At(420, 620, Std_Str);
  Text_At(620, 620, Hi_Str);

  Gfx_Set_Color(7);
  Gfx_Rectangle(Gfx_Fill_Interior, 0, 41, 1024, 80);
  Gfx_Set_Color(Mono_0(4));
  Gfx_Set_Font("h15w8");
  char Buf[24];
  Text_At(130, 50, "STEP");
  std::snprintf(Buf, sizeof Buf, "%d", Step);
  Text_At(210, 50, Buf);
  std::snprintf(Buf, sizeof Buf, "%.8s", Cur->Part_No);
  Text_At(310, 50, Buf);
  Text_At(460, 50, "Std Value  :  ");
  Text_At(610, 50, Std_Str);
  std::snprintf(Buf, sizeof Buf, "%c %d%%", '+', Cur->Tol_Hi);
  Text_At(710, 50, Buf);
  std::snprintf(Buf, sizeof Buf, "%c %d%%", '-', Cur->Tol_Low);
  Text_At(800, 50, Buf);
  if (Cur->Sts.Mask) Text_At(100, 50, "M");
}

void Disp_Single_Bar(long Total_Val, uint16_t Meas_Val, int Col, int Cnt) {
  // Rounds to the nearest whole percent, and Total_Val must not be 0. One reading of 8 is 12.5%,
  // so P is 13, H is 52 and the bar's top is at 488. A share below 0.5% draws nothing.
  const int P = static_cast<int>(static_cast<double>(Meas_Val) / Total_Val * 100 + 0.5);
  const int H = P * 4;
  // Bins 0 to 2 and 13 to 15 hold readings beyond the tolerance.
  Gfx_Set_Color(Cnt < 3 || Cnt > 12 ? 4 : 15);
  if (H > 0 && P >= 1) {
    Gfx_Rectangle(Gfx_Fill_Interior, Col, 539, Col + 40, 540 - H);
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "%d", P);
    Text_At(Col + 5, 510 - H, Buf);
  }
}

void Disp_Bar_Chart(const uint16_t* Value, int Disp_No) {
  long Total = 0;
  for (int i = 0; i < Disp_No; ++i) Total += Value[i];
  // Without readings there are no shares to compute; leaving here also keeps the division in
  // Disp_Single_Bar from meeting a zero total.
  if (Total == 0) return;
  for (int i = 0; i < Disp_No; ++i) Disp_Single_Bar(Total, Value[i], 100 + 40 * i, i);
}

void Disp_Histogram_Count(const S_DATA* Cur, int Disp_No) {
  // Rows from the top: the bin counted and the multiplier of its outer edge
  // (0: the "High" and "Low" rows); the lower side starts at y 410.
  struct Row {
    int Y, Bin, Side;
    float Mult;
  };
  static const Row Rows[16] = {
      {110, 15, 1, 0},    {140, 14, 1, 2.0f}, {170, 13, 1, 1.5f}, {200, 12, 1, 1.0f},
      {230, 11, 1, 0.8f}, {260, 10, 1, 0.6f}, {290, 9, 1, 0.4f},  {320, 8, 1, 0.2f},
      {410, 7, 0, 0.2f},  {440, 6, 0, 0.4f},  {470, 5, 0, 0.6f},  {500, 4, 0, 0.8f},
      {530, 3, 0, 1.0f},  {560, 2, 0, 1.5f},  {590, 1, 0, 2.0f},  {620, 0, 0, 0},
  };
  Gfx_Set_Font("h10w8");
  Gfx_Set_Color(Mono_0(15));
  uint16_t Value[16];
  Counters(Cur, Value);
  char Buf[24];
  for (int r = 0; r < 16 && r < Disp_No; ++r) {
    const Row& R = Rows[r];
    if (R.Mult == 0) {
      Text_At(820, R.Y, R.Side == 1 ? "High" : "Low");
    } else {
      // For bin 13 with Tol_Hi 10 this is 1.5 * 10 = 15, shown as "15.0%" or as 1.15 times the
      // standard.
      const float P = R.Mult * (R.Side == 1 ? Cur->Tol_Hi : Cur->Tol_Low);
      Percent_To_Str(Cur, P, R.Side, Buf);
      Text_At(820, R.Y, Buf);
    }
    std::snprintf(Buf, sizeof Buf, "%u", static_cast<unsigned>(Value[R.Bin]));
    Text_At(930, R.Y, Buf);
  }
}

S_DATA* Histogram_Display(S_DATA* Cur) {
  const int Mode = Histogram_Mode(Gfx_Get_Config().Adapter);
  // The stand-in adapter is always one of the list.
  if (Mode < 0 || !Gfx_Set_Mode(Mode)) return Cur;
  // Read after the mode is set, because the viewport below needs the pixel size of the graphics
  // mode.
  const Gfx_Config Cfg = Gfx_Get_Config();
  Set_Background();
  Gfx_Set_Window(0, 0, 1024, 728);
  Gfx_Set_Color(1);
  Gfx_Rectangle(Gfx_Fill_Interior, 0, 0, 1024, 40);
  Gfx_Set_Color(7);
  Gfx_Rectangle(Gfx_Fill_Interior, 0, 688, 1024, 728);
  Gfx_Register_Fonts("TMSRB.FON");
  Gfx_Set_Font("h15w8");
  Gfx_Set_Color(Mono_0(15));
  Text_At(400, 7, "Histogram display");
  Key_Name(20, "PGUP", " - Previous Step");
  Key_Name(280, "PGDN", " - Next Step");
  Key_Name(500, "ALT_C", " - Clear Histogram");
  Key_Name(900, "ESC", " - Exit");
  Set_Background();

  S_DATA** Here = Step_Head;
  while (Here < Step_Head + STEP_HEAD_SIZE && *Here != Cur) ++Here;
  // A step that is not in the table starts the display at the first entry.
  if (Here == Step_Head + STEP_HEAD_SIZE) Here = Step_Head;
  // With no steps Last is the first entry, so PGDN cannot move.
  S_DATA** const Last = Step_Head + (Setup.Brd.Steps > 0 ? Setup.Brd.Steps - 1 : 0);
  Check_Exit_Key(-1001, Chart_Key);
  for (;;) {
    // Viewport limits are pixels, so the window rows 41 and 680 are scaled: on 480 lines they
    // become 27 and 448. The title bar and key line lie outside and survive the clear, which is
    // why they are drawn only once.
    Gfx_Set_Viewport(0, 41 * Cfg.Y_Pixels / 728, Cfg.X_Pixels - 1, 680 * Cfg.Y_Pixels / 728);
    Gfx_Clear(Gfx_Clear_Viewport);
    Gfx_Reset_Viewport();
    Gfx_Set_Window(0, 0, 1024, 728);
    uint16_t Value[16];
    Counters(*Here, Value);
    Disp_Border(*Here);
    Disp_Std_HiLow(*Here, static_cast<int>(Here - Step_Head) + 1);
    Disp_Bar_Chart(Value, 16);
    Disp_Histogram_Count(*Here, 16);
    int Ch;
    // Keys that Check_Exit_Key turns down are dropped here without a redraw.
    do Ch = Get_Char();
    while (!Check_Exit_Key(Ch, nullptr));
    if (Ch == K_ESC) break;
    switch (Ch) {
      case K_PGUP:
        if (Here > Step_Head) --Here;
        break;
      case K_PGDN:
        if (Here < Last) ++Here;
        break;
      case K_ALT_C: Clear_Histogram(*Here); break;
      case K_F7: Prt_Scr(1); break;
      case K_F10: Percent_Value = 1 - Percent_Value; break;
      default: break;
    }
  }
  Check_Exit_Key(-1002, nullptr);
  Gfx_Unregister_Fonts();
  Gfx_Set_Mode(Gfx_Mode_Default);
  // The step on show at the end, which paging may have made a different one from Cur.
  return *Here;
}

S_DATA** Step_Histogram(S_DATA** Cur) {
  WIN Full{0, 0, 79, 24, 7, 0, -1, -1, nullptr};
  Make_Window(&Full);
  S_DATA* Shown = Histogram_Display(*Cur);
  // Comes after Histogram_Display, which has by then put the default mode back.
  Remove_Window(&Full);
  // Turns the step pointer back into its table slot, so the caller can go on from the step last
  // viewed; if no slot matches, the caller's own position is returned.
  for (S_DATA** P = Step_Head; P < Step_Head + STEP_HEAD_SIZE; ++P)
    if (*P == Shown) return P;
  return Cur;
}

/*
 * Turns the failure counters of boards and steps into text, on the screen or, for the summary, on
 * a printer behind Conout. Totals come from the shared records Board and Today, step figures from
 * the S_DATA records that Step_Head lists up to its first null entry. The two per-step commands
 * run one viewer, which may reorder Step_Head while it is open and puts the old order back on
 * leaving. The sort routine and the help line are installed from outside through setters and
 * dropped again by the registered reset.
 */
#include "report/statistics.h"

#include <cstdio>
#include <cstring>

#include "model/program.h"
#include "model/sys_config.h"
#include "platform/clock.h"
#include "platform/state.h"
#include "report/frames.h"
#include "report/prt_out.h"
#include "report/result_screen.h"
#include "report/value_text.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/printer.h"
#include "ui/text_source.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {
// Only the pointers are kept, so an installed help text must stay alive as long as the lists can
// be opened. Either may be null: the list then keeps its order or shows an empty help line.
Statis_Sort_Fn Sort = nullptr;
const char* Help_Text = nullptr;
void Reset() {
  Sort = nullptr;
  Help_Text = nullptr;
}
const bool Registered = plat::Register_Reset(&Reset, 40);

// Video mode 7 is the PC's monochrome text mode; the screens then use attribute 0x70 in place of
// their colours.
bool Mono() { return Get_Vmode() == 7; }

// Multiplying by 100.0 first makes the division a floating-point one: 3 of 40 gives 7.5, where
// integer division would give 0. No tests at all give 0.
double Percent(unsigned Part, unsigned Whole) { return Whole ? 100.0 * Part / Whole : 0.0; }

// The per-step list shows 11 rows.
constexpr int LIST_ROWS = 11;

// The three lines of one counter block at (Col, Row + 1) on.
void Statis_Lines(const STATIS& S, int Col, int Row, bool Printer) {
  const struct {
    const char* Fmt;
    unsigned Fail, Test;
  } Lines[] = {{"Total : %5d/%-5d (%6.2f%%)\n", S.Fail, S.Test},
               {"O/S   : %5d/%-5d (%6.2f%%)\n", S.Os_Fail, S.Os_Test},
               {"Comp  : %5d/%-5d (%6.2f%%)\n", S.Cmp_Fail, S.Cmp_Test}};
  Set_Attrib(0x70);
  for (int I = 0; I < 3; ++I) {
    // The screen needs a position for each line, while the printer advances by the newline in the
    // format.
    if (!Printer) Locate(Col, Row + 1 + I);
    const auto& L = Lines[I];
    std::fprintf(Conout, L.Fmt, static_cast<int>(L.Fail), static_cast<int>(L.Test), Percent(L.Fail, L.Test));
    // Checked after each line, so a printer error stops the block at once instead of sending the
    // rest.
    if (Printer && Prt_Err) return;
  }
}

struct Step_Counts {
  unsigned Hi, Low, Tests;
};
// The failures are the step's own, but the test count is the number of component tests in the
// matching total, so the percentage is the share of those tests in which this step failed.
Step_Counts Counts_Of(const S_DATA* S, bool Today_Counts) {
  if (Today_Counts) return {S->Today_Hi_Err, S->Today_Lo_Err, Today.Cmp_Test};
  return {S->Hi_Err, S->Low_Err, Board.Cmp_Test};
}

void Disp_List(int Col, int Row, S_DATA* const* Start, bool Today_Counts) {
  const int Color = Mono() ? 0x70 : 0x71;
  bool Ended = Start == nullptr;
  for (int I = 0; I < LIST_ROWS; ++I) {
    // Once a null entry is met, Ended stays set and Start is not read again, since entries after
    // the null need not be valid. The remaining rows are blanked, which wipes what a longer page
    // left there.
    const S_DATA* S = Ended ? nullptr : Start[I];
    if (!S) {
      Ended = true;
      Repeat_Char(' ', 50, W_CHAR_ONLY, Col, Row + I, -1);
      continue;
    }
    const Step_Counts C = Counts_Of(S, Today_Counts);
    const uint16_t Sum = static_cast<uint16_t>(C.Hi + C.Low);  // the sum is 16 bits wide
    // The precision limits the read to the size of the field, so a part number that fills it
    // without a closing zero is still copied correctly.
    char Part[sizeof S->Part_No + 1];
    std::snprintf(Part, sizeof Part, "%.*s", static_cast<int>(sizeof S->Part_No), S->Part_No);
    char Line[96];
    std::snprintf(Line, sizeof Line, "%c %-8s     %-5d      %-5d  %6.2f%%", S->Sts.Mask ? 'M' : ' ', Part,
                  static_cast<int>(C.Hi), static_cast<int>(C.Low), Percent(Sum, C.Tests));
    Prt_Str(Line, Col, Row + I, Color, -1);
  }
}

// The per-step list sorted by failures, all boards or today.
int Statis_Steps(bool Today_Counts) {
  const int Color = Mono() ? 0x70 : 0x74;
  WIN W{8, 2, 75, 21, Color, Color, -1, 1, nullptr};
  Make_Window(&W);
  Set_Attrib(Color);
  Prt_Len_Mark(6, 66, 8, 7, -1);
  Prt_Len_Mark(6, 66, 8, 9, -1);
  Prt_Str("  Part No.   High_Err   Low_Err    Fail%", 10, 8, Color, -1);
  Disp_Main_Statis(10, 3);

  // The views leave the program order as they found it.
  static S_DATA* Saved[STEP_HEAD_SIZE];
  // Sorting moves pointers in Step_Head itself, so the whole table is copied first and copied back
  // after the window closes. Any new way out of this function must restore it too.
  std::memcpy(Saved, Step_Head, sizeof Saved);
  // The sort type has to match the counters shown: 9 orders by today's failures, 8 by those of all
  // boards.
  if (Sort) Sort(Today_Counts ? 9 : 8);
  Help(Help_Text ? Help_Text : "");

  int N = 0;
  while (N < STEP_HEAD_SIZE && Step_Head[N]) ++N;
  // The last start row that still fills the page: 30 steps give 19, showing entries 19 to 29. With
  // 11 steps or fewer it is 0 and the list can't scroll.
  const int Last_Page = N > LIST_ROWS ? N - LIST_ROWS : 0;
  // Shown starts at a value First can't take, which forces the first drawing; later the list is
  // redrawn only when First has moved.
  int First = 0, Shown = -1;
  for (;;) {
    if (First != Shown) {
      Disp_List(10, 10, &Step_Head[First], Today_Counts);
      Shown = First;
    }
    const int K = Get_Char();
    if (K == K_ESC) break;
    switch (K) {
      case K_HOME:
        First = 0;
        break;
      case K_PGUP:
        // Paging moves by 10 of the 11 rows, so one row of the old page stays in view.
        First = First > 10 ? First - 10 : 0;
        break;
      case K_UP:
        if (First > 0) --First;
        break;
      case K_PGDN:
        // Clamped to the last full page: with 30 steps, First 12 goes to 19, not 22.
        if (N > LIST_ROWS) First = First + 10 < Last_Page ? First + 10 : Last_Page;
        break;
      case K_DOWN:
        if (First + LIST_ROWS - 1 < N - 1) ++First;
        break;
      case K_END:
        First = Last_Page;
        break;
      default:
        break;
    }
  }
  Remove_Window(&W);
  std::memcpy(Step_Head, Saved, sizeof Saved);
  return 0;
}
}  // namespace

void Set_Statis_Sort(Statis_Sort_Fn Fn) { Sort = Fn; }
void Set_Statis_Help(const char* Text) { Help_Text = Text; }

// Counts steps, not failures: a step with 5 high and 2 low errors adds one. The result equals
// Undefined plus the sum of all entries of Count.
int Count_Loc_Fail(int Count[41], int* Undefined) {
  for (int I = 0; I <= 40; ++I) Count[I] = 0;
  *Undefined = 0;
  int Sum = 0;
  for (int I = 0; I < STEP_HEAD_SIZE && Step_Head[I]; ++I) {
    const S_DATA* S = Step_Head[I];
    if (S->Hi_Err == 0 && S->Low_Err == 0) continue;
    ++Sum;
    const int Code = S->Sts.Loc;
    // This check must come before the code is used as an index into Count.
    if (Check_Loc_Err(Code)) ++*Undefined;
    else ++Count[Code];
  }
  return Sum;
}

void Disp_Main_Statis(int Col, int Row) {
  const bool Printer = Conout_Is_Printer();
  // While a printer error is pending only the screen gets the lines.
  auto Stopped = [&] { return Printer && Prt_Err; };
  const int Head = Mono() ? 0x70 : 0x74;
  Set_Attrib(Head);
  if (Printer) report::Esc('4');
  else Locate(Col, Row);
  if (!Stopped()) std::fprintf(Conout, "Board Statistic\n");
  if (!Stopped()) Statis_Lines(Board, Col, Row, Printer);
  if (Printer) report::Out("\n");

  const std::tm Now = plat::Local_Now();
  // Statis_Lines has left the attribute at 0x70, so the heading colour is set again.
  Set_Attrib(Head);
  if (!Printer) Locate(Col + 30, Row);
  // Stopped is evaluated anew before each write, because any of the earlier ones may have raised
  // the printer error.
  if (!Stopped()) std::fprintf(Conout, "Today Statistic ");
  if (!Stopped())
    std::fprintf(Conout, "(%d-%d-%d %02d:%02d)\n", Now.tm_mon + 1, Now.tm_mday, Now.tm_year + 1900, Now.tm_hour,
                 Now.tm_min);
  if (!Stopped()) Statis_Lines(Today, Col + 30, Row, Printer);
  if (Printer) {
    report::Out("\n\n");
    report::Esc('5');
  }
}

int Statis_Loc(MENU*, int) {
  const bool Chn = Is_Chinese(0) != 0;
  WIN W{0, 1, 79, 22, Mono() ? 0x70 : 0x17, 0, 255, 255, nullptr};
  Make_Window(&W);
  Disp_Loc_Frame(Chn ? 8 : 4, 4);
  Comment(Cmt_Text(18));
  int Count[41], Undefined;
  const int Sum = Count_Loc_Fail(Count, &Undefined);
  const int Cell_W = Chn ? 8 : 9, Left = Chn ? 10 : 6, Span = Setup.Brd.Loc_No + 1;
  const int Value_Color = Mono() ? 0x70 : 0x1E;
  for (int Code = 1; Code <= 40; ++Code) {
    if (Count[Code] <= 0) continue;
    const int L = Code - 1;
    // Codes run in rows of eight, and Span widens the grid in both directions. With Span 1 and the
    // narrower left margin 6, code 10 has L = 9 and lands at column 15, row 8.
    const int X = Left + (L % 8) * Cell_W * Span, Y = 5 + 3 * Span * (L / 8);
    char Text[16];
    // Sum can't be zero here, as a non-zero Count entry means at least one failing step. Steps
    // with an undefined location are part of Sum, so the shown shares may add up to less than 100.
    std::snprintf(Text, sizeof Text, "%5.1f", static_cast<double>(100.0f * Count[Code] / Sum));
    Prt_Str(Text, X, Y, Value_Color, -1);
    std::snprintf(Text, sizeof Text, "%5d", Count[Code]);
    Prt_Str(Text, X, Y + 1, Value_Color, -1);
  }
  char Total[80];
  std::snprintf(Total, sizeof Total, "Total errors:%-5d   Location is undefined:%-5d", Sum, Undefined);
  Prt_Str(Total, Chn ? 8 : 4, 20, Mono() ? 0x70 : 0x1C, -1);
  while (Get_Char() != K_ESC) {
  }
  Remove_Window(&W);
  return 0;
}

int Statis_Comp(MENU*, int) { return Statis_Steps(false); }
int Statis_Today_Comp(MENU*, int) { return Statis_Steps(true); }

void Disp_Statis_Data(int Col, int Row, S_DATA* const* Start) { Disp_List(Col, Row, Start, false); }
void Disp_Statis_Today_Data(int Col, int Row, S_DATA* const* Start) { Disp_List(Col, Row, Start, true); }

int Delete_Statis(MENU* Menu, int Chosen) {
  CONFIRM C{};
  C.Frame.St_X = Menu ? Menu->Frame.St_X + 2 : 10;
  C.Frame.St_Y = Menu ? Menu->Frame.St_Y + 1 + Chosen + 2 : 10;
  C.Prompt = Cmt_Text(29);
  // Any answer but 'Y' leaves the counters untouched; the return value is 27 either way.
  if (Get_Confirm(&C, 1) != 'Y') return 27;
  Board = STATIS{};
  Today = STATIS{};
  for (int I = 0; I < STEP_HEAD_SIZE && Step_Head[I]; ++I) {
    S_DATA* S = Step_Head[I];
    S->Hi_Err = S->Low_Err = S->Today_Hi_Err = S->Today_Lo_Err = 0;
    std::memset(&S->Histogram, 0, sizeof S->Histogram);
  }
  // The counters travel with the program file: the cleared ones are to be saved.
  File_Be_Saved = 0;
  return 27;
}

#include "learn/auto_learn.h"

#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "edit/password.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "hw/switch_matrix.h"
#include "learn/guard_points.h"
#include "learn/learn_texts.h"
#include "meas/meas_switch.h"
#include "meas/measure.h"
#include "meas/samples.h"
#include "model/program.h"
#include "model/ranges.h"
#include "platform/fatal.h"
#include "platform/port_io.h"
#include "platform/state.h"
#include "testrun/judge.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/text_source.h"
#include "ui/video.h"
#include "ui/window.h"

int Powr_Pin[10];

namespace {

constexpr int MAX_PIN = 1024;
constexpr int CMT_NOT_READY = 10, CMT_SINGLE_LEARN = 17;
constexpr int MAX_TESTS = 3;  // stability tests of one learning run

void Reset() {
  for (int& P : Powr_Pin) P = 0;
}
const bool Registered = plat::Register_Reset(&Reset, 40);

// D, ZEN, TR, FET and IC: their routines find the orientation themselves.
bool Finds_Own_Polarity(int Type) { return Type >= T_D && Type <= T_IC; }

bool Fixture_Closed() { return (plat::Inp_Once(Active_Fix_In()) & FIX_USW) != 0; }

// The program's steps in order (the blank tail step is not one of them).
S_DATA* Program_Step(int N) { return N < Setup.Brd.Steps && N < MAX_STEP ? Step_Head[N] : nullptr; }

void Relays_For(const S_DATA* S) {
  if (Setup.Sys.Slot != 0) User_Relays_For(S->Sts.Mode);
}

void Show_Progress(const WIN* Frame, int Cnt) {
  const int X = Frame->St_X, Y = Frame->St_Y;
  Prt_Num("%-4d", Cnt, 0, X + 45, Y + 3, -1);
  Locate(X + 30, Y + 5);
  char Buf[32];
  const double Steps = Setup.Brd.Steps ? Setup.Brd.Steps : 1;
  std::snprintf(Buf, sizeof Buf, "%-6.2f%%", Cnt * 100.0 / Steps);
  Prt_Str(Buf, -1);
}

}  // namespace

int Comp_Old(const S_DATA* Cur, const S_DATA* Old) { return Comp_Old_Val(Cur, Old); }

int Learn_Pass1(S_DATA* Cur) {
  if (Cur->Sts.Mode == T_R && Cur->Delay == 0) Cur->Delay = AUTO_DELAY;
  Measure(Cur, MEAS_LEARN);
  if (Cur->Std.Val != 0) {
    const S_DATA First = *Cur;
    if (Check_Tol(Cur) && !Finds_Own_Polarity(Cur->Sts.Mode)) {
      std::swap(Cur->Pin1, Cur->Pin2);
      Measure(Cur, MEAS_LEARN);
      // A tie keeps the first orientation with its reading and attributes.
      if (!Comp_Old(Cur, &First)) *Cur = First;
    }
  } else if (Cur->Mea.Val > 0 && Cur->Mea.Val < OVER_RANGE) {
    Cur->Std.Val = Cur->Mea.Val;
  }
  return Check_Tol(Cur);
}

int Learn_Pass2(S_DATA* Cur) {
  if (Is_Guard_Point(Cur, 0, 1)) {
    Search_Guard_Point(1, Cur);
    if (Learn_Pass1(Cur)) {
      Search_Guard_Point(0, Cur);
      Learn_Pass1(Cur);
    }
  } else {
    Cur->Delay = 1;
    Learn_Pass1(Cur);
  }
  return Check_Tol(Cur);
}

int Learn_Add_Pwr(S_DATA* Cur, int Pwr_Cnt) {
  const int P = Powr_Pin[Pwr_Cnt];
  if (P == Cur->Pin1 || P == Cur->Pin2) return 1;
  // The guard list ends at its first 0 (or after ten pins): the power pin
  // goes there, so that the measurement uses it.
  int K = 0;
  while (K < 10 && Cur->Guard[K] != 0) ++K;
  if (P != 0) {
    if (K == 10) return 1;  // a full list: no room to try the pin
    Cur->Guard[K] = static_cast<int16_t>(P);
    if (K + 1 < 10) Cur->Guard[K + 1] = 0;
  }
  const int R = Learn_Pass1(Cur);
  if (R && P != 0) Cur->Guard[K] = 0;
  return R;
}

int Learn_Pass3(S_DATA* Cur) {
  if (!Is_Guard_Point(Cur, 0, 1)) return 1;
  int R = 1;
  for (int First : {1, 0}) {
    Search_Guard_Point(First, Cur);
    for (int K = 0; K < 3; ++K)
      if ((R = Learn_Add_Pwr(Cur, K)) == 0) return 0;
  }
  return R;
}

void Search_Pwr_Pin() {
  std::vector<int> Count;
  try {
    Count.assign(MAX_PIN + 2, 0);
  } catch (const std::bad_alloc&) {
    plat::Fatal(1);
  }
  for (int N = 0; const S_DATA* S = Program_Step(N); ++N) {
    if (S->Pin1 < 1 || S->Pin1 > MAX_PIN || S->Pin2 < 1 || S->Pin2 > MAX_PIN) continue;
    ++Count[static_cast<std::size_t>(S->Pin1)];
    ++Count[static_cast<std::size_t>(S->Pin2)];
  }
  for (int K = 0; K < 4; ++K) Powr_Pin[K] = 0;
  for (int K = 0; K < 3; ++K) {
    int Best = 0;
    for (int P = 1; P <= MAX_PIN; ++P)
      if (Count[static_cast<std::size_t>(P)] > (Best ? Count[static_cast<std::size_t>(Best)] : 0)) Best = P;
    if (Best == 0) continue;
    Count[static_cast<std::size_t>(Best)] = 0;
    // Pin 1 is never a power pin; its count is spent all the same.
    if (Best != 1) Powr_Pin[K] = Best;
  }
}

int Learning(WIN* Frame, int Pass_Cnt, int* Cnt) {
  int Out = 0, Key = 0;
  for (int N = 0;; ++N) {
    S_DATA* S = Pass_Cnt == 0 ? Program_Step(N) : Cmp_Err_Tbl[N];
    if (!S) break;
    if (Scan_Char() == K_ESC) {
      Key = K_ESC;
      break;
    }
    Show_Progress(Frame, *Cnt);
    S->Sts.Err = 0;
    Relays_For(S);
    const int R = Pass_Cnt == 0 ? Learn_Pass1(S) : Pass_Cnt == 1 ? Learn_Pass2(S) : Learn_Pass3(S);
    if (R) Cmp_Err_Tbl[Out++] = S;
    else ++*Cnt;
  }
  Cmp_Err_Tbl[Out] = nullptr;
  return Key;
}

int Stable_Test(int* Cnt) {
  Reset_SW(0x2000);
  *Cnt = 0;
  int Out = 0;
  bool Opened = false;
  for (int N = 0; S_DATA* S = Program_Step(N); ++N) {
    if (!Fixture_Closed()) {
      Opened = true;
      break;
    }
    S->Sts.Err = 0;
    Relays_For(S);
    Measure(S, MEAS_TEST);
    if (Check_Tol(S)) Cmp_Err_Tbl[Out++] = S;
    else ++*Cnt;
  }
  Cmp_Err_Tbl[Out] = nullptr;
  return Opened ? 27 : Out ? 1 : 0;
}

int Auto_Learn(MENU*, int) {
  if (!Check_Password()) return 0;
  bool Ready = IO_Flag >= 0 && Exist_IO_Card(0) && Exist_Meas_Card(0) && Setup.Brd.Steps != 0;
  if (Ready) Ready = (IO_Flag == 1 ? Check_Fix_2nd(1) : Check_Fix(1)) == 0;
  if (!Ready) {
    Comment(Cmt_Text(CMT_NOT_READY));
    Get_Char();
  } else {
    if (!Disc_Flag) Discharge_Walk();  // a walk stopped by the fixture does not stop learning
    Reset_SW(0x2000);
    WIN W{10, 5, 61, 15, Tev.Learn, Tev.Learn, -1, 1, nullptr};
    Make_Window(&W);
    TITLE T{0, 0, " \xAE Auto Learning / Guarding \xAF ", Tev.Learn, Tev.Learn};
    Make_Title(&T, &W);
    const int X = W.St_X, Y = W.St_Y;
    Set_Attrib(W_CHAR_ONLY);
    for (const MULTI_STR* L = Auto_Learn_Labels(); L && L->Str; ++L) Prt_Str(L->Str, L->Col, L->Row, -1);
    Prt_Num("%04d", Setup.Brd.Steps, 0x3F, X + 19, Y + 3, -1);
    Create_Guard_Link();
    Search_Pwr_Pin();
    Dischg_Off();
    int Cnt = 0, Key = 0, R = 0, Pass_Cnt = 0, Test_Cnt = 0;
    do {
      for (; Pass_Cnt < 3 && Key != K_ESC; ++Pass_Cnt) {
        char Pass[16];
        std::snprintf(Pass, sizeof Pass, " PASS %-d", Pass_Cnt + 1);
        Prt_Str(Pass, X + 22, Y + 7, -1);
        Key = Learning(&W, Pass_Cnt, &Cnt);
      }
      if (Key == K_ESC) break;
      Prt_Str("Testing", X + 22, Y + 7, -1);
      R = Stable_Test(&Cnt);
      Key = R;
      if (R != 0) Pass_Cnt = 1;  // the failures go through passes 2 and 3 again
      ++Test_Cnt;
    } while (Key != K_ESC && R != 0 && Test_Cnt < MAX_TESTS);
    Dischg_On();
    Del_Guard_Link();
    Prt_Str("  End. \a", X + 22, Y + 7, -1);
    if (Key != K_ESC) Get_Char();
    Remove_Window(&W);
  }
  Meas_Spst_All_Off(3);
  All_On_Flag = 0;
  return 27;
}

void Single_Learn(S_DATA* Cur, int Create) {
  Reset_SW(0x2000);
  const uint16_t Err = Cur->Sts.Err;
  Comment(Cmt_Text(CMT_SINGLE_LEARN));
  if (Create) Create_Guard_Link();
  Search_Pwr_Pin();
  if (Learn_Pass1(Cur) && Learn_Pass2(Cur)) Learn_Pass3(Cur);
  Cur->Sts.Err = Err;
  if (Create) Del_Guard_Link();
}

// The step editor on the largest program (2048 steps): host time per key
// (the terminal output aside; goal under 1 ms) and the bytes the terminal
// front end sends per key, for scrolling by rows (Down/Up over the whole
// program), paging (PgDn/PgUp) and jumps to both ends (Ctrl-End/Ctrl-Home);
// and the block commands and a whole-program search on their own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "edit/blocks.h"
#include "edit/step_editor.h"
#include "model/program.h"
#include "model/sys_config.h"
#include "platform/kbd_buffer.h"
#include "platform/screen_render.h"
#include "platform/text_page.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/video.h"

namespace {

void Program(int N) {
  Clear_All_Data();
  for (int i = 0; i < N; ++i) {
    S_DATA* S = i == 0 ? Init_One_Step(Step_Head[0]) : Alloc_Step();
    std::snprintf(S->Part_No, sizeof S->Part_No, "R%d", i + 1);
    S->Sts.Mode = static_cast<uint16_t>(i % 3);
    S->Sts.Loc = static_cast<uint16_t>(i % 40 + 1);
    S->Pin1 = static_cast<int16_t>(i % 1000 + 1);
    S->Pin2 = static_cast<int16_t>(i % 1000 + 2);
    S->Act.Val = S->Std.Val = S->Mea.Val = 1000.0f * static_cast<float>(i % 97 + 1);
    S->Tol_Hi = S->Tol_Low = 5;
    Step_Head[i] = S;
  }
  Step_Head[N] = nullptr;
  Setup.Brd.Steps = static_cast<uint16_t>(N);
}

// The running benchmark and its key pair: First until the cursor reaches the
// last step, then Second until the first, and so on.
benchmark::State* Run = nullptr;
int First_Key = 0, Second_Key = 0, Going = 0;
plat::Screen_Renderer* Renderer = nullptr;
std::string Out;
double Bytes = 0, Keys = 0;

// The editor asks for a key: the screen goes to the terminal (untimed), then the next key.
bool Started = false, Finished = false;
void Next_Key() {
  if (Finished) {
    plat::Kbd_Put_Code(K_F4);
    return;
  }
  if (Started) Run->PauseTiming();
  Out.clear();
  Renderer->Render(plat::Shown_Page(), 0, 0, 0x2000, false, Out);
  if (Started) {
    Bytes += static_cast<double>(Out.size());
    Run->ResumeTiming();
  }
  Started = true;
  if (!Run->KeepRunning()) {
    Finished = true;
    plat::Kbd_Put_Code(K_F4);
    return;
  }
  ++Keys;
  // Rows: turn at the last and first step; pages and jumps: at the last and first page.
  const bool Rows = First_Key == K_DOWN;
  if (Rows ? edit::Cur == edit::Tail : edit::Start == edit::Tail - edit::PAGE) Going = Second_Key;
  else if (Rows ? edit::Cur == &Step_Head[0] : edit::Start == &Step_Head[0]) Going = First_Key;
  plat::Kbd_Put_Code(Going);
}

void Editor_Keys(benchmark::State& S, int Mode, int K1, int K2) {
  Init_Display(1, nullptr, 0);
  Setup.Sys = SYS_VAL;
  Init_Loc_Sign();
  Program(2048);
  Check_Exit_Key(-1000, nullptr);
  plat::Screen_Renderer R;
  Renderer = &R;
  Run = &S;
  First_Key = Going = K1;
  Second_Key = K2;
  Bytes = Keys = 0;
  Started = Finished = false;
  plat::Set_Kbd_Starved(Next_Key);
  Create_Edit_Frame(Mode);
  S.counters["terminal_bytes_per_key"] = Keys > 0 ? Bytes / Keys : 0;
}

void BM_Scroll_Rows_Quick(benchmark::State& S) { Editor_Keys(S, 0, K_DOWN, K_UP); }
void BM_Scroll_Rows_Debug(benchmark::State& S) { Editor_Keys(S, 1, K_DOWN, K_UP); }
void BM_Page_Debug(benchmark::State& S) { Editor_Keys(S, 1, K_PGDN, K_PGUP); }
void BM_Ends_Debug(benchmark::State& S) { Editor_Keys(S, 1, K_CTRL_END, K_CTRL_HOME); }

// The block and command-line work on the largest program, without the screen:
// a search that walks every step, a move of half the program and back, and a
// copy of 100 steps deleted again.
void Block_Setup() {
  Setup.Sys = SYS_VAL;
  Program(2048);
  edit::Tail = &Step_Head[2047];
  edit::Start = edit::Cur = &Step_Head[0];
  edit::Offset = 0;
  edit::Mark_Flag = 0;
}

void BM_Search_Whole_Program(benchmark::State& S) {
  Block_Setup();
  edit::Idx = 0;
  for (auto _ : S) {
    edit::Cur = &Step_Head[1];
    benchmark::DoNotOptimize(Search_Item("R1"));  // found after walking round the whole program
  }
}

void BM_Move_Half_Program(benchmark::State& S) {
  Block_Setup();
  for (auto _ : S) {
    edit::Mark_Step[0] = &Step_Head[0];
    edit::Mark_Step[1] = &Step_Head[1023];
    edit::Cur = &Step_Head[2047];
    benchmark::DoNotOptimize(Move_Mark_Step());
  }
}

void BM_Copy_And_Delete_100(benchmark::State& S) {
  Block_Setup();
  Program(1900);
  edit::Tail = &Step_Head[1899];
  for (auto _ : S) {
    edit::Mark_Flag = 1;
    edit::Mark_Step[0] = &Step_Head[10];
    edit::Mark_Step[1] = &Step_Head[109];
    edit::Cur = &Step_Head[109];
    Copy_Mark_Step();
    edit::Mark_Step[0] = &Step_Head[110];
    edit::Mark_Step[1] = &Step_Head[209];
    edit::Cur = Del_Mark_Step();
  }
}

}  // namespace

BENCHMARK(BM_Search_Whole_Program);
BENCHMARK(BM_Move_Half_Program);
BENCHMARK(BM_Copy_And_Delete_100);
BENCHMARK(BM_Scroll_Rows_Quick);
BENCHMARK(BM_Scroll_Rows_Debug);
BENCHMARK(BM_Page_Debug);
BENCHMARK(BM_Ends_Debug);
BENCHMARK_MAIN();

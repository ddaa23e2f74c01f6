// Terminal output of the renderer: bytes for a one-cell change (goal: under
// 32) and for a full repaint (goal: under 16 KB), and host time per flush;
// and the cost of the kernel's window and text routines.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "platform/screen_render.h"
#include "platform/text_page.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// A typical screen: shaded background, menu bar, a bordered window with
// text, the help and comment lines.
void Typical_Screen() {
  Init_Display(1, nullptr, 0);
  Clear_Scr(0, 0, 79, 24, 0x31 * 256 + 0xB0);
  Repeat_Char(' ', 80, 0x70, 0, 0, -1);
  Prt_Str("  File  Edit  Learn  Print  Setup  Diagnose  Calibrate  Other", 0, 0, 0x170, -1);
  static WIN W{10, 4, 69, 18, 0x1F, 0, 0, 1, nullptr};
  if (W.Mem_Ptr) Remove_Window(&W);
  Make_Window(&W);
  for (int r = 6; r < 17; ++r) Prt_Str("R101   1K0   5%   10%   Pass   Step data line", 13, r, 0x100, -1);
  Help("F1 Test  F2 Edit  F5 Release  F7 Print  F10 Menu");
  Comment("Ready");
}

// One flush per iteration after Change(R), with the cursor at Row, Col;
// reports the bytes written per flush.
template <class Fn>
void Count_Flush_Bytes(benchmark::State& S, plat::Screen_Renderer& R, const unsigned char* Page, int Row,
                       int Col, int Cur_Type, Fn Change) {
  std::string Out;
  std::size_t Bytes = 0;
  long N = 0;
  for (auto _ : S) {
    Change(R);
    Out.clear();
    R.Render(Page, Row, Col, Cur_Type, false, Out);
    Bytes += Out.size();
    ++N;
    benchmark::DoNotOptimize(Out.data());
  }
  S.counters["bytes_per_flush"] = static_cast<double>(Bytes) / static_cast<double>(N);
}

void BM_One_Cell_Change(benchmark::State& S) {
  Typical_Screen();
  plat::Screen_Renderer R;
  std::string Out;
  R.Render(plat::Shown_Page(), 0, 0, 0x2000, false, Out);
  unsigned char* Cell = plat::Shown_Page() + (12 * 80 + 40) * 2;
  Count_Flush_Bytes(S, R, plat::Shown_Page(), 12, 41, 0x0607, [Cell](plat::Screen_Renderer&) {
    Cell[0] = static_cast<unsigned char>(Cell[0] == 'x' ? 'y' : 'x');
    Cell[1] = static_cast<unsigned char>(Cell[1] ^ 0x40);
  });
}
BENCHMARK(BM_One_Cell_Change);

void BM_Full_Repaint(benchmark::State& S) {
  Typical_Screen();
  plat::Screen_Renderer R;
  Count_Flush_Bytes(S, R, plat::Shown_Page(), 0, 0, 0x2000, [](plat::Screen_Renderer& X) { X.Invalidate(); });
}
BENCHMARK(BM_Full_Repaint);

// Worst case: every cell a different glyph and attribute.
void BM_Full_Repaint_All_Attributes(benchmark::State& S) {
  unsigned char Page[4096];
  for (int i = 0; i < 2000; ++i) {
    Page[2 * i] = static_cast<unsigned char>(i * 37);
    Page[2 * i + 1] = static_cast<unsigned char>(i * 11);
  }
  plat::Screen_Renderer R;
  Count_Flush_Bytes(S, R, Page, 0, 0, 0x2000, [](plat::Screen_Renderer& X) { X.Invalidate(); });
}
BENCHMARK(BM_Full_Repaint_All_Attributes);

void BM_Flush_Nothing_Changed(benchmark::State& S) {
  Typical_Screen();
  plat::Screen_Renderer R;
  std::string Out;
  R.Render(plat::Shown_Page(), 0, 0, 0x2000, false, Out);
  for (auto _ : S) {
    Out.clear();
    R.Render(plat::Shown_Page(), 0, 0, 0x2000, false, Out);
    benchmark::DoNotOptimize(Out.size());
  }
}
BENCHMARK(BM_Flush_Nothing_Changed);

void BM_Open_Close_Window(benchmark::State& S) {
  Typical_Screen();
  for (auto _ : S) {
    WIN W{20, 5, 60, 15, 0x4F, 0, 0, 0, nullptr};
    Make_Window(&W);
    Remove_Window(&W);
  }
}
BENCHMARK(BM_Open_Close_Window);

void BM_Prt_Str_Line(benchmark::State& S) {
  Typical_Screen();
  for (auto _ : S) Prt_Str("C12    100N   10%   20%   Fail   A step line of the listing", 0, 10, 0x1F, 80, -1);
}
BENCHMARK(BM_Prt_Str_Line);

}  // namespace

BENCHMARK_MAIN();

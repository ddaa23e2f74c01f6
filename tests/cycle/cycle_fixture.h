// A calibrated simulated tester with a board of the test's own and a
// program of hand-set steps in Step_Head, on a colour text page.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "meas/meas_fixture.h"
#include "model/program.h"
#include "platform/kbd_buffer.h"
#include "platform/text_page.h"
#include "ui/video.h"
#include "ui/win.h"

namespace cycle_test {

// The test screen's window, as the test run gets it.
inline WIN Test_Window() { return WIN{0, 0, 79, 22, 0x1F, 0, 0xFF, -1, nullptr}; }

inline std::string Text(int Col, int Row, int Len) {
  std::string S;
  for (int I = 0; I < Len; ++I) S += static_cast<char>(plat::Shown_Page()[(Row * 80 + Col + I) * 2]);
  return S;
}
inline int Attr(int Col, int Row) { return plat::Shown_Page()[(Row * 80 + Col) * 2 + 1]; }

// Runs Fn at every poll of the keyboard (the loops that poll between readings).
inline std::function<void()>& Poll_Hook() {
  static std::function<void()> F;
  return F;
}

class Cycle_Test : public hw_test::Hw_Test {
 protected:
  explicit Cycle_Test(sim::Tester_Config C = {}) : Hw_Test(C) {}
  // Parts on a board of Points fixture points, then the start-up calibration.
  void Fit(const std::string& Lines, int Points = 16) {
    sim::Board B;
    std::string Err;
    ASSERT_TRUE(sim::Parse_Board("* cycle\n.points " + std::to_string(Points) + "\n" + Lines + "\n.end\n", &B, &Err))
        << Err;
    T_.Set_Board(B);
    Calibrate();
  }
  void SetUp() override {
    Init_Display(1, nullptr, 0);
    Poll_Hook() = nullptr;
    plat::Set_Kbd_Poll([](bool) {
      if (Poll_Hook()) Poll_Hook()();
    });
    ::Setup.Brd.Points = 16;
    ::Setup.Brd.Groups = 1;
    ::Setup.Brd.Steps = 0;
  }
  void TearDown() override {
    plat::Set_Kbd_Poll(nullptr);
    Poll_Hook() = nullptr;
  }
  // A step appended to the program; its attributes from the standard.
  S_DATA* Add(const char* Name, int Type, float Std, int Pin1, int Pin2, std::initializer_list<int> Guards = {}) {
    // The program's empty tail step takes the new step's place.
    S_DATA* S = Step_Head[::Setup.Brd.Steps] ? Step_Head[::Setup.Brd.Steps] : Alloc_Step();
    *S = meas_test::Make_Step(Type, Std, Pin1, Pin2, Guards);
    std::snprintf(S->Part_No, sizeof S->Part_No, "%s", Name);
    Step_Head[::Setup.Brd.Steps++] = S;
    // A step left there by a longer program before (a test that starts its
    // program again) is freed, not lost.
    S_DATA*& Next = Step_Head[::Setup.Brd.Steps];
    if (Next) Free_Step(Next);
    Next = nullptr;
    return S;
  }
  void Fault(const std::string& F) {
    std::string Err;
    ASSERT_TRUE(T_.Add_Fault(F, &Err)) << Err;
  }
};

}  // namespace cycle_test

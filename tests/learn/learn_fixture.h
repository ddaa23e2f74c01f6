// The simulated tester with a board of the test's own in the closed
// fixture and a program of hand-set steps; every wait for a key is answered
// with Esc and counted.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cycle/cycle_fixture.h"
#include "model/program.h"
#include "platform/kbd_buffer.h"
#include "platform/key_poll.h"
#include "ui/keyboard.h"
#include "ui/keys.h"

namespace learn_test {

using cycle_test::Poll_Hook;

// Waits for a key: each is answered with Esc and counted. A poll that may
// wait follows an empty poll of a loop that polls quickly too; a wait for a
// key asks twice in a row.
inline int Key_Waits = 0;
inline bool Asked = false;
inline void Poll(bool Wait) {
  if (Poll_Hook()) Poll_Hook()();
  if (!Wait) {
    Asked = false;
  } else if (Asked) {
    ++Key_Waits;
    Asked = false;
    plat::Kbd_Put_Code(K_ESC);
  } else {
    Asked = true;
  }
}

class Learn_Test : public cycle_test::Cycle_Test {
 protected:
  void SetUp() override {
    Cycle_Test::SetUp();
    Key_Waits = 0;
    Asked = false;
    plat::Set_Kbd_Poll(&Poll);
    plat::Set_Key_Scan(Scan_Char);  // the fixture wait's keys
    ::Setup.Sys.Delay = 0;
  }
  // A board of Points points in the closed fixture, the program empty.
  void Board(const std::string& Lines, int Points = 24) {
    Fit(Lines, Points);
    ::Setup.Brd.Points = static_cast<int16_t>(Points);
    T_.Close_Fixture();
  }
  // A step whose standard is to be learnt: 0, with the attributes of a blank step.
  S_DATA* Unlearnt(const char* Name, int Type, int Pin1, int Pin2, std::initializer_list<int> G = {}) {
    S_DATA* S = Add(Name, Type, 0, Pin1, Pin2, G);
    S->Std.Val = 0;
    return S;
  }
  static S_DATA* Step(const char* Name) {
    for (int N = 0; N < ::Setup.Brd.Steps; ++N)
      if (std::strcmp(Step_Head[N]->Part_No, Name) == 0) return Step_Head[N];
    ADD_FAILURE() << "no step " << Name;
    return Step_Head[0];
  }
};

}  // namespace learn_test

// The step editor on an in-memory screen: a program of N steps, scripted
// keys, a tick count that moves on with every read, and page readers.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit/step_editor.h"
#include "model/program.h"
#include "model/sys_config.h"
#include "platform/bios_ticks.h"
#include "platform/kbd_buffer.h"
#include "platform/text_page.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/video.h"

namespace edit_test {

inline std::uint32_t& Ticks() {
  static std::uint32_t T = 0;
  return T;
}

inline std::vector<std::function<void()>>& Checks() {
  static std::vector<std::function<void()>> C;
  return C;
}
inline void Run_Check() {
  auto F = Checks().front();
  Checks().erase(Checks().begin());
  F();
}

// The page, keys, colours, configuration and exit keys of an editor test.
// Own_Ticks false: the tick count is the simulated tester's.
inline void Editor_Screen(bool Own_Ticks = true) {
  static constexpr int Base_Keys[] = {0};
  Ticks() = 0;
  if (Own_Ticks) plat::Set_Tick_Source([] { return Ticks()++ % plat::Ticks_Per_Day; });
  plat::Set_Kbd_Starved([] { throw std::runtime_error("the test ran out of keys"); });
  Init_Display(1, nullptr, 0);
  Tev.E_Frame = 0x1F;
  Tev.E_Title = 0x70;
  Tev.E_Name = 0x71;
  Tev.E_Block = 0x4F;
  Tev.E_Blank = 0x17;
  Clear_All_Data();
  ::Setup.Sys = SYS_VAL;
  ::Setup.Sys.Loc_Type = 4;  // rows A-E, columns 1-8
  Init_Loc_Sign();
  Check_Exit_Key(-1000, Base_Keys);
  Set_Editor_Key_Hook(nullptr);
  std::snprintf(::Setup.Sys.Filename, sizeof ::Setup.Sys.Filename, "NONAME.ICT");
}

template <class Base>
class Editor_Base : public Base {
 protected:
  void SetUp() override { Editor_Screen(); }
  void TearDown() override {
    Set_Editor_Key_Hook(nullptr);
    EXPECT_TRUE(Checks().empty()) << "a check of the script was never reached";
    Checks().clear();
  }
  static void Keys(const std::vector<int>& K) { plat::Kbd_Script(K); }
  static void Text_Keys(const std::string& S) {
    for (char C : S) plat::Kbd_Put_Code(static_cast<unsigned char>(C));
  }
  // Runs Check when the editor reads the next key after those queued so far.
  static void Then(std::function<void()> Check) {
    Checks().push_back(std::move(Check));
    plat::Kbd_Put_Action(Run_Check);
  }
  // Runs the editor in Mode over the keys queued so far, then F4.
  static void Open(int Mode) {
    plat::Kbd_Put_Code(K_F4);
    Create_Edit_Frame(Mode);
  }

  // N resistor steps R1..RN on pins (i, i + 1), 1 kohm each.
  static void Program(int N) {
    Clear_All_Data();
    for (int i = 0; i < N; ++i) {
      S_DATA* S = i == 0 ? Init_One_Step(Step_Head[0]) : Alloc_Step();
      std::snprintf(S->Part_No, sizeof S->Part_No, "R%d", i + 1);
      S->Sts.Mode = 0;
      S->Pin1 = static_cast<int16_t>(i % 1000 + 1);
      S->Pin2 = static_cast<int16_t>(i % 1000 + 2);
      S->Act.Val = S->Std.Val = 1000.0f * static_cast<float>(i % 7 + 1);
      S->Tol_Hi = S->Tol_Low = 5;
      Step_Head[i] = S;
    }
    Step_Head[N > 0 ? N : 1] = nullptr;
    ::Setup.Brd.Steps = static_cast<uint16_t>(N);
    File_Be_Saved = 1;
  }
  // Runs the editor in Mode over the keys (F4 added at the end).
  static void Run(int Mode, std::vector<int> K) {
    K.push_back(K_F4);
    plat::Kbd_Script(K);
    Create_Edit_Frame(Mode);
  }
  static void Type(std::vector<int>& K, const std::string& S) {
    for (char C : S) K.push_back(static_cast<unsigned char>(C));
  }
  static unsigned char Ch(int Col, int Row) { return plat::Shown_Page()[(Row * 80 + Col) * 2]; }
  static unsigned char At(int Col, int Row) { return plat::Shown_Page()[(Row * 80 + Col) * 2 + 1]; }
  static std::string Text(int Col, int Row, int Len) {
    std::string S;
    for (int i = 0; i < Len; ++i) S += static_cast<char>(Ch(Col + i, Row));
    return S;
  }
  static S_DATA& Step(int N) { return *Step_Head[N]; }
};

using Editor = Editor_Base<::testing::Test>;

}  // namespace edit_test

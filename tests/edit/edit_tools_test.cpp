// The editor's tools: the password, the source window and its levels, the
// guard window, and the Sorting command.
#include <cstring>
#include <string>
#include <vector>

#include "edit/blocks.h"
#include "edit/edit_tools.h"
#include "edit/password.h"
#include "edit/sorting.h"
#include "edit/step_editor.h"
#include "edit/step_fields.h"
#include "editor_fixture.h"
#include "platform/messages.h"

using edit_test::Editor;

namespace {

bool Said(const std::string& Part) {
  for (const auto& M : plat::Recorded_Msgs())
    if (M.Text.find(Part) != std::string::npos) return true;
  return false;
}

std::string Order() {
  std::string S;
  for (int i = 0; Step_Head[i]; ++i) S += (i ? " " : "") + std::string(Step_Head[i]->Part_No);
  return S;
}

}  // namespace

TEST(Source_Levels, Voltage_Inputs) {
  struct Case {
    const char* Text;
    int Ok, Amp;
  } const Cases[] = {
      {"1250", 1, 125}, {"1251", 0, -1}, {"5", 1, 0}, {"10", 1, 1}, {"250m", 1, 25},
      {" 999", 1, 99},  {"", 1, 0},      {"99999999", 0, -1},
  };
  for (const auto& C : Cases) {
    int Amp = -1;
    EXPECT_EQ(Volt_Level(C.Text, &Amp), C.Ok) << C.Text;
    EXPECT_EQ(Amp, C.Amp) << C.Text;
  }
}

TEST(Source_Levels, Current_Inputs_Choose_The_Decade) {
  struct Case {
    const char* Text;
    int Ok, Scale, Amp;
  } const Cases[] = {
      {"2.2U", 1, 5, 22}, {"2.2u", 1, 5, 22}, {"12M", 1, 1, 12}, {"15M", 1, 1, 15},  {"16M", 0, -1, -1},
      {"5N", 0, -1, -1},  {"10N", 1, 8, 10},  {"99N", 1, 8, 99}, {"470N", 1, 6, 47}, {"1U", 1, 5, 10},
      {"33U", 1, 4, 33},  {"150U", 1, 3, 15}, {"4.7M", 1, 2, 47}, {"0.01", 1, 1, 10}, {"1", 0, -1, -1},
      {"4.7K", 0, -1, -1},
  };
  for (const auto& C : Cases) {
    int Scale = -1, Amp = -1;
    EXPECT_EQ(Current_Level(C.Text, &Scale, &Amp), C.Ok) << C.Text;
    EXPECT_EQ(Scale, C.Scale) << C.Text;
    EXPECT_EQ(Amp, C.Amp) << C.Text;
  }
  // The present current comes back from Amp and the range, within 10 nA - 15 mA.
  S_DATA S = Init_Val;
  S.Attr.Scale = 5;
  S.Attr.Amp = 22;
  EXPECT_NEAR(Source_Current(&S), 2.2e-6, 1e-12);
  S.Attr.Amp = 0;
  EXPECT_DOUBLE_EQ(Source_Current(&S), 1e-8);
  S.Attr.Scale = 0;
  S.Attr.Amp = 100;
  EXPECT_DOUBLE_EQ(Source_Current(&S), 0.015);
}

TEST_F(Editor, Password_Check_And_New_Password) {
  // No password: through at once, no prompt (a prompt would run out of keys).
  ::Setup.Brd.Password[0] = 0;
  My_In = 0;
  EXPECT_EQ(Check_Password(), 1);
  // A wrong entry (the case counts) is refused and never kept.
  std::strcpy(::Setup.Brd.Password, "ABCD");
  plat::Clear_Recorded_Msgs();
  Text_Keys("abcd\rx");
  EXPECT_EQ(Check_Password(), 0);
  EXPECT_EQ(My_In, 0);
  EXPECT_STREQ(My_Pass, "");
  EXPECT_TRUE(Said("Password not accept"));
  Text_Keys("ABCD\r");
  EXPECT_EQ(Check_Password(), 1);
  EXPECT_EQ(My_In, 1);
  EXPECT_EQ(Check_Password(), 1);  // accepted before: no prompt
  // New password: the retyped entry may differ in case; the first one is kept.
  struct Case {
    std::vector<int> Keys;
    const char* Want;
    bool Differ;
  } const Cases[] = {
      {{K_DEL, K_DEL, K_DEL, K_DEL, 'a', 'B', '1', K_ENTER, 'A', 'b', '1', K_ENTER}, "aB1", false},
      {{K_DEL, K_DEL, K_DEL, 'x', K_ENTER, 'y', K_ENTER, 'k'}, "aB1", true},
      {{K_ESC}, "aB1", false},
      {{'z', K_ENTER, K_ESC}, "aB1", false},
      {{K_DEL, K_DEL, K_DEL, K_ENTER, K_ENTER}, "", false},  // empty clears it
  };
  std::strcpy(My_Pass, "ABCD");
  for (const auto& C : Cases) {
    plat::Clear_Recorded_Msgs();
    File_Be_Saved = 1;
    Keys(C.Keys);
    Input_Password();
    EXPECT_STREQ(My_Pass, C.Want);
    EXPECT_EQ(Said("differ"), C.Differ);
    EXPECT_EQ(File_Be_Saved, 1);
  }
}

TEST_F(Editor, Ctrl_F2_In_The_Editor_Sets_The_Password) {
  Program(2);
  My_Pass[0] = 0;
  std::vector<int> K = {K_CTRL_F2};
  Type(K, "pw\rPW\r");
  Keys(K);
  Open(0);
  EXPECT_STREQ(My_Pass, "pw");
}

TEST_F(Editor, Source_Window_Sets_Constant_Voltage_Or_Current) {
  struct Case {
    int Mode, Attr_Mode, Scale, Amp;
    std::vector<int> Keys;
    int Want_Mode, Want_Freq, Want_Scale, Want_Amp;
    bool Refused;
  } const Cases[] = {
      // AC, constant V, 10 kHz; 1251 mV asked again, then 500 mV.
      {0, 0x10, 1, 0,
       {K_SPACE, K_TAB, K_SPACE, K_DOWN, K_SPACE, K_SPACE, K_ENTER, K_CTRL_F5, '1', '2', '5', '1', K_ENTER,
        K_CTRL_F5, '5', '0', '0', K_ENTER},
       0x13, 2, 1, 50, false},
      // Constant current as it is: 5 nA asked again, then 2.2 uA.
      {2, 0x01, 1, 0,
       {K_TAB, K_SPACE, K_ENTER, K_CTRL_F5, '5', 'N', K_ENTER, K_CTRL_F5, '2', '.', '2', 'U', K_ENTER},
       0x00, 0, 5, 22, false},
      // ESC at the level keeps the choices and the old level.
      {1, 0x00, 3, 40, {K_ENTER, K_ESC}, 0x00, 0, 3, 40, false},
      // ESC in the dialog changes nothing.
      {1, 0x00, 3, 40, {K_SPACE, K_ESC}, 0x00, 0, 3, 40, false},
      // A transistor has no such source.
      {5, 0x00, 3, 40, {'k'}, 0x00, 0, 3, 40, true},
  };
  for (const auto& C : Cases) {
    Program(3);
    S_DATA& S = Step(1);
    S.Sts.Mode = static_cast<uint16_t>(C.Mode);
    S.Attr.Mode = static_cast<int8_t>(C.Attr_Mode);
    S.Attr.Scale = static_cast<int8_t>(C.Scale);
    S.Attr.Amp = static_cast<int8_t>(C.Amp);
    plat::Clear_Recorded_Msgs();
    // A block marked before Ctrl-F is lost.
    std::vector<int> K = {K_ALT_L, K_DOWN, K_CTRL_F};
    K.insert(K.end(), C.Keys.begin(), C.Keys.end());
    Keys(K);
    Then([] { EXPECT_EQ(edit::Mark_Flag, 0); });
    Open(1);
    EXPECT_EQ(S.Attr.Mode, C.Want_Mode) << C.Mode;
    EXPECT_EQ(S.Attr.Freq, C.Want_Freq) << C.Mode;
    EXPECT_EQ(S.Attr.Scale, C.Want_Scale) << C.Mode;
    EXPECT_EQ(S.Attr.Amp, C.Want_Amp) << C.Mode;
    EXPECT_EQ(Said("Cannot modify the mode ! press any key ."), C.Refused);
    EXPECT_EQ(File_Be_Saved, 0);  // every use marks the program changed
  }
  // In Quick mode Ctrl-F does nothing.
  Program(2);
  Keys({K_CTRL_F});
  Open(0);
  EXPECT_EQ(File_Be_Saved, 1);
}

namespace {
int Creates = 0, Dels = 0, Gets = 0;
int Fake_Candidates(const S_DATA*, EDIT_G_PIN* List) {
  ++Gets;
  List[0] = EDIT_G_PIN{5, 2};
  List[1] = EDIT_G_PIN{9, 3};
  List[2] = EDIT_G_PIN{0, 0};
  return 2;
}
}  // namespace

TEST_F(Editor, Guard_Window_Keys) {
  Set_Guard_Links(GUARD_LINKS{[] { ++Creates; }, [] { ++Dels; }, Fake_Candidates});
  struct Case {
    std::vector<int16_t> Before;
    std::vector<int> Keys;
    std::vector<int16_t> After;
    int Pin1;
  } const Cases[] = {
      {{12, 0, 7}, {K_ESC}, {12, 7, 0}, 2},
      {{12, 7}, {K_F5, K_ESC}, {0, 0}, 2},
      {{12, 7}, {K_F5, K_F3, K_ESC}, {12, 7, 0}, 2},
      {{12}, {K_F1, K_ESC}, {5, 9, 0}, 2},
      // Typed pins: Enter stores and moves on; Shift-TAB drops the typed pin.
      {{12}, {K_CTRL_F5, '3', '3', K_ENTER, K_CTRL_F5, '4', K_TAB, '8', K_SHIFT_TAB, K_ESC}, {33, 4, 0}, 2},
      {{12}, {K_END, K_CTRL_F5, '6', K_ENTER, K_ESC}, {12, 6, 0}, 2},
      // F8 swaps the pins for good and searches again.
      {{}, {K_F8, K_ESC}, {0}, 3},
  };
  for (const auto& C : Cases) {
    Program(4);
    S_DATA& S = Step(1);
    for (size_t i = 0; i < C.Before.size(); ++i) S.Guard[i] = C.Before[i];
    Creates = Dels = Gets = 0;
    std::vector<int> K = {K_DOWN, K_ALT_G};
    K.insert(K.end(), C.Keys.begin(), C.Keys.end());
    Keys(K);
    if (C.Keys.size() == 1) {
      Then([] {
        // The candidate steps are listed under the step's own line.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(Step_Head[1]->Part_No)), "R2");
      });
    }
    Open(1);
    for (size_t i = 0; i < C.After.size(); ++i) EXPECT_EQ(S.Guard[i], C.After[i]) << i;
    for (size_t i = C.After.size(); i < 10; ++i) EXPECT_EQ(S.Guard[i], 0) << i;
    EXPECT_EQ(S.Pin1, C.Pin1);
    EXPECT_EQ(Creates, 1);
    EXPECT_EQ(Dels, 1);
    EXPECT_EQ(Gets, C.Pin1 == 3 ? 2 : 1);
    EXPECT_EQ(edit::Idx, 0);  // the field index returns after Alt-G
  }
  Set_Guard_Links(GUARD_LINKS{nullptr, nullptr, nullptr});
}

TEST_F(Editor, Guard_Window_Screen) {
  Set_Guard_Links(GUARD_LINKS{nullptr, nullptr, Fake_Candidates});
  Program(4);
  Step(1).Guard[0] = 12;
  Step(1).Guard[1] = 7;
  Keys({K_DOWN, K_ALT_G});
  Then([this] {
    EXPECT_EQ(Text(18, 3, 32), "Part No  Act_Val  Lc  Pin+  Pin-");
    // The rules run between the window's two sides, their ends on columns 16 and 61.
    for (int R : {4, 6, 17}) {
      EXPECT_NE(Ch(16, R), Ch(40, R));
      EXPECT_NE(Ch(61, R), Ch(40, R)) << R;
      EXPECT_NE(Ch(62, R), Ch(40, R)) << R;
    }
    EXPECT_EQ(Text(18, 5, 10), "R2       2");     // the step's own line
    EXPECT_EQ(Text(18, 7, 3), "R2 ");              // candidate 5 joined by step 2
    EXPECT_EQ(Text(18, 8, 3), "R3 ");              // candidate 9 joined by step 3
    EXPECT_EQ(Text(18, 9, 42), std::string(42, ' '));
    EXPECT_EQ(Text(18, 18, 14), "G1: 12  G2: 7 ");
    EXPECT_EQ(At(22, 18), 0x71);
    EXPECT_EQ(Text(18, 19, 3), "G6:");
  });
  Keys({K_ESC});
  Open(1);
  Set_Guard_Links(GUARD_LINKS{nullptr, nullptr, nullptr});
}

TEST_F(Editor, Adjust_Guard_Moves_The_Pins_Forward) {
  int16_t G[10] = {0, 12, 0, 7, 0, 0, 3, 0, 0, 9};
  Adjust_Guard(G);
  const int16_t Want[10] = {12, 7, 3, 9, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(G, Want, sizeof G), 0);
}

TEST_F(Editor, Sorting_Command) {
  static const char* const Names[] = {"Part No", "Type", "Pin +", "Pin -", "Location",
                                      "All pins", "IC", "IC mask", nullptr};
  static const char* const Help[] = {"", "", "", "", "", "", "", "", nullptr};
  Set_Sort_Texts(Names, Help);
  auto Prep = [this] {
    Program(4);
    const char* Parts[] = {"R10", "C5", "R9", "R1"};
    for (int i = 0; i < 4; ++i) std::snprintf(Step(i).Part_No, sizeof Step(i).Part_No, "%s", Parts[i]);
    Step(0).Sts.Mode = 2;
    File_Be_Saved = 1;
  };
  ::Setup.Brd.Password[0] = 0;
  Prep();
  Keys({K_ENTER});
  EXPECT_EQ(Sorting(nullptr, 3), 27);
  EXPECT_EQ(Order(), "C5 R1 R9 R10");
  EXPECT_EQ(File_Be_Saved, 1);  // a sort is not a change to save
  Prep();
  Keys({K_DOWN, K_ENTER});
  EXPECT_EQ(Sorting(nullptr, 3), 27);
  EXPECT_EQ(Order(), "C5 R9 R1 R10");  // by type, equal keys placed as the halving search puts them
  Prep();
  Keys({K_ESC});
  EXPECT_EQ(Sorting(nullptr, 3), 0);
  EXPECT_EQ(Order(), "R10 C5 R9 R1");
  // A refused password: no menu, nothing sorted.
  Prep();
  std::strcpy(::Setup.Brd.Password, "PW");
  My_In = 0;
  Text_Keys("no\rx");
  EXPECT_EQ(Sorting(nullptr, 3), 0);
  EXPECT_EQ(Order(), "R10 C5 R9 R1");
  ::Setup.Brd.Password[0] = 0;
  Set_Sort_Texts(nullptr, nullptr);
}

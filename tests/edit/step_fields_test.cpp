// Reading the fields of a step in the editor: part numbers, values with
// prefixes, locations, pins, types, and the small number and flag fields.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <cstring>

#include "edit/step_fields.h"
#include "editor_fixture.h"
#include "model/sys_config.h"

using edit_test::Editor;

namespace {
// Keys that go to field Idx of the first step in Debug mode (Tab), clear it and type Text.
std::vector<int> To_Field(int Idx, const char* Text) {
  std::vector<int> K(static_cast<std::size_t>(Idx), K_TAB);
  if (Text) {
    K.push_back(K_CTRL_F5);
    for (const char* P = Text; *P; ++P) K.push_back(static_cast<unsigned char>(*P));
  }
  K.push_back(K_TAB);
  return K;
}
}  // namespace

TEST(Step_Fields, Location_Codes) {
  ::Setup.Brd.Loc_No = 0;
  const int Rows_A_E[4] = {'A', 'E', '1', '8'};
  const int Reversed[4] = {'E', 'A', '8', '1'};
  struct Case {
    const int* Lmt;
    const char* Text;
    int Code;
  };
  const Case Cases[] = {
      {Rows_A_E, "B3", 11}, {Rows_A_E, "A1", 1},  {Rows_A_E, "E8", 40}, {Rows_A_E, "F1", -1},
      {Rows_A_E, "A9", -1}, {Rows_A_E, "3B", -1}, {Rows_A_E, "B", -1},  {Rows_A_E, "", 0},
      {Rows_A_E, "  ", 0},  {Reversed, "E8", 1},  {Reversed, "D7", 10}, {Reversed, "A1", 40},
  };
  for (const auto& C : Cases) {
    std::memcpy(Loc_Lmt, C.Lmt, sizeof Loc_Lmt);
    EXPECT_EQ(Loc_Code(C.Text), C.Code) << C.Text;
  }
  // A 2 x 3 board takes 1-3 and 9-11 only.
  std::memcpy(Loc_Lmt, Rows_A_E, sizeof Loc_Lmt);
  ::Setup.Brd.Loc_No = 1;
  EXPECT_EQ(Loc_Code("B3"), 11);
  EXPECT_EQ(Loc_Code("A4"), -1);
  EXPECT_EQ(Loc_Code("C1"), -1);
}

TEST(Step_Fields, Type_Names_Select_By_Their_First_Occurrence) {
  struct Case {
    const char* Text;
    int Found, Mode;
  };
  const Case Cases[] = {{"R", 1, 0},   {"C", 1, 2},    {"E", 1, 4},   {"H", 1, 21}, {"TR", 1, 5},
                        {"R/C", 1, 9}, {"L+C", 1, 20}, {"DCH", 1, 25}, {"HV", 1, 26}, {"XYZ", 0, -1},
                        {"", 0, -1}};
  for (const auto& C : Cases) {
    int Mode = -1;
    EXPECT_EQ(Is_Test_Mode(C.Text, &Mode), C.Found) << C.Text;
    EXPECT_EQ(Mode, C.Mode) << C.Text;
  }
}

TEST(Step_Fields, Part_Number_Letters) {
  const struct {
    const char* Name;
    int Type;
  } Cases[] = {{"R1", 0}, {"L2", 1}, {"C3", 2}, {"D4", 3}, {"Z5", 4}, {"Q6", 5}, {"F7", 6},
               {"U8", 7}, {"J9", 8}, {"P1", 21}, {"X1", 0}, {"1R", 0}, {"", -1}};
  for (const auto& C : Cases) EXPECT_EQ(Part_Type(C.Name), C.Type) << C.Name;
}

TEST(Step_Fields, Typed_Values_Shown_And_Typed) {
  struct Case {
    const char* Text;
    int Mode;
    bool As_Shown;
    double Want;
  };
  const Case Cases[] = {
      {"4.7k", 0, false, 4700},         {"2.2m", 0, false, 2.2e6},      {"2.2m", 1, false, 2.2e-3},
      {"100n", 2, false, 1e-7},         {"470.0m\xEA", 0, true, 0.47},  {"470.0M\xEA", 0, true, 470e6},
      {"470.0m\xEA", 0, false, 470e6},  {"4.712K\xEA", 0, true, 4712},  {"700.0mV", 5, true, 0.7},
  };
  for (const auto& C : Cases)
    EXPECT_NEAR(Typed_Value(C.Text, C.Mode, C.As_Shown), C.Want, C.Want * 1e-6) << C.Text;
}

TEST_F(Editor, Part_Numbers_Set_Types_And_Tolerances) {
  struct Case {
    int Mode;       // editor mode
    int Old_Type;   // the step's type before
    const char* Typed;
    const char* Name;
    int Type;
    int Tol;        // index of the default tolerances, -1 unchanged (5/5)
  };
  const Case Cases[] = {
      {1, 27, "q12", "Q12", 5, 5},  // Debug, untyped: type and TR tolerances
      {0, 0, "C5", "C5", 2, 2},     // Quick: a renamed R becomes a capacitor
      {1, 0, "C5", "C5", 0, -1},    // Debug keeps the type of a typed step
      {0, 27, "p3", "P3", 21, 5},   // P is a photo-coupler with index 5's tolerances
      {0, 27, "x9", "X9", 0, 0},    // a letter not in the list is a resistor
      {1, 27, "r1", "R1", 0, 0},    // the same name on an untyped step still sets the type
      {1, 27, "", "", 27, -1},      // an empty name sets no type
  };
  for (const auto& C : Cases) {
    Program(1);
    Step(0).Sts.Mode = static_cast<uint16_t>(C.Old_Type);
    File_Be_Saved = 1;
    Keys(To_Field(0, C.Typed));
    Open(C.Mode);
    EXPECT_STREQ(Step(0).Part_No, C.Name) << C.Typed;
    EXPECT_EQ(Step(0).Sts.Mode, C.Type) << C.Typed;
    const int Hi = C.Tol < 0 ? 5 : ::Setup.Sys.Tol_Hi[C.Tol], Lo = C.Tol < 0 ? 5 : ::Setup.Sys.Tol_Low[C.Tol];
    EXPECT_EQ(Step(0).Tol_Hi, Hi) << C.Typed;
    EXPECT_EQ(Step(0).Tol_Low, Lo) << C.Typed;
    EXPECT_EQ(File_Be_Saved, 0) << C.Typed;
  }
  // A J step named in Quick mode takes the board's jumper threshold as its values.
  Program(1);
  ::Setup.Brd.Jumper = 12;
  Keys(To_Field(0, "j1"));
  Open(0);
  EXPECT_EQ(Step(0).Sts.Mode, 8);
  EXPECT_EQ(Step(0).Std.Val, 12.0f);
  EXPECT_EQ(Step(0).Act.Val, 12.0f);
}

TEST_F(Editor, Actual_Values_With_Prefixes) {
  struct Case {
    int Type;
    float Old;
    const char* Typed;  // null: passed through unchanged
    float Want;
  };
  const Case Cases[] = {
      {0, 1000, "4.7k", 4700},    {0, 1000, "2.2m", 2.2e6f},  {1, 1e-3f, "2.2m", 2.2e-3f},
      {2, 1e-9f, "100n", 1e-7f},  {0, 1000, "4K7", 4000},      {0, 1000, "-5", 0},
      {0, 4712.3f, nullptr, 4712}, {0, 0.47f, nullptr, 0.47f},  {0, 0.0123f, nullptr, 0.0123f},
      {2, 2.2e-6f, nullptr, 2.2e-6f},
  };
  for (const auto& C : Cases) {
    Program(1);
    Step(0).Sts.Mode = static_cast<uint16_t>(C.Type);
    Step(0).Act.Val = Step(0).Std.Val = C.Old;
    Keys(To_Field(1, C.Typed));
    Open(0);
    EXPECT_NEAR(Step(0).Act.Val, C.Want, C.Want * 1e-6f) << (C.Typed ? C.Typed : "unchanged") << " " << C.Old;
    EXPECT_EQ(Step(0).Std.Val, Step(0).Act.Val) << (C.Typed ? C.Typed : "unchanged");
  }
  // A value of 1e11 or more is refused and the field starts again.
  Program(1);
  Keys({K_TAB, K_CTRL_F5, '9', '9', '9', 'G', K_TAB, K_CTRL_F5, '3', '3', K_TAB});
  Open(0);
  EXPECT_EQ(Step(0).Act.Val, 33.0f);
  EXPECT_EQ(edit::Idx, 2);
}

TEST_F(Editor, Zener_And_Transistor_Values) {
  Program(1);
  S_DATA& S = Step(0);
  S.Sts.Mode = 4;
  S.Act.Zen = ZEN{123, 0};
  Keys(To_Field(1, "1.5"));
  Open(0);
  EXPECT_EQ(S.Act.Zen.V_zen, 150);
  EXPECT_EQ(S.Act.Zen.V_fr, 700);
  S.Act.Zen.V_fr = 123;
  Keys(To_Field(1, "1.5"));  // the same value again: nothing changes
  Open(0);
  EXPECT_EQ(S.Act.Zen.V_fr, 123);
  Keys(To_Field(1, "700"));  // beyond 655.35 V: refused, the field starts again
  Keys({K_CTRL_F5, '5', '.', '1', K_TAB});
  Open(0);
  EXPECT_EQ(S.Act.Zen.V_zen, 510);

  S.Sts.Mode = 5;
  S.Act.Tr = TR{0, 0, 0, 9};
  Keys(To_Field(1, "0.7"));
  Open(0);
  EXPECT_EQ(S.Act.Tr.V_ce, 70);
  EXPECT_EQ(S.Act.Tr.V_be, 70);
  EXPECT_EQ(S.Act.Tr.V_bc, 70);
  Keys(To_Field(1, "2"));  // beyond 1.27 V
  Keys({K_CTRL_F5, '.', '5', K_TAB});
  Open(0);
  EXPECT_EQ(S.Act.Tr.V_ce, 50);
  EXPECT_EQ(S.Act.Tr.V_ib, 9);
}

TEST_F(Editor, Location_Entry_Starts_Again_Until_Valid) {
  Program(1);
  Step(0).Sts.Loc = 2;
  Keys(To_Field(2, "f1"));  // outside the rows: the field starts again from A2
  Then([&] {
    EXPECT_EQ(edit::Idx, 2);
    EXPECT_EQ(Text(25, 4, 2), "A2");
  });
  Keys({K_CTRL_F5, 'b', '3', K_TAB});
  Then([&] {
    EXPECT_EQ(edit::Idx, 3);
    EXPECT_EQ(Step(0).Sts.Loc, 11);
  });
  Keys({K_SHIFT_TAB, K_CTRL_F5, K_TAB});  // empty: no location
  Open(0);
  EXPECT_EQ(Step(0).Sts.Loc, 0);
}

TEST_F(Editor, Debug_Fields) {
  struct Case {
    std::vector<int> Keys;
    std::function<void(S_DATA&)> Before;
    std::function<void(const S_DATA&)> Check;
    const char* What;
  };
  auto Cl = [](std::vector<int> K, const char* T) {
    K.push_back(K_CTRL_F5);
    for (const char* P = T; *P; ++P) K.push_back(static_cast<unsigned char>(*P));
    K.push_back(K_TAB);
    return K;
  };
  std::vector<int> T5(5, K_TAB), T8(8, K_TAB), T9(9, K_TAB), T10(10, K_TAB), T11(11, K_TAB), T12(12, K_TAB),
      T13(13, K_TAB);
  const Case Cases[] = {
      {Cl(T5, "e"), [](S_DATA&) {}, [](const S_DATA& S) { EXPECT_EQ(S.Sts.Mode, 4); }, "type E is ZEN"},
      {Cl(T5, "xyz"), [](S_DATA&) {}, [](const S_DATA& S) { EXPECT_EQ(S.Sts.Mode, 0); }, "unknown type"},
      {Cl(T5, "r/c"), [](S_DATA&) {}, [](const S_DATA& S) { EXPECT_EQ(S.Sts.Mode, 9); }, "type R/C"},
      {Cl(T8, "250"), [](S_DATA&) {}, [](const S_DATA& S) { EXPECT_EQ(S.Delay, 250); }, "delay"},
      {Cl(Cl(T9, "201"), "150"), [](S_DATA&) {}, [](const S_DATA& S) { EXPECT_EQ(S.Tol_Hi, 150); }, "T+ 201"},
      {Cl(Cl(T10, "100"), "99"), [](S_DATA&) {}, [](const S_DATA& S) { EXPECT_EQ(S.Tol_Low, 99); }, "T- 100"},
      {Cl(T11, "m"), [](S_DATA&) {}, [](const S_DATA& S) { EXPECT_EQ(S.Sts.Mask, 1); }, "mask M"},
      {Cl(T12, "n"), [](S_DATA&) {}, [](const S_DATA& S) { EXPECT_EQ(S.Sts.Flag, 2); }, "flag N"},
      {Cl(T12, "e"), [](S_DATA& S) { S.Sts.Mode = 21; }, [](const S_DATA& S) { EXPECT_EQ(S.Sts.Flag, 1); },
       "PHO flag E"},
      {Cl(T12, "e"), [](S_DATA&) {}, [](const S_DATA& S) { EXPECT_EQ(S.Sts.Flag, 0); }, "no E for an R"},
      {Cl(Cl(T13, "9"), "3"), [](S_DATA&) {}, [](const S_DATA& S) { EXPECT_EQ(S.Attr.Scale, 3); }, "scale 9"},
      {Cl(T13, "0"), [](S_DATA& S) { S.Attr.Scale = 5; }, [](const S_DATA& S) { EXPECT_EQ(S.Attr.Scale, 5); },
       "scale 0 keeps"},
      {Cl(T13, "8"), [](S_DATA& S) { S.Attr.Mode = 5; },
       [](const S_DATA& S) {
         EXPECT_EQ(S.Attr.Amp, 30);
         EXPECT_EQ(S.Attr.Mode, 4);
       },
       "R scale 8"},
      {Cl(T13, "7"), [](S_DATA& S) { S.Attr.Mode = 4; },
       [](const S_DATA& S) {
         EXPECT_EQ(S.Attr.Amp, 10);
         EXPECT_EQ(S.Attr.Mode, 5);
       },
       "R scale 7, M_Sync"},
      {Cl(T13, "7"), [](S_DATA& S) { S.Attr.Mode = 0; },
       [](const S_DATA& S) {
         EXPECT_EQ(S.Attr.Amp, 15);
         EXPECT_EQ(S.Attr.Mode, 1);
       },
       "R scale 7"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    Program(1);
    C.Before(Step(0));
    Keys(C.Keys);
    Open(1);
    C.Check(Step(0));
  }
}

TEST_F(Editor, Measured_Value_Field_Keys_Without_The_Card) {
  Program(2);
  Step(1).Sts.Mode = 26;  // HV: the scale stops at 6
  Step(1).Attr.Scale = 6;
  Keys({K_ALT_T, 21, 21, 'm'});
  Then([&] {
    EXPECT_EQ(edit::Idx, 7);
    EXPECT_EQ(Step(0).Attr.Scale, 3);
    EXPECT_EQ(Step(0).Sts.Mask, 1);
    EXPECT_EQ(Ch(71, 4), 'M');  // shown in the row, which the field did not leave
    EXPECT_EQ(Ch(75, 4), '3');
  });
  Keys({14, 14, 14, 14, K_DOWN, 21, 'M'});
  Then([&] {
    EXPECT_EQ(Step(0).Attr.Scale, 1);
    EXPECT_EQ(Step(1).Attr.Scale, 6);
    EXPECT_EQ(Step(1).Sts.Mask, 1);
  });
  Open(1);
}

TEST_F(Editor, Repeat_Average_And_Stray_Windows) {
  Program(1);
  Keys({K_CTRL_F9, K_CTRL_F5, '7', K_TAB, K_CTRL_F5, '3', K_ENTER});
  Keys({K_ALT_V, K_CTRL_F5, '1', '2', 'p', K_ENTER});
  Then([&] { EXPECT_EQ(Text(58, 4, 4), "0   "); });  // the window is gone: the row is back
  Keys({K_CTRL_F9, K_CTRL_F5, '3', '0', '0', K_ESC});  // 300 does not fit; Esc skips AVG
  Open(1);
  EXPECT_EQ(Step(0).Rep, 7);
  EXPECT_EQ(Step(0).Avg, 3);
  EXPECT_NEAR(Step(0).Stray_Val, 12e-12f, 1e-17f);
}

// Blocks of steps (mark, copy, move, delete), the command line with its
// go-to, search and change commands, and the clearing of repeat, average and stray.
#include <cstring>
#include <string>
#include <vector>

#include "edit/blocks.h"
#include "edit/step_editor.h"
#include "editor_fixture.h"
#include "platform/messages.h"

using edit_test::Editor;

namespace {

bool Said(const std::string& Part) {
  for (const auto& M : plat::Recorded_Msgs())
    if (M.Text.find(Part) != std::string::npos) return true;
  return false;
}
bool Said_Entry(int Entry) {
  for (const auto& M : plat::Recorded_Msgs())
    if (M.Entry == Entry) return true;
  return false;
}

// The part numbers in program order, blank-separated.
std::string Order() {
  std::string S;
  for (int i = 0; Step_Head[i]; ++i) S += (i ? " " : "") + std::string(Step_Head[i]->Part_No);
  return S;
}
int P(S_DATA** E) { return E ? edit::Pos(E) : -1; }

class Blocks : public Editor {
 protected:
  // N steps R1..RN; the editor's cursors on step Cur (0-based), nothing marked.
  void Prep(int N, int Cur = 0) {
    Program(N);
    edit::Tail = &Step_Head[N > 0 ? N - 1 : 0];
    edit::Start = &Step_Head[0];
    edit::Cur = &Step_Head[Cur];
    edit::Offset = Cur < 18 ? Cur : 0;
    if (Cur >= 18) edit::Start = edit::Cur;
    edit::Mark_Flag = 0;
    edit::Mark_Step[0] = edit::Mark_Step[1] = nullptr;
    edit::Idx = 0;
    edit::Chg_Block = 0;
    plat::Clear_Recorded_Msgs();
  }
  // A block of the 0-based elements F-L.
  static void Mark(int F, int L) {
    edit::Mark_Flag = 1;
    edit::Mark_Step[0] = &Step_Head[F];
    edit::Mark_Step[1] = &Step_Head[L];
  }
  static void Go(int E) { edit::Cur = &Step_Head[E]; }
};

}  // namespace

TEST_F(Blocks, Marking_Grows_Shortens_And_Turns_Round) {
  Prep(12);
  struct Case {
    int Cur, First, Last;
  } const Cases[] = {{4, 4, 4}, {9, 4, 9}, {6, 4, 6}, {2, 2, 4}, {2, 2, 2}};
  for (const auto& C : Cases) {
    Go(C.Cur);
    EXPECT_NE(Check_Mark_Ch(K_ALT_L), 0);
    EXPECT_EQ(edit::Mark_Flag, 1);
    EXPECT_EQ(P(edit::Mark_Step[0]), C.First) << "Alt-L on element " << C.Cur;
    EXPECT_EQ(P(edit::Mark_Step[1]), C.Last) << "Alt-L on element " << C.Cur;
  }
  File_Be_Saved = 1;
  EXPECT_NE(Check_Mark_Ch(K_ALT_U), 0);
  EXPECT_EQ(edit::Mark_Flag, 0);
  EXPECT_EQ(edit::Mark_Step[0], nullptr);
  EXPECT_EQ(File_Be_Saved, 0);
  // Without a block: Alt-U, Alt-M and Alt-D only redraw, Alt-Z does nothing.
  File_Be_Saved = 1;
  EXPECT_NE(Check_Mark_Ch(K_ALT_U), 0);
  EXPECT_NE(Check_Mark_Ch(K_ALT_M), 0);
  EXPECT_NE(Check_Mark_Ch(K_ALT_D), 0);
  EXPECT_EQ(Check_Mark_Ch(K_ALT_Z), 0);
  EXPECT_EQ(Order(), "R1 R2 R3 R4 R5 R6 R7 R8 R9 R10 R11 R12");
  EXPECT_EQ(File_Be_Saved, 1);
}

TEST_F(Blocks, Copy_Places_And_Refusals) {
  struct Case {
    int Steps, First, Last, Cur;
    bool Done;
    const char* Want;
    int Mark_First, Mark_Last;
  } const Cases[] = {
      // On the block's last step: the copies follow the block.
      {6, 1, 2, 2, true, "R1 R2 R3 R2 R3 R4 R5 R6", 1, 2},
      // Before the block: the block shifts by its length and stays on its steps.
      {7, 4, 5, 1, true, "R1 R2 R5 R6 R3 R4 R5 R6 R7", 6, 7},
      // After the block.
      {5, 0, 1, 4, true, "R1 R2 R3 R4 R5 R1 R2", 0, 1},
      // Inside the block but not its last step: refused.
      {5, 1, 3, 2, false, "R1 R2 R3 R4 R5", 1, 3},
      {5, 1, 3, 1, false, "R1 R2 R3 R4 R5", 1, 3},
  };
  for (const auto& C : Cases) {
    Prep(C.Steps, C.Cur);
    Mark(C.First, C.Last);
    if (!C.Done) Keys({'x'});
    EXPECT_EQ(Check_Mark_Ch(K_ALT_Z), C.Done ? 1 : 0);
    EXPECT_EQ(Order(), C.Want);
    EXPECT_EQ(Said_Entry(26), !C.Done);
    const int N = C.Last - C.First + 1;
    EXPECT_EQ(::Setup.Brd.Steps, C.Steps + (C.Done ? N : 0));
    EXPECT_EQ(P(edit::Tail), ::Setup.Brd.Steps - 1);
    EXPECT_EQ(P(edit::Cur), C.Cur);
    EXPECT_EQ(edit::Mark_Flag, 1);
    EXPECT_EQ(P(edit::Mark_Step[0]), C.Mark_First);
    EXPECT_EQ(P(edit::Mark_Step[1]), C.Mark_Last);
    EXPECT_EQ(File_Be_Saved, 0);
  }
}

TEST_F(Blocks, A_Copy_Is_A_Record_Of_Its_Own_With_Every_Field) {
  Prep(3, 2);
  Step(0).Histogram.Value[3] = 17;
  Step(0).Hi_Err = 4;
  Step(0).Guard[0] = 9;
  Mark(0, 0);
  ASSERT_EQ(Copy_Mark_Step(), 1);
  ASSERT_NE(Step_Head[3], Step_Head[0]);
  EXPECT_EQ(std::memcmp(Step_Head[3], Step_Head[0], sizeof(S_DATA)), 0);
  EXPECT_EQ(Step_Head[4], nullptr);
  // Copying the one blank step of an empty program makes two steps.
  Prep(0);
  Mark(0, 0);
  ASSERT_EQ(Copy_Mark_Step(), 1);
  EXPECT_EQ(::Setup.Brd.Steps, 2);
  EXPECT_EQ(P(edit::Tail), 1);
}

TEST_F(Blocks, Copy_Beyond_2048_Steps_Is_Refused) {
  Prep(2040, 30);
  Mark(0, 9);
  Keys({'x'});
  EXPECT_EQ(Copy_Mark_Step(), 0);
  EXPECT_TRUE(Said_Entry(26));
  EXPECT_EQ(::Setup.Brd.Steps, 2040);
  Prep(2040, 30);
  Mark(0, 7);
  EXPECT_EQ(Copy_Mark_Step(), 1);
  EXPECT_EQ(::Setup.Brd.Steps, 2048);
  EXPECT_EQ(Step_Head[2048], nullptr);
}

TEST_F(Blocks, Move_Places_And_Refusals) {
  struct Case {
    int First, Last, Cur;
    bool Done;
    const char* Want;
  } const Cases[] = {
      {1, 2, 5, true, "R1 R4 R5 R6 R2 R3 R7 R8"},
      {3, 4, 0, true, "R1 R4 R5 R2 R3 R6 R7 R8"},
      {0, 0, 7, true, "R2 R3 R4 R5 R6 R7 R8 R1"},
      {5, 7, 1, true, "R1 R2 R6 R7 R8 R3 R4 R5"},
      {3, 4, 2, false, "R1 R2 R3 R4 R5 R6 R7 R8"},  // just before the block
      {3, 4, 3, false, "R1 R2 R3 R4 R5 R6 R7 R8"},  // inside
      {3, 4, 4, false, "R1 R2 R3 R4 R5 R6 R7 R8"},
  };
  for (const auto& C : Cases) {
    Prep(8, C.Cur);
    Mark(C.First, C.Last);
    EXPECT_EQ(Move_Mark_Step(), C.Done ? 1 : 0) << C.Want;
    EXPECT_EQ(Order(), C.Want);
    EXPECT_EQ(P(edit::Cur), C.Cur);
    EXPECT_EQ(P(edit::Tail), 7);
    EXPECT_EQ(::Setup.Brd.Steps, 8);
    EXPECT_EQ(Step_Head[8], nullptr);
  }
  // Alt-M removes the mark, also when the move was refused.
  Prep(8, 2);
  Mark(3, 4);
  EXPECT_NE(Check_Mark_Ch(K_ALT_M), 0);
  EXPECT_EQ(edit::Mark_Flag, 0);
  EXPECT_EQ(edit::Mark_Step[1], nullptr);
  EXPECT_EQ(File_Be_Saved, 0);
}

TEST_F(Blocks, Delete_Of_Blocks) {
  struct Case {
    int Steps, First, Last, Start, Offset;
    const char* Want;
    int Cur, Start_After;
  } const Cases[] = {
      {8, 2, 4, 0, 3, "R1 R2 R6 R7 R8", 3, 0},
      {8, 5, 7, 0, 7, "R1 R2 R3 R4 R5", 4, 0},   // the row is past the new last step
      {30, 2, 4, 20, 2, "R1 R2 R6 R7 R8 R9 R10 R11 R12 R13 R14 R15 R16 R17 R18 R19 R20 R21 R22 R23 R24 R25 R26 R27 R28 R29 R30",
       19, 17},                                   // Start after the block moves back
      {8, 0, 6, 0, 0, "R8", 0, 0},
  };
  for (const auto& C : Cases) {
    Prep(C.Steps);
    edit::Start = &Step_Head[C.Start];
    edit::Offset = C.Offset;
    edit::Cur = edit::Start + C.Offset;
    Mark(C.First, C.Last);
    EXPECT_NE(Check_Mark_Ch(K_ALT_D), 0);
    EXPECT_EQ(Order(), C.Want);
    const int N = C.Last - C.First + 1;
    EXPECT_EQ(::Setup.Brd.Steps, C.Steps - N);
    EXPECT_EQ(P(edit::Tail), C.Steps - N - 1);
    EXPECT_EQ(P(edit::Cur), C.Cur);
    EXPECT_EQ(P(edit::Start), C.Start_After);
    EXPECT_EQ(edit::Mark_Flag, 0);
    EXPECT_EQ(File_Be_Saved, 0);
  }
  // The whole program: one blank step remains.
  Prep(6, 3);
  Mark(0, 5);
  Check_Mark_Ch(K_ALT_D);
  EXPECT_EQ(::Setup.Brd.Steps, 0);
  ASSERT_NE(Step_Head[0], nullptr);
  EXPECT_EQ(Step_Head[1], nullptr);
  EXPECT_EQ(Step_Head[0]->Sts.Mode, BLANK_STEP);
  EXPECT_EQ(P(edit::Cur), 0);
  EXPECT_EQ(P(edit::Tail), 0);
  EXPECT_EQ(P(edit::Start), 0);
}

TEST_F(Blocks, Deleting_Single_Steps_Shrinks_The_Block_And_Keeps_It_Before_Tail) {
  // Ctrl-BKSP at the end of block 5-10: 5-9; the only step of block 7-7: no mark.
  Program(12);
  std::vector<int> K;
  for (int i = 0; i < 4; ++i) K.push_back(K_DOWN);
  K.push_back(K_ALT_L);
  for (int i = 0; i < 5; ++i) K.push_back(K_DOWN);
  K.push_back(K_ALT_L);
  Keys(K);
  Then([] {
    EXPECT_EQ(P(edit::Mark_Step[0]), 4);
    EXPECT_EQ(P(edit::Mark_Step[1]), 9);
    EXPECT_EQ(At(2, 4 + 4), 0x4F);  // the block's rows in the block colour
    EXPECT_EQ(At(2, 4 + 10), 0x1F);
  });
  Keys({K_CTRL_BKSP});
  Then([] {
    EXPECT_EQ(P(edit::Mark_Step[0]), 4);
    EXPECT_EQ(P(edit::Mark_Step[1]), 8);
    EXPECT_EQ(At(2, 4 + 8), 0x4F);
    EXPECT_EQ(At(2, 4 + 9), 0x1F);
  });
  Keys({K_ALT_U, K_UP, K_UP, K_UP, K_ALT_L, K_CTRL_BKSP});
  Then([] {
    EXPECT_EQ(edit::Mark_Flag, 0);
    EXPECT_EQ(edit::Mark_Step[0], nullptr);
  });
  // A block on the last step; a step before it deleted: the block stays on Tail.
  Keys({K_CTRL_END, K_ALT_L, K_CTRL_HOME, K_CTRL_BKSP});
  Then([] {
    EXPECT_EQ(edit::Mark_Flag, 1);
    EXPECT_LE(edit::Mark_Step[0], edit::Tail);
    EXPECT_LE(edit::Mark_Step[1], edit::Tail);
  });
  Open(0);
  EXPECT_EQ(::Setup.Brd.Steps, 9);
}

TEST_F(Blocks, Block_Keys_In_The_Editor) {
  // Mark 2-3, copy it after 5, move it after the last step, then delete another block.
  Program(6);
  Keys({K_DOWN, K_ALT_L, K_DOWN, K_ALT_L, K_DOWN, K_DOWN, K_ALT_Z});
  Then([] {
    EXPECT_EQ(Order(), "R1 R2 R3 R4 R5 R2 R3 R6");
    EXPECT_EQ(Text(74, 0, 4), "0008");
  });
  Keys({K_CTRL_END, K_ALT_M});
  Then([] { EXPECT_EQ(Order(), "R1 R4 R5 R2 R3 R6 R2 R3"); });
  Keys({K_CTRL_HOME, K_DOWN, K_ALT_L, K_DOWN, K_ALT_L, K_ALT_D});
  Then([] {
    EXPECT_EQ(Order(), "R1 R2 R3 R6 R2 R3");
    EXPECT_EQ(Text(2, 5, 12), " 0002 R2    ");
  });
  Open(0);
}

TEST_F(Blocks, Clearing_Repeat_Average_And_Stray) {
  Prep(3);
  for (int i = 0; i < 3; ++i) {
    Step(i).Rep = 3;
    Step(i).Avg = 2;
    Step(i).Stray_Val = 1e-12f;
  }
  File_Be_Saved = 1;
  Del_Rep_Avg_Stray();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Step(i).Rep, 0);
    EXPECT_EQ(Step(i).Avg, 0);
    EXPECT_EQ(Step(i).Stray_Val, 0.0f);
  }
  EXPECT_EQ(File_Be_Saved, 1);
}

TEST_F(Blocks, Go_To) {
  struct Case {
    const char* Arg;
    int Cur, Start;
  } const Cases[] = {
      {"0", 3, 0}, {"", 3, 0}, {"41", 3, 0}, {"x", 3, 0}, {"-2", 3, 0},
      {"10", 9, 0},   // visible: Start stays
      {"19", 18, 18}, {"  30", 29, 22},  // among the last 17 steps
      {"40", 39, 22},
  };
  for (const auto& C : Cases) {
    Prep(40, 3);
    Goto_Step(C.Arg);
    EXPECT_EQ(P(edit::Cur), C.Cur) << "L" << C.Arg;
    EXPECT_EQ(P(edit::Start), C.Start) << "L" << C.Arg;
  }
}

TEST_F(Blocks, Search_By_Column) {
  struct Case {
    int Idx;
    const char* Arg;
    int From, Found;  // -1: "Not found !"; -2: no search at all
  } const Cases[] = {
      {0, "R7", 0, 6},
      {0, "r3", 8, 2},         // wraps round
      {0, "R1", 0, -1},        // only the current step matches
      {0, "R7XXXXXXXX", 0, 6}, // cut to the field's 8 characters: "R7XXXXXX" is not R7
      {2, "4A", 0, 5},         // location code 25
      {2, "4A", 5, -1},
      {2, "6A", 0, -1},
      {2, "", 0, -1},
      {3, "5", 0, 4},
      {3, "2000", 0, -1},
      {3, "", 0, -1},
      {4, "3", 5, 1},
      {5, "L", 0, 7},
      {5, "", 0, -1},
      {8, "250", 0, 8},
      {9, "5", 0, 1},
      {10, "100", 0, -1},
      {11, "M", 0, 9},
      {11, "X", 0, -1},
      {13, "3", 0, 3},
      {14, "G", 0, 2},
      {1, "1K", 0, -2},
      {6, "1K", 0, -2},
      {7, "1K", 0, -2},
      {12, "V", 0, -2},
  };
  for (const auto& C : Cases) {
    Prep(10, C.From);
    Step(5).Sts.Loc = 25;
    Step(7).Sts.Mode = 1;
    Step(8).Delay = 250;
    Step(9).Sts.Mask = 1;
    Step(3).Attr.Scale = 3;
    Step(2).Guard[0] = 44;
    if (std::string(C.Arg) == "R7XXXXXXXX") std::memcpy(Step(6).Part_No, "R7XXXXXX", 9);
    edit::Idx = C.Idx;
    if (C.Found == -1) Keys({'x'});
    const int R = Search_Item(C.Arg);
    EXPECT_EQ(R, C.Found >= 0 ? 1 : 0) << C.Idx << " " << C.Arg;
    EXPECT_EQ(P(edit::Cur), C.Found >= 0 ? C.Found : C.From) << C.Idx << " " << C.Arg;
    EXPECT_EQ(Said("Not found !\a"), C.Found == -1) << C.Idx << " " << C.Arg;
  }
}

TEST_F(Blocks, Change_By_Column) {
  struct Case {
    int Idx;
    const char* Arg;
    bool Valid;
    const char* Field;  // which member to read back
    int First, Last;    // 0-based steps that must hold Want
    int Want;
  } const Cases[] = {
      {8, " 10 5 20", true, "Delay", 4, 9, 20},
      {8, "5 10 10000", false, "Delay", 0, 0, 0},
      {9, "1 3 200", true, "Tol_Hi", 0, 2, 200},
      {9, "1 3 201", false, "Tol_Hi", 0, 0, 5},
      {10, "1 2 0", true, "Tol_Low", 0, 1, 0},
      {10, "1 2 100", false, "Tol_Low", 0, 0, 5},
      {3, "2 2 1024", true, "Pin1", 1, 1, 1024},
      {3, "2 2 0", false, "Pin1", 1, 1, 2},
      {4, "1 1", false, "Pin2", 0, 0, 2},
      {13, "1 4 8", true, "Scale", 0, 3, 8},
      {13, "1 4 9", false, "Scale", 0, 0, 1},
      {13, "1 4 0", false, "Scale", 0, 0, 1},
      {2, "1 2 3a", true, "Loc", 0, 1, 17},
      {2, "1 2 9A", false, "Loc", 0, 0, 0},
      {5, "3 4 D", true, "Mode", 2, 3, 3},
      {5, "3 4 QQ", false, "Mode", 2, 2, 0},
      {11, "1 2 M", true, "Mask", 0, 1, 1},
      {11, "1 2 X", false, "Mask", 0, 0, 0},
      {12, "1 5 X", false, "Flag", 0, 4, 0},
      {12, "1 5 vx", true, "Flag", 0, 4, 1},
      {12, "2 2 P", true, "Flag", 1, 1, 3},
  };
  auto Member = [](const S_DATA& S, const std::string& F) -> int {
    if (F == "Delay") return S.Delay;
    if (F == "Tol_Hi") return S.Tol_Hi;
    if (F == "Tol_Low") return S.Tol_Low;
    if (F == "Pin1") return S.Pin1;
    if (F == "Pin2") return S.Pin2;
    if (F == "Scale") return S.Attr.Scale;
    if (F == "Loc") return S.Sts.Loc;
    if (F == "Mode") return S.Sts.Mode;
    if (F == "Mask") return S.Sts.Mask;
    return S.Sts.Flag;
  };
  for (const auto& C : Cases) {
    Prep(10);
    edit::Idx = C.Idx;
    std::vector<S_DATA> Before;
    for (int i = 0; i < 10; ++i) Before.push_back(Step(i));
    EXPECT_EQ(Change_Item(C.Arg), C.Valid ? 1 : 0) << C.Idx << " " << C.Arg;
    for (int i = C.First; i <= C.Last; ++i) EXPECT_EQ(Member(Step(i), C.Field), C.Want) << C.Idx << " " << C.Arg;
    if (!C.Valid) {
      for (int i = 0; i < 10; ++i) EXPECT_EQ(std::memcmp(&Before[i], &Step(i), sizeof(S_DATA)), 0) << C.Arg;
    }
    if (C.Valid && C.First > 0) {
      EXPECT_EQ(std::memcmp(&Before[0], &Step(0), sizeof(S_DATA)), 0) << C.Arg;
    }
    // Whether or not the value was valid the program is changed; no message.
    EXPECT_EQ(edit::Chg_Block, 1);
    EXPECT_EQ(File_Be_Saved, 0);
    EXPECT_TRUE(plat::Recorded_Msgs().empty());
  }
}

TEST_F(Blocks, Change_Part_Numbers_Masks_And_Ranges) {
  Prep(5);
  edit::Idx = 0;
  EXPECT_EQ(Change_Item("2 3 longpartnumber"), 1);
  EXPECT_STREQ(Step(1).Part_No, "LONGPART");  // cut to the field
  EXPECT_STREQ(Step(2).Part_No, "LONGPART");
  EXPECT_STREQ(Step(3).Part_No, "R4");
  edit::Idx = 11;
  EXPECT_EQ(Change_Item("1 3 M"), 1);
  EXPECT_EQ(Change_Item("2 3"), 1);  // no word unmasks
  EXPECT_EQ(Step(0).Sts.Mask, 1);
  EXPECT_EQ(Step(1).Sts.Mask, 0);
  // A step range outside the program, or without both numbers: nothing at all.
  for (const char* Arg : {"0 2 M", "4 6 M", "3", "", "x 2 M"}) {
    Prep(5);
    edit::Idx = 11;
    EXPECT_EQ(Change_Item(Arg), 0) << Arg;
    EXPECT_EQ(edit::Chg_Block, 0) << Arg;
    EXPECT_EQ(File_Be_Saved, 1) << Arg;
  }
  // The fields that cannot be changed return at once.
  for (int F : {1, 6, 7, 14}) {
    Prep(5);
    edit::Idx = F;
    EXPECT_EQ(Change_Item("1 2 3"), 0);
    EXPECT_EQ(edit::Chg_Block, 0);
  }
}

TEST_F(Blocks, Command_Line_Letters) {
  EXPECT_EQ(Is_Dig_Fmt(3), 1);
  EXPECT_EQ(Is_Dig_Fmt(13), 6);
  EXPECT_EQ(Is_Dig_Fmt(5), 0);
  EXPECT_EQ(Is_Test_Flag('P'), 3);
  EXPECT_EQ(Is_Test_Flag('C'), 0);
  EXPECT_EQ(Is_Test_Flag(0), 0);
  // Alt-/ before any command: "Error Command !".
  Prep(20, 2);
  edit::Str[0] = 0;
  Keys({'x'});
  Command_Line(1);
  EXPECT_TRUE(Said("Error Command !\a"));
  // A typed line is upper-cased and kept; Alt-/ runs it again.
  Prep(20, 2);
  edit::Idx = 0;
  Text_Keys("sr5\r");
  Command_Line(0);
  EXPECT_STREQ(edit::Str, "SR5");
  EXPECT_EQ(P(edit::Cur), 4);
  Go(0);
  Command_Line(1);
  EXPECT_EQ(P(edit::Cur), 4);
  // ESC leaves the line without running it.
  Prep(20, 2);
  plat::Kbd_Script({'l', '9', K_ESC});
  Command_Line(0);
  EXPECT_EQ(P(edit::Cur), 2);
  // An unknown letter.
  Prep(20, 2);
  Keys({K_CTRL_F5});
  Text_Keys("x\r");
  Keys({'x'});
  Command_Line(0);
  EXPECT_TRUE(Said("Error Command !\a"));
}

TEST_F(Blocks, Command_Line_In_The_Editor_Redraws_After_A_Change) {
  Program(30);
  // ESC, "C 1 20 77" on the delay column (Debug mode, field 8).
  std::vector<int> K = {K_ESC, K_CTRL_F5};
  Type(K, "l25\r");
  Keys(K);
  Then([] {
    EXPECT_EQ(P(edit::Cur), 24);
    EXPECT_EQ(P(edit::Start), 12);
  });
  K = {K_CTRL_HOME, K_HOME};
  for (int i = 0; i < 8; ++i) K.push_back(K_TAB);
  K.insert(K.end(), {K_ESC, K_CTRL_F5});
  Type(K, "c 1 20 77\r");
  Keys(K);
  Then([] {
    EXPECT_EQ(Step(0).Delay, 77);
    EXPECT_EQ(Step(19).Delay, 77);
    EXPECT_EQ(Step(20).Delay, 0);
    EXPECT_EQ(Text(58, 4 + 17, 4), "77  ");  // the whole table shows the change
  });
  Open(1);
}

TEST_F(Blocks, Alt_F4_Clears_Repeat_Average_And_Stray_Only_With_Ctrl_Held) {
  for (unsigned char Shift : {0x00, 0x04, 0x08}) {
    Program(2);
    Step(1).Rep = 4;
    Step(1).Avg = 3;
    Step(1).Stray_Val = 2e-12f;
    plat::Kbd_Put_Code(K_ALT_F4, Shift);  // the shift byte that goes with the key
    Open(0);
    const bool Cleared = Shift == 0x04;
    EXPECT_EQ(Step(1).Rep, Cleared ? 0 : 4) << int(Shift);
    EXPECT_EQ(Step(1).Avg, Cleared ? 0 : 3) << int(Shift);
    EXPECT_EQ(Step(1).Stray_Val == 0.0f, Cleared) << int(Shift);
  }
}

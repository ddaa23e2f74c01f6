// The step editor's screen, cursor and single-step commands.
#include <cstring>
#include <string>
#include <vector>

#include "edit/step_editor.h"
#include "edit/step_fields.h"
#include "editor_fixture.h"
#include "platform/graphics.h"
#include "platform/messages.h"
#include "report/step_line.h"
#include "support/test_env.h"
#include "ui/printer.h"

using edit_test::Editor;

namespace {
// A single byte, so the sign takes one screen column and the text after it stays at its expected
// place.
const std::string OHM = "\xEA";

// Step indexes count from 0 while the screen numbers from 1: Cur_Pos() 1 is the row that shows
// "0002".
int Cur_Pos() { return edit::Pos(edit::Cur); }
int Start_Pos() { return edit::Pos(edit::Start); }

// Looks through everything recorded so far, so a test that asks twice for the same entry has to
// clear the record in between.
bool Said_Entry(int Entry) {
  for (const auto& M : plat::Recorded_Msgs())
    if (M.Entry == Entry) return true;
  return false;
}
}  // namespace

TEST_F(Editor, Step_Line_Fields_At_Their_Columns) {
  Program(3);
  S_DATA& P = Step(1);
  std::memcpy(P.Part_No, "U1234567", 9);
  P.Sts.Mode = 21;  // PHO: the flag list is "CENP"
  // These settings make the end of the line, "M E 4 G": Mask gives M, Flag 1 the second letter of
  // "CENP", Scale the 4 and the guard pin the G. Err 1 puts the '+' in front of the step number.
  P.Sts.Flag = 1;
  P.Sts.Err = 1;
  P.Sts.Mask = 1;
  P.Guard[0] = 7;
  P.Delay = 250;
  P.Tol_Hi = 120;
  P.Tol_Low = 9;
  P.Attr.Scale = 4;
  P.Pin1 = 1024;
  P.Pin2 = 3;
  S_DATA& Z = Step(2);
  Z.Sts.Mode = 4;
  // The value 510 prints as "5.100 V", so one unit is 10 mV. It is written through the Zen member,
  // and the whole value is then copied to Std, because the type 1 line prints both.
  Z.Act.Zen.V_zen = 510;
  Z.Std = Z.Act;
  // With the fixture's location type 4 (eight columns to a row), 11 is 8 + 3: second row, third
  // column, printed as "B3".
  Z.Sts.Loc = 11;
  struct Case {
    int Step, Type;
    std::string Want;
  };
  const Case Cases[] = {
      {0, 0, " 0001 R1       1.000K" + OHM + "    1    2    "},
      {0, 1, " 0001 R1       1.000K" + OHM + "    1    2      R 1.000K" + OHM + "       0 0    5   5       1  "},
      {1, 1, "+0002 U1234567 2.000KV    1024 3    PHO 2.000KV       0 250  120 9   M E 4 G"},
      {2, 1, " 0003 R3       5.100 V B3 3    4    ZEN 5.100 V       0 0    5   5       1  "},
  };
  for (const auto& C : Cases) {
    // Blanking the row first means that the check for a space behind the line sees what this call
    // wrote and not the rest of the case before. The fill value has the colour in its high byte
    // and the character in its low byte.
    Clear_Scr(0, 4, 79, 4, 0x07 * 256 + ' ');
    Locate(2, 4);
    Set_Attrib(0x1F);
    Print_Step_Data(&Step(C.Step), C.Step, C.Type);
    EXPECT_EQ(Text(2, 4, static_cast<int>(C.Want.size())), C.Want) << C.Step << "/" << C.Type;
    EXPECT_EQ(Ch(2 + static_cast<int>(C.Want.size()), 4), ' ');
  }
  // The Debug line reaches column 77 (guard) and the fields start at their columns.
  EXPECT_EQ(Ch(77, 4), ' ');
  EXPECT_EQ(edit::Idx_Col[14], 77);
}

TEST_F(Editor, Opens_With_The_Default_Step_Of_An_Empty_Program) {
  Program(0);
  // The check is queued here and runs inside Open below, when the editor reads its next key.
  // Whatever it captures by reference must therefore still exist while Open runs.
  Then([&] {
    EXPECT_EQ(Text(3, 4, 4), "0001");
    EXPECT_EQ(Text(74, 0, 4), "0000");
    EXPECT_EQ(Text(19, 0, 10), "NONAME.ICT");
  });
  Keys({K_CTRL_BKSP});
  Then([&] { EXPECT_EQ(::Setup.Brd.Steps, 0); });
  // The default step on the screen is not counted yet. The insertion makes it step 1 and puts the
  // new one behind it, so the count goes from 0 straight to 2.
  Keys({K_CTRL_F1});
  Then([&] {
    EXPECT_EQ(::Setup.Brd.Steps, 2);
    EXPECT_EQ(Cur_Pos(), 1);
    EXPECT_EQ(Text(3, 5, 4), "0002");
    EXPECT_EQ(Text(74, 0, 4), "0002");
    EXPECT_EQ(File_Be_Saved, 0);
  });
  Open(0);
}

TEST_F(Editor, Enter_After_The_Last_Field_Of_The_Last_Step_Appends_An_Inheriting_Step) {
  Program(2);
  S_DATA& L = Step(1);
  std::snprintf(L.Part_No, sizeof L.Part_No, "C7");
  L.Sts.Mode = 2;
  L.Sts.Loc = 3;
  L.Pin1 = 5;
  L.Pin2 = 6;
  L.Delay = 33;
  L.Attr.Scale = 4;
  L.Guard[0] = 9;
  // Mode 0 has five fields, 0 to 4. Down reaches the last step, four Enters reach field 4, and the
  // fifth goes past it and appends.
  Keys({K_DOWN, K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER});
  Then([&] {
    EXPECT_EQ(Cur_Pos(), 2);
    EXPECT_EQ(edit::Idx, 0);
  });
  Open(0);
  ASSERT_EQ(::Setup.Brd.Steps, 3);
  const S_DATA& N = Step(2);
  EXPECT_STREQ(N.Part_No, "C7");
  EXPECT_EQ(N.Sts.Mode, 2);
  EXPECT_EQ(N.Sts.Loc, 3);
  EXPECT_EQ(N.Pin1, 5);
  EXPECT_EQ(N.Pin2, 6);
  // Name, type, location and pins carry over from the step before, while the delay, scale, guard
  // and value start afresh.
  EXPECT_EQ(N.Delay, 0);
  EXPECT_EQ(N.Attr.Scale, 1);
  EXPECT_EQ(N.Guard[0], 0);
  EXPECT_EQ(N.Act.Val, 0.0f);
  EXPECT_EQ(Step_Head[3], nullptr);
}

TEST_F(Editor, Paging_And_Jumps) {
  struct Case {
    int Steps;
    std::vector<int> Keys;
    int Start, Cur;
  };
  // The table has 18 rows and a page key moves by 17, so one row stays in view. The start stops at
  // 0 and at Steps - 18: with 40 steps, Down and two PgDn take it 0, 17, then 22 instead of 34,
  // and the cursor keeps its row, 22 + 1 = 23. Twenty Downs end on step index 20 in the bottom
  // row, which puts the start at 20 - 17 = 3.
  std::vector<int> Twenty_Downs(20, K_DOWN);
  const Case Cases[] = {
      {18, {K_PGDN}, 0, 0},
      {19, {K_PGDN}, 1, 1},
      {40, {K_CTRL_END}, 22, 39},
      {40, {K_DOWN, K_PGDN, K_PGDN}, 22, 23},
      {40, {K_CTRL_END, K_PGUP}, 5, 22},
      {40, {K_CTRL_END, K_PGUP, K_PGUP, K_PGUP}, 0, 17},
      {40, {K_CTRL_PGDN}, 0, 17},
      {10, {K_CTRL_PGDN}, 0, 9},
      {40, {K_CTRL_END, K_CTRL_PGUP}, 22, 22},
      {40, {K_CTRL_END, K_CTRL_HOME}, 0, 0},
      {40, Twenty_Downs, 3, 20},
      {40, {K_UP, K_UP}, 0, 0},
      {3, {K_DOWN, K_DOWN, K_DOWN, K_DOWN}, 0, 2},
  };
  for (const auto& C : Cases) {
    Program(C.Steps);
    Keys(C.Keys);
    Then([&] {
      EXPECT_EQ(Start_Pos(), C.Start) << C.Steps << " steps, " << C.Keys.size() << " keys";
      EXPECT_EQ(Cur_Pos(), C.Cur) << C.Steps << " steps, " << C.Keys.size() << " keys";
      char Want[16];
      std::snprintf(Want, sizeof Want, "%04d", C.Start + 1);
      EXPECT_EQ(Text(3, 4, 4), Want);
    });
    Open(0);
  }
}

TEST_F(Editor, Down_From_The_Bottom_Row_Scrolls_Without_A_Full_Redraw) {
  Program(40);
  // Seventeen Downs put the cursor on the bottom row, screen row 21, without scrolling. The draw
  // counter is read there, so the next Down is the first key that has to scroll.
  std::vector<int> K(17, K_DOWN);
  Keys(K);
  long Before = 0;
  Then([&] { Before = edit::Table_Draws; });
  Keys({K_DOWN});
  Then([&] {
    EXPECT_EQ(edit::Table_Draws, Before);
    EXPECT_EQ(Start_Pos(), 1);
    EXPECT_EQ(Text(3, 21, 4), "0019");
    EXPECT_EQ(Text(3, 4, 4), "0002");
  });
  // Seventeen of these 18 Ups climb from the bottom row to the top one, and the last scrolls the
  // table back to step 1.
  Keys({K_UP, K_UP, K_UP, K_UP, K_UP, K_UP, K_UP, K_UP, K_UP, K_UP, K_UP, K_UP, K_UP, K_UP, K_UP, K_UP, K_UP,
        K_UP});
  Then([&] {
    EXPECT_EQ(edit::Table_Draws, Before);
    EXPECT_EQ(Start_Pos(), 0);
    EXPECT_EQ(Text(3, 4, 4), "0001");
    EXPECT_EQ(Text(3, 21, 4), "0018");
  });
  Open(0);
}

TEST_F(Editor, Alt_S_Switches_Mode_And_Keeps_The_Field_Within_It) {
  Program(3);
  Keys({K_TAB, K_TAB, K_TAB, K_TAB, K_TAB, K_TAB, K_TAB, K_TAB, K_TAB});
  Then([&] {
    EXPECT_EQ(edit::Idx, 9);
    EXPECT_EQ(Text(38, 2, 2), "Tm");
  });
  // Field 9 does not exist in mode 0, so the index is pulled back to its last field, 4.
  Keys({K_ALT_S});
  Then([&] {
    EXPECT_EQ(edit::Idx, 4);
    EXPECT_EQ(edit::Scr_Mode, 0);
    EXPECT_EQ(edit::End_Idx, 5);
    EXPECT_EQ(Text(38, 2, 2), "  ");
    EXPECT_EQ(Text(38, 4, 4), "    ");  // the Debug part of the rows is gone
  });
  // From the last field Tab goes on to field 0 of the next step, and Shift-Tab takes the same way
  // back.
  Keys({K_TAB});
  Then([&] {
    EXPECT_EQ(edit::Idx, 0);
    EXPECT_EQ(Cur_Pos(), 1);
  });
  Keys({K_SHIFT_TAB});
  Then([&] {
    EXPECT_EQ(edit::Idx, 4);
    EXPECT_EQ(Cur_Pos(), 0);
  });
  Open(1);
}

TEST_F(Editor, Field_Index_Wraps_At_The_Ends_Of_The_Program) {
  Program(2);
  // There is no step before the first, so the field wraps to 4 and the cursor stays on its step.
  Keys({K_SHIFT_TAB});
  Then([&] {
    EXPECT_EQ(edit::Idx, 4);
    EXPECT_EQ(Cur_Pos(), 0);
  });
  // On the last step Tab goes from field 4 to field 0 of the same step. Unlike Enter it appends
  // nothing, so the count stays 2.
  Keys({K_DOWN, K_TAB});
  Then([&] {
    EXPECT_EQ(edit::Idx, 0);
    EXPECT_EQ(Cur_Pos(), 1);
    EXPECT_EQ(::Setup.Brd.Steps, 2);
  });
  Keys({K_END});
  Then([&] { EXPECT_EQ(edit::Idx, 4); });
  Keys({K_HOME});
  Then([&] { EXPECT_EQ(edit::Idx, 0); });
  Open(0);
}

TEST_F(Editor, Search_Fail_Finds_Failed_Steps_Both_Ways) {
  Program(60);
  Step(3).Sts.Err = 2;
  Step(45).Sts.Err = 1;
  Keys({K_CTRL_RIGHT});
  Then([&] {
    EXPECT_EQ(Cur_Pos(), 3);
    EXPECT_EQ(Start_Pos(), 0);  // visible: the page stays
    EXPECT_EQ(Ch(2, 7), '-');
  });
  // Step index 45 is off the page, and a table starting there would run past the end, so the start
  // is 60 - 18 = 42.
  Keys({K_CTRL_RIGHT});
  Then([&] {
    EXPECT_EQ(Cur_Pos(), 45);
    EXPECT_EQ(Start_Pos(), 42);  // in the last 17 steps: the last page
  });
  // No failed step follows, so the cursor stays where it is instead of starting over from the top.
  Keys({K_CTRL_RIGHT});
  Then([&] { EXPECT_EQ(Cur_Pos(), 45); });
  // Index 3 lies above the page and has enough steps after it, so it becomes the top row.
  Keys({K_CTRL_LEFT});
  Then([&] {
    EXPECT_EQ(Cur_Pos(), 3);
    EXPECT_EQ(Start_Pos(), 3);
  });
  Keys({K_CTRL_LEFT});
  Then([&] { EXPECT_EQ(Cur_Pos(), 3); });
  Open(0);
}

TEST_F(Editor, Insert_And_Delete_Single_Steps) {
  Program(5);
  // The new step goes behind the cursor's step, index 2, and takes its name R3 but not its value.
  // R4 moves to index 4, the last row is renumbered to "0006", and the null that ends Step_Head
  // moves up with the list.
  Keys({K_DOWN, K_DOWN, K_CTRL_F1});
  Then([&] {
    EXPECT_EQ(::Setup.Brd.Steps, 6);
    EXPECT_EQ(Cur_Pos(), 3);
    EXPECT_STREQ(Step(3).Part_No, "R3");
    EXPECT_EQ(Step(3).Act.Val, 0.0f);
    EXPECT_STREQ(Step(4).Part_No, "R4");
    EXPECT_EQ(Text(3, 9, 4), "0006");
    EXPECT_EQ(Step_Head[6], nullptr);
  });
  Keys({K_CTRL_BKSP});
  Then([&] {
    EXPECT_EQ(::Setup.Brd.Steps, 5);
    EXPECT_STREQ(Step(3).Part_No, "R4");
    EXPECT_EQ(Text(8, 7, 2), "R4");
    EXPECT_EQ(Step_Head[5], nullptr);
  });
  // Deleting the last step leaves the cursor nothing to stand on at index 4, so it and the tail
  // move back to 3.
  Keys({K_CTRL_END, K_CTRL_BKSP});
  Then([&] {
    EXPECT_EQ(::Setup.Brd.Steps, 4);
    EXPECT_EQ(Cur_Pos(), 3);
    EXPECT_EQ(edit::Pos(edit::Tail), 3);
    EXPECT_EQ(Text(2, 8, 10), std::string(10, ' '));  // the row of the deleted step is blank
  });
  Open(0);
}

TEST_F(Editor, The_Deleted_Last_Step_Of_One_Is_Reset_And_Kept) {
  Program(1);
  Keys({K_CTRL_BKSP});
  Then([&] {
    // The count drops to 0, yet Step_Head[0] must still point to a record, since the editor shows
    // a default step even for an empty program.
    EXPECT_EQ(::Setup.Brd.Steps, 0);
    EXPECT_EQ(Step(0).Sts.Mode, 27);
    EXPECT_EQ(Step(0).Part_No[0], 0);
    EXPECT_EQ(Step_Head[1], nullptr);
  });
  Open(0);
}

TEST_F(Editor, Insert_Beyond_2048_Steps_Is_Refused) {
  Program(2048);
  // The 'x' stands between the refused insertion and the F4 that Open adds, so that F4 is not the
  // key that meets the message.
  Keys({K_CTRL_END, K_CTRL_F1, 'x'});
  Then([&] {
    EXPECT_EQ(::Setup.Brd.Steps, 2048);
    EXPECT_TRUE(Said_Entry(26));
  });
  Open(0);
}

TEST_F(Editor, F8_Swaps_The_Pins) {
  Program(2);
  Keys({K_F8});
  Open(0);
  EXPECT_EQ(Step(0).Pin1, 2);
  EXPECT_EQ(Step(0).Pin2, 1);
  // Program set this flag to 1, so 0 shows that the swap marked the program as changed.
  EXPECT_EQ(File_Be_Saved, 0);
}

TEST_F(Editor, F3_Saves_Under_A_New_Name_And_Leaves) {
  Program(3);
  Keys({K_F3, K_CTRL_F5});
  Text_Keys("NEW.ICT\r");
  // A new file brings one question, answered here; a name that exists is asked about twice, as the
  // F2 test shows.
  Keys({'y'});
  Create_Edit_Frame(0);  // F3 leaves by itself
  EXPECT_STREQ(::Setup.Sys.Filename, "NEW.ICT");
  EXPECT_TRUE(tev_test::File_Exists("NEW.ICT"));
}

TEST_F(Editor, F2_Asks_Before_Overwriting_And_N_Writes_Nothing) {
  Program(3);
  tev_test::Write_File("OLD.ICT", "keep");
  Keys({K_F2, K_CTRL_F5});
  Text_Keys("OLD.ICT\r");
  // Refusing at the first question must already leave the file alone. The second round accepts the
  // overwriting and refuses the writing, which also has to keep the old contents and the program's
  // own name.
  Keys({'n'});
  Then([&] { EXPECT_EQ(tev_test::Read_File("OLD.ICT"), "keep"); });
  Keys({K_F2, K_CTRL_F5});
  Text_Keys("OLD.ICT\r");
  Keys({'Y', 'N'});  // overwrite yes, write no
  Open(0);
  EXPECT_EQ(tev_test::Read_File("OLD.ICT"), "keep");
  EXPECT_STREQ(::Setup.Sys.Filename, "NONAME.ICT");
}

TEST_F(Editor, Help_Shows_Two_Pages_Until_Esc) {
  Program(1);
  Keys({K_F1});
  Then([&] {
    EXPECT_EQ(Text(7, 4, 22), "Cursor Control Command");
    EXPECT_EQ(Text(7, 6, 3), "TAB");
    EXPECT_EQ(Text(19, 6, 10), "Word right");
    EXPECT_EQ(At(7, 6), 0x74);
    EXPECT_EQ(Text(41, 20, 5), "Alt-M");
  });
  Keys({'x'});
  Then([&] {
    EXPECT_EQ(Text(7, 6, 5), "Alt-Z");
    EXPECT_EQ(Text(7, 12, 3), "ESC");
    // The second page has nothing at this place, so blanks show that the first page's right column
    // was wiped.
    EXPECT_EQ(Text(41, 6, 7), "       ");
  });
  Keys({'x'});
  Then([&] { EXPECT_EQ(Text(7, 6, 3), "TAB"); });
  Keys({K_ESC});
  Then([&] { EXPECT_EQ(Text(3, 4, 4), "0001"); });
  Open(0);
}

TEST_F(Editor, F9_Shows_The_Histogram_And_The_Cursor_Follows_The_Step_Shown_Last) {
  // 30 steps; F9 on step 1, two steps on in the view (PgDn), Esc: the cursor is
  // on step 3 and the table is drawn again from the first step.
  Program(30);
  bool Graphics = false;
  Keys({K_F9});
  // Sampled while the histogram is up, because the view is gone again by the time Open returns.
  Then([&] { Graphics = plat::Gfx_Active(); });
  Keys({K_PGDN, K_PGDN, K_ESC});
  Then([&] {
    EXPECT_FALSE(plat::Gfx_Active());
    EXPECT_EQ(Cur_Pos(), 2);
    EXPECT_EQ(Text(3, 4, 4), "0001");
    EXPECT_EQ(Text(3, 6, 4), "0003");
  });
  // From the last step, PgUp 20 times: step 10 lies before the table, which then starts there.
  Keys({K_CTRL_END, K_F9});
  // From index 29, twenty PgUps lead to index 9. The table had started at 30 - 18 = 12, so the
  // step is out of view and becomes the top row.
  std::vector<int> Up(20, K_PGUP);
  Up.push_back(K_ESC);
  Keys(Up);
  Then([&] {
    EXPECT_EQ(Cur_Pos(), 9);
    EXPECT_EQ(Text(3, 4, 4), "0010");
  });
  Open(0);
  EXPECT_TRUE(Graphics);
}

TEST_F(Editor, Keys_Without_The_Card_Say_So) {
  // Without the measurement card Ctrl-A says so (comment entry 9).
  plat::Clear_Recorded_Msgs();
  Keys({K_CTRL_A, 'x'});
  Open(0);
  EXPECT_TRUE(Said_Entry(9));
  // So do the page and whole-program tests.
  for (int K : {K_ALT_P, K_ALT_A}) {
    // Without this, the entry recorded for the key before would satisfy the check.
    plat::Clear_Recorded_Msgs();
    Keys({K, 'x'});
    Open(0);
    EXPECT_TRUE(Said_Entry(9));
  }
}

// After every key the table rows equal a full redraw of the same state.
namespace {
// Keeps the first difference found, with the number of the key that caused it, since later ones
// may just follow from it.
std::string First_Stale;
int Keys_Checked = 0;
void Compare_With_Full_Redraw() {
  unsigned char* Page = plat::Shown_Page();
  // 80 columns by 25 rows, with two bytes for each place. The copy is needed because Change_Scr
  // draws over the very page under test.
  std::vector<unsigned char> Shown(Page, Page + 4000);
  Change_Scr();
  // Covers the column headings in row 2 down to the last table row. Once a difference is known the
  // rows are skipped, but the redraw and the count go on.
  for (int R = 2; R <= 21 && First_Stale.empty(); ++R)
    for (int C = 0; C < 80; ++C) {
      const int O = (R * 80 + C) * 2;
      // The second byte is the colour, so a wrong highlight counts as a difference even where the
      // character is right.
      if (Shown[O] != Page[O] || Shown[O + 1] != Page[O + 1]) {
        First_Stale = "key " + std::to_string(Keys_Checked) + ": row " + std::to_string(R) + " col " +
                      std::to_string(C) + " shows '" + static_cast<char>(Shown[O]) + "' not '" +
                      static_cast<char>(Page[O]) + "'";
        break;
      }
    }
  // Puts back what the key itself had drawn. Otherwise each full redraw would repair stale rows,
  // and an error that builds up over several keys would not be seen.
  std::memcpy(Page, Shown.data(), Shown.size());
  ++Keys_Checked;
}
}  // namespace

TEST_F(Editor, Every_Key_Leaves_The_Rows_As_A_Full_Redraw_Would) {
  // Long enough for jumps far outside the page: the failed steps at 700 and 1500 are the targets
  // of the Ctrl-Right and Ctrl-Left keys below.
  Program(2000);
  Step(700).Sts.Err = 1;
  Step(1500).Sts.Err = 3;
  First_Stale.clear();
  Keys_Checked = 0;
  Set_Editor_Key_Hook(Compare_With_Full_Redraw);
  std::vector<int> K;
  auto Add = [&K](std::initializer_list<int> L, int Times = 1) {
    for (int i = 0; i < Times; ++i) K.insert(K.end(), L);
  };
  // Hides the fixture's Type, which does not put Ctrl-F5 before the text.
  auto Type = [&K](const std::string& S) {
    K.push_back(K_CTRL_F5);
    for (char C : S) K.push_back(static_cast<unsigned char>(C));
  };
  // The first 17 Downs stay within the page and the other 8 scroll. The 20 Ups then cross the page
  // and scroll back by 3, so both directions are compared row by row.
  Add({K_DOWN}, 25);
  Add({K_UP}, 20);
  Add({K_PGDN}, 3);
  Add({K_PGUP});
  Add({K_TAB});
  Type("4.7k");
  Add({K_DOWN});  // the edited value shows in the row it left
  Type("33n");
  Add({K_UP});
  Add({K_TAB});
  Type("b3");
  Add({K_DOWN}, 17);  // from an edited field straight into a scroll
  Add({K_TAB});
  Type("77");
  Add({K_UP}, 19);
  // The first delete takes away the step just inserted, the second one that was there before.
  Add({K_CTRL_F1});
  Add({K_CTRL_BKSP});
  Add({K_CTRL_BKSP});
  Add({K_F8});
  Add({K_CTRL_RIGHT});
  Add({K_CTRL_RIGHT});
  Add({K_CTRL_LEFT});
  Add({K_CTRL_PGDN});
  Add({K_CTRL_PGUP});
  // Switches to mode 1, whose longer rows get the same scrolling and typing.
  Add({K_ALT_S});
  Add({K_DOWN}, 20);
  Add({K_TAB}, 6);
  Type("2.2m");
  Add({K_DOWN});
  Add({K_TAB}, 2);
  Type("12");
  Add({K_RIGHT});
  Type("150");
  Add({K_TAB}, 2);
  Add({'m'});
  Add({K_UP});
  Add({K_CTRL_END});
  Add({K_ENTER}, 15);  // appends a step after the last
  Add({K_CTRL_BKSP});
  Add({K_ALT_S});
  Add({K_PGUP}, 3);
  Add({K_CTRL_HOME});
  // Blocks: rows scrolled into and out of a marked block, copy, move, delete.
  Add({K_DOWN}, 3);
  Add({K_ALT_L});
  Add({K_DOWN}, 5);
  Add({K_ALT_L});
  // More Downs than the table has rows, so the marked rows leave at the top, and the 30 Ups bring
  // them back in.
  Add({K_DOWN}, 25);
  Add({K_UP}, 30);
  Add({K_ALT_Z});
  Add({K_DOWN}, 40);
  Add({K_ALT_M});
  Add({K_UP}, 2);
  Add({K_ALT_L});
  Add({K_DOWN}, 2);
  Add({K_ALT_L});
  Add({K_CTRL_BKSP});
  Add({K_ALT_D});
  // The typed commands come last because of the change: once each key redraws the whole table,
  // rows left stale by a partial update could no longer show up.
  K.push_back(K_ESC);
  Type("l1500\r");
  K.push_back(K_ESC);
  Type("c 1 30 m\r");  // a change: the table is redrawn after every key from now on
  Add({K_DOWN}, 3);
  // 200 pages of 17 steps are more than the program holds, so many of these keys press against its
  // end.
  Add({K_PGDN}, 200);
  Keys(K);
  Open(0);
  EXPECT_EQ(First_Stale, "");
  // An empty First_Stale proves nothing if the hook hardly ran, so the number of compared keys is
  // checked too.
  EXPECT_GT(Keys_Checked, 300);
}

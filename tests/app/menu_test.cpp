// The menu bar: layout, the keys inside a menu, the command table, the
// password key, and text files with too few or too many titles and items.
#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/font_file.h"
#include "app/menu_bar.h"
#include "edit/sorting.h"
#include "app/screen_text.h"
#include "edit/password.h"
#include "learn/auto_learn.h"
#include "learn/mask_stray.h"
#include "report/statistics.h"
#include "model/program.h"
#include "report/statis_chart.h"
#include "shell_fixture.h"
#include "ui/video.h"

namespace app_test {
namespace {

using tev_test::Write_File;

// The menu whose pull-down is open, from the highlighted title on row 0
// (-1: none), and the highlighted item row.
int Open_Menu() {
  for (int I = 0; I < Menu_Bar_Count(Menu_Bar); ++I) {
    const TITLE& T = Menu_Bar[I].Title;
    if (plat::Shown_Page()[(T.Col * 2) + 1] != Tev.Mu_Bar && Menu_Bar[I].Frame.Mem_Ptr) return I;
  }
  return -1;
}
int Highlighted_Item() {
  int M = Open_Menu();
  if (M < 0) return -1;
  const WIN& F = Menu_Bar[M].Frame;
  for (int K = 0; K < Menu_Bar[M].Body.Item_No; ++K)
    if (plat::Shown_Page()[((F.St_Y + 1 + K) * 80 + F.St_X + 1) * 2 + 1] != (F.Color & 0xFF)) return K;
  return -1;
}

class Menus : public Shell {};

TEST_F(Menus, Titles_Start_At_Column_3_With_Equal_Gaps) {
  // The titles of data/USA.FON, 58 characters with their "&": (70 - 58) / 7 = 1.
  struct Title {
    const char* Messg;
    int Col;
  } const Bar[] = {{"&File", 3},         {"&Edit", 9},          {"&Learn", 15}, {"&Print", 22},
                   {"&Statistics", 29},  {"&Diagnostics", 41},  {"&Config", 54}, {"&Other", 62}};
  Start();
  for (int I = 0; I < 8; ++I) {
    ASSERT_NE(Menu_Bar[I].Title.Messg, nullptr) << I;
    EXPECT_STREQ(Menu_Bar[I].Title.Messg, Bar[I].Messg) << I;
    EXPECT_EQ(Menu_Bar[I].Title.Col, Bar[I].Col) << Bar[I].Messg;
    EXPECT_EQ(Menu_Bar[I].Title.Row, 0) << Bar[I].Messg;
  }
  EXPECT_EQ(Menu_Bar[0].Body.Item_No, 7);
  EXPECT_EQ(Menu_Bar[5].Body.Item_No, 8);
}

TEST_F(Menus, The_Gap_Shares_Out_70_Columns_And_Truncates_Toward_Zero) {
  struct Case {
    const char* Why;
    const char* Titles;  // the [MAIN_MENU_BAR] lines
    std::vector<int> Cols;
  } const Cases[] = {
      {"46 characters: gap 3", "&File\n&Edit\n&Learn\n&Print\n&Stat\n&Diag\n&Config\n&Others\n",
       {3, 11, 19, 28, 37, 45, 53, 63}},
      {"two titles of 4 characters: gap 66", "&A\n&B\n", {3, 71}},
      {"75 characters: -5 / 7 is 0, not -1", "&AAAAAAAA\n&BBBBBBBB\n&CCCCCCCC\n&DDDDDDDD\n&EEEEEEEE\n"
       "&FFFFFFFF\n&GGGGGGGG\n&HHHHHHHHHHH\n", {3, 12, 21, 30, 39, 48, 57, 66}},
      {"84 characters: -14 / 7 is -2", "&AAAAAAAAAA\n&BBBBBBBBBB\n&CCCCCCCCCC\n&DDDDDDDDDD\n"
       "&EEEEEEEEEE\n&FFFFFFFFFF\n&GGGGGGGGGG\n&HHHHHH\n", {3, 12, 21, 30, 39, 48, 57, 66}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Why);
    Fresh();
    Write_File("T.FON", std::string("[MAIN_MENU_BAR]\n") + C.Titles + "NULL\n[END]\n");
    Start({"T.FON"});
    ASSERT_EQ(Menu_Bar_Count(Menu_Bar), static_cast<int>(C.Cols.size()));
    for (size_t I = 0; I < C.Cols.size(); ++I) EXPECT_EQ(Menu_Bar[I].Title.Col, C.Cols[I]) << I;
  }
}

TEST_F(Menus, Arrows_Wrap_Over_Items_And_Menus) {
  Start();
  struct Step {
    int Key, Menu, Item;
  } const Steps[] = {
      {K_UP, 0, 6},    {K_DOWN, 0, 0},  {K_LEFT, 7, 0},  {K_RIGHT, 0, 0}, {K_DOWN, 0, 1},
      {K_RIGHT, 1, 0}, {K_ALT_P, 3, 0}, {K_ALT_F, 0, 0}, {'s', 0, 1},     {'X', 0, 6},
  };
  Keys({K_F10});
  for (const auto& S : Steps) {
    Keys({S.Key});
    Then([&S] {
      EXPECT_EQ(Open_Menu(), S.Menu) << "after key " << S.Key;
      EXPECT_EQ(Highlighted_Item(), S.Item) << "after key " << S.Key;
    });
  }
  Keys({K_ESC, K_ALT_X, 'Y'});
  Main_Loop();
}

TEST_F(Menus, Every_Alt_Key_Opens_Its_Menu_And_F10_The_File_Menu) {
  Start();
  const int Keys_[] = {K_F10, K_ALT_F, K_ALT_E, K_ALT_L, K_ALT_P, K_ALT_S, K_ALT_D, K_ALT_C, K_ALT_O};
  const int Want[] = {0, 0, 1, 2, 3, 4, 5, 6, 7};
  for (int I = 0; I < 9; ++I) {
    Keys({Keys_[I]});
    Then([I, &Want] { EXPECT_EQ(Open_Menu(), Want[I]) << I; });
    Keys({K_ESC});
  }
  Keys({K_ALT_X, 'Y'});
  Main_Loop();
}

TEST_F(Menus, A_Hot_Letter_Only_Moves_The_Highlight_And_Enter_Runs_The_Command) {
  Start();
  Keys({K_ALT_C, 't'});
  Then([] {
    EXPECT_EQ(Highlighted_Item(), 2);
    EXPECT_FALSE(Screen_Has("\xAE Tolerance \xAF")) << "not run yet";
  });
  Keys({K_ENTER});
  Then([] { EXPECT_TRUE(Screen_Has("\xAE Tolerance \xAF")); });
  Keys({K_ESC});
  Then([] { EXPECT_EQ(Open_Menu(), 6) << "the dialog returns 0: the menu stays"; });
  Keys({K_ESC, K_ALT_X, 'Y'});
  Main_Loop();
}

TEST_F(Menus, Other_Stays_Open_And_Exit_Ends_Through_The_Menu) {
  Start();
  Keys({K_ALT_O, K_ENTER});
  Then([] { EXPECT_EQ(Open_Menu(), 7); });
  Keys({K_ALT_F, 'x', K_ENTER, 'Y'});
  Main_Loop();
  EXPECT_TRUE(tev_test::File_Exists("ICT.CNF"));
}

TEST_F(Menus, Every_Command_Of_The_Table_Answers) {
  // Each unbuilt command shows its box and leaves the menu open; a built one
  // is reached through its real name (checked elsewhere).
  Start();
  Sim()->Close_Fixture();  // open/short learning runs on the closed fixture
  int Boxes = 0;
  for (int M = 1; M <= 4; ++M)
    for (int K = 0; K < Menu_Commands(M); ++K) {
      const PULL_FUNC F = Pull_Func[M][K];
      ASSERT_NE(F, nullptr);
      const bool Editor = M == 1 && K < 2;  // the editor runs until F4 and closes the menu
      // The statistics views close with Esc only, the clearing box is answered N; of the
      // reports only the short links on the pin map wait for a key (the others print
      // nothing here, or print without a question).
      const bool Esc_Ends = F == Statis_Loc || F == Statis_Comp || F == Statis_Today_Comp;
      const bool Reads_Key = M != 3 || F == Show_Link;
      if (Reads_Key) {
        plat::Kbd_Put_Action([] {});
        Then([&Boxes] { Boxes += Screen_Has("not available yet") ? 1 : 0; });
        if (F == Statis_Chart) Keys({K_SPACE, K_SPACE});  // two charts, a key each
        else if (F == Sorting) Keys({K_ESC});              // its sub-menu is left with ESC
        else Keys({Editor ? K_F4 : Esc_Ends ? K_ESC : F == Delete_Statis ? 'N' : K_SPACE});
      }
      // The editor, automatic and stray learning, the reports, the clearing and the chart close the menu.
      const bool Closes = Editor || F == Auto_Learn || F == Stray_C_Learn || M == 3 || F == Delete_Statis ||
                          F == Statis_Chart;
      EXPECT_EQ(F(&Menu_Bar[M], K), Closes ? 27 : 0);
      EXPECT_EQ(plat::Kbd_Pending(), 0u) << M << "/" << K;
    }
  EXPECT_EQ(Boxes, 0);
}

TEST_F(Menus, Text_Files_With_Few_Or_Many_Titles_And_Extra_Items) {
  struct Case {
    const char* Fon;
    int Titles;
    int File_Items;  // items of the file menu
  } const Cases[] = {
      {"[END]\n", 0, 0},
      {"[MAIN_MENU_BAR]\n\"&File\"\nNULL\n[MAIN_MENU_ITEM]\n\"&Load\"\nNULL\nNULL\n[END]\n", 1, 1},
      {"[MAIN_MENU_BAR]\n\"A\"\n\"B\"\n\"C\"\n\"D\"\n\"E\"\n\"F\"\n\"G\"\n\"H\"\n\"I\"\nNULL\n[END]\n", 8, 0},
      {"[MAIN_MENU_BAR]\n\"F\"\n\"E\"\nNULL\n[MAIN_MENU_ITEM]\n\"1\"\n\"2\"\n\"3\"\n\"4\"\n\"5\"\n\"6\"\n"
       "\"7\"\n\"8\"\n\"9\"\nNULL\nNULL\n[END]\n",
       2, 7},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Fon);
    Fresh();
    Write_File("T.FON", C.Fon);
    Start({"T.FON"});
    EXPECT_EQ(Menu_Bar_Count(Menu_Bar), C.Titles);
    EXPECT_EQ(Menu_Bar[8].Title.Messg, nullptr);
    EXPECT_EQ(Menu_Bar[0].Body.Item_No, C.File_Items);
    // The menus open and close without harm; keys wrap within what is there.
    Keys({K_F10, K_DOWN, K_UP, K_RIGHT, K_LEFT, K_ENTER, K_ESC, K_ALT_O, K_ESC});
    Keys({K_ALT_X, 'Y'});
    Main_Loop();
    EXPECT_EQ(plat::Kbd_Pending(), 0u);
  }
}

TEST_F(Menus, Password_Key_Unlocks_And_Locks) {
  Start();
  std::strcpy(::Setup.Brd.Password, "AB12");
  // Locked: a lower-case entry is refused (the comparison keeps case).
  Keys({K_CTRL_F2});
  Text_Keys("ab12");
  Keys({K_ENTER});
  Then([] { EXPECT_TRUE(Screen_Has("Password Not Accept")); });
  Keys({K_SPACE});
  Then([] {
    EXPECT_EQ(My_In, 0);
    EXPECT_STREQ(My_Pass, "");
  });
  Keys({K_CTRL_F2});
  Text_Keys("AB12");
  Keys({K_ENTER});
  Then([] { EXPECT_EQ(My_In, 1); });
  // Unlocked: Ctrl-F2 asks to lock; "N" keeps it open, "Y" locks.
  Keys({K_CTRL_F2, 'N'});
  Then([] { EXPECT_EQ(My_In, 1); });
  Keys({K_CTRL_F2, 'Y'});
  Then([] {
    EXPECT_EQ(My_In, 0);
    EXPECT_STREQ(::Setup.Brd.Password, "AB12");
  });
  Keys({K_ALT_X, 'Y'});
  Main_Loop();
}

TEST_F(Menus, Without_A_Password_An_Empty_Entry_Unlocks_And_Ctrl_F2_Then_Does_Nothing) {
  Start();
  Keys({K_CTRL_F2, K_ENTER});
  Then([] { EXPECT_EQ(My_In, 1); });
  Keys({K_CTRL_F2});  // no question: My_Pass is empty
  Keys({K_ALT_X, 'Y'});
  Main_Loop();
}

TEST(Check_Password, Lets_Through_Asks_Or_Refuses) {
  ::Setup.Brd.Password[0] = 0;
  EXPECT_EQ(Check_Password(), 1) << "no password: no prompt";
  EXPECT_EQ(plat::Kbd_Pending(), 0u);
  Init_Display(1, nullptr, 0);
  std::strcpy(::Setup.Brd.Password, "PW");
  plat::Kbd_Script({'p', 'w', K_ENTER, K_SPACE});
  EXPECT_EQ(Check_Password(), 0);
  EXPECT_EQ(My_In, 0);
  EXPECT_STREQ(My_Pass, "");
  plat::Kbd_Script({'P', 'W', K_ENTER});
  EXPECT_EQ(Check_Password(), 1);
  EXPECT_EQ(My_In, 1);
  EXPECT_EQ(Check_Password(), 1) << "accepted once: no second prompt";
}

}  // namespace
}  // namespace app_test

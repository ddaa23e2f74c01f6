// Key codes, the exit-key stack, line input, the readers of dialogs, delay
// and beep.
#include <cstring>

#include "platform/sound.h"
#include "ui/speaker.h"
#include "ui_fixture.h"

namespace {
using ui_test::Ui;
using Keyboard = Ui;
using Line_Input = Ui;

// Feeds scripted keys to the keyboard layer and checks what the readers return, leave in their
// buffers and draw on the page. Actions queued with Kbd_Put_Action run between the scripted keys,
// so a test can look at the screen while an input call is still in progress. The line and dialog
// readers consult the exit-key stack to know when to stop, so a list is put there before they run.
// A script that is too short ends in the fixture's exception instead of a hang.
const int Dialog_Keys[] = {K_ESC, K_ENTER, K_TAB, K_UP, K_DOWN, 0};
const int Enter_Only[] = {K_ENTER, 0};

TEST_F(Keyboard, GetCharReturnsExtendedKeysNegated) {
  Keys({K_UP, 'a', K_SHIFT_TAB, K_CTRL_PGUP, K_ENTER});
  EXPECT_EQ(Get_Char(), -72);
  EXPECT_EQ(Get_Char(), 97);
  EXPECT_EQ(Get_Char(), -15);
  EXPECT_EQ(Get_Char(), -132);
  EXPECT_EQ(Scan_Char(), 13);
  EXPECT_EQ(Scan_Char(), 0) << "no key waiting";
  // The BIOS's 0xE0 prefix of the grey keys reads the same way.
  plat::Kbd_Put({0xE0, 0x48, 0});
  EXPECT_EQ(Get_Char(), -72);
}

TEST_F(Keyboard, ShiftStateFollowsTheLastKeyRead) {
  plat::Kbd_Put_Code(K_ALT_F4, plat::Kbd_Ctrl | plat::Kbd_Alt);
  plat::Kbd_Put_Code('a', 0);
  EXPECT_EQ(Get_Char(), K_ALT_F4);
  EXPECT_EQ(plat::Kbd_Shift_State(), 0x0C) << "Ctrl and Alt held";
  EXPECT_EQ(Get_Char(), 'a');
  EXPECT_EQ(plat::Kbd_Shift_State(), 0);
}

TEST_F(Keyboard, BreakRunsAtTheNextKeyPollAndIsNoKey) {
  // Static storage lets the captureless handler below reach the counter; the explicit reset keeps
  // a repeated run of the test from starting at the old count.
  static int Breaks;
  Breaks = 0;
  plat::Set_Break_Handler([] { ++Breaks; });
  plat::Raise_Break();
  EXPECT_EQ(Breaks, 0) << "nothing happens until keys are polled";
  EXPECT_EQ(Scan_Char(), 0);
  EXPECT_EQ(Breaks, 1);
  plat::Raise_Break();
  Keys({'k'});
  EXPECT_EQ(Get_Char(), 'k');
  EXPECT_EQ(Breaks, 2);
}

// Negative codes are commands to the stack: -1000 starts it afresh with one list, -1001 pushes a
// list and -1002 pops one. Other values are looked up in the top list, then in the list passed
// along, and come back unchanged on a hit or as 0 on a miss. The two pops at the end uncover Hot
// again, so K_ALT_X is found.
TEST_F(Keyboard, ExitKeyStack) {
  const int Hot[] = {K_F1, K_ALT_X, 0};
  Check_Exit_Key(-1000, Hot);
  EXPECT_EQ(Exit_Key_Depth(), 1);
  EXPECT_EQ(Check_Exit_Key(K_F1, nullptr), K_F1);
  Check_Exit_Key(-1001, Dialog_Keys);
  EXPECT_EQ(Check_Exit_Key(27, nullptr), 27);
  EXPECT_EQ(Check_Exit_Key(K_F1, nullptr), 0) << "only the top list counts";
  EXPECT_EQ(Check_Exit_Key(K_F1, Hot), K_F1) << "then the extra list";
  EXPECT_EQ(Check_Exit_Key(0, Hot), 0);
  Check_Exit_Key(-1001, Enter_Only);
  EXPECT_EQ(Check_Exit_Key(27, nullptr), 0);
  Check_Exit_Key(-1002, nullptr);
  Check_Exit_Key(-1002, nullptr);
  EXPECT_EQ(Check_Exit_Key(K_ALT_X, nullptr), K_ALT_X);
}

TEST_F(Keyboard, ExitKeyStackOverflowAndUnderflowEndTheProgram) {
  Check_Exit_Key(-1000, Dialog_Keys);
  for (int i = 0; i < 8; ++i) Check_Exit_Key(-1001, Dialog_Keys);  // slots 2-9
  EXPECT_EQ(Exit_Key_Depth(), 9);
  // The statement runs in a child process, so the failed tenth push leaves this process at depth
  // 9. The nine pops below then empty the stack exactly, and the next one ends with code 6.
  EXPECT_DIES(Check_Exit_Key(-1001, Dialog_Keys), 5,
              "Exit_Key Stack is Full");
  for (int i = 0; i < 9; ++i) Check_Exit_Key(-1002, nullptr);
  EXPECT_DIES(Check_Exit_Key(-1002, nullptr), 6,
              "Exit_Key Stack is Empty");
}

TEST_F(Keyboard, KeyListLookups) {
  const int Menu_Key[] = {K_ALT_F, K_ALT_E, K_F10, K_ALT_L, 0};
  // The result is the position counted from 1, with 0 for no match. F10 is the exception: it
  // stands third in this list but gives 1, and it still has to be in the list to count.
  EXPECT_EQ(Is_Menu_Key(Menu_Key, K_ALT_E), 2);
  EXPECT_EQ(Is_Menu_Key(Menu_Key, K_F10), 1) << "F10 always opens the first menu";
  EXPECT_EQ(Is_Menu_Key(Menu_Key, K_ALT_X), 0);
  const int No_F10[] = {K_ALT_F, 0};
  EXPECT_EQ(Is_Menu_Key(No_F10, K_F10), 0);

  EXPECT_EQ(Is_Fun_Key(K_F3, 3), 1);
  EXPECT_EQ(Is_Fun_Key(K_F4, 3), 0);
  EXPECT_EQ(Is_Fun_Key(K_F10, 10), 1);
  EXPECT_EQ(Is_Fun_Key(K_SHIFT_F1, 10), 0);
  EXPECT_EQ(Is_Fun_Key('a', 10), 0);

  // With no list the key is accepted and gives 1; with a list the result is the position counted
  // from 1, so 'N' in "YN" gives 2.
  EXPECT_EQ(Is_Hot_Key(nullptr, 'Q'), 1);
  EXPECT_EQ(Is_Hot_Key("YN", 'N'), 2);
  EXPECT_EQ(Is_Hot_Key("YN", 'n'), 0) << "exact comparison";
  EXPECT_EQ(Is_Hot_Key("YN", 0), 0);
  EXPECT_EQ(Is_Hot_Key("YN", 0x100), 0) << "a low byte of 0 is not the text's end";
}

// One row of the editing table: the text before, the field length, the digits-only flag, the
// insert mode at the start, the keys typed, and the text and exit key expected. The last key of a
// row must end the input.
struct Edit_Case {
  const char* Name;
  const char* Start;
  int Len, Digit, Ins;
  std::vector<int> Keys;
  const char* Want;
  int Want_Key;
};

TEST_F(Line_Input, EditingTable) {
  // In insert mode a full field drops its last character, so X before ABCDE gives XABCD, while
  // typing past the end of a full field is refused. The digits-only field still takes a space,
  // hence "12 3". Right can stand just after the text when there is room: AB in 5 cells leaves on
  // the third press. ABC in 3 cells has no such place, so the third press leaves from the C.
  const Edit_Case Cases[] = {
      {"insert at start", "ABCDE", 5, 0, 1, {'X', K_ENTER}, "XABCD", K_ENTER},
      {"overwrite", "ABC", 5, 0, 0, {K_RIGHT, 'Z', K_ENTER}, "AZC", K_ENTER},
      {"insert inside", "ABC", 5, 0, 1, {K_RIGHT, 'Z', K_ENTER}, "AZBC", K_ENTER},
      {"append", "AB", 5, 0, 0, {K_END, 'C', 'D', K_ENTER}, "ABCD", K_ENTER},
      {"full field refuses", "ABCDE", 5, 0, 0, {K_END, 'F', K_ENTER}, "ABCDE", K_ENTER},
      {"trailing spaces go", "AB", 5, 0, 0, {K_END, ' ', ' ', K_ENTER}, "AB", K_ENTER},
      {"only spaces", "", 5, 0, 0, {' ', ' ', ' ', K_ENTER}, "", K_ENTER},
      {"digits only", "1", 5, 1, 0, {K_END, 'a', '2', ' ', '3', K_ENTER}, "12 3", K_ENTER},
      {"delete", "ABC", 5, 0, 0, {K_RIGHT, K_DEL, K_ENTER}, "AC", K_ENTER},
      {"delete at end", "ABC", 5, 0, 0, {K_END, K_DEL, K_ENTER}, "ABC", K_ENTER},
      {"backspace", "ABC", 5, 0, 0, {K_END, K_BKSP, K_BKSP, K_ENTER}, "A", K_ENTER},
      {"backspace at start", "ABC", 5, 0, 0, {K_BKSP, K_ENTER}, "ABC", K_ENTER},
      {"clear", "ABC", 5, 0, 0, {K_RIGHT, K_CTRL_F5, 'Q', K_ENTER}, "Q", K_ENTER},
      {"cut to end", "ABCD", 5, 0, 0, {K_RIGHT, K_RIGHT, K_CTRL_F6, K_ENTER}, "AB", K_ENTER},
      {"home", "ABC", 5, 0, 0, {K_END, K_HOME, 'x', K_ENTER}, "xBC", K_ENTER},
      {"ins toggles", "ABC", 5, 0, 0, {K_INS, 'x', K_ENTER}, "xABC", K_ENTER},
      {"left at start is Shift-TAB", "ABC", 5, 0, 0, {K_LEFT}, "ABC", K_SHIFT_TAB},
      {"right at end is Tab", "AB", 5, 0, 0, {K_RIGHT, K_RIGHT, K_RIGHT}, "AB", K_TAB},
      {"right stops before Len", "ABC", 3, 0, 0, {K_RIGHT, K_RIGHT, K_RIGHT}, "ABC", K_TAB},
      {"control keys ignored", "A", 5, 0, 0, {K_F9, 1, K_ENTER}, "A", K_ENTER},
  };
  // Tab and Shift-Tab must be listed here, or the rows that run off either edge of the field would
  // keep editing and run out of keys.
  const int Exit_Keys[] = {K_ENTER, K_ESC, K_TAB, K_SHIFT_TAB, 0};
  for (const Edit_Case& C : Cases) {
    // Code -1000 replaces the stack instead of adding to it; twenty pushes would overflow its nine
    // slots.
    Check_Exit_Key(-1000, Exit_Keys);
    char Buf[16];
    std::strcpy(Buf, C.Start);
    Ins_Mode = static_cast<char>(C.Ins);
    Keys(C.Keys);
    EXPECT_EQ(Input_Str(4, 6, Buf, C.Len, C.Digit), C.Want_Key) << C.Name;
    EXPECT_STREQ(Buf, C.Want) << C.Name;
    // An empty queue proves that the input ended at the row's last key and not earlier.
    EXPECT_EQ(plat::Kbd_Pending(), 0u) << C.Name;
  }
}

TEST_F(Line_Input, EdgeKeysOnlyLeaveWhenTheyAreExitKeys) {
  Check_Exit_Key(-1000, Enter_Only);
  char Buf[8] = "ABC";
  Keys({K_LEFT, 'x', K_ENTER});  // Shift-TAB is no exit key: editing goes on
  EXPECT_EQ(Input_Str(0, 0, Buf, 5, 0), K_ENTER);
  EXPECT_STREQ(Buf, "xBC");
}

TEST_F(Line_Input, FieldIsDrawnCharactersOnlyWithTheCursor) {
  Check_Exit_Key(-1000, Enter_Only);
  Repeat_Char(' ', 10, 0x1E, 0, 3, -1);
  char Buf[8] = "AB";
  static int Shape;
  static int Col;
  Keys({K_END});
  // Runs after End has been handled and before 'C' is read, so the cursor is seen behind AB:
  // column 2 + 2 = 4.
  plat::Kbd_Put_Action([] {
    Shape = plat::Bios_Cursor_Type();
    Col = plat::Bios_Cursor_Col();
  });
  Keys({'C', K_ENTER});
  Input_Str(2, 3, Buf, 6, 0);
  EXPECT_EQ(Text(2, 3, 6), "ABC   ");
  EXPECT_EQ(At(3, 3), 0x1E);
  EXPECT_EQ(Shape, 0x0607);
  EXPECT_EQ(Col, 4);
  EXPECT_EQ(plat::Bios_Cursor_Type(), 0x2000) << "hidden at the end";
}

TEST_F(Line_Input, HiddenInput) {
  Check_Exit_Key(-1000, Enter_Only);
  char Buf[8] = "";
  static std::string Shown;
  Keys({'1', '2', '3'});
  plat::Kbd_Put_Action([] { Shown = Ui::Text(0, 5, 4); });
  // Backspace leaves 12, 9 makes 129, Home is ignored, Left steps back onto the 9 and 7 replaces
  // it, which gives 127.
  Keys({K_BKSP, '9', K_HOME, K_LEFT, '7', K_ENTER});
  EXPECT_EQ(Input_Hidden_Str(0, 5, Buf, 4, 0), K_ENTER);
  EXPECT_EQ(Shown, "XXX ");
  EXPECT_STREQ(Buf, "127") << "Home does nothing; Left moves; characters overwrite";
  EXPECT_EQ(Text(0, 5, 4), "XXX ");
}

TEST_F(Line_Input, GetInputStrBarRestoresTheScreen) {
  Check_Exit_Key(-1000, Dialog_Keys);
  Pattern();
  Locate(30, 10);
  std::string Before = Page();
  char Buf[16] = "OLD";
  static std::string Bar;
  static int Bar_At, Mark_At;
  plat::Kbd_Put_Action([] {
    Bar = Ui::Text(0, 23, 12);
    Bar_At = Ui::At(20, 23);
    Mark_At = Ui::At(30, 10);
  });
  // The bar works with its own exit keys while it is open, so Tab is passed over although
  // Dialog_Keys lists it. The depth of 1 checked at the end shows that its list was popped again.
  Keys({K_END, 'X', K_TAB, K_ENTER});  // Tab is not an exit key of the bar
  EXPECT_EQ(Get_Input_Str("File : ", Buf, 10, 1, 0), K_ENTER);
  EXPECT_STREQ(Buf, "OLDX");
  EXPECT_EQ(Bar, "File : OLD  ");
  EXPECT_EQ(Bar_At, 0x2F);
  // The attribute of cell (30, 10) is byte (10 * 80 + 30) * 2 + 1 = 1661 of the saved page.
  EXPECT_EQ(Mark_At, Swap_Colors(static_cast<unsigned char>(Before[(10 * 80 + 30) * 2 + 1])));
  EXPECT_EQ(Page(), Before) << "bar removed, marked cell swapped back";
  EXPECT_EQ(Exit_Key_Depth(), 1);
}

TEST_F(Line_Input, GetInputStrMonochromeAndHidden) {
  Check_Exit_Key(-1000, Dialog_Keys);
  Vmode = 7;
  Put(30, 10, 'q', 0x1E);
  Locate(30, 10);
  char Pass[5] = "";
  static int Mark_At, Bar_At;
  static std::string Shown;
  Keys({'A', 'B'});
  plat::Kbd_Put_Action([] {
    Mark_At = Ui::At(30, 10);
    Bar_At = Ui::At(40, 23);
    Shown = Ui::Text(0, 23, 14);
  });
  Keys({K_ENTER});
  EXPECT_EQ(Get_Input_Str("Password : ", Pass, 4, 1, 1), K_ENTER);
  EXPECT_STREQ(Pass, "AB");
  EXPECT_EQ(Mark_At, 0x70);
  EXPECT_EQ(Bar_At, 0x70);
  EXPECT_EQ(Shown, "Password : XX ");
  // Unlike the colour case, the marked cell does not get its old contents back: 'q' in 0x1E ends
  // as a blank in 0x0F.
  EXPECT_EQ(At(30, 10), 0x0F) << "monochrome: the mark becomes bright";
  EXPECT_EQ(Ch(30, 10), ' ');
}

TEST_F(Line_Input, GetLenNo) {
  Check_Exit_Key(-1000, Dialog_Keys);
  // An emptied field reads as 0. In the second row the space takes the third cell, so the 3 finds
  // no room and the value stays 12.
  struct {
    int Start;
    std::vector<int> Keys;
    int Want;
  } Cases[] = {
      {0, {K_CTRL_F5, K_ENTER}, 0},
      {12, {K_END, ' ', '3', K_ENTER}, 12},
      {7, {K_END, '5', K_ENTER}, 75},
      {7, {K_END, '-', '5', K_ENTER}, 75},  // no minus sign
      {123, {K_END, '4', K_ENTER}, 123},   // three digits only
  };
  for (auto& C : Cases) {
    int No = C.Start;
    Keys(C.Keys);
    EXPECT_EQ(Get_Len_No(0, 0, &No, 3), K_ENTER);
    EXPECT_EQ(No, C.Want) << C.Start;
  }
}

TEST_F(Line_Input, ChoiceReaders) {
  Check_Exit_Key(-1000, Dialog_Keys);
  int V = 9;
  // F4 lies beyond the limit of 3 and 'a' is no function key, so both are skipped. F3 is stored
  // counted from 0, as 2, and the call returns 0 to tell a choice from an exit key.
  Keys({K_F4, 'a', K_F3});
  EXPECT_EQ(Get_Func_Key(0, 0, &V, 3), 0);
  EXPECT_EQ(V, 2);
  Keys({K_F1});
  EXPECT_EQ(Get_Func_Key(0, 0, &V, 3), 0);
  EXPECT_EQ(V, 0);
  Keys({K_LEFT});
  EXPECT_EQ(Get_Func_Key(0, 0, &V, 3), K_LEFT);
  Keys({K_ESC});
  EXPECT_EQ(Get_Func_Key(0, 0, &V, 3), K_ESC);
  EXPECT_EQ(V, 0);

  V = 5;
  Keys({'q', 'b'});
  // A letter matches in either case. The return value counts from 1 and the stored one from 0, so
  // 'b' gives 2 and 1. Delete resets the stored value to 0, while Right leaves it alone.
  EXPECT_EQ(Get_Edit_Char(0, 0, &V, "ABC"), 2);
  EXPECT_EQ(V, 1);
  Keys({K_DEL});
  EXPECT_EQ(Get_Edit_Char(0, 0, &V, "ABC"), K_DEL);
  EXPECT_EQ(V, 0);
  V = 2;
  Keys({K_RIGHT});
  EXPECT_EQ(Get_Edit_Char(0, 0, &V, "ABC"), K_RIGHT);
  EXPECT_EQ(V, 2);

  const char* const Items[] = {"AA", "BB", "CC"};
  int Idx = 0;
  INP_DATA In{0, 0, 3, "", "", Items, 3, 0, {}};
  In.Input.No = &Idx;
  Keys({K_LEFT, ' ', K_RIGHT, K_ENTER});  // 2, 0, 1
  EXPECT_EQ(Get_Dir_Key(&In, 10, 4), K_ENTER);
  EXPECT_EQ(Idx, 1);
  EXPECT_EQ(Text(10, 4, 2), "BB");
}

TEST_F(Keyboard, SoftDelayCountsBiosTicks) {
  struct {
    long Time;
    std::uint32_t Reads;
  } Cases[] = {{100, 1 + 18}, {5, 0}, {6, 1 + 1}, {0, 0}};
  for (auto& C : Cases) {
    ui_test::Tick_Count() = 1000;
    Soft_Delay(C.Time);
    EXPECT_EQ(ui_test::Tick_Count() - 1000, C.Reads) << C.Time;
  }
  // Across midnight the elapsed count goes on; the wait is not longer.
  ui_test::Tick_Count() = plat::Ticks_Per_Day - 3;
  // The source falls back to 0 on the fourth read, yet the wait still takes the usual 19 reads.
  Soft_Delay(100);
  EXPECT_EQ(ui_test::Tick_Count(), plat::Ticks_Per_Day - 3 + 19);
}

TEST_F(Keyboard, BeepProgramsTheSpeakerTimer) {
  Beep(1000, 10);
  Beep(500, 10);
  ASSERT_EQ(plat::Tones().size(), 2u);
  // The timer takes a whole divisor, 1193180 / 1000 = 1193, so the tone is worked out back from
  // that divisor and not from the frequency asked for.
  EXPECT_EQ(plat::Tones()[0].Hz, 1193180u / 1193u);
  EXPECT_EQ(plat::Tones()[1].Hz, 1193180u / 2386u);
  EXPECT_EQ(plat::Speaker_Inp(0x61) & 3, 0) << "speaker off again";
  Beep(0, 10);  // no tone, no division by zero
  EXPECT_EQ(plat::Tones().size(), 2u);
}

}  // namespace

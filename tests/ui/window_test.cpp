// Windows, titles, menus, dialogs, the confirmation box and the bottom lines.
#include <cstring>

#include "ui_fixture.h"

namespace {
using ui_test::Ui;
using Window = Ui;
using Menu = Ui;
using Dialog = Ui;

// Opens windows, menus, dialogs and confirmation boxes on the text page and compares single cells,
// or the whole page, with what should be there. Opening saves the area under the box in Mem_Ptr
// and closing puts it back, so boxes must be closed in the reverse order of opening. Menus need
// Cal_Menu_Loc before Make_Menu, since it works out the frame and the default colours. Input is
// scripted ahead of the call that reads it, and misuse that ends the program is tested in a child
// process.
TEST_F(Window, OpenDrawsBorderAndShadowAndCloseRestores) {
  Pattern();
  std::string Before = Page();
  WIN W{10, 5, 30, 10, 0x1F, 0, 0, 0, nullptr};
  Make_Window(&W);
  ASSERT_NE(W.Mem_Ptr, nullptr);
  EXPECT_EQ(Ch(10, 5), 0xDA);
  EXPECT_EQ(Ch(30, 5), 0xBF);
  EXPECT_EQ(Ch(30, 10), 0xD9);
  EXPECT_EQ(Ch(10, 10), 0xC0);
  EXPECT_EQ(Ch(11, 5), 0xC4);
  EXPECT_EQ(Ch(29, 10), 0xC4);
  EXPECT_EQ(Ch(10, 6), 0xB3);
  EXPECT_EQ(Ch(30, 9), 0xB3);
  EXPECT_EQ(Ch(20, 7), ' ');
  EXPECT_EQ(At(10, 5), 0x1F);
  EXPECT_EQ(At(20, 7), 0x1F);
  // Shadow: attribute-only 0x08 on two columns right and one row below.
  unsigned char Under = static_cast<unsigned char>(Before[(6 * 80 + 31) * 2]);
  EXPECT_EQ(Ch(31, 6), Under) << "characters under the shadow stay";
  EXPECT_EQ(At(31, 6), 0x08);
  EXPECT_EQ(At(32, 10), 0x08);
  // The shadow starts one row below the top and two columns in from the left: columns 31-32 on
  // rows 6 to 11, and row 11 from column 12. The cells just outside, (31, 5), (11, 11) and (33,
  // 8), must keep their colours.
  EXPECT_EQ(At(31, 5), static_cast<unsigned char>(Before[(5 * 80 + 31) * 2 + 1]));
  EXPECT_EQ(At(12, 11), 0x08);
  EXPECT_EQ(At(32, 11), 0x08);
  EXPECT_EQ(At(11, 11), static_cast<unsigned char>(Before[(11 * 80 + 11) * 2 + 1]));
  EXPECT_EQ(At(33, 8), static_cast<unsigned char>(Before[(8 * 80 + 33) * 2 + 1]));
  Remove_Window(&W);
  EXPECT_EQ(W.Mem_Ptr, nullptr);
  EXPECT_EQ(Page(), Before);
}

TEST_F(Window, BorderStylesAndNoBorderNoShadow) {
  // A row holds the corners clockwise from the top left, then the horizontal and the vertical
  // line. Style 0 is single and 1 double; 2 has double sides only, and 3 has double top and bottom
  // lines only. Got must be filled in the same order.
  const unsigned char Want[4][6] = {{0xDA, 0xBF, 0xD9, 0xC0, 0xC4, 0xB3},
                                    {0xC9, 0xBB, 0xBC, 0xC8, 0xCD, 0xBA},
                                    {0xD6, 0xB7, 0xBD, 0xD3, 0xC4, 0xBA},
                                    {0xD5, 0xB8, 0xBE, 0xD4, 0xCD, 0xB3}};
  for (int S = 0; S < 4; ++S) {
    WIN W{0, 0, 5, 3, 0x70, 0, -1, S, nullptr};
    Make_Window(&W);
    unsigned char Got[6] = {Ch(0, 0), Ch(5, 0), Ch(5, 3), Ch(0, 3), Ch(2, 3), Ch(5, 1)};
    for (int g = 0; g < 6; ++g) EXPECT_EQ(Got[g], Want[S][g]) << "style " << S << " glyph " << g;
    EXPECT_EQ(At(6, 1), 0x07) << "no shadow";
    Remove_Window(&W);
  }
  std::string Before = Page();
  // The first 255 turns the shadow off and the second the border, so the corner cell is a plain
  // blank in the window colour.
  WIN W{3, 3, 8, 4, 0x2A, 0, 255, 255, nullptr};  // 255 = none, as a char
  Make_Window(&W);
  EXPECT_EQ(Ch(3, 3), ' ');
  EXPECT_EQ(At(3, 3), 0x2A);
  EXPECT_EQ(At(9, 4), 0x07);
  Remove_Window(&W);
  EXPECT_EQ(Page(), Before);
}

TEST_F(Window, ShadowAttributeAndMonochrome) {
  // A shadow value other than 0 and -1 is itself the shadow's attribute; 0 gave 0x08 in the colour
  // tests above.
  WIN W{1, 1, 4, 3, 0x70, 0, 0x47, 0, nullptr};
  Make_Window(&W);
  EXPECT_EQ(At(5, 2), 0x47);
  Remove_Window(&W);
  Vmode = 7;
  Put(5, 2, 'q', 0x70);
  WIN M{1, 1, 4, 3, 0x70, 0, 0, 0, nullptr};
  Make_Window(&M);
  EXPECT_EQ(At(5, 2), 0x77) << "monochrome: foreground 7, background kept";
  Remove_Window(&M);
}

TEST_F(Window, ScreenEdgesAreInclusiveAndShadowIsClipped) {
  Pattern();
  std::string Before = Page();
  WIN W{60, 20, 79, 24, 0x1F, 0, 0, 1, nullptr};
  Make_Window(&W);
  EXPECT_EQ(Ch(79, 24), 0xBC);
  // The shadow would fall on row 25 and columns 80-81: nothing drawn there,
  // in particular not on the first cells of the next rows.
  EXPECT_EQ(At(0, 21), static_cast<unsigned char>(Before[(21 * 80) * 2 + 1]));
  // Byte 4000 is where row 25 would begin (25 * 160), so a shadow drawn below the screen would
  // change this tail of the page.
  EXPECT_EQ(Page().substr(4000), Before.substr(4000));
  Remove_Window(&W);
  EXPECT_EQ(Page(), Before);
}

TEST_F(Window, NestedWindowsRestoreInReverseOrder) {
  Pattern();
  std::string Before = Page();
  // B's saved area includes part of A. If A were closed first, closing B would paint that part of
  // A back onto the page.
  WIN A{5, 5, 40, 15, 0x1F, 0, 0, 0, nullptr}, B{20, 8, 60, 20, 0x4F, 0, 0, 1, nullptr};
  Make_Window(&A);
  std::string With_A = Page();
  Make_Window(&B);
  Remove_Window(&B);
  EXPECT_EQ(Page(), With_A);
  Remove_Window(&A);
  EXPECT_EQ(Page(), Before);
}

TEST_F(Window, ProgrammingErrorsEndTheProgram) {
  WIN W{10, 5, 30, 10, 0x1F, 0, 0, 0, nullptr};
  Make_Window(&W);
  // A set Mem_Ptr marks the window as open, and a second opening would lose the only copy of the
  // screen under it. The child process exits with 3; here W stays open and is closed at the end.
  EXPECT_DIES(Make_Window(&W), 3, "Menu aleady exist");
  // Each entry breaks one limit: columns run from 0 to 79 and rows from 0 to 24, both ends
  // included.
  struct {
    WIN W;
  } Bad[] = {{{-1, 0, 10, 5, 0, 0, 0, 0, nullptr}}, {{0, 0, 80, 5, 0, 0, 0, 0, nullptr}},
             {{0, -1, 10, 5, 0, 0, 0, 0, nullptr}}, {{0, 0, 10, 25, 0, 0, 0, 0, nullptr}}};
  for (auto& B : Bad)
    EXPECT_DIES(Make_Window(&B.W), 2, "Window frame size error");
  // A zeroed menu or dialog has no saved screen to put back, so removing it ends the program with
  // code 4.
  MENU M{};
  EXPECT_DIES(Remove_Menu(&M), 4, "Remove menu error");
  DIALOG D{};
  EXPECT_DIES(Remove_Dialog(&D), 4, "Remove menu error");
  Remove_Window(&W);
}

TEST_F(Window, ExitCodeWritesItsMessageAtTheCurrentPosition) {
  EXPECT_DIES(Exit_Code(1), 1, "Memory Allocation Fail");
  // The exit hooks run after the message is on the page: one of them ends
  // the child with status 0 only when the page shows it as it should.
  EXPECT_DIES(
      {
        Add_Exit_Hook([] {
          // The message has 22 characters, so it fills columns 3 to 24 and both end cells can be
          // checked for the colour.
          bool Ok = Ui::Text(3, 7, 22) == "Memory Allocation Fail" && Ui::At(3, 7) == 0x4E &&
                    Ui::At(24, 7) == 0x4E;
          // _Exit ends the child at once with the hook's verdict; otherwise the status would be
          // the 1 passed to Exit_Code, whatever the page shows.
          std::_Exit(Ok ? 0 : 1);
        });
        Locate(3, 7);
        Set_Attrib(0x4E);
        Exit_Code(1);
      },
      0, "");
}

TEST_F(Window, TitlesWithHotLetters) {
  TITLE T{4, 0, "&File", 0x70, 0x74};
  // The ampersand is not printed; it gives the hot colour to the letter after it. The text closes
  // up, so the t of "Se&tup" stands at 20 + 2 = 22.
  Prt_Title(&T, 0);
  EXPECT_EQ(Text(4, 0, 4), "File");
  EXPECT_EQ(At(4, 0), 0x74);
  EXPECT_EQ(At(5, 0), 0x70);
  EXPECT_EQ(At(7, 0), 0x70);
  TITLE S{20, 0, "Se&tup", 0x70, 0x74};
  Prt_Title(&S, 0);
  EXPECT_EQ(Text(20, 0, 5), "Setup");
  EXPECT_EQ(At(22, 0), 0x74);
  EXPECT_EQ(At(21, 0), 0x70);
  Prt_Title(&S, 1);  // highlighted: colours swapped, intensity set
  // Swapping 0x70 gives 0x07, and the intensity bit makes it 0x0F. The hot letter takes the same
  // colour and does not stand out while highlighted.
  EXPECT_EQ(At(20, 0), 0x0F);
  EXPECT_EQ(At(22, 0), 0x0F);

  // Centred on the top row, on an even column.
  WIN W{10, 5, 31, 10, 0x30, 0, -1, 0, nullptr};
  TITLE C{0, 0, "Abc", 0x3E, 0x3F};
  Make_Title(&C, &W);
  EXPECT_EQ(C.Row, 5);
  // The centre is 10 + (21 - 3) / 2 = 19, which is odd, so one is added to reach column 20. The
  // position given in the title is overwritten.
  EXPECT_EQ(C.Col, 10 + (21 - 3) / 2 + 1);
  EXPECT_EQ(Text(C.Col, 5, 3), "Abc");
}

const char* const Three[] = {"&New", "&Open file", "E&xit", nullptr};

TEST_F(Menu, CalMenuLocPlacesTheBox) {
  // The box starts two columns left of the title and one row below it, is four columns wider than
  // the longest name and two rows taller than the list. For column 40 and a name of 10 that is 38
  // to 51. The second box would end at column 88, so it is moved left to end at 77. The last one
  // is cut to 21 names and, ending on row 22, starts on row 0.
  struct {
    int Col, Row, Names, Longest;
    int St_X, St_Y, End_X, End_Y;
  } Cases[] = {
      {40, 0, 3, 10, 38, 1, 51, 5},
      {75, 0, 3, 12, 62, 1, 77, 5},
      {10, 15, 8, 4, 8, 13, 15, 22},  // pushed up to end above row 23
      {10, 0, 25, 4, 8, 0, 15, 22},   // only the first 21 names
  };
  for (auto& C : Cases) {
    std::vector<std::string> Texts;
    for (int i = 0; i < C.Names; ++i) Texts.push_back(std::string(i == 0 ? C.Longest : 2, 'a'));
    std::vector<const char*> Names;
    // Taken only after Texts is complete: a vector that grows moves its strings, which can leave
    // earlier pointers dangling.
    for (auto& T : Texts) Names.push_back(T.c_str());
    Names.push_back(nullptr);
    MENU M{};
    M.Title.Messg = "&X";
    M.Body.Name = Names.data();
    Cal_Menu_Loc(&M, C.Col, C.Row);
    EXPECT_EQ(M.Frame.St_X, C.St_X) << C.Col;
    EXPECT_EQ(M.Frame.St_Y, C.St_Y) << C.Col;
    EXPECT_EQ(M.Frame.End_X, C.End_X) << C.Col;
    EXPECT_EQ(M.Frame.End_Y, C.End_Y) << C.Col;
    EXPECT_EQ(M.Body.Item_No, C.Names > 21 ? 21 : C.Names);
    EXPECT_EQ(M.Title.Color, 0x70);
    EXPECT_EQ(M.Title.Hot_Color, 0x74);
    EXPECT_EQ(M.Frame.Color, 0x70);
    EXPECT_EQ(M.Frame.Hot_Color, 0x74);
  }
  Vmode = 7;
  MENU M{};
  M.Body.Name = Three;
  // Colours left at 0 get defaults, as in the loop above, so a value other than 0 is needed to
  // show that the caller's colour is kept.
  M.Frame.Color = 0x1F;
  Cal_Menu_Loc(&M, 5, 0);
  EXPECT_EQ(M.Frame.Hot_Color, 0x70);
  EXPECT_EQ(M.Frame.Color, 0x1F) << "given colours stay";
}

// A ready-placed File menu with three items. The letters in Hot stand in the order of the names in
// Three, because a letter's position selects the item.
struct Menu_Setup {
  MENU M{};
  Menu_Setup(const char* Hot = "NOX") {
    M.Title.Messg = "&File";
    M.Body.Hot = Hot;
    M.Body.Name = Three;
    Cal_Menu_Loc(&M, 5, 0);
  }
};

TEST_F(Menu, MakeMenuDrawsItemsHotLettersAndMarker) {
  // The 0x10 inside the first name cuts the visible text there and puts a marker at the right edge
  // of the box. The hex escape ends before the m, which is no hex digit.
  const char* const Sub[] = {"&Print\x10more", "&Setup", nullptr};
  MENU M{};
  M.Title.Messg = "&Opt";
  M.Body.Name = Sub;
  M.Body.Hot = "PS";
  Cal_Menu_Loc(&M, 12, 0);
  Make_Menu(&M);
  int X = M.Frame.St_X, Y = M.Frame.St_Y;
  EXPECT_EQ(Text(X + 2, Y + 1, 5), "Print");
  EXPECT_EQ(Ch(X + 7, Y + 1), ' ') << "the text after 0x10 is not shown";
  EXPECT_EQ(Ch(M.Frame.End_X - 1, Y + 1), 0x10);
  EXPECT_EQ(At(X + 2, Y + 1), 0x74);
  EXPECT_EQ(At(X + 3, Y + 1), 0x70);
  EXPECT_EQ(Text(X + 2, Y + 2, 5), "Setup");
  EXPECT_EQ(At(12, 0), 0x0F) << "title highlighted on the bar";
  Remove_Menu(&M);
  EXPECT_EQ(At(12, 0), 0x74) << "title normal again, hot letter coloured";
  EXPECT_EQ(At(13, 0), 0x70);
}

TEST_F(Menu, SelectMovesWrapsAndReturns) {
  struct {
    std::vector<int> Keys;
    int Result;
  } Cases[] = {
      {{K_ENTER}, 0},
      {{K_UP, K_ENTER}, 2},                  // wraps to the last item
      {{K_DOWN, K_DOWN, K_DOWN, K_ENTER}, 0},  // and back to the first
      {{'x', K_ENTER}, 2},                   // a hot letter moves the highlight...
      {{'O', K_ESC}, K_ESC},                 // ...but does not choose
      {{'q', K_ENTER}, 0},                   // not a hot letter
  };
  for (auto& C : Cases) {
    Menu_Setup S;
    Make_Menu(&S.M);
    // Queued after Make_Menu and used up by the one Menu_Select call. The bar starts on item 0, so
    // Up goes straight to item 2.
    Keys(C.Keys);
    EXPECT_EQ(Menu_Select(&S.M, 0), C.Result);
    Remove_Menu(&S.M);
  }
}

TEST_F(Menu, HighlightFollowsTheBar) {
  Menu_Setup S;
  Make_Menu(&S.M);
  int X = S.M.Frame.St_X, Y = S.M.Frame.St_Y;
  Keys({K_DOWN, K_ESC});
  Menu_Select(&S.M, 0);
  // The bar stays where it was when Esc ends the selection, so the page can be checked after the
  // call. It covers the blank before the name as well.
  EXPECT_EQ(At(X + 3, Y + 2), 0x0F) << "item 1 highlighted";
  EXPECT_EQ(At(X + 1, Y + 2), 0x0F);
  EXPECT_EQ(At(X + 3, Y + 1), 0x70) << "item 0 normal again";
  EXPECT_EQ(At(X + 2, Y + 1), 0x74) << "with its hot letter";
  EXPECT_EQ(Ch(X + 2, Y + 1), 'N');
  Remove_Menu(&S.M);
}

TEST_F(Menu, SelectShowsItemHelpOnTheCommentLine) {
  const char* const Helps[] = {"New program", "Open a file", "Leave"};
  Menu_Setup S;
  S.M.Body.Help = Helps;
  Make_Menu(&S.M);
  Keys({K_DOWN, K_ESC});
  Menu_Select(&S.M, 0);
  EXPECT_EQ(Text(0, 24, 12), "Open a file ");
  Remove_Menu(&S.M);
}

// The dialog fields point at these variables, so editing changes them directly. Name has room for
// the 8 characters of its field and the terminator.
int Number = 5, Choice = 1, Fkey = 0;
char Name[9] = "AB";
const char* const Choices[] = {"Off", "On "};
const char* const Fkeys[] = {"LPT1", "LPT2", "FILE"};

// A dialog with one field of each kind, told apart by the third value: 0 number, 1 text, 2
// function key, 3 choice stepped through with the space bar. Field positions count from the
// frame's corner, so the first label stands at 20 + 2, 5 + 1. The constructor resets the shared
// variables so that tests do not see each other's edits. D points into Fields, so a copied object
// would still use the original's fields.
struct Dialog_Setup {
  INP_DATA Fields[4];
  DIALOG D{};
  Dialog_Setup() {
    Number = 5;
    Choice = 1;
    Fkey = 0;
    std::strcpy(Name, "AB");
    Fields[0] = {2, 1, 0, "Count : ", "Count of boards", nullptr, 3, 100, {}};
    Fields[0].Input.No = &Number;
    Fields[1] = {2, 2, 1, "Name  : ", "Board name", nullptr, 8, 0, {}};
    Fields[1].Input.Str = Name;
    Fields[2] = {2, 3, 3, "Beep  : ", "Sound", Choices, 2, 0, {}};
    Fields[2].Input.No = &Choice;
    Fields[3] = {2, 4, 2, "Port  : ", "F1-F3", Fkeys, 3, 0, {}};
    Fields[3].Input.No = &Fkey;
    D.Title = {0, 0, " Setup ", 0x3E, 0x3F};
    D.Frame = {20, 5, 50, 11, 0x30, 0, 0, 0, nullptr};
    D.Inp_Data = Fields;
    D.Help = "Esc: leave";
    D.Count = 4;
    D.Color = 0x1F;
  }
};

TEST_F(Dialog, MakeDialogShowsLabelsAndValues) {
  Dialog_Setup S;
  Make_Dialog(&S.D);
  // Each label is 8 characters long, so the values begin at column 22 + 8 = 30.
  EXPECT_EQ(Text(22, 6, 11), "Count : 5  ");
  EXPECT_EQ(Text(22, 7, 16), "Name  : AB      ");
  EXPECT_EQ(Text(22, 8, 11), "Beep  : On ");
  EXPECT_EQ(Text(22, 9, 12), "Port  : LPT1");
  EXPECT_EQ(At(30, 6), 0x30);
  EXPECT_EQ(Text(S.D.Title.Col, 5, 7), " Setup ");
  Remove_Dialog(&S.D);
}

TEST_F(Dialog, NumberAboveMaxIsRefusedAndFieldsWrap) {
  Dialog_Setup S;
  Make_Dialog(&S.D);
  int Depth = Exit_Key_Depth();
  // 150 > 100 is refused; then 42 is taken; Up from the first field wraps to
  // the last; Down from the last wraps to the first; only Esc leaves.
  Keys({K_CTRL_F5, '1', '5', '0', K_ENTER, K_UP, K_UP, K_F3, K_DOWN, K_CTRL_F5, '4', '2', K_ESC});
  EXPECT_EQ(Input_Dialog(&S.D), K_ESC);
  // Esc is not a cancel here: the 42 typed just before it is stored.
  EXPECT_EQ(Number, 42);
  EXPECT_EQ(Fkey, 2);
  EXPECT_EQ(Exit_Key_Depth(), Depth) << "dialog keys popped";
  EXPECT_EQ(Text(30, 6, 3), "42 ");
  EXPECT_EQ(At(30, 6), 0x30) << "left field shown in the box colour";
  EXPECT_EQ(Text(0, 23, 10), "Esc: leave");
  Remove_Dialog(&S.D);
}

TEST_F(Dialog, RefusedNumberKeepsTheOldValue) {
  Dialog_Setup S;
  Make_Dialog(&S.D);
  // The first Esc goes to the refusal and the second leaves the dialog.
  Keys({K_CTRL_F5, '1', '5', '0', K_ENTER, K_ESC, K_ESC});
  Input_Dialog(&S.D);
  EXPECT_EQ(Number, 5);
  EXPECT_EQ(Text(30, 6, 3), "5  ");
  Remove_Dialog(&S.D);
}

TEST_F(Dialog, TextAndChoiceFields) {
  Dialog_Setup S;
  Make_Dialog(&S.D);
  // Tab to the text field, append, Right at the end moves on (Tab),
  // cycle the choice, Esc.
  Keys({K_TAB, K_END, 'C', K_RIGHT, ' ', ' ', ' ', K_ESC});
  Input_Dialog(&S.D);
  EXPECT_STREQ(Name, "ABC");
  EXPECT_EQ(Choice, 0);
  EXPECT_EQ(Text(30, 8, 3), "Off");
  Remove_Dialog(&S.D);
}

TEST_F(Window, ConfirmDefaults) {
  struct {
    int Key, Result;
  } Cases[] = {{'y', 'Y'}, {'N', 'N'}, {K_ESC, K_ESC}};
  for (auto& C : Cases) {
    Pattern();
    std::string Before = Page();
    // The zeroed frame makes Get_Confirm fill in its own position and colour. The prompt has 19
    // characters, so the right edge is 10 + 4 + 19 = 33.
    CONFIRM Q{};
    Q.Prompt = "Save the program ? ";
    Keys({'x', C.Key});  // x is no answer and does nothing
    EXPECT_EQ(Get_Confirm(&Q, 1), C.Result);
    EXPECT_EQ(plat::Kbd_Pending(), 0u);
    EXPECT_EQ(Q.Frame.St_X, 10);
    EXPECT_EQ(Q.Frame.St_Y, 10);
    EXPECT_EQ(Q.Frame.End_X, 33);
    EXPECT_EQ(Q.Frame.End_Y, 12);
    EXPECT_EQ(Q.Frame.Color, 0x4F);
    EXPECT_EQ(Q.Col, 12);
    EXPECT_EQ(Q.Row, 11);
    EXPECT_EQ(Page(), Before);
    EXPECT_EQ(plat::Bios_Cursor_Type(), 0x2000);
  }
}

TEST_F(Window, ConfirmBoxContentWhileOpen) {
  CONFIRM Q{};
  static std::string Seen;
  static int Seen_At;
  plat::Kbd_Put_Action([] {
    Seen = Ui::Text(12, 11, 15);
    Seen_At = Ui::At(12, 11);
  });
  Keys({'n'});
  EXPECT_EQ(Get_Confirm(&Q, 1), 'N');
  EXPECT_EQ(Seen, "Are you sure ? ");
  EXPECT_EQ(Seen_At, 0x4F);
  EXPECT_EQ(Q.Frame.End_X, 29);  // 10 + 4 + 15, odd
  CONFIRM E{};
  E.Prompt = "Go on ? ";  // 10 + 4 + 8 = 22, even: one more
  Keys({K_ESC});
  EXPECT_EQ(Get_Confirm(&E, 1), K_ESC);
  EXPECT_EQ(E.Frame.End_X, 23);
  // Op 0: any key closes.
  CONFIRM M{};
  M.Prompt = "Done";
  // With 0 as the second argument the box is a plain notice: a key that is no answer closes it and
  // the result is 0.
  Keys({'k'});
  EXPECT_EQ(Get_Confirm(&M, 0), 0);
}

TEST_F(Window, CommentHelpAndFunctionKeyLines) {
  // Gives row 24 a colour of its own, so that the checks below can show that Comment changes
  // characters and not attributes.
  Repeat_Char('z', 80, 0x5C, 0, 24, -1);
  Comment("Ready");
  EXPECT_EQ(Text(0, 24, 6), "Ready ");
  EXPECT_EQ(Ch(79, 24), ' ');
  EXPECT_EQ(At(0, 24), 0x5C) << "colours of row 24 stay";
  Comment(nullptr);
  EXPECT_EQ(Text(0, 24, 80), std::string(80, ' '));
  EXPECT_EQ(At(40, 24), 0x5C);

  Help("Choose");
  EXPECT_EQ(Text(0, 23, 7), "Choose ");
  EXPECT_EQ(At(79, 23), 0x71);
  Vmode = 7;
  Help(nullptr);
  EXPECT_EQ(At(0, 23), 0x70);
  Vmode = 3;

  // The entry with the null key name ends the list. The first colour is for the key names, the
  // second for their texts and the rest of the row, so the cut "Menu" above is only the end of the
  // 17 cells read.
  FUNC F[] = {{0, "F1", " Test"}, {10, "F10", " Menu"}, {0, nullptr, nullptr}};
  Func_Help(F, 0x4E, 0x17, 22);
  EXPECT_EQ(Text(0, 22, 17), "F1 Test   F10 Men");
  EXPECT_EQ(At(0, 22), 0x4E);
  EXPECT_EQ(At(2, 22), 0x17);
  EXPECT_EQ(At(12, 22), 0x4E);
  EXPECT_EQ(At(79, 22), 0x17);
}

TEST_F(Window, LenMarkAndMultiStr) {
  Set_Attrib(0x1F);
  // Ten line cells between two end pieces take columns 0 to 11. The colour argument 0 keeps the
  // attribute set just before.
  Prt_Len_Mark(4, 10, 0, 12, 0, -1);
  EXPECT_EQ(Ch(0, 12), 0xCC);
  for (int c = 1; c <= 10; ++c) EXPECT_EQ(Ch(c, 12), 0xCD);
  EXPECT_EQ(Ch(11, 12), 0xB9);
  EXPECT_EQ(Ch(12, 12), ' ');
  EXPECT_EQ(At(0, 12), 0x1F);

  MULTI_STR M[] = {{2, 3, "One"}, {5, 4, "Two"}, {0, 0, nullptr}};
  Prt_Multi_Str(M);
  EXPECT_EQ(Text(2, 3, 3), "One");
  EXPECT_EQ(Text(5, 4, 3), "Two");
}

}  // namespace

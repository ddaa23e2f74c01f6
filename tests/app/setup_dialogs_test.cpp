// The three setup dialogs edit their records in place, refuse numbers above
// a field's maximum, and the system setup re-initialises the hardware only
// when the mains frequency changed.
#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/menu_bar.h"
#include "app/setup_dialogs.h"
#include "model/program.h"
#include "model/sys_config.h"
#include "shell_fixture.h"

namespace app_test {
namespace {

int Reinits = 0;
int Reinit_Freq = -1;
int Count_Reinit(int, int Freq) {
  ++Reinits;
  Reinit_Freq = Freq;
  return 0;
}

class Dialogs : public Shell {
 protected:
  void SetUp() override {
    Shell::SetUp();
    Start();
    Reinits = 0;
    Set_Reinit_Hook(Count_Reinit);
  }
  // Clears a number field and types V.
  static void Number(const char* V) {
    Keys({K_CTRL_F5});
    Text_Keys(V);
    Keys({K_ENTER});
  }
};

TEST_F(Dialogs, Board_Setup_Edits_Its_Fields_And_Refuses_Too_Large_Numbers) {
  Keys({K_CTRL_F5});
  Text_Keys("PANEL7");
  Keys({K_ENTER, K_SPACE, K_ENTER, K_ENTER, K_ENTER});  // name, test type, location, order
  Number("21");                                           // groups: above 20, refused
  Number("512");                                          // points
  Keys({K_ESC});
  EXPECT_EQ(Set_Program(&Menu_Bar[6], 0), 0);
  EXPECT_STREQ(::Setup.Brd.Name, "PANEL7");
  EXPECT_EQ(::Setup.Brd.Type, (BRD_VAL.Type + 1) % 3);
  EXPECT_EQ(::Setup.Brd.Groups, BRD_VAL.Groups);
  EXPECT_EQ(::Setup.Brd.Points, 512);
}

TEST_F(Dialogs, Board_Setup_Stays_Closed_On_A_Wrong_Password) {
  std::strcpy(::Setup.Brd.Password, "KEY");
  Text_Keys("XYZ");
  Keys({K_ENTER});
  Then([] { EXPECT_TRUE(Screen_Has("Password not accept")); });
  Keys({K_SPACE});
  EXPECT_EQ(Set_Program(&Menu_Bar[6], 0), 0);
  EXPECT_FALSE(Screen_Has("Board  Setup"));
  EXPECT_EQ(plat::Kbd_Pending(), 0u);
}

TEST_F(Dialogs, System_Setup_Keeps_Its_Limits_And_Reinitialises_On_A_New_Frequency) {
  Keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER});  // the four choices unchanged
  Number("4");                                 // retries: max 3, refused
  Keys({K_ENTER, K_ENTER});                    // O/S break, line feeds
  Number("20");                                // error limit: 20 is the maximum
  Number("101");                               // delay: max 100, refused
  Keys({K_ESC});
  Set_System(&Menu_Bar[6], 1);
  EXPECT_EQ(::Setup.Sys.Retry, SYS_VAL.Retry);
  EXPECT_EQ(::Setup.Sys.Err_Limit, 20);
  EXPECT_EQ(::Setup.Sys.Delay, SYS_VAL.Delay);
  EXPECT_EQ(Reinits, 0) << "same frequency: no re-initialisation";

  Keys({K_UP, K_UP, K_UP, K_UP, K_UP, K_SPACE, K_ENTER, K_SPACE, K_ESC});  // frequency, location labels
  Set_System(&Menu_Bar[6], 1);
  EXPECT_EQ(::Setup.Sys.Freq, 1);
  EXPECT_EQ(Reinits, 1);
  EXPECT_EQ(Reinit_Freq, 1);
  EXPECT_EQ(::Setup.Sys.Loc_Type, 1);
  EXPECT_EQ(Loc_Lmt[2], 'H') << "the location labels follow at once";
}

TEST_F(Dialogs, Tolerances_Alternate_Low_And_High_Per_Class) {
  Number("5");    // R low
  Number("201");  // R high: max 200, refused
  Number("40");   // L low
  Number("60");   // L high
  Keys({K_ESC});
  Set_Toler(&Menu_Bar[6], 2);
  EXPECT_EQ(::Setup.Sys.Tol_Low[0], 5);
  EXPECT_EQ(::Setup.Sys.Tol_Hi[0], SYS_VAL.Tol_Hi[0]);
  EXPECT_EQ(::Setup.Sys.Tol_Low[1], 40);
  EXPECT_EQ(::Setup.Sys.Tol_Hi[1], 60);
  EXPECT_EQ(Inp_Data[2][1].Col, 27);
  EXPECT_NE(std::strstr(Inp_Data[2][1].Text, "High"), nullptr) << "labels in field order";
}

// What the operator sees when a dialog opens: the single-line frame and its
// shadow, the title centred on the top row from an even column, the labels of
// data/USA.FON at column 2 of the frame on their rows, and the first field's
// value in the edit colour while the others stay in the box colour.
struct Field {
  int Col, Row;  // from the frame's top-left corner
  const char* Label;
};
struct Dialog_Case {
  const char* Name;
  int (*Command)(MENU*, int);
  const char* Title;
  int Title_Col;
  int X1, Y1, X2, Y2;
  std::vector<Field> Fields;
};
const Dialog_Case Dialog_Cases[] = {
    {"board",
     Set_Program,
     " \xAE Board  Setup \xAF ",
     50,
     44, 3, 75, 14,
     {{2, 1, "Board name  : "},
      {2, 2, "Test type   : "},
      {2, 3, "Location    : "},
      {2, 4, "Group order : "},
      {2, 5, "Groups      : "},
      {2, 6, "Points      : "},
      {2, 7, "Jumper R    : "},
      {2, 8, "Learn R     : "},
      {2, 9, "Short R     : "},
      {2, 10, "Open R      : "}}},
    {"system",
     Set_System,
     " \xAE System Setup \xAF ",
     50,
     42, 4, 75, 20,
     {{2, 1, "Press release  : "},
      {2, 2, "Fail view      : "},
      {2, 3, "Printing       : "},
      {2, 4, "Sound          : "},
      {2, 5, "Retries        : "},
      {2, 6, "O/S break      : "},
      {2, 7, "Line feeds     : "},
      {2, 8, "Error limit    : "},
      {2, 9, "Close delay    : "},
      {2, 10, "Backup minutes : "},
      {2, 11, "Mains frequency: "},
      {2, 12, "Location labels: "},
      {2, 13, "Text file      : "},
      {2, 14, "Auto range     : "},
      {2, 15, "Relay slot     : "}}},
    {"tolerance",
     Set_Toler,
     "  \xAE Tolerance \xAF ",
     46,
     34, 5, 75, 15,
     {{2, 1, "R Resistor     Low: "},  {27, 1, "High: "},
      {2, 2, "L Inductor     Low: "},  {27, 2, "High: "},
      {2, 3, "C Capacitor    Low: "},  {27, 3, "High: "},
      {2, 4, "D Diode        Low: "},  {27, 4, "High: "},
      {2, 5, "Z Zener        Low: "},  {27, 5, "High: "},
      {2, 6, "Q,P Transistor Low: "}, {27, 6, "High: "},
      {2, 7, "F FET          Low: "},  {27, 7, "High: "},
      {2, 8, "U IC           Low: "},  {27, 8, "High: "},
      {2, 9, "J Jumper       Low: "},  {27, 9, "High: "}}},
};

constexpr unsigned char Box_Colour = 0x30;   // dialog frame and title, colour scheme
constexpr unsigned char Edit_Colour = 0x1F;  // the field being edited
constexpr unsigned char Shadow_Colour = 0x08;

TEST_F(Dialogs, Each_Dialog_Draws_Its_Frame_Title_Colours_And_Field_Rows) {
  for (const auto& C : Dialog_Cases) {
    SCOPED_TRACE(C.Name);
    static const Dialog_Case* Cur;
    Cur = &C;
    Then([] {
      const Dialog_Case& D = *Cur;
      struct Cell {
        int Col, Row;
        unsigned char Ch;
      } const Frame[] = {{D.X1, D.Y1, 0xDA},     {D.X2, D.Y1, 0xBF},     {D.X2, D.Y2, 0xD9},
                         {D.X1, D.Y2, 0xC0},     {D.X1 + 1, D.Y1, 0xC4}, {D.X2 - 1, D.Y2, 0xC4},
                         {D.X1, D.Y1 + 1, 0xB3}, {D.X2, D.Y2 - 1, 0xB3}};
      for (const auto& F : Frame) {
        EXPECT_EQ(Ch(F.Col, F.Row), F.Ch) << F.Col << "," << F.Row;
        EXPECT_EQ(At(F.Col, F.Row), Box_Colour) << F.Col << "," << F.Row;
      }
      const std::string Title(D.Title);
      EXPECT_EQ(Text(D.Title_Col, D.Y1, static_cast<int>(Title.size())), Title);
      for (int K = 0; K < static_cast<int>(Title.size()); ++K)
        EXPECT_EQ(At(D.Title_Col + K, D.Y1), Box_Colour) << "title column " << K;
      EXPECT_EQ(Ch(D.Title_Col - 1, D.Y1), 0xC4) << "the border runs up to the title";
      EXPECT_EQ(Ch(D.Title_Col + static_cast<int>(Title.size()), D.Y1), 0xC4);
      const int Shadow[][2] = {{D.X2 + 1, D.Y1 + 1}, {D.X2 + 2, D.Y2}, {D.X1 + 2, D.Y2 + 1}, {D.X2 + 2, D.Y2 + 1}};
      for (const auto& S : Shadow) EXPECT_EQ(At(S[0], S[1]), Shadow_Colour) << S[0] << "," << S[1];
      for (size_t K = 0; K < D.Fields.size(); ++K) {
        const Field& F = D.Fields[K];
        const int Len = static_cast<int>(std::strlen(F.Label));
        EXPECT_EQ(Text(D.X1 + F.Col, D.Y1 + F.Row, Len), F.Label) << "field " << K;
        EXPECT_EQ(At(D.X1 + F.Col, D.Y1 + F.Row), Box_Colour) << "label of field " << K;
        EXPECT_EQ(At(D.X1 + F.Col + Len, D.Y1 + F.Row), K == 0 ? Edit_Colour : Box_Colour)
            << "value of field " << K;
      }
    });
    Keys({K_ESC});
    EXPECT_EQ(C.Command(&Menu_Bar[6], 0), 0);
    EXPECT_EQ(plat::Kbd_Pending(), 0u);
  }
}

}  // namespace
}  // namespace app_test

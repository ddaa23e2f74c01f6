// The three setup dialogs edit their records in place, refuse numbers above
// a field's maximum, and the system setup re-initialises the hardware only
// when the mains frequency changed.
#include <cstring>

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

}  // namespace
}  // namespace app_test

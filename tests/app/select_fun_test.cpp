// The operator poll on the simulated tester: the fixture closing while armed
// starts a test (F1), the panel's Release and Print buttons give F5 and F7,
// and the panel keys of the front end never reach the program.
#include "tev32/front_end.h"
#include "testrun/select_fun.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "platform/vclock.h"
#include "shell_fixture.h"
#include "sim/panel.h"
#include "sim/tester.h"

namespace app_test {
namespace {

class Operator : public Shell {
 protected:
  void SetUp() override {
    Shell::SetUp();
    Start();  // finds the cards and runs the I/O card self-test
    ASSERT_EQ(Exist_IO_Card(0), 1);
  }
  // Polls until a command comes (or a generous bound of polls).
  static int Poll() {
    for (int I = 0; I < 20000; ++I)
      if (int K = Select_Fun(0)) return K;
    return 0;
  }
};

TEST_F(Operator, Closing_The_Fixture_Starts_A_Test_Only_While_Armed) {
  ASSERT_EQ(Exist_Meas_Card(0), 1);
  Test_Enable = 1;
  Sim()->Close_Fixture();
  EXPECT_EQ(Poll(), K_F1);
  EXPECT_EQ(Redo, 0);
  Test_Enable = 0;  // the test screen disarms the station
  EXPECT_EQ(Poll(), 0) << "still closed: no second start";
  Sim()->Open_Fixture();
  Select_Fun(0);
  EXPECT_EQ(Test_Enable, 1) << "an open fixture re-arms";
}

TEST_F(Operator, Release_And_Print_Buttons_Give_F5_And_F7) {
  // A press as short as a hand makes it (the simulator's default hold).
  Test_Enable = 1;
  Sim()->Press(sim::Button::Release, 0);
  EXPECT_EQ(Poll(), K_F5);
  Sim()->Press(sim::Button::Print, 0);
  EXPECT_EQ(Poll(), K_F7);
}

TEST_F(Operator, A_Typed_Key_Comes_First) {
  Keys({'a'});
  EXPECT_EQ(Select_Fun(0), 'a');
}

TEST_F(Operator, Panel_Keys_Work_The_Simulator_And_Never_Reach_The_Program) {
  Install_Panel_Front_End(Sim(), false);
  Test_Enable = 1;
  Keys({K_F11});  // Start: the press closes the fixture
  EXPECT_EQ(plat::Kbd_Pending(), 0u);
  EXPECT_EQ(Poll(), K_F1);
  // The panel line: typed text goes to the simulator, not to the program.
  Keys({sim::Key_Ctrl_F12, 'o', 'p', 'e', 'n', K_ENTER, 'z'});
  EXPECT_EQ(plat::Kbd_Pending(), 1u);
  EXPECT_EQ(Select_Fun(0), 'z');
  EXPECT_NE(Panel_Status_Text().find("F11"), std::string::npos);
}

}  // namespace
}  // namespace app_test

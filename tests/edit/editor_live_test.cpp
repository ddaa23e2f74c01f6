// The editor on the simulated tester: live readings in the measured-value
// field and pins picked with the probe.
#include <stdexcept>
#include <string>
#include <vector>

#include "edit/step_editor.h"
#include "editor_fixture.h"
#include "meas/meas_fixture.h"

namespace {

class Live : public edit_test::Editor_Base<meas_test::Meas_Test> {
 protected:
  void SetUp() override {
    edit_test::Editor_Screen(false);
    Fit("R1 1 2 1k");
    Program(1);  // a new board record: the fixture points after it
    ::Setup.Brd.Points = 8;
    ::Setup.Brd.Groups = 1;
    ::Setup.Brd.Short_R = 20;
    Step(0) = meas_test::Make_Step(0, 1000, 1, 2);
    std::snprintf(Step(0).Part_No, sizeof Step(0).Part_No, "R1");
  }
};

}  // namespace

TEST_F(Live, The_Measured_Value_Field_Reads_Until_A_Key_And_Then_Restores_The_Error_Mark) {
  struct Case {
    float Std;
    int Old_Err;
    char Live_Mark, Back_Mark;
  };
  const Case Cases[] = {{1000, 2, ' ', '-'}, {500, 0, '+', ' '}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Std);
    Step(0).Std.Val = C.Std;
    Step(0).Sts.Err = static_cast<uint16_t>(C.Old_Err);
    Step(0).Delay = 20;  // from 10 up no repeat of its own; the step's 0 is kept
    Step(0).Rep = 0;
    T_.Close_Fixture();
    Keys({K_ALT_T});
    Then([&] {
      EXPECT_EQ(Text(50, 4, 6), "1.000K");
      EXPECT_EQ(Ch(2, 4), C.Live_Mark);
      EXPECT_NEAR(Step(0).Mea.Val, 1000, 20);
    });
    Keys({K_LEFT});
    Then([&] {
      EXPECT_EQ(edit::Idx, 6);
      EXPECT_EQ(Step(0).Sts.Err, C.Old_Err);
      EXPECT_EQ(Ch(2, 4), C.Back_Mark);
    });
    Open(1);
    EXPECT_EQ(Step(0).Rep, 0);
  }
}

namespace {
// Keys typed only once the probe's candidates are on the help line, one group per list.
std::vector<std::vector<int>> Planned;
std::vector<std::string> Lists;
long Polls = 0;
void Type_At_The_List(bool) {
  if (++Polls > 100000) throw std::runtime_error("the probe's list never came");
  std::string Row23;
  for (int C = 0; C < 40; ++C) Row23 += static_cast<char>(plat::Shown_Page()[(23 * 80 + C) * 2]);
  if (plat::Kbd_Pending() == 0 && !Planned.empty() && Row23.compare(0, 2, "1.") == 0) {
    Lists.push_back(Row23);
    plat::Kbd_Script(Planned.front());
    Planned.erase(Planned.begin());
  }
}
}  // namespace

TEST_F(Live, The_Probe_Offers_The_Touched_Points_And_A_Digit_Picks_One) {
  T_.Set_Probe(5);
  Planned = {{'2', '1'}, {K_F4}};  // one candidate: 2 is ignored, 1 picks it
  Lists.clear();
  Polls = 0;
  Keys({K_TAB, K_TAB, K_TAB});
  plat::Set_Kbd_Poll(Type_At_The_List);
  Create_Edit_Frame(0);
  plat::Set_Kbd_Poll(nullptr);
  ASSERT_EQ(Lists.size(), 2u);
  EXPECT_EQ(Lists[0], "1.   5                                  ");
  EXPECT_EQ(Step(0).Pin1, 5);
  EXPECT_EQ(Step(0).Pin2, 2);  // F4 left the second pin's candidates unpicked
  EXPECT_EQ(edit::Idx, 4);
}

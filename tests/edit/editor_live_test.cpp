// The editor on the simulated tester: live readings in the measured-value
// field and pins picked with the probe. Keys come as a person's would: only
// once the screen shows what they answer (a key waiting beforehand would be
// taken by the fixture wait or the pin field's keyboard entry).
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit/step_editor.h"
#include "editor_fixture.h"
#include "meas/meas_fixture.h"
#include "platform/key_poll.h"
#include "platform/messages.h"
#include "ui/text_source.h"

namespace {

struct Cue {
  std::function<bool()> When;  // the screen or state to wait for
  std::vector<int> Keys;       // then typed
  std::function<void()> Do;    // or done (may be empty)
};
std::vector<Cue> Cues;
std::vector<std::string> Seen;  // rows 4, 23 and 24 when each cue was met
long Polls = 0;

std::string Row(int R, int From = 0, int Len = 80) {
  std::string S;
  for (int C = From; C < From + Len; ++C) S += static_cast<char>(plat::Shown_Page()[(R * 80 + C) * 2]);
  return S;
}

void Follow_Cues(bool) {
  if (++Polls > 200000) throw std::runtime_error("a cue never came");
  if (plat::Kbd_Pending() != 0 || Cues.empty() || !Cues.front().When()) return;
  Cue C = Cues.front();
  Cues.erase(Cues.begin());
  Seen.push_back(Row(4) + "|" + Row(23) + "|" + Row(24));
  if (C.Do) C.Do();
  plat::Kbd_Script(C.Keys);
}

class Live : public edit_test::Editor_Base<meas_test::Meas_Test> {
 protected:
  void SetUp() override {
    edit_test::Editor_Screen(false);
    Fit("R1 1 2 1k");
    Program(1);  // a new board record: the fixture points after it
    ::Setup.Brd.Points = 8;
    ::Setup.Brd.Groups = 1;
    ::Setup.Brd.Short_R = 20;
    plat::Set_Key_Scan([] { return Scan_Char(); });  // the fixture wait reads the keys, as in the program
    Tr_->Set_Memory_Limit(0);
    Step(0) = meas_test::Make_Step(0, 1000, 1, 2);
    std::snprintf(Step(0).Part_No, sizeof Step(0).Part_No, "R1");
    Cues.clear();
    Seen.clear();
    Polls = 0;
    plat::Clear_Recorded_Msgs();
  }
  void TearDown() override {
    plat::Set_Kbd_Poll(nullptr);
    EXPECT_TRUE(Cues.empty()) << Cues.size() << " cues never met";
    edit_test::Editor_Base<meas_test::Meas_Test>::TearDown();
  }
  // The editor in Mode over the keys queued so far, then the cues.
  void Run_Cues(int Mode) {
    plat::Set_Kbd_Poll(Follow_Cues);
    Create_Edit_Frame(Mode);
    plat::Set_Kbd_Poll(nullptr);
  }
};

bool Reading_Shown() { return Row(4, 50, 6) == "1.000K"; }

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
    SetUp();
    Step(0).Std.Val = C.Std;
    Step(0).Sts.Err = static_cast<uint16_t>(C.Old_Err);
    Step(0).Delay = 20;  // from 10 up no repeat of its own; the step's 0 is kept
    Step(0).Rep = 0;
    T_.Close_Fixture();
    Keys({K_ALT_T});
    Cues = {{Reading_Shown, {K_LEFT}, nullptr},
            {[] { return edit::Idx == 6; }, {K_F4}, nullptr}};
    Run_Cues(1);
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_EQ(Seen[0][2], C.Live_Mark) << Seen[0];
    EXPECT_EQ(Seen[1][2], C.Back_Mark) << Seen[1];
    EXPECT_EQ(Step(0).Sts.Err, C.Old_Err);
    EXPECT_NEAR(Step(0).Mea.Val, 1000, 20);
    EXPECT_EQ(Step(0).Rep, 0);
  }
}

TEST_F(Live, The_Reading_Waits_For_The_Fixture_And_Then_Shows_The_Field_Comment_Again) {
  Install_Msg_Handlers();  // the fixture's comment on the comment line
  T_.Open_Fixture();       // start-up left it closed
  Keys({K_ALT_T});
  Cues = {{[] { return Row(24, 0, 10) == "Message 12"; }, {}, [this] { T_.Close_Fixture(); }},
          {Reading_Shown, {K_F4}, nullptr}};
  Run_Cues(1);
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0].substr(50, 7), "      0") << "nothing read while the fixture is open";
  EXPECT_EQ(Seen[1].substr(162, 10), "Message 45") << "the measured-value field's comment";
}

TEST_F(Live, The_Probe_Offers_The_Touched_Points_And_A_Digit_Picks_One) {
  T_.Set_Probe(5);
  auto List = [] { return Row(23, 0, 2) == "1."; };
  Cues = {{List, {'2', '1'}, nullptr},  // one candidate: 2 is ignored, 1 picks it
          {List, {K_F4}, nullptr}};
  Keys({K_TAB, K_TAB, K_TAB});
  Run_Cues(0);
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0].substr(81, 10), "1.   5    ");
  EXPECT_EQ(Step(0).Pin1, 5);
  EXPECT_EQ(Step(0).Pin2, 2);  // F4 left the second pin's candidates unpicked
  EXPECT_EQ(edit::Idx, 4);
}

TEST_F(Live, Ctrl_A_Learns_The_Current_Step_Through_The_Installed_Routine) {
  static S_DATA* Learnt = nullptr;
  static int Create = -1;
  Set_Single_Learn([](S_DATA* S, int C) {
    Learnt = S;
    Create = C;
  });
  Keys({K_CTRL_A, K_F4});
  Create_Edit_Frame(0);
  Set_Single_Learn(nullptr);
  EXPECT_EQ(Learnt, Step_Head[0]);
  EXPECT_EQ(Create, 1);
}

TEST_F(Live, Page_And_All_Step_Tests_Measure_Judge_And_File_Each_Step) {
  struct Case {
    int Key, Measured;
  } const Cases[] = {{K_ALT_P, 18}, {K_ALT_A, 20}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Key);
    SetUp();
    for (int i = 1; i < 20; ++i) {
      Step_Head[i] = Alloc_Step();
      *Step_Head[i] = Step(0);
    }
    Step_Head[20] = nullptr;
    ::Setup.Brd.Steps = 20;
    Step(1).Delay = 3;  // measured with 2 repeats, its own 0 kept
    Step(1).Rep = 0;
    Step(0).Std.Val = 500;  // reads high
    T_.Close_Fixture();
    Keys({C.Key});
    Cues = {{[] { return Step_Head[0]->Mea.Val > 0 && Row(7, 30, 15) != "Current Step : "; }, {K_F4}, nullptr}};
    Run_Cues(1);
    for (int i = 0; i < 20; ++i) {
      int Filed = 0;
      for (int B = 0; B < 16; ++B) Filed += Step(i).Histogram.Value[B];
      if (i < C.Measured) {
        EXPECT_NEAR(Step(i).Mea.Val, 1000, 20) << i;
        EXPECT_EQ(Filed, 1) << i;
      } else {
        EXPECT_EQ(Step(i).Mea.Val, 0) << i;
        EXPECT_EQ(Filed, 0) << i;
      }
    }
    EXPECT_EQ(Step(1).Rep, 0);
    EXPECT_EQ(Step(0).Sts.Err, 1);
    EXPECT_EQ(Step(1).Sts.Err, 0);
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0][2], '+') << "the table is drawn again with the judgement";
  }
}

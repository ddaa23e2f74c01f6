// The component pass of one group on the simulated board: what is measured,
// what is listed, what the histogram files, and the abort by the fixture.
#include "cycle/cmp_test.h"

#include <gtest/gtest.h>

#include "cycle_fixture.h"
#include "platform/vclock.h"

using namespace cycle_test;

namespace {

constexpr int T_R = 0, T_DCH = 25;

int Filed(const S_DATA* S) {
  int N = 0;
  for (uint16_t V : S->Histogram.Value) N += V;
  return N;
}

std::vector<const S_DATA*> Listed() {
  std::vector<const S_DATA*> L;
  for (int I = 0; I < STEP_HEAD_SIZE && Cmp_Err_Tbl[I]; ++I) L.push_back(Cmp_Err_Tbl[I]);
  return L;
}

class Cmp_Pass : public Cycle_Test {
 protected:
  void SetUp() override {
    Cycle_Test::SetUp();
    Fit("R1 1 2 1k\nR2 3 4 10k\nR3 5 6 470\nR4 7 8 2.2k", 16);
    T_.Close_Fixture();
    R1 = Add("R1", T_R, 1000, 1, 2);
    R2 = Add("R2", T_R, 10000, 3, 4);
    R3 = Add("R3", T_R, 470, 5, 6);
    R4 = Add("R4", T_R, 2200, 7, 8);
  }
  void Pass(int Retry_Time, int Retry) { Test_Cmp(&W, Retry_Time, Retry, 0); }
  std::string Status() const { return Text(25, 16, 7); }
  WIN W = Test_Window();
  S_DATA *R1, *R2, *R3, *R4;
};

TEST_F(Cmp_Pass, A_Good_Board_Passes_And_Files_Every_Reading) {
  Group_Fail[0].Cmp = 1;
  Pass(1, 0);
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(Group_Fail[0].Cmp, 0);
  EXPECT_EQ(Fail.Abort, 0);
  EXPECT_EQ(Status(), "OK     ");
  EXPECT_EQ(Attr(25, 16), 0x1E);
  for (const S_DATA* S : {R1, R2, R3, R4}) {
    EXPECT_EQ(S->Sts.Err, 0) << S->Part_No;
    EXPECT_EQ(Filed(S), 1) << S->Part_No;
    EXPECT_NEAR(S->Mea.Val, S->Std.Val, S->Std.Val * 0.05) << S->Part_No;
  }
}

// A failing reading is filed only on the last pass; a retry measures only
// the listed steps, and a step that passes now leaves the list.
TEST_F(Cmp_Pass, A_Retry_Measures_Only_The_Listed_Steps) {
  Fault("value:R2=5k");
  Fault("value:R4=4.7k");
  Pass(2, 0);
  ASSERT_EQ(Listed(), (std::vector<const S_DATA*>{R2, R4}));
  EXPECT_EQ(Group_Fail[0].Cmp, 1);
  EXPECT_EQ(Status(), "Waiting");
  EXPECT_EQ(R2->Sts.Err, 2);
  EXPECT_EQ(R4->Sts.Err, 1);
  EXPECT_EQ(Filed(R2), 0) << "not the last pass";
  EXPECT_EQ(Filed(R1), 1);

  // R2 is mended before the retry; R1 and R3 are not measured again.
  ASSERT_TRUE(T_.Remove_Fault("value:R2=5k"));
  R1->Mea.Val = R3->Mea.Val = -7;
  Pass(1, 1);
  EXPECT_EQ(Listed(), (std::vector<const S_DATA*>{R4}));
  EXPECT_EQ(Text(25, 16, 7), "Waiting");
  EXPECT_EQ(R1->Mea.Val, -7);
  EXPECT_EQ(R3->Mea.Val, -7);
  EXPECT_EQ(Filed(R1), 1);
  EXPECT_EQ(Filed(R2), 1) << "a passing reading is filed on every pass";
  EXPECT_EQ(Filed(R4), 0);

  Pass(0, 1);  // the last pass
  EXPECT_EQ(Listed(), (std::vector<const S_DATA*>{R4}));
  EXPECT_EQ(Status(), "Fail   ");
  EXPECT_EQ(Filed(R2), 1);
  EXPECT_EQ(Filed(R4), 1);
  EXPECT_EQ(R4->Histogram.Value[15], 1) << "4.7k for 2.2k: beyond twice the tolerance";
}

TEST_F(Cmp_Pass, Masked_And_Discharge_Steps_Are_Never_Measured_Nor_Listed) {
  Fault("value:R2=5k");
  R2->Sts.Mask = 1;
  R2->Sts.Err = 3;
  R2->Mea.Val = -7;
  S_DATA* D = Add("DCH", T_DCH, 0, 9, 10);
  D->Mea.Val = -7;
  D->Sts.Err = 3;
  Pass(0, 0);
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(R2->Sts.Err, 0);
  EXPECT_EQ(R2->Mea.Val, -7);
  EXPECT_EQ(Filed(R2), 0);
  EXPECT_EQ(D->Sts.Err, 0);
  EXPECT_EQ(D->Mea.Val, -7);
}

// The fixture opening after R1: the rest is not tested, the group's flag
// keeps its value, the list holds what was found before.
TEST_F(Cmp_Pass, An_Opening_Fixture_Aborts_The_Pass) {
  Fault("value:R1=2k");
  Fault("value:R3=1k");
  R1->Mea.Val = -7;
  std::function<void()> Watch = [&] {
    if (R1->Mea.Val != -7) T_.Open_Fixture();
    else T_.At(plat::V_Now() + 10 * plat::Ps_Per_Us, Watch);
  };
  T_.At(plat::V_Now(), Watch);
  R2->Mea.Val = R3->Mea.Val = -7;
  Group_Fail[0].Cmp = 0;
  Pass(1, 0);
  EXPECT_EQ(Fail.Abort, 1);
  EXPECT_EQ(Group_Fail[0].Cmp, 0) << "unchanged by an aborted pass";
  EXPECT_EQ(Listed(), (std::vector<const S_DATA*>{R1}));
  EXPECT_EQ(R2->Mea.Val, -7);
  EXPECT_EQ(R3->Mea.Val, -7);
  EXPECT_EQ(Status(), "Abort  ");
  T_.Close_Fixture();
  Pass(1, 0);
  EXPECT_EQ(Fail.Abort, 0) << "cleared by the next pass";
  EXPECT_EQ(Group_Fail[0].Cmp, 1);
}

// A step measured in a range too small for it reads over range; with the
// automatic range a second reading in a searched range decides, and only
// that reading reaches the step.
TEST_F(Cmp_Pass, The_Automatic_Range_Gives_A_Failing_RLC_Step_A_Second_Reading) {
  for (int Auto : {0, 1}) {
    ::Setup.Sys.Auto_Scale = static_cast<int16_t>(Auto);
    S_DATA Wrong = meas_test::Make_Step(T_R, 10, 3, 4);
    Wrong.Std.Val = 10000;
    const H_ATTR Stored = R2->Attr = Wrong.Attr;
    Pass(0, 0);
    EXPECT_EQ(Listed().empty(), Auto == 1) << Auto;
    EXPECT_EQ(R2->Sts.Err, Auto ? 0 : 1) << Auto;
    if (Auto) EXPECT_NEAR(R2->Mea.Val, 10000, 500);
    else EXPECT_GE(R2->Mea.Val, 1.0E11f);
    EXPECT_EQ(std::memcmp(&R2->Attr, &Stored, sizeof Stored), 0);
    EXPECT_EQ(R2->Std.Val, 10000);
  }
}

}  // namespace

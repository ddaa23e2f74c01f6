// The record of a test run's groups and its JSON view, from tables set by hand.
#include "ictool/run_result.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/program.h"

namespace {

// Gives each test three resistor steps, R1 to R3 with standards of 1000, 2000 and 3000, in a
// program of four groups. The tests then write the global fail flags and tables themselves, in
// place of a real run.
class Run_Result : public ::testing::Test {
 protected:
  void SetUp() override {
    Clear_All_Data();
    for (int i = 0; i < 3; ++i) {
      if (!Step_Head[i]) Step_Head[i] = Alloc_Step();
      S_DATA& S = *Init_One_Step(Step_Head[i]);
      std::snprintf(S.Part_No, sizeof S.Part_No, "R%d", i + 1);
      S.Sts.Mode = 0;
      S.Std.Val = 1000.0f * (i + 1);
    }
    ::Setup.Brd.Steps = 3;
    ::Setup.Brd.Points = 10;
    ::Setup.Brd.Groups = 4;
    std::memset(Group_Fail, 0, sizeof Group_Fail);
    std::memset(&Fail, 0, sizeof Fail);
    // Two end marks in a row stand for no shorts and no opens.
    Os_Err_Tbl[0] = Os_Err_Tbl[1] = -1;
    Cmp_Err_Tbl[0] = nullptr;
  }
  // Writes a table in the form Take_Group reads: points of one section, closed by 0, and the list
  // closed by -1, shorts first and then opens. Entries beyond the given ones keep their old
  // content, so the end marks must be part of T.
  static void Set_Os(std::initializer_list<int16_t> T) {
    int i = 0;
    for (int16_t P : T) Os_Err_Tbl[i++] = P;
  }
};

TEST_F(Run_Result, A_Group_Keeps_Its_Two_Sections_And_Its_Failed_Steps) {
  // The flags are indexed from 0 while Take_Group counts from 1, so index 2 belongs to group 3.
  Group_Fail[2].Os = Group_Fail[2].Cmp = 1;
  Set_Os({3, 7, 0, 12, 14, 15, 0, -1, 5, 6, 0, -1});
  Step_Head[1]->Sts.Err = 1;
  Step_Head[1]->Mea.Val = 2500.0f;
  Cmp_Err_Tbl[0] = Step_Head[1];
  Cmp_Err_Tbl[1] = nullptr;
  Group_Record R = Take_Group(3);
  EXPECT_EQ(R.Group, 3);
  EXPECT_TRUE(R.Os);
  EXPECT_TRUE(R.Cmp);
  EXPECT_EQ(R.Shorts, (std::vector<std::vector<int>>{{3, 7}, {12, 14, 15}}));
  EXPECT_EQ(R.Opens, (std::vector<std::vector<int>>{{5, 6}}));
  ASSERT_EQ(R.Failed.size(), 1u);
  // Step numbers count from 1 as well: Step_Head[1] is step 2.
  EXPECT_EQ(R.Failed[0].Step, 2);
  // A copy: what the group judged, whatever later groups measure.
  Step_Head[1]->Mea.Val = 1.0f;
  EXPECT_EQ(R.Failed[0].Data.Mea.Val, 2500.0f);
}

// A group that passed leaves the tables of an earlier group; they are not its own.
TEST_F(Run_Result, A_Passing_Group_Takes_No_Stale_Tables) {
  // The tables are filled but no flag is set for group 1, so nothing may be taken from them.
  Set_Os({3, 7, 0, -1, -1});
  Cmp_Err_Tbl[0] = Step_Head[0];
  Cmp_Err_Tbl[1] = nullptr;
  Group_Record R = Take_Group(1);
  EXPECT_TRUE(R.Shorts.empty());
  EXPECT_TRUE(R.Failed.empty());
  // Each flag opens only its own table: the short 3-7 is now taken, while the step still standing
  // in Cmp_Err_Tbl is left out because Cmp is 0.
  Group_Fail[1].Os = 1;  // open/short failure only (component test broken off)
  R = Take_Group(2);
  EXPECT_EQ(R.Shorts.size(), 1u);
  EXPECT_TRUE(R.Failed.empty());
}

// The watch takes each group as the run finishes with it: its own sections
// and failed steps, the steps as judged in that group.
TEST_F(Run_Result, The_Watch_Takes_Each_Group_As_The_Run_Leaves_It) {
  Run_Watch W;
  W.Start();
  // Plays one group of a run: flags, tables and readings are set, then the watch takes them. G
  // counts from 1, and Step 0 means that no step failed.
  auto Group = [&W](int G, bool Os, int Step) {
    Group_Fail[G - 1].Os = Os;
    Group_Fail[G - 1].Cmp = Step != 0;
    // The points are made from the group number, so group 3 leaves the short 3-13 and a mix-up
    // between groups would show.
    if (Os) Set_Os({static_cast<int16_t>(G), static_cast<int16_t>(G + 10), 0, -1, -1});
    else Set_Os({-1, -1});
    if (Step) {
      // The reading carries the group number in the same way: 300 can only come from group 3.
      Step_Head[Step - 1]->Mea.Val = 100.0f * G;
      Step_Head[Step - 1]->Sts.Err = 1;
    }
    Cmp_Err_Tbl[0] = Step ? Step_Head[Step - 1] : nullptr;
    Cmp_Err_Tbl[1] = nullptr;
    // Must follow the settings above and come before the next group, which writes over the same
    // tables.
    W.Take(G - 1);
  };
  Group(1, false, 1);
  Group(2, true, 0);
  Group(3, true, 3);
  Group(4, false, 2);
  W.Finish();
  // Four records after Finish as well: the last group is not taken a second time.
  ASSERT_EQ(W.Groups().size(), 4u);
  for (int G = 1; G <= 4; ++G) EXPECT_EQ(W.Groups()[G - 1].Group, G);
  EXPECT_EQ(W.Groups()[0].Failed.size(), 1u);
  EXPECT_EQ(W.Groups()[1].Shorts, (std::vector<std::vector<int>>{{2, 12}}));
  EXPECT_EQ(W.Groups()[2].Shorts, (std::vector<std::vector<int>>{{3, 13}}));
  EXPECT_EQ(W.Groups()[2].Failed.at(0).Step, 3);
  EXPECT_EQ(W.Groups()[2].Failed.at(0).Data.Mea.Val, 300.0f) << "as judged in group 3";
  EXPECT_FALSE(W.Groups()[3].Os);
  ASSERT_EQ(W.Groups()[3].Failed.size(), 1u);
  EXPECT_EQ(W.Groups()[3].Failed[0].Step, 2);

  // The verdict comes from these flags of the whole run, not from those of the groups, so they
  // have to be set by hand too.
  Fail.Os = Fail.Cmp = 1;
  const std::string J = Run_Result_Json(W.Groups(), 1234.5, 6.0);
  EXPECT_EQ(J.rfind("{\"verdict\":\"FAIL\",\"groups\":[{\"group\":1,\"os\":false,\"cmp\":true},"
                    "{\"group\":2,\"os\":true,\"cmp\":false},{\"group\":3,\"os\":true,\"cmp\":true},"
                    "{\"group\":4,\"os\":false,\"cmp\":true}],",
                    0),
            0u)
      << J;
  // The sections of the last group that failed the open/short test.
  EXPECT_NE(J.find("\"shorts\":[[3,13]],\"opens\":[],"), std::string::npos) << J;
  // The steps are listed by group and not by step number: step 2 comes last because it failed in
  // group 4, with its reading of 400.
  EXPECT_NE(J.find("\"failed_steps\":[{\"step\":1,\"part_no\":\"R1\",\"type_name\":\"R\",\"err\":1,\"std\":1000,"
                   "\"mea\":100,\"group\":1},{\"step\":3,\"part_no\":\"R3\",\"type_name\":\"R\",\"err\":1,"
                   "\"std\":3000,\"mea\":300,\"group\":3},{\"step\":2,\"part_no\":\"R2\",\"type_name\":\"R\","
                   "\"err\":1,\"std\":2000,\"mea\":400,\"group\":4}],"),
            std::string::npos)
      << J;
  EXPECT_NE(J.find("\"tester_ms\":1234.5,\"host_ms\":6}"), std::string::npos) << J;
}

TEST_F(Run_Result, Verdict_Follows_The_Fail_Flags) {
  EXPECT_STREQ(Verdict(), "PASS");
  Fail.Cmp = 1;
  EXPECT_STREQ(Verdict(), "FAIL");
  // Cmp is still set here, so this also shows that an abort outranks a failure.
  Fail.Abort = 1;
  EXPECT_STREQ(Verdict(), "ABORT");
}

}  // namespace

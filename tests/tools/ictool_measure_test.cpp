// ictool measure on a small board and a program written for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "ictool/commands.h"
#include "model/program.h"
#include "model/ranges.h"
#include "model/step_file.h"
#include "support/test_env.h"

namespace {

// The member order must match the capture groups of the pattern in Readings, because each entry is
// filled by position.
struct Reading {
  int Step;
  std::string Part, Type;
  double Mea;
  int Err, Scale, Freq, Amp, Mode;
};

// Collects each object that fits the pattern exactly. One with other keys, another key order or an
// err of two digits is skipped without a word, so callers check the number of readings before they
// index them.
std::vector<Reading> Readings(const std::string& Json) {
  static const std::regex Re(
      R"re(\{"step":(\d+),"part_no":"([^"]*)","type_name":"([^"]*)","mea":([-0-9.e+]+),"err":(\d),"scale":(-?\d+),"freq":(-?\d+),"amp":(-?\d+),"mode":(\d+)\})re");
  std::vector<Reading> R;
  for (auto It = std::sregex_iterator(Json.begin(), Json.end(), Re); It != std::sregex_iterator(); ++It) {
    const auto& M = *It;
    R.push_back({std::stoi(M[1]), M[2], M[3], std::stod(M[4]), std::stoi(M[5]), std::stoi(M[6]), std::stoi(M[7]),
                 std::stoi(M[8]), std::stoi(M[9])});
  }
  return R;
}

class Ictool_Measure : public ::testing::Test {
 protected:
  // Writes a board of two groups and a matching program of three steps, so each test starts from
  // files alone. The board's values equal the program's standards, which makes a run without
  // faults pass.
  void SetUp() override {
    Dir_ = std::filesystem::current_path().string();
    tev_test::Write_File(Board(), "* two boards\n.points 8\n.groups 2\nR1 1 2 4.7k\nC1 3 4 220n\nL1 5 6 10m R=1\n.end\n");
    // Three steps learnt for the board, saved as a program.
    Clear_All_Data();
    struct Def {
      const char* Part;
      int Type;
      float Std;
      int P1, P2;
    };
    const Def Defs[] = {{"R1", T_R, 4.7e3f, 1, 2}, {"C1", T_C, 220e-9f, 3, 4}, {"L1", T_L, 10e-3f, 5, 6}};
    int I = 0;
    for (const Def& D : Defs) {
      // A record is allocated only for an empty slot; one that is already there is initialised
      // again and reused.
      if (!Step_Head[I]) Step_Head[I] = Alloc_Step();
      S_DATA& S = *Init_One_Step(Step_Head[I++]);
      std::snprintf(S.Part_No, sizeof S.Part_No, "%s", D.Part);
      S.Sts.Mode = static_cast<uint16_t>(D.Type);
      S.Std.Val = D.Std;
      S.Pin1 = static_cast<int16_t>(D.P1);
      S.Pin2 = static_cast<int16_t>(D.P2);
      // Five percent either way: R1 passes from 4465 to 4935 ohm, C1 from 209 to 231 nF.
      S.Tol_Low = S.Tol_Hi = 5;
      // Has to come after Mode and Std are set, as the step is all that this call is given to work
      // from.
      Std_To_Mode_Range(&S);
    }
    ::Setup.Brd.Steps = 3;
    ::Setup.Brd.Points = 8;
    ::Setup.Brd.Groups = 2;
    ASSERT_EQ(Save_File(Program().c_str()), 1);
    // Cleared again after the save, so that measure has to get its steps from the file and not
    // from what this set-up left in memory.
    Clear_All_Data();
  }
  std::string Board() const { return Dir_ + "/two.cir"; }
  std::string Program() const { return Dir_ + "/two.ict"; }
  // Extra goes behind the fixed arguments. Both strings are members and a test may run the tool
  // several times, so they are emptied before each run.
  int Run(std::vector<std::string> Extra) {
    std::vector<std::string> A = {"measure", "--board", Board(), Program()};
    A.insert(A.end(), Extra.begin(), Extra.end());
    Out_.clear();
    Err_.clear();
    return Ictool_Main(A, &Out_, &Err_);
  }
  std::string Dir_, Out_, Err_;
};

TEST_F(Ictool_Measure, Every_Step_Is_Measured_And_Judged) {
  ASSERT_EQ(Run({}), 0) << Err_;
  // rfind with position 0 can match only at the very start, which makes this a test for the
  // prefix.
  EXPECT_EQ(Out_.rfind("{\"steps\":[", 0), 0u);
  EXPECT_EQ(Out_.back(), '\n');
  const auto R = Readings(Out_);
  ASSERT_EQ(R.size(), 3u) << Out_;
  const double Want[] = {4.7e3, 220e-9, 10e-3};
  const char* Types[] = {"R", "C", "L"};
  for (int I = 0; I < 3; ++I) {
    // Steps are numbered from 1 in the output, while the readings are indexed from 0.
    EXPECT_EQ(R[I].Step, I + 1);
    EXPECT_EQ(R[I].Type, Types[I]);
    EXPECT_NEAR(R[I].Mea / Want[I], 1, 0.03) << R[I].Part;
    EXPECT_EQ(R[I].Err, 0) << R[I].Part;
  }
  H_ATTR A{};
  // The expected range comes from the same range function, fed with the nominal value, so the test
  // holds no range numbers of its own.
  R_To_Mode_Range(4.7e3f, &A, 0);
  EXPECT_EQ(R[0].Scale, A.Scale);
  EXPECT_EQ(R[0].Amp, A.Amp);
  EXPECT_EQ(R[0].Mode, static_cast<uint8_t>(A.Mode));
}

TEST_F(Ictool_Measure, Chosen_Steps_Groups_And_Faults) {
  ASSERT_EQ(Run({"--step", "3", "--step", "1", "--fault", "value:R1=5.6k"}), 0) << Err_;
  auto R = Readings(Out_);
  ASSERT_EQ(R.size(), 2u);
  // The readings come in the order of the --step options, not in program order.
  EXPECT_EQ(R[0].Step, 3);
  EXPECT_EQ(R[1].Step, 1);
  // 5.6k is about 19 percent above the standard of 4.7k, so the true value is still read well but
  // lies over the limit of 4935 ohm.
  EXPECT_NEAR(R[1].Mea / 5.6e3, 1, 0.01);
  EXPECT_EQ(R[1].Err, 1) << "above the limit";
  // A fault of the second board only shows in group 2.
  for (int G : {1, 2}) {
    ASSERT_EQ(Run({"--group", std::to_string(G), "--step", "2", "--fault", "G2:open:C1"}), 0) << Err_;
    R = Readings(Out_);
    ASSERT_EQ(R.size(), 1u);
    // In group 1 the part is whole and passes. In group 2 the open capacitor reads below 209 nF
    // and gets 2, where a reading that was too high got 1.
    EXPECT_EQ(R[0].Err, G == 1 ? 0 : 2) << R[0].Mea;
  }
}

TEST_F(Ictool_Measure, Unreadable_Input_And_Bad_Choices) {
  // Says needs to be only a part of the error text, so the wording around it may change.
  struct Case {
    std::vector<std::string> Args;
    int Rc;
    const char* Says;
  };
  tev_test::Write_File(Dir_ + "/bad.cir", "* bad\nR1 1 2 nothing\nX9 1 2\n.end\n");
  // Exit 2 stands for a board, program or fault that cannot be used, such as a fault on R9, which
  // this board lacks. Exit 1 stands for a bad choice or command line: step 4 of 3, group 3 of 2,
  // or a step that is no number.
  const std::vector<Case> Cases = {
      {{"measure", "--board", Dir_ + "/none.cir", Program()}, 2, "none.cir"},
      {{"measure", "--board", Dir_ + "/bad.cir", Program()}, 2, "bad.cir: line 2: "},
      {{"measure", "--board", Board(), Dir_ + "/none.ict"}, 2, "none.ict"},
      {{"measure", "--board", Board(), Program(), "--fault", "open:R9"}, 2, "R9"},
      {{"measure", "--board", Board(), Program(), "--step", "4"}, 1, "step 4"},
      {{"measure", "--board", Board(), Program(), "--group", "3"}, 1, "group 3"},
      {{"measure", "--board", Board(), Program(), "--step", "x"}, 1, "--step"},
      {{"measure", Program()}, 1, "usage"},
      {{"dump", Program(), "--board", Board()}, 1, "options of measure"},
  };
  for (const Case& C : Cases) {
    std::string Out, Err;
    EXPECT_EQ(Ictool_Main(C.Args, &Out, &Err), C.Rc) << C.Args.back() << Err;
    // A refused run must leave the output empty, so that nobody reading it takes half a result for
    // a whole one.
    EXPECT_TRUE(Out.empty()) << Out;
    EXPECT_NE(Err.find(C.Says), std::string::npos) << Err;
  }
}

}  // namespace

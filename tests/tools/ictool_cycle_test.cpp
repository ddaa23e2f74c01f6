// ictool learn and ictool test on the tools' test board (tests/data/SMALL.*)
// and on the demo board: the learnt nets, a table of faults of every kind,
// faults on one group of a panel, the good board under different noise, and
// the inputs that cannot be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "ictool/commands.h"
#include "json_read.h"
#include "model/program.h"
#include "model/step_file.h"
#include "platform/state.h"
#include "small_board.h"
#include "tool_run.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using json_read::Value;
using Pin_Groups = std::vector<std::vector<int>>;

using tool_test::Ictool;
using tool_test::Tool_Run;

std::string Demo_Board() { return std::string(TEV_SOURCE_DIR) + "/data/DEMO.CIR"; }
std::string Demo_Program() { return std::string(TEV_SOURCE_DIR) + "/data/DEMO.ICT"; }

// The output of a run without its host time, which is the one figure that varies.
std::string Without_Host_Ms(std::string Out) { return Out.erase(Out.find(",\"host_ms\":")); }

class Ictool_Cycle : public ::testing::Test {
 protected:
  std::string Here(const std::string& Name) const { return fs::current_path().string() + "/" + Name; }
  // The program learnt on its board into Name; the JSON of the learning.
  Value Learnt(const std::string& Board, const std::string& Program, const std::string& Name) {
    Tool_Run R = Ictool({"learn", "--board", Board, Program, "-o", Here(Name)});
    EXPECT_EQ(R.Rc, 0) << R.Err;
    return R.J;
  }
  // The test board's and the demo's programs, learnt; their paths.
  std::string Small() {
    Learnt(small_board::Board_File(), small_board::Program_File(), "SMALL.ICT");
    return Here("SMALL.ICT");
  }
  std::string Demo() {
    Learnt(Demo_Board(), Demo_Program(), "DEMO.ICT");
    return Here("DEMO.ICT");
  }
  // The board and its program as a panel of four.
  void Make_Panel() {
    std::string B = tev_test::Read_File(small_board::Board_File());
    B.replace(B.find(".points 24\n"), 11, ".points 24\n.groups 4\n");
    tev_test::Write_File(Here("PANEL.CIR"), B);
    const std::string P = Small();
    plat::Reset_All_State();
    ASSERT_EQ(Load_Program(P.c_str(), false), 1);
    ::Setup.Brd.Groups = 4;
    ASSERT_EQ(Save_File(Here("PANEL.ICT").c_str()), 1);
  }
};

TEST_F(Ictool_Cycle, Learning_Gives_The_Board_Nets) {
  // Traces, the jumper, the low winding and the 15 ohm link are joined; no
  // resistor of 47 ohm or more, no junction or capacitor joins two points.
  struct Case {
    std::string Board, Program;
    Pin_Groups Nets;
    std::vector<int> Isolated;
  };
  const Case Cases[] = {
      {small_board::Board_File(), small_board::Program_File(), {{17, 18}, {1, 2}, {10, 11}, {19, 20}, {22, 23}},
       {3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 21, 24}},
      {Demo_Board(), Demo_Program(), {{62, 63}, {2, 12, 64}, {36, 37}, {38, 39}, {40, 41}},
       {1, 3, 4, 10, 11, 25, 33, 46, 47, 60, 61}},
  };
  for (const Case& C : Cases) {
    const std::string Before = tev_test::Read_File(C.Program);
    Value J = Learnt(C.Board, C.Program, "OUT.ICT");
    EXPECT_EQ(J["s_table"].Groups(), C.Nets) << C.Board;
    const std::vector<int> Open = J["o_table"].Ints();
    for (int P : C.Isolated) EXPECT_NE(std::find(Open.begin(), Open.end(), P), Open.end()) << C.Board << " pin " << P;
    for (const auto& Net : C.Nets)
      EXPECT_EQ(std::find(Open.begin(), Open.end(), Net[0]), Open.end()) << C.Board << " pin " << Net[0];
    EXPECT_EQ(tev_test::Read_File(C.Program), Before) << "-o leaves the program alone";
    // The file written holds what was printed.
    Tool_Run D = Ictool({"dump", Here("OUT.ICT")});
    ASSERT_EQ(D.Rc, 0) << D.Err;
    EXPECT_EQ(D.J["o_table"].Ints(), Open);
    EXPECT_EQ(D.J["s_table"].Groups(), C.Nets);
  }
}

TEST_F(Ictool_Cycle, Learning_Saves_In_Place_Without_O) {
  fs::create_directory(Here("in"));
  const std::string P = Here("in/SMALL.ICT");
  fs::copy_file(small_board::Program_File(), P);
  Tool_Run R = Ictool({"learn", "--board", small_board::Board_File(), P, "--os-only"});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  EXPECT_EQ(Ictool({"dump", P}).J["s_table"].Groups(), R.J["s_table"].Groups());
  EXPECT_FALSE(R.J["s_table"].A.empty());
  // Saved as a whole: nothing else is left in the directory.
  int Files = 0;
  for (const auto& E : fs::directory_iterator(Here("in"))) Files += E.is_regular_file();
  EXPECT_EQ(Files, 1);
}

TEST_F(Ictool_Cycle, The_Good_Board_Passes_And_Is_Counted) {
  const std::string P = Small();
  Tool_Run R = Ictool({"test", "--board", small_board::Board_File(), P});
  ASSERT_EQ(R.Rc, 0) << R.Err << R.Out;
  EXPECT_EQ(R.J["verdict"].S, "PASS");
  ASSERT_EQ(R.J["groups"].Size(), 1u);
  EXPECT_EQ(R.J["groups"][0]["group"].Int(), 1);
  EXPECT_FALSE(R.J["groups"][0]["os"].B);
  EXPECT_FALSE(R.J["groups"][0]["cmp"].B);
  EXPECT_TRUE(R.J["shorts"].A.empty());
  EXPECT_TRUE(R.J["opens"].A.empty());
  EXPECT_TRUE(R.J["failed_steps"].A.empty());
  for (const char* S : {"board_stats", "today_stats"}) {
    EXPECT_EQ(R.J[S]["test"].Int(), 1) << S;
    EXPECT_EQ(R.J[S]["os_test"].Int(), 1) << S;
    EXPECT_EQ(R.J[S]["cmp_test"].Int(), 1) << S;
    EXPECT_EQ(R.J[S]["fail"].Int(), 0) << S;
  }
  // The settling wait of a second is part of the run.
  EXPECT_GT(R.J["tester_ms"].N, 1000);
  EXPECT_GE(R.J["host_ms"].N, 0);
  // Nothing is saved: the counters start from the file at every run.
  EXPECT_EQ(Without_Host_Ms(Ictool({"test", "--board", small_board::Board_File(), P}).Out), Without_Host_Ms(R.Out));
}

struct Fault_Case {
  const char* Fault;
  Pin_Groups Shorts, Opens;
  struct Step {
    int Number;
    const char* Part;
    int Err;   // 1 above the upper limit, 2 at or below the lower
    double Mea;  // the reading near this (2 %), or 0: not looked at
  };
  std::vector<Step> Failed;
};

// Every fault is found, in the section that names it, with the steps that it breaks.
void Check_Faults(const std::string& Board, const std::string& Program, const std::vector<Fault_Case>& Cases) {
  for (const Fault_Case& C : Cases) {
    SCOPED_TRACE(C.Fault);
    Tool_Run R = Ictool({"test", "--board", Board, Program, "--fault", C.Fault});
    ASSERT_EQ(R.Rc, 1) << R.Err << R.Out;
    EXPECT_EQ(R.J["verdict"].S, "FAIL");
    EXPECT_EQ(R.J["groups"][0]["os"].B, !C.Shorts.empty() || !C.Opens.empty());
    EXPECT_EQ(R.J["groups"][0]["cmp"].B, !C.Failed.empty());
    EXPECT_EQ(R.J["shorts"].Groups(), C.Shorts);
    EXPECT_EQ(R.J["opens"].Groups(), C.Opens);
    const Value& F = R.J["failed_steps"];
    ASSERT_EQ(F.Size(), C.Failed.size()) << R.Out;
    for (std::size_t i = 0; i < C.Failed.size(); ++i) {
      EXPECT_EQ(F[i]["step"].Int(), C.Failed[i].Number);
      EXPECT_EQ(F[i]["part_no"].S, C.Failed[i].Part);
      EXPECT_EQ(F[i]["err"].Int(), C.Failed[i].Err) << C.Failed[i].Part;
      EXPECT_EQ(F[i]["group"].Int(), 1);
      EXPECT_TRUE(F[i].Has("type_name") && F[i].Has("std"));
      if (C.Failed[i].Mea != 0) {
        EXPECT_NEAR(F[i]["mea"].N, C.Failed[i].Mea, 0.02 * C.Failed[i].Mea);
      }
    }
    EXPECT_EQ(R.J["board_stats"]["fail"].Int(), 1);
  }
}

constexpr double OVER = 1.0E11;

TEST_F(Ictool_Cycle, Faults_On_The_Test_Board) {
  Check_Faults(small_board::Board_File(), Small(),
               {
                   {"open:R1", {}, {}, {{1, "R1", 1, OVER}}},
                   {"open:L1", {}, {{10, 11}}, {{7, "L1", 1, OVER}}},
                   {"open:W2", {}, {{22, 23}}, {}},
                   {"value:R9=150", {}, {}, {{12, "R9", 1, 150}}},
                   {"value:C1=470n", {}, {}, {{3, "C1", 2, 470e-9}}},
                   {"value:R5=5k", {}, {}, {{4, "R5", 2, 5e3}}},  // guarded: its triangle does not hide it
                   {"reverse:D1", {}, {}, {{8, "D1", 1, 0}}},
                   {"reverse:Q1", {}, {}, {{9, "Q1", 1, 0}}},
                   {"short:3,7", {{3, 7}}, {}, {}},
                   {"short:5,21", {{5, 21}}, {}, {}},
                   {"nail:5", {}, {}, {{3, "C1", 2, 0}}},  // an isolated point: only its step sees it
                   {"nail:11", {}, {{10, 11}}, {{7, "L1", 1, OVER}}},
                   {"wrong:Q1=Q2N3906", {}, {}, {{9, "Q1", 1, 0}}},
               });
}

TEST_F(Ictool_Cycle, Faults_On_The_Demo_Board) {
  Check_Faults(Demo_Board(), Demo(),
               {
                   {"open:R2", {}, {}, {{5, "R2", 1, OVER}}},
                   {"open:L1", {}, {{36, 37}}, {{53, "L1", 1, OVER}}},
                   {"value:R31=150", {}, {}, {{6, "R31", 1, 150}}},
                   {"value:C6=470p", {}, {}, {{66, "C6", 2, 470e-12}}},
                   {"reverse:D2", {}, {}, {{7, "D2", 1, 0}}},
                   {"reverse:DZ1", {}, {}, {{11, "DZ1", 2, 0}}},
                   {"short:28,30", {{28, 30}}, {}, {{44, "C12", 1, 0}, {46, "C14", 1, 0}}},  // two filters in parallel
                   {"nail:63", {}, {}, {{78, "JP1", 1, OVER}, {80, "R33", 1, OVER}}},  // a jumper's partner: no open
                   {"nail:9", {}, {}, {{4, "R1", 1, OVER}, {6, "R31", 1, OVER}}},
                   {"wrong:DZ1=D1N4148", {}, {}, {{11, "DZ1", 1, 0}}},
               });
}

// A fault on group 3 of a panel of four: only that group fails, and the
// failure view's sections are those of the last group that failed.
TEST_F(Ictool_Cycle, Faults_On_Group_3_Of_A_Panel_Of_4) {
  Make_Panel();
  struct Case {
    std::vector<std::string> Faults;
    std::vector<int> Os_Groups, Cmp_Groups;  // from 1
    Pin_Groups Shorts, Opens;
    std::vector<std::pair<std::string, int>> Failed;  // part, group
  };
  const Case Cases[] = {
      {{"G3:open:R1"}, {}, {3}, {}, {}, {{"R1", 3}}},
      {{"G3:short:3,7"}, {3}, {}, {{3, 7}}, {}, {}},
      {{"G3:nail:11"}, {3}, {3}, {}, {{10, 11}}, {{"L1", 3}}},
      {{"G2:value:C1=470n", "G3:short:5,21"}, {3}, {2}, {{5, 21}}, {}, {{"C1", 2}}},
      {{"G2:nail:22", "G3:nail:11", "G4:open:R9"}, {2, 3}, {3, 4}, {}, {{10, 11}}, {{"L1", 3}, {"R9", 4}}},
      // Two faults on one group: a short and a value, which once handed a
      // circuit the kept factors of another pattern.
      {{"G2:short:3,7", "G2:value:R9=150"}, {2}, {2}, {{3, 7}}, {}, {{"R9", 2}}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Faults.back());
    std::vector<std::string> A = {"test", "--board", Here("PANEL.CIR"), Here("PANEL.ICT")};
    for (const auto& F : C.Faults) A.insert(A.end(), {"--fault", F});
    Tool_Run R = Ictool(A);
    ASSERT_EQ(R.Rc, 1) << R.Err << R.Out;
    EXPECT_EQ(R.J["verdict"].S, "FAIL");
    ASSERT_EQ(R.J["groups"].Size(), 4u);
    for (int G = 1; G <= 4; ++G) {
      const Value& V = R.J["groups"][G - 1];
      EXPECT_EQ(V["group"].Int(), G);
      EXPECT_EQ(V["os"].B, std::count(C.Os_Groups.begin(), C.Os_Groups.end(), G) == 1) << G;
      EXPECT_EQ(V["cmp"].B, std::count(C.Cmp_Groups.begin(), C.Cmp_Groups.end(), G) == 1) << G;
    }
    EXPECT_EQ(R.J["shorts"].Groups(), C.Shorts);
    EXPECT_EQ(R.J["opens"].Groups(), C.Opens);
    ASSERT_EQ(R.J["failed_steps"].Size(), C.Failed.size()) << R.Out;
    for (std::size_t i = 0; i < C.Failed.size(); ++i) {
      EXPECT_EQ(R.J["failed_steps"][i]["part_no"].S, C.Failed[i].first);
      EXPECT_EQ(R.J["failed_steps"][i]["group"].Int(), C.Failed[i].second);
    }
    std::vector<int> Failed_Groups = C.Os_Groups;
    Failed_Groups.insert(Failed_Groups.end(), C.Cmp_Groups.begin(), C.Cmp_Groups.end());
    std::sort(Failed_Groups.begin(), Failed_Groups.end());
    Failed_Groups.erase(std::unique(Failed_Groups.begin(), Failed_Groups.end()), Failed_Groups.end());
    EXPECT_EQ(R.J["board_stats"]["test"].Int(), 4);
    EXPECT_EQ(R.J["board_stats"]["fail"].Int(), static_cast<int>(Failed_Groups.size()));
    EXPECT_EQ(R.J["board_stats"]["os_fail"].Int(), static_cast<int>(C.Os_Groups.size()));
    EXPECT_EQ(R.J["board_stats"]["cmp_fail"].Int(), static_cast<int>(C.Cmp_Groups.size()));
  }
}

// Fifty runs of the good board, each a new tester with its own noise and the
// fixture closed anew: no false call.
TEST_F(Ictool_Cycle, The_Good_Board_Passes_50_Runs_Under_Different_Noise) {
  const std::string P = Small();
  for (int Seed = 1; Seed <= 50; ++Seed) {
    Tool_Run R = Ictool({"test", "--board", small_board::Board_File(), P, "--seed", std::to_string(Seed)});
    ASSERT_EQ(R.Rc, 0) << "seed " << Seed << ": " << R.Err << R.Out;
    EXPECT_EQ(R.J["verdict"].S, "PASS") << Seed;
  }
}

// --seed changes the noise and only the noise; without it runs repeat exactly.
TEST_F(Ictool_Cycle, The_Seed_Changes_The_Readings) {
  const std::string P = Small();
  auto Reading = [&](std::vector<std::string> Extra) {
    std::vector<std::string> A = {"test", "--board", small_board::Board_File(), P, "--fault", "value:C1=2u"};
    A.insert(A.end(), Extra.begin(), Extra.end());
    Tool_Run R = Ictool(A);
    EXPECT_EQ(R.Rc, 1) << R.Err;
    return R.J["failed_steps"][0]["mea"].N;
  };
  const double Plain = Reading({});
  EXPECT_EQ(Reading({}), Plain);
  EXPECT_EQ(Reading({"--seed", "7"}), Reading({"--seed", "7"}));
  std::set<double> Seen;
  for (int Seed = 1; Seed <= 4; ++Seed) Seen.insert(Reading({"--seed", std::to_string(Seed)}));
  EXPECT_GT(Seen.size(), 1u) << "four seeds, one reading";
  for (double M : Seen) EXPECT_NEAR(M, 2e-6, 0.02e-6);
}

// --retry gives a failing group its passes (and the first retry its re-press);
// the setting is the run's only.
TEST_F(Ictool_Cycle, Retries_Are_The_Runs_Own) {
  const std::string P = Small();
  auto Ms = [&](std::vector<std::string> Extra) {
    std::vector<std::string> A = {"test", "--board", small_board::Board_File(), P, "--fault", "open:R1"};
    A.insert(A.end(), Extra.begin(), Extra.end());
    Tool_Run R = Ictool(A);
    EXPECT_EQ(R.Rc, 1) << R.Err;
    EXPECT_EQ(R.J["board_stats"]["test"].Int(), 1) << "a retried group counts once";
    EXPECT_EQ(R.J["failed_steps"].Size(), 1u);
    return R.J["tester_ms"].N;
  };
  const double None = Ms({});
  const double Two = Ms({"--retry", "2"});
  // Two more passes of the failing step and a re-press of at least half a second.
  EXPECT_GT(Two, None + 500);
  EXPECT_EQ(Ms({"--retry", "0"}), None);
  // In the same process the settings are as they were before the run.
  ::Setup.Sys.Retry = 1;
  ::Setup.Sys.Show = 2;
  ::Setup.Sys.Prt = 1;
  std::string Out, Err;
  EXPECT_EQ(Ictool_Main({"test", "--board", small_board::Board_File(), P, "--retry", "3", "--today", tev_test::TEST_DATE},
                        &Out, &Err),
            0)
      << Err;
  EXPECT_EQ(::Setup.Sys.Retry, 1);
  EXPECT_EQ(::Setup.Sys.Show, 2);
  EXPECT_EQ(::Setup.Sys.Prt, 1);
}

// A board, program or fault that cannot be read: a message, exit 2, nothing written.
TEST_F(Ictool_Cycle, Unusable_Input_Writes_Nothing) {
  const std::string P = Small();
  const std::string Before = tev_test::Read_File(P);
  tev_test::Write_File(Here("bad.cir"), "* bad\nR1 1 2 nothing\n.end\n");
  tev_test::Write_File(Here("junk.ict"), "not a program\n");
  const std::string Board = small_board::Board_File();
  struct Case {
    std::vector<std::string> Args;
    std::string Says;
  };
  const std::vector<Case> Cases = {
      {{"--board", Here("none.cir"), P}, "none.cir"},
      {{"--board", Here("bad.cir"), P}, "bad.cir: line 2: "},
      {{"--board", Board, P, "--fault", "open:R99"}, "no such part: open:R99"},
      {{"--board", Board, P, "--fault", "frob:R1"}, "unknown fault: frob:R1"},
      {{"--board", Board, Here("none.ict")}, "none.ict: cannot open"},
      {{"--board", Board, Here("junk.ict")}, "junk.ict: not a test program"},
  };
  for (const char* Cmd : {"learn", "test"}) {
    for (const Case& C : Cases) {
      std::vector<std::string> A = {Cmd};
      A.insert(A.end(), C.Args.begin(), C.Args.end());
      if (std::string(Cmd) == "learn") A.insert(A.end(), {"-o", Here("OUT.ICT")});
      Tool_Run R = Ictool(A);
      EXPECT_EQ(R.Rc, 2) << Cmd << " " << C.Says << ": " << R.Err;
      EXPECT_TRUE(R.Out.empty()) << R.Out;
      EXPECT_NE(R.Err.find(C.Says), std::string::npos) << R.Err;
      EXPECT_EQ(R.Err.rfind("ictool: ", 0), 0u) << R.Err;
      EXPECT_FALSE(fs::exists(Here("OUT.ICT"))) << Cmd << " " << C.Says;
    }
    // In place: the program stays as it was.
    Tool_Run R = Ictool({Cmd, "--board", Here("bad.cir"), P});
    EXPECT_EQ(R.Rc, 2);
    EXPECT_EQ(tev_test::Read_File(P), Before);
  }
  // A program whose nets were never learnt is not tested.
  Tool_Run R = Ictool({"test", "--board", Board, small_board::Program_File()});
  EXPECT_EQ(R.Rc, 2);
  EXPECT_TRUE(R.Out.empty());
  EXPECT_NE(R.Err.find("not open/short learnt"), std::string::npos) << R.Err;
  // The output of learning that cannot be written.
  R = Ictool({"learn", "--board", Board, P, "-o", Here("no/such/dir/OUT.ICT")});
  EXPECT_EQ(R.Rc, 2);
  EXPECT_TRUE(R.Out.empty());
  EXPECT_NE(R.Err.find("no/such/dir/OUT.ICT: cannot be written"), std::string::npos) << R.Err;
}

}  // namespace

// ictool gen: one circuit in three formats gives the same steps; the
// coverage report; input errors with file and line and nothing written; the
// generated programs, learnt on the good simulated board, pass and find
// faults.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ictool/commands.h"
#include "json_read.h"
#include "model/program.h"
#include "model/ranges.h"
#include "model/step_file.h"
#include "model/sys_config.h"
#include "platform/state.h"
#include "sim/board_file.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// One run of the tool inside the test process: its return code and the two texts it wrote. Out and
// Err are kept apart so that a test can require an empty Out next to an exact message in Err.
struct Run_Out {
  int Rc;
  std::string Out, Err;
};

// Args is taken by value, so the date option added here does not reach the caller's list. The
// fixed date keeps the day of the test run out of the results.
Run_Out Ictool(std::vector<std::string> Args) {
  Args.push_back("--today");
  Args.push_back(tev_test::TEST_DATE);
  // The runs share one process and its globals, so each starts from a reset state and not from
  // what the run before it left behind.
  plat::Reset_All_State();
  Run_Out R;
  R.Rc = Ictool_Main(Args, &R.Out, &R.Err);
  return R;
}

std::string Data(const std::string& Name) { return std::string(TEV_SOURCE_DIR) + "/tests/data/" + Name; }

// The stream is a temporary that ends with the statement, so the file is flushed and closed before
// its path is handed out. Binary mode keeps each \n a single byte.
std::string Write(const tev_test::Temp_Dir& D, const std::string& Name, const std::string& Text) {
  std::ofstream(D.File(Name), std::ios::binary) << Text;
  return D.File(Name);
}

// A file that cannot be opened gives an empty text, not an error.
std::string Read(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

// The steps, jumpers and board of a program file, as bytes.
struct Program_Bytes {
  // One string of sizeof(S_DATA) bytes for each step, so comparing two strings compares every
  // field at once.
  std::vector<std::string> Steps;
  std::vector<std::pair<int, int>> Jumpers;
  std::string Name;
  int Points = 0;
};
// Loading fills globals that the next load replaces, so what the comparison needs is copied out.
// The checks are EXPECT because gtest's ASSERT can't be used in a function that returns a value.
Program_Bytes Load_Bytes(const std::string& File) {
  plat::Reset_All_State();
  Program_Bytes P;
  EXPECT_EQ(Load_Program(File.c_str(), false), 1) << File;
  // The length is passed along with the pointer, so the string goes on past zero bytes inside the
  // step and does not stop at the first one.
  for (int N = 0; N < ::Setup.Brd.Steps; ++N)
    P.Steps.emplace_back(reinterpret_cast<const char*>(Step_Head[N]), sizeof(S_DATA));
  // A Pin1 of -1 ends the jumper table; the table carries no count of its own.
  for (int N = 0; Jump_Table[N].Pin1 != -1; ++N) P.Jumpers.push_back({Jump_Table[N].Pin1, Jump_Table[N].Pin2});
  P.Name = ::Setup.Brd.Name;
  P.Points = ::Setup.Brd.Points;
  EXPECT_EQ(O_Table[0], -1);  // open/short tables left for learning
  EXPECT_EQ(S_Table[0], -1);
  return P;
}

// The three inputs carry different parts of the same design. The board file is enough by itself,
// the KiCad netlist takes its nails from a nail map, and the IPC-D-356 file takes its values from
// a bill of materials. Equal bytes show that the sources merge into one netlist before the steps
// are made.
TEST(Ictool_Gen, Board_File_KiCad_And_IPC_356_Of_One_Circuit_Give_The_Same_Steps) {
  tev_test::Temp_Dir D;
  const Run_Out B = Ictool({"gen", Data("GEN_SMALL.CIR"), "-o", D.File("B.ICT")});
  ASSERT_EQ(B.Rc, 0) << B.Err;
  const Run_Out K = Ictool({"gen", Data("GEN_SMALL.NET"), "--nails", Data("GEN_SMALL_NAILS.CSV"), "-o", D.File("K.ICT")});
  ASSERT_EQ(K.Rc, 0) << K.Err;
  const Run_Out I = Ictool({"gen", Data("GEN_SMALL.IPC"), "--bom", Data("GEN_SMALL_BOM.CSV"), "-o", D.File("I.ICT")});
  ASSERT_EQ(I.Rc, 0) << I.Err;
  const Program_Bytes Pb = Load_Bytes(D.File("B.ICT"));
  ASSERT_EQ(Pb.Steps.size(), 9u);  // 11 parts: R3 and R4 one step, R5 off the nails
  EXPECT_EQ(Pb.Name, "GEN SMALL");
  // One point fewer than the circuit's 15 nets, as the net ext has no nail.
  EXPECT_EQ(Pb.Points, 14);
  ASSERT_EQ(Pb.Jumpers.size(), 1u);
  EXPECT_EQ(Pb.Jumpers[0], std::make_pair(11, 12));
  for (const char* F : {"K.ICT", "I.ICT"}) {
    const Program_Bytes P = Load_Bytes(D.File(F));
    // This must stop the test on a difference, since the loop below uses the same index in both
    // lists.
    ASSERT_EQ(P.Steps.size(), Pb.Steps.size()) << F;
    for (std::size_t N = 0; N < P.Steps.size(); ++N)
      EXPECT_EQ(P.Steps[N], Pb.Steps[N]) << F << " step " << N + 1 << " " << P.Steps[N].c_str();
    EXPECT_EQ(P.Jumpers, Pb.Jumpers) << F;
    EXPECT_EQ(P.Name, Pb.Name) << F;
    EXPECT_EQ(P.Points, Pb.Points) << F;
  }
  // A few fields by name, so that equal steps are also right ones.
  plat::Reset_All_State();
  // The loop left I.ICT in the globals, so K.ICT is loaded again before its fields are read.
  ASSERT_EQ(Load_Program(D.File("K.ICT").c_str(), false), 1);
  // Step_Head counts from 0 and the report from 1, so index 5 is step 6.
  const S_DATA& Z = *Step_Head[5];
  EXPECT_STREQ(Z.Part_No, "DZ1");
  EXPECT_EQ(Z.Sts.Mode, T_ZEN);
  EXPECT_EQ(Z.Pin1, 6);  // the cathode
  EXPECT_EQ(Z.Std.Zen.V_zen, 510);
  const S_DATA& Q = *Step_Head[6];
  EXPECT_EQ(Q.Pin1, 8);
  EXPECT_EQ(Q.Pin2, 10);
  // A step has two pins, so the transistor's third lead goes to the first guard.
  EXPECT_EQ(Q.Guard[0], 9);
  const S_DATA& R3 = *Step_Head[8];
  EXPECT_STREQ(R3.Part_No, "R3");
  // The step bears the name of R3 but stands for R3 and R4 in parallel, so this is their combined
  // value and not that of R3 alone. Two parts of 2 k, for example, would give 1000.
  EXPECT_FLOAT_EQ(R3.Std.Val, 1000);
}

// This calls the reader and the generator directly, without a program file, so that the netlist
// between them can be checked too. The model of a part, not its letter, decides between Zener and
// plain diode and sets the polarity of the transistor.
TEST(Ictool_Gen, Board_File_Kinds_Roles_And_Zeners) {
  const std::string Text =
      "* KINDS: of a board\n.points 12\n.groups 2\n"
      "R1 1 x 0.005\nDZ1 2 3 DZ\nDP1 3 4 DP\nD2 4 5 D1N4148\nQ1 6 7 8 QP\nU1 9 10 11 12 OC\n"
      ".model DZ D (BV=5.1 IBV=5m)\n.model DP D (BV=20 IBV=1u)\n.model D1N4148 D (BV=100 IBV=100u)\n"
      ".model QP PNP (BF=100)\n.model OC OPTO (VF=1.2)\n.end\n";
  gen::Netlist N;
  gen::Error E;
  ASSERT_TRUE(Board_To_Netlist(Text, "K.CIR", &N, &E)) << E.Text();
  // The title is the part of the first line before the colon.
  EXPECT_EQ(N.Title, "KINDS");
  EXPECT_EQ(N.Points, 12);
  EXPECT_EQ(N.Groups, 2);
  ASSERT_EQ(N.Parts.size(), 6u);
  EXPECT_EQ(N.Parts[0].Ref, "R1");
  EXPECT_EQ(N.Parts[0].Line, 4);
  EXPECT_EQ(N.Nets[1].Name, "x");
  // Nets are listed as they first appear, so x, the second node of R1, has index 1. Its name is
  // not a number, and a Nail of 0 means that no nail touches it.
  EXPECT_EQ(N.Nets[1].Nail, 0);
  EXPECT_TRUE(N.Parts[1].Zener);  // rated at 5 mA
  EXPECT_DOUBLE_EQ(N.Parts[1].Zener_V, 5.1);
  EXPECT_FALSE(N.Parts[2].Zener);  // a protection diode: BV with 1 uA
  // A BV of 100 with 100 uA does not make a Zener either, so having a BV in the model is not
  // enough.
  EXPECT_FALSE(N.Parts[3].Zener);
  EXPECT_EQ(N.Parts[4].Polarity, 'p');
  // The nodes of a transistor come as collector, base, emitter, so the second one is the base.
  EXPECT_EQ(N.Parts[4].Pins[1].R, gen::Role::Base);
  EXPECT_EQ(N.Parts[5].Pins[0].R, gen::Role::In_Plus);
  EXPECT_EQ(N.Parts[5].Pins[3].R, gen::Role::Out_Minus);
  ::Setup.Sys = SYS_VAL;
  gen::Program_Data P;
  gen::Coverage C;
  // Generate succeeds although R1 can't be tested; such a part is told in the coverage and is no
  // error.
  ASSERT_TRUE(gen::Generate(N, {}, &P, &C, &E)) << E.Text();
  EXPECT_EQ(P.Brd.Groups, 2);
  EXPECT_EQ(C.Parts[0].Why, gen::Reason::No_Nail);  // a trace to an untouched net
  // R1 gives no step, so steps run one behind parts from here on: Steps[0] is DZ1, which is
  // Parts[1], and Steps[3] is Q1, which is Parts[4].
  EXPECT_EQ(P.Steps[0].Sts.Mode, T_ZEN);
  EXPECT_EQ(P.Steps[1].Sts.Mode, T_D);
  EXPECT_EQ(P.Steps[2].Sts.Mode, T_D);
  EXPECT_EQ(P.Steps[3].Sts.Flag, 3);
}

TEST(Ictool_Gen, Coverage_Report_As_Text_And_Json) {
  tev_test::Temp_Dir D;
  const Run_Out R = Ictool({"gen", Data("GEN_SMALL.CIR"), "-o", D.File("B.ICT"), "--report", D.File("R.JSON")});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  // The search starts at the colon, which leaves the text before it open. Ten tested parts make
  // only nine steps, since R3 and R4 share one.
  EXPECT_NE(R.Out.find(": 11 parts, 10 tested; 15 nets, 14 nailed\n"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("  R5        R     not tested: no nail on ext\n"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("  R4        R     step 9 (in parallel with R3: one step, the combined value)\n"),
            std::string::npos)
      << R.Out;
  json_read::Value J;
  ASSERT_TRUE(json_read::Parse(Read(D.File("R.JSON")), &J));
  EXPECT_EQ(J["nails"].S, "board");
  EXPECT_EQ(J["totals"]["parts"].Int(), 11);
  EXPECT_EQ(J["totals"]["tested"].Int(), 10);
  EXPECT_EQ(J["totals"]["nets"].Int(), 15);
  EXPECT_EQ(J["totals"]["nailed"].Int(), 14);
  // The parts are listed one by one even where they share a step: R4 is the tenth entry and has
  // step 9, the step of R3.
  const json_read::Value& R4 = J["parts"][9];
  EXPECT_EQ(R4["ref"].S, "R4");
  EXPECT_TRUE(R4["tested"].B);
  EXPECT_EQ(R4["step"].Int(), 9);
  EXPECT_TRUE(R4["combined"].B);
  EXPECT_FALSE(J["parts"][0]["combined"].B);
  ASSERT_EQ(R4["parallel_with"].Size(), 1u);
  EXPECT_EQ(R4["parallel_with"][0].S, "R3");
  const json_read::Value& R5 = J["parts"][10];
  EXPECT_FALSE(R5["tested"].B);
  // An untested part has a null step and a net without a nail has a null point, so a reader of the
  // report needn't treat 0 as a special number.
  EXPECT_EQ(R5["step"].K, json_read::Value::Null);
  EXPECT_EQ(R5["reason"].S, "no_nail");
  EXPECT_EQ(R5["detail"].S, "ext");
  EXPECT_EQ(J["nets"][14]["net"].S, "ext");
  EXPECT_EQ(J["nets"][14]["point"].K, json_read::Value::Null);
  EXPECT_EQ(J["nets"][0]["point"].Int(), 1);
}

// With neither a nail map nor nails in the input, each net gets the next point in the order of the
// netlist. All 15 nets then have a nail, also the one that the nail map leaves out.
TEST(Ictool_Gen, Without_Nail_Map_The_Nets_Are_Numbered_And_Listed) {
  tev_test::Temp_Dir D;
  const Run_Out R = Ictool({"gen", Data("GEN_SMALL.NET"), "-o", D.File("K.ICT"), "--report", D.File("R.JSON")});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  // The name is padded to a column of 18 characters: EXT and 15 blanks.
  EXPECT_NE(R.Out.find("  EXT" + std::string(15, ' ') + "point 15\n"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("in the netlist's order"), std::string::npos) << R.Out;
  json_read::Value J;
  ASSERT_TRUE(json_read::Parse(Read(D.File("R.JSON")), &J));
  EXPECT_EQ(J["nails"].S, "default");
  EXPECT_EQ(J["totals"]["tested"].Int(), 11);  // R5 is on a nail now
  plat::Reset_All_State();
  ASSERT_EQ(Load_Program(D.File("K.ICT").c_str(), false), 1);
  EXPECT_EQ(::Setup.Brd.Points, 15);
  // One step more than with the nail map, that of R5. R3 and R4 still share theirs, so 11 tested
  // parts make 10 steps.
  EXPECT_EQ(::Setup.Brd.Steps, 10);
}

TEST(Ictool_Gen, Input_Errors_Name_File_And_Line_And_Write_Nothing) {
  tev_test::Temp_Dir D;
  const std::string Comp = "(export (version \"E\")\n  (components\n    (comp (ref \"R1\") (value \"1k\")))\n";
  const std::string Nets =
      "  (nets\n    (net (code \"1\") (name \"A\") (node (ref \"R1\") (pin \"1\")))\n"
      "    (net (code \"2\") (name \"B\") (node (ref \"R1\") (pin \"2\")))))\n";
  // A good test record, put before the bad one so that the line reported is not simply the first.
  std::string Ipc_Rec = "327A                R1    -1          A01X+001000Y+001000X0600Y0600R000 S0\n";
  struct Case {
    const char* Name;  // of the netlist file
    std::string Text;
    std::vector<std::string> Extra;  // more options; "@NAME=TEXT" writes a file and passes its path
    std::string Want;                // after "ictool: <dir>/"
  } const Cases[] = {
      {"A.NET", "(export (version \"E\")\n  (components\n", {}, "A.NET:2: '(' not closed"},
      {"B.NET", Comp + "  (nets\n    (net (code \"1\") (name \"A\") (node (ref \"R9\") (pin \"1\")))))\n", {},
       "B.NET:5: net A: part R9 is not among the components"},
      {"C.NET", "(export (version \"E\")\n  (components\n    (comp (ref \"R1\")\n      (value \"abc\")))\n" +
                    Nets.substr(0),
       {}, "C.NET:4: value abc of R1 does not parse"},
      {"D.NET", Comp + Nets, {"--nails", "@D.CSV=net,point\nA,1\nC,2\n"}, "D.CSV:3: net C is not in the netlist"},
      {"E.NET", Comp + Nets, {"--points", "8", "--nails", "@E.CSV=net,point\nA,1\nB,9\n"},
       "E.CSV:3: point 9 of net B is beyond the board's 8 points"},
      {"F.NET", Comp + Nets, {"--bom", "@F.CSV=reference,value,type\nR1,1x2,R\n"},
       "F.CSV:2: value 1x2 of R1 does not parse"},
      {"G.NET", Comp + Nets, {"--bom", "@G.CSV=reference,value\nR2,1k\n"}, "G.CSV:2: part R2 is not in the netlist"},
      {"H.NET", Comp + Nets, {"--points", "1"}, "H.NET:6: point 2 of net B is beyond the board's 1 points"},
      {"I.IPC", "P  JOB   X\n" + Ipc_Rec + "123 bad\n999\n", {}, "I.IPC:3: unknown record 123"},
      {"J.IPC", "P  JOB   X\n327A     R1\n", {}, "J.IPC:2: test record shorter than its pin field (column 31)"},
      {"K.IPC", "P  JOB   X\n" + Ipc_Rec + "327                 R1    -2          A01\n", {},
       "K.IPC:3: test record without a net name"},
      {"L.CIR", "* board\nR1 1 2\n.end\n", {}, "L.CIR:2: r1 needs a value"},
      {"M.CIR", "* board\nR1 1 2 1k\n", {"--format", "kicad"}, "M.CIR:1: not a KiCad netlist (no (export ...) list)"},
  };
  for (const Case& C : Cases) {
    std::vector<std::string> Args = {"gen", Write(D, C.Name, C.Text), "-o", D.File("OUT.ICT"), "--report",
                                     D.File("OUT.JSON")};
    for (const std::string& X : C.Extra) {
      if (X[0] == '@') {
        // The first '=' parts name and text. In "@D.CSV=net,point..." it is at index 6, so
        // substr(1, 5) gives D.CSV and the rest becomes the file.
        const std::size_t Eq = X.find('=');
        Args.push_back(Write(D, X.substr(1, Eq - 1), X.substr(Eq + 1)));
      } else {
        Args.push_back(X);
      }
    }
    const Run_Out R = Ictool(Args);
    // Code 2 stands for bad input, while errors in the command line give 1.
    EXPECT_EQ(R.Rc, 2) << C.Name;
    // The whole text is compared, so a second message after the first error would fail the case as
    // well.
    EXPECT_EQ(R.Err, "ictool: " + D.Path() + "/" + C.Want + "\n") << C.Name;
    EXPECT_EQ(R.Out, "") << C.Name;
    // All cases name the same two output files, so a file written by one of them would also fail
    // the cases after it.
    EXPECT_FALSE(fs::exists(D.File("OUT.ICT"))) << C.Name;
    EXPECT_FALSE(fs::exists(D.File("OUT.JSON"))) << C.Name;
  }
}

TEST(Ictool_Gen, Command_Line) {
  struct Case {
    std::vector<std::string> Args;
    int Rc;
    const char* Err;  // start of the message
  } const Cases[] = {
      {{"gen", Data("GEN_SMALL.CIR")}, 1, "usage: ictool"},  // no -o
      {{"gen", Data("GEN_SMALL.CIR"), "-o", "X.ICT", "--points", "1025"}, 1,
       "ictool: --points needs a number from 1 to 1024, not 1025"},
      {{"gen", Data("GEN_SMALL.CIR"), "-o", "X.ICT", "--format", "spice"}, 1,
       "ictool: --format is board, kicad or ipc356, not spice"},
      {{"gen", Data("GEN_SMALL.CIR"), "-o", "X.ICT", "--board", "B.CIR"}, 1, "ictool: gen takes no --board"},
      {{"learn", "--board", Data("GEN_SMALL.CIR"), "X.ICT", "--bom", "B.CSV"}, 1, "ictool: learn takes no --bom"},
  };
  for (const Case& C : Cases) {
    const Run_Out R = Ictool(C.Args);
    EXPECT_EQ(R.Rc, C.Rc) << C.Args.back();
    // rfind with position 0 looks at the start of the text only, so this asks whether Err begins
    // with the expected words.
    EXPECT_EQ(R.Err.rfind(C.Err, 0), 0u) << R.Err;
  }
}

// Generated, learnt on the good board, then tested: every run passes, and
// each fault makes the run fail.
void Gen_Learn_Test(const std::string& Board_File, int Runs, const std::vector<std::string>& Faults) {
  // The order gen, learn, test is needed: gen leaves the open and short tables empty, and learn
  // and test work on the same file P. An ASSERT that fails in here ends this helper, not the test
  // that called it.
  tev_test::Temp_Dir D;
  const std::string P = D.File("GEN.ICT");
  const Run_Out G = Ictool({"gen", Board_File, "-o", P});
  ASSERT_EQ(G.Rc, 0) << G.Err;
  const Run_Out L = Ictool({"learn", "--board", Board_File, P});
  ASSERT_EQ(L.Rc, 0) << L.Out << L.Err;
  for (int S = 1; S <= Runs; ++S) {
    // The seed is the run number, so a failing run can be repeated from the number in the message.
    const Run_Out T = Ictool({"test", "--board", Board_File, P, "--seed", std::to_string(S)});
    EXPECT_EQ(T.Rc, 0) << "seed " << S << " " << T.Out;
  }
  for (const std::string& F : Faults) {
    const Run_Out T = Ictool({"test", "--board", Board_File, P, "--fault", F});
    // Exactly 1 is wanted and not just any failure, so a run that ends with the code 2 of an input
    // error does not count as a fault found.
    EXPECT_EQ(T.Rc, 1) << F << " " << T.Out << T.Err;
  }
}

// Opening R3 leaves R4 in place, so the shared step has to notice a changed value, not a missing
// part. R5 is not in the list because no step covers it.
TEST(Ictool_Gen, Small_Board_Program_Passes_Fifty_Runs_And_Finds_Its_Faults) {
  Gen_Learn_Test(Data("GEN_SMALL.CIR"), 50,
                 {"open:R1", "value:R2=5.6k", "open:C1", "value:C1=47n", "open:L1", "reverse:D1", "open:DZ1",
                  "open:Q1", "open:W1", "open:R3", "short:3,7", "nail:12"});
}

// The demo board, whatever it holds: a few runs pass, and single faults of
// the kinds the board has are found (an open part of each type tested, a
// resistor of another value, a diode turned, a short across a resistor, a
// nail off its pad).
TEST(Ictool_Gen, Demo_Board_Report_Names_The_Series_Pair_And_The_Diode_Across_A_Resistor) {
  tev_test::Temp_Dir D;
  const Run_Out R = Ictool({"gen", std::string(TEV_SOURCE_DIR) + "/data/DEMO.CIR", "-o", D.File("D.ICT"), "--report",
                            D.File("R.JSON")});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  json_read::Value J;
  ASSERT_TRUE(json_read::Parse(Read(D.File("R.JSON")), &J));
  // Looks a part up by its name, so the test does not depend on the order of the parts. An unknown
  // name is recorded as a failure, and the first part is returned only because a reference is
  // needed.
  auto Part = [&](const std::string& Ref) -> const json_read::Value& {
    for (std::size_t I = 0; I < J["parts"].Size(); ++I)
      if (J["parts"][I]["ref"].S == Ref) return J["parts"][I];
    ADD_FAILURE() << Ref;
    return J["parts"][0];
  };
  // R25 and L4 meet on a net without a nail: an R+L and an L+R step across both.
  EXPECT_EQ(Part("R25")["type"].S, "R+L");
  EXPECT_EQ(Part("L4")["type"].S, "L+R");
  EXPECT_TRUE(Part("L4")["tested"].B);
  // The two steps over the pair follow each other, R25 first.
  EXPECT_EQ(Part("L4")["step"].Int(), Part("R25")["step"].Int() + 1);
  ASSERT_EQ(Part("R25")["series_with"].Size(), 1u);
  EXPECT_EQ(Part("R25")["series_with"][0].S, "L4");
  EXPECT_EQ(Part("L4")["series_with"][0].S, "R25");
  // The LED D3 across the 2.2 k R28: a step of its own.
  EXPECT_EQ(Part("D3")["type"].S, "D");
  EXPECT_TRUE(Part("D3")["tested"].B);
  EXPECT_NE(Part("D3")["step"].Int(), Part("R28")["step"].Int());
}

TEST(Ictool_Gen, Demo_Board_Program_Passes_And_Finds_Faults) {
  const std::string Cir = std::string(TEV_SOURCE_DIR) + "/data/DEMO.CIR";
  tev_test::Temp_Dir D;
  const Run_Out G = Ictool({"gen", Cir, "-o", D.File("DEMO.ICT")});
  ASSERT_EQ(G.Rc, 0) << G.Err;
  plat::Reset_All_State();
  ASSERT_EQ(Load_Program(D.File("DEMO.ICT").c_str(), false), 1);
  // The faults are gathered as texts before Gen_Learn_Test runs, because its calls of the tool
  // reset the globals that this loop reads.
  std::vector<std::string> Faults;
  std::vector<int> Seen;
  bool Valued = false, Turned = false, Shorted = false;
  for (int N = 0; N < ::Setup.Brd.Steps; ++N) {
    const S_DATA& S = *Step_Head[N];
    std::string Part = S.Part_No;
    // The cast is needed since tolower is undefined for a negative char.
    for (char& C : Part) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    const int T = S.Sts.Mode;
    // The first step of each mode gives the open fault for that mode; later steps of the same mode
    // add none.
    if (std::find(Seen.begin(), Seen.end(), T) == Seen.end()) {
      Seen.push_back(T);
      Faults.push_back("open:" + Part);
    }
    if (T == T_R && !Valued && S.Std.Val >= 100) {
      Valued = true;
      // Three times the value of the step, so 1000 becomes 3000.
      Faults.push_back("value:" + Part + "=" + sim::Value_Text(S.Std.Val * 3));
    }
    // The condition matches the one above, so the same resistor supplies the value, the short and
    // the nail fault.
    if (T == T_R && !Shorted && S.Std.Val >= 100) {
      Shorted = true;
      Faults.push_back("short:" + std::to_string(S.Pin1) + "," + std::to_string(S.Pin2));
      Faults.push_back("nail:" + std::to_string(S.Pin1));
    }
    if (T == T_D && !Turned) {
      Turned = true;
      Faults.push_back("reverse:" + Part);
    }
  }
  // Without a lower bound, an empty list would let the fault half of the test pass with nothing
  // tried.
  ASSERT_GE(Faults.size(), 5u);
  // The helper generates the program anew in a directory of its own; the one made above served
  // only to choose the faults.
  Gen_Learn_Test(Cir, 5, Faults);
}

}  // namespace

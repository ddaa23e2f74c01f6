/*
 * Tests how a board description in SPICE style is read and how faults are put on it. Text goes
 * through Parse_Board, or a path through Load_Board_File, into a Board whose parts, models and
 * points are then looked up. Parse_Fault checks a fault against such a Board, and Apply_Faults
 * returns a changed copy for one group. Refusals are compared as whole strings, so rewording a
 * message in the parser breaks these tests.
 */
#include "sim/board_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sim/panel.h"
#include "sim/tester.h"
#include "support/test_env.h"

namespace {

using sim::Board;
using sim::Fault;

// Shared by several tests. It holds a trailing comment, a part parameter, a continuation line,
// models defined after the parts that use them, and a line after .end that must be ignored.
const char* Demo = R"(* DEMO board: RC network with a diode and a transistor
.points 16
R1  1 2  4.7k
R2  2 3  10k ; a comment
C1  3 4  100n ESR=0.5
W1  4 5
D1  6 7  D1N4148
Q1  8 9 10  Q2N3904
Q2  8 9 11  QP
L1  12 13 1m
+ R=2
.model D1N4148 D (IS=2.52n N=1.752 RS=0.568 BV=100 IBV=100u)
.model Q2N3904 NPN (IS=6.734f BF=416.4 VAF=74.03)
.model QP PNP (BF = 100)
.end
R9 1 2 garbage after the end
)";

TEST(Board_File, Reads_The_Demo) {
  Board B;
  std::string Err;
  ASSERT_TRUE(sim::Parse_Board(Demo, &B, &Err)) << Err;
  // The first line is the title even when it starts with a star, and the star stays in it.
  EXPECT_EQ(B.Title, "* DEMO board: RC network with a diode and a transistor");
  EXPECT_EQ(B.Points, 16);
  EXPECT_EQ(B.Groups, 1);
  // R1, R2, C1, W1, D1, Q1, Q2 and L1; the + line belongs to L1, and R9 comes after .end.
  ASSERT_EQ(B.Parts.size(), 8u);
  EXPECT_DOUBLE_EQ(B.Find("R1")->Value, 4700);
  // Find takes either case: "R1" above and "c1" here both match, while the keys of Params and
  // Models are asked for in lower case.
  EXPECT_DOUBLE_EQ(B.Find("c1")->Value, 100e-9);
  EXPECT_DOUBLE_EQ(B.Find("c1")->Params.at("esr"), 0.5);
  // W1 states no resistance, so this is the default for a wire.
  EXPECT_DOUBLE_EQ(B.Find("w1")->Params.at("r"), 0.005);
  EXPECT_DOUBLE_EQ(B.Find("l1")->Params.at("r"), 2);  // continuation line
  EXPECT_EQ(B.Find("q1")->Nodes, (std::vector<std::string>{"8", "9", "10"}));
  EXPECT_DOUBLE_EQ(B.Models.at("qp").Params.at("bf"), 100);
  EXPECT_EQ(B.Find("r9"), nullptr);
  EXPECT_EQ(B.Point_Of("7"), 7);
  // Zero means no fixture point. Node "0" gives it, and so does 17, which lies beyond the 16
  // points of this board.
  EXPECT_EQ(B.Point_Of("0"), 0);
  EXPECT_EQ(B.Point_Of("17"), 0);
}

TEST(Board_File, Values_And_Defaults) {
  // Suffixes follow SPICE: M is milli and only meg is mega, so 1M reads as 0.001. Letters after
  // the suffix, as in 4.7kohm, are ignored.
  const std::pair<const char*, double> Values[] = {
      {"4.7kohm", 4700}, {"10meg", 1e7}, {"1M", 1e-3}, {"2.2u", 2.2e-6}, {"5", 5}, {"1e3", 1000}, {"3p", 3e-12}};
  for (auto [T, V] : Values) {
    double D = 0;
    ASSERT_TRUE(sim::Parse_Value(T, &D)) << T;
    // The tolerance scales with the value, since the table runs from 3e-12 to 1e7.
    EXPECT_NEAR(D, V, V * 1e-12) << T;
  }
  double D;
  EXPECT_FALSE(sim::Parse_Value("k10", &D));
  Board B;
  ASSERT_TRUE(sim::Parse_Board("title\nR1 3 40 1k\n.groups 20\n", &B, nullptr));
  EXPECT_EQ(B.Points, 40);  // the highest point used
  // 20 groups of 40 points make 800, within the limit of 1024 in all.
  EXPECT_EQ(B.Groups, 20);
}

TEST(Board_File, Errors_Name_The_Line) {
  const std::pair<const char*, const char*> Cases[] = {
      {"t\nR1 1 2\n", "line 2: r1 needs a value"},
      {"t\nR1 1 2 1k\nR1 2 3 1k\n", "line 3: part r1 defined twice"},
      {"t\nD1 1 2 NOPE\n", "line 2: model nope of d1 is not defined"},
      {"t\nQ1 1 2 3 DD\n.model DD D\n", "line 2: model dd (d) does not fit q1"},
      {"t\n.points 2000\n", "line 2: .points must be 1-1024"},
      {"t\nX1 1 2 3\n", "line 2: unknown part x1"},
      {"t\n.probe\n", "line 2: unknown control line .probe"},
      {"t\n+ 1k\n", "line 2: continuation without a line"},
      {"t\nC1 1 2 1n FOO=3\n", "line 2: bad parameter foo=3 of c1"},
      {"t\n.points 100\n.groups 11\n", ".groups x .points exceeds 1024"},
      // A second definition is named before what else is wrong with its line.
      {"t\nR1 1 2 1k\nR1 2\n", "line 3: part r1 defined twice"},
      // A continued line is one line, named by its first: its fault comes before a later line's.
      {"t\nR1 1 2 1k\n* note\n+ BAD=1\nR2 1 2\n", "line 2: bad parameter bad=1 of r1"},
      {"t\nR1 1 2 1k\n.trim r1 1 2k\n.trim R1 1 2k\n", "line 4: .trim of r1 given twice"},
      {"t\nR1 1 2 1k\n.trim r9 1 2k\n", "line 3: .trim of r9: no such part"},
  };
  for (auto [Text, Msg] : Cases) {
    Board B;
    std::string Err;
    EXPECT_FALSE(sim::Parse_Board(Text, &B, &Err)) << Text;
    EXPECT_EQ(Err, Msg);
  }
}

// A board of many parts: every part is found by its name, in file order, a
// second definition far down is caught, and lines read alike from a file with
// CR LF line ends and no final line end.
TEST(Board_File, Large_Boards_Keep_Every_Part) {
  const int N = 5000;
  std::string Text = "* large\r\n.points 1024\r\n";
  // Part K stands on line K + 2, after the title and .points. Its first node runs through 1 to
  // 1024 and starts again, staying within .points; the second is one of seven named nodes, n0 to
  // n6.
  for (int K = 1; K <= N; ++K)
    Text += "R" + std::to_string(K) + " " + std::to_string(K % 1024 + 1) + " n" + std::to_string(K % 7) + " " +
            std::to_string(K) + "\r\n";
  // This last line has no line end and must still be read, which the count of trimmers shows.
  Text += ".trim r" + std::to_string(N) + " 1 1meg";
  tev_test::Temp_Dir D;
  {
    FILE* F = std::fopen(D.File("large.cir").c_str(), "wb");
    ASSERT_NE(F, nullptr);
    std::fwrite(Text.data(), 1, Text.size(), F);
    std::fclose(F);
  }
  Board B;
  std::string Err;
  ASSERT_TRUE(sim::Load_Board_File(D.File("large.cir"), &B, &Err)) << Err;
  // The CR of the line end must not stay in the title.
  EXPECT_EQ(B.Title, "* large");
  ASSERT_EQ(B.Parts.size(), static_cast<size_t>(N));
  for (int K = 1; K <= N; ++K) {
    const sim::Part* P = B.Find("r" + std::to_string(K));
    ASSERT_NE(P, nullptr) << K;
    // Compares addresses, not just names: Find must return the element of Parts itself, and R1
    // must be Parts[0], R2 Parts[1] and so on.
    EXPECT_EQ(P, &B.Parts[static_cast<size_t>(K - 1)]);
    EXPECT_DOUBLE_EQ(P->Value, K);
    EXPECT_EQ(P->Line, K + 2);
    EXPECT_EQ(P->Nodes, (std::vector<std::string>{std::to_string(K % 1024 + 1), "n" + std::to_string(K % 7)}));
  }
  ASSERT_EQ(B.Trimmers.size(), 1u);
  EXPECT_EQ(B.Trimmers[0].Part, "r5000");
  EXPECT_EQ(B.Find("r5001"), nullptr);
  Board Same;
  ASSERT_TRUE(sim::Parse_Board(Text, &Same, &Err)) << Err;
  EXPECT_EQ(Same.Parts.size(), B.Parts.size());
  EXPECT_EQ(Same.Parts.back().Name, "r5000");
  Text += "\r\nR4321 1 2 1k";
  EXPECT_FALSE(sim::Parse_Board(Text, &Same, &Err));
  EXPECT_EQ(Err, "line " + std::to_string(N + 4) + ": part r4321 defined twice");
}

TEST(Board_File, Extensions) {
  Board B;
  std::string Err;
  ASSERT_TRUE(sim::Parse_Board("t\n.slot 3\n.hvpin 17 hv1\n.urelay 5 1 2 R=0.2\nK1 1 2 3 4 RL\nU1 5 6 7 8 OP\n"
                               ".model RL RELAY (RCOIL=500)\n.model OP OPTO (CTR=0.5)\n",
                               &B, &Err))
      << Err;
  EXPECT_EQ(B.Slot, 3);
  ASSERT_EQ(B.Hv_Pins.size(), 1u);
  EXPECT_EQ(B.Hv_Pins[0].Pin, 17);
  ASSERT_EQ(B.User_Relays.size(), 1u);
  EXPECT_DOUBLE_EQ(B.User_Relays[0].R, 0.2);
  // Without .points the highest node number counts, here 8 from U1. The 17 of .hvpin is not a
  // fixture point and does not raise it.
  EXPECT_EQ(B.Points, 8);
}

TEST(Faults, Parse_Check_And_Apply) {
  Board B;
  ASSERT_TRUE(sim::Parse_Board(std::string(Demo) , &B, nullptr));
  // Demo has no .groups line, so the count is raised by hand; otherwise the fault for G2 would be
  // refused, as the one for G3 is below.
  B.Groups = 2;
  std::vector<Fault> F(6);
  std::string Err;
  ASSERT_TRUE(sim::Parse_Fault("open:R1", B, &F[0], &Err)) << Err;
  ASSERT_TRUE(sim::Parse_Fault("G2:value:R2=5.6k", B, &F[1], &Err)) << Err;
  ASSERT_TRUE(sim::Parse_Fault("reverse:D1", B, &F[2], &Err)) << Err;
  ASSERT_TRUE(sim::Parse_Fault("SHORT:3,7", B, &F[3], &Err)) << Err;
  ASSERT_TRUE(sim::Parse_Fault("nail:12", B, &F[4], &Err)) << Err;
  ASSERT_TRUE(sim::Parse_Fault("wrong:Q1=QP", B, &F[5], &Err)) << Err;
  // The same list is applied once for each group. The prefix G2: limits its fault to group 2, so
  // R2 stays 10k in G1 and becomes 5.6k in G2.
  Board G1 = sim::Apply_Faults(B, F, 1), G2 = sim::Apply_Faults(B, F, 2);
  // An open part is taken out of the copy altogether.
  EXPECT_EQ(G1.Find("r1"), nullptr);
  EXPECT_DOUBLE_EQ(G1.Find("r2")->Value, 10000);
  EXPECT_DOUBLE_EQ(G2.Find("r2")->Value, 5600);
  EXPECT_EQ(G1.Find("d1")->Nodes, (std::vector<std::string>{"7", "6"}));
  // A short is added as a wire part of its own, with 0.1 ohm between the two nodes.
  const sim::Part* S = G1.Find("w#short1");
  ASSERT_NE(S, nullptr);
  EXPECT_DOUBLE_EQ(S->Params.at("r"), 0.1);
  EXPECT_TRUE(G1.Lifted_Nails.count(12));
  EXPECT_EQ(G1.Find("q1")->Model, "qp");
  EXPECT_EQ(B.Find("q1")->Model, "q2n3904");  // the file's board is unchanged

  // Each message ends with the fault as it was typed. The board has 16 points and two groups, so
  // 17 and G3 are the first numbers out of range.
  const std::pair<const char*, const char*> Bad[] = {
      {"open:R7", "no such part: open:R7"},
      {"value:D1=3", "only R, C and L have a value: value:D1=3"},
      {"wrong:Q1=D1N4148", "no fitting model: wrong:Q1=D1N4148"},
      {"nail:17", "no such fixture point: nail:17"},
      {"G3:open:R1", "no such group: G3:open:R1"},
      {"short:3,nowhere", "no such node: short:3,nowhere"},
      {"melt:R1", "unknown fault: melt:R1"},
  };
  for (auto [T, Msg] : Bad) {
    Fault X;
    EXPECT_FALSE(sim::Parse_Fault(T, B, &X, &Err)) << T;
    EXPECT_EQ(Err, Msg);
  }
}

TEST(Faults, Reverse_Turns_Transistors_Collector_For_Emitter) {
  Board B;
  ASSERT_TRUE(sim::Parse_Board(Demo, &B, nullptr));
  Fault F;
  ASSERT_TRUE(sim::Parse_Fault("reverse:Q1", B, &F, nullptr));
  // The nodes are collector, base and emitter: 8 9 10 becomes 10 9 8, with the base still in the
  // middle.
  EXPECT_EQ(sim::Apply_Faults(B, {F}, 1).Find("q1")->Nodes, (std::vector<std::string>{"10", "9", "8"}));
}

}  // namespace

namespace {

// A board file of one line on disk; Load_Board_File's error for it.
std::string Load_Error(const tev_test::Temp_Dir& D, const std::string& Line) {
  tev_test::Write_File(D.File("v.cir"), "* values\n" + Line + "\n");
  Board B;
  std::string Err;
  EXPECT_FALSE(sim::Load_Board_File(D.File("v.cir"), &B, &Err)) << Line;
  return Err;
}

}  // namespace

// Values that no part can have are refused with the file and the line: an
// infinite value, and model parameters outside their sound range (a diode
// with N=0 would make every resistor read open).
TEST(Board_File, Values_No_Part_Can_Have_Name_The_File_And_Line) {
  tev_test::Temp_Dir D;
  const std::string F = D.File("v.cir") + ": line 2: ";
  // Infinity arises in two ways: 1e400 is too large for a double by itself, 1e308k only once the
  // suffix multiplies it by 1000. A value out of range is printed as a number, so -1n shows as
  // -1e-09. VPULL=0.5 alone is refused because the default VDROP lies above it.
  const std::pair<const char*, const char*> Cases[] = {
      {"R1 1 2 1e308k", "r1 needs a value"},
      {"C1 1 2 1e400", "c1 needs a value"},
      {"L1 1 2 1m R=1e308meg", "bad parameter r=1e308meg of l1"},
      {"C1 1 2 1n ESR=-1", "bad parameter esr=-1 of c1"},
      {".model DX D (N=0)", "model dx: parameter n=0 (must be 0.1 to 100)"},
      {".model DX D (IS=0)", "model dx: parameter is=0 (must be above 0, at most 1)"},
      {".model DX D (IS=-1n)", "model dx: parameter is=-1e-09 (must be above 0, at most 1)"},
      {".model DX D (RS=-1)", "model dx: parameter rs=-1 (must be 0 or more)"},
      {".model DX D (BV=5 IBV=0)", "model dx: parameter ibv=0 (must be above 0)"},
      {".model DX D (IS=1e308k)", "bad model parameter is=1e308k"},
      {".model QX NPN (BF=0)", "model qx: parameter bf=0 (must be above 0)"},
      {".model QX PNP (BR=-1)", "model qx: parameter br=-1 (must be above 0)"},
      {".model QX NPN (VAF=-5)", "model qx: parameter vaf=-5 (must be 0 or more)"},
      {".model QX NPN (RE=-1)", "model qx: parameter re=-1 (must be 0 or more)"},
      {".model MX NMOS (KP=0)", "model mx: parameter kp=0 (must be above 0)"},
      {".model MX PMOS (LAMBDA=-1)", "model mx: parameter lambda=-1 (must be 0 or more)"},
      {".model MX NMOS (VTO=1e6)", "model mx: parameter vto=1e+06 (must be -1000 to 1000)"},
      {".model JX NJF (BETA=-1m)", "model jx: parameter beta=-0.001 (must be above 0)"},
      {".model KX RELAY (RCOIL=0)", "model kx: parameter rcoil=0 (must be above 0)"},
      {".model KX RELAY (VPULL=3 VDROP=4)", "model kx: parameter vdrop above vpull (must drop out at or below its pull-in)"},
      {".model KX RELAY (VPULL=0.5)", "model kx: parameter vdrop above vpull (must drop out at or below its pull-in)"},
      {".model UX OPTO (CTR=0)", "model ux: parameter ctr=0 (must be above 0)"},
      {".model UX OPTO (VF=-1)", "model ux: parameter vf=-1 (must be above 0)"},
  };
  for (auto [Line, Msg] : Cases) EXPECT_EQ(Load_Error(D, Line), F + Msg);
  // The edges that are sound: no breakdown, no Early effect, no resistance.
  Board B;
  // N=0.1 is the lowest value allowed, and VDROP may equal VPULL. An unknown model parameter such
  // as FOO is let through, while an unknown one on a part is refused.
  std::string Err;
  EXPECT_TRUE(sim::Parse_Board("t\n.model DX D (BV=0 RS=0 N=0.1)\n.model QX NPN (VAF=0 RB=0)\n"
                               ".model MX PMOS (VTO=-2)\n.model KX RELAY (VPULL=2 VDROP=2)\n"
                               ".model X D (FOO=-5)\nC1 1 2 1n LEAK=0\n",
                               &B, &Err))
      << Err;
}

// Only regular files are read: a directory, /dev/zero and a FIFO are refused
// at once (a directory used to load as an empty board, /dev/zero filled the
// memory, a FIFO blocked), on the command line and on the panel line alike.
TEST(Board_File, Only_Regular_Files_Are_Loaded) {
  tev_test::Temp_Dir D;
  // Nothing opens this FIFO for writing, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo(D.File("pipe.cir").c_str(), 0600), 0);
  for (std::string Path : {D.Path(), std::string("/dev/zero"), D.File("pipe.cir")}) {
    Board B;
    std::string Err;
    EXPECT_FALSE(sim::Load_Board_File(Path, &B, &Err)) << Path;
    EXPECT_EQ(Err, Path + ": not a regular file");
    sim::Tester T({0, true, true});
    // The panel's board command must give the same message as the direct load.
    EXPECT_EQ(sim::Panel_Command(T, "board " + Path), Path + ": not a regular file");
    // A refused file must leave the tester without a board.
    EXPECT_EQ(T.Loaded_Board(), nullptr);
  }
}

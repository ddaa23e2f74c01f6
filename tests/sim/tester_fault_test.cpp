// The tester's board in each group on a big board: the trimmers as turned and
// many faults applied through its part index give exactly what Apply_Faults
// gives on the trimmed file board, and fault texts are checked as Parse_Fault
// checks them against the board itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/board_file.h"
#include "sim/tester.h"

namespace {

using sim::Board;
using sim::Fault;

// A ladder of N parts over 500 points and inner nets, in two groups, with
// diodes, transistors, a trimmer, an HV pin and a user relay.
std::string Big_Board(int N) {
  std::string S = "* big board\n.groups 2\n.points 500\n.slot 3\n";
  for (int I = 1; I <= N; ++I) {
    const std::string A = std::to_string(I % 500 + 1), B = "n" + std::to_string(I);
    switch (I % 5) {
      case 0: S += "C" + std::to_string(I) + " " + A + " " + B + " 10n\n"; break;
      case 1: S += "D" + std::to_string(I) + " " + A + " " + B + " dx\n"; break;
      case 2: S += "Q" + std::to_string(I) + " " + A + " " + B + " 1 qn\n"; break;
      default: S += "R" + std::to_string(I) + " " + A + " " + B + " 1k\n"; break;
    }
  }
  S += ".trim R3 100 10k\n.hvpin 2 hvnet\n.urelay 1 ur1 ur2\n";
  S += ".model dx D (IS=1n)\n.model dy D (IS=2n)\n.model qn NPN (BF=100)\n.model qm NPN (BF=50)\n.end\n";
  return S;
}

std::vector<std::string> Fault_Texts(int N) {
  std::vector<std::string> T;
  for (int I = 3; I <= N; I += 97) {
    const std::string Id = std::to_string(I);
    switch (I % 5) {
      case 0: T.push_back("value:C" + Id + "=22n"); break;
      case 1: T.push_back("G2:wrong:D" + Id + "=dy"); break;
      case 2: T.push_back("reverse:Q" + Id); break;
      default: T.push_back((I % 2 ? "G1:open:R" : "open:R") + Id); break;
    }
  }
  // The same part twice: the later fault finds it open, or opens it valued.
  T.insert(T.end(), {"value:R4=5k", "open:R4", "open:R8", "value:R8=7k", "G2:value:R3=330", "G1:value:R3=470", "reverse:D6",
                     "short:3,n77", "G2:short:hvnet,ur2", "nail:17", "G1:nail:18", "reverse:R" + std::to_string(N - 1),
                     "open:Q" + std::to_string(N - 3)});
  return T;
}

void Expect_Same_Board(const Board& Got, const Board& Want, int G) {
  ASSERT_EQ(Got.Parts.size(), Want.Parts.size()) << "group " << G;
  for (std::size_t I = 0; I < Want.Parts.size(); ++I) {
    const sim::Part &A = Got.Parts[I], &B = Want.Parts[I];
    EXPECT_EQ(A.Name, B.Name) << I;
    EXPECT_EQ(A.Kind, B.Kind) << A.Name;
    EXPECT_EQ(A.Nodes, B.Nodes) << A.Name;
    EXPECT_EQ(A.Value, B.Value) << A.Name;
    EXPECT_EQ(A.Model, B.Model) << A.Name;
    EXPECT_EQ(A.Params, B.Params) << A.Name;
  }
  EXPECT_EQ(Got.Lifted_Nails, Want.Lifted_Nails) << "group " << G;
}

TEST(Tester_Faults, Many_Faults_On_A_Big_Board_Apply_As_On_The_File_Board) {
  const int N = 6000;
  Board File;
  std::string Err;
  ASSERT_TRUE(sim::Parse_Board(Big_Board(N), &File, &Err)) << Err;
  sim::Tester T;
  T.Set_Board(File);
  ASSERT_TRUE(T.Turn("R3", 2200, 1, &Err)) << Err;
  std::vector<Fault> Faults;
  for (const std::string& Text : Fault_Texts(N)) {
    ASSERT_TRUE(T.Add_Fault(Text, &Err)) << Err;
    Fault F;
    ASSERT_TRUE(sim::Parse_Fault(Text, File, &F, &Err)) << Err;
    Faults.push_back(F);
  }
  ASSERT_GT(Faults.size(), 70u);
  for (int G = 1; G <= 2; ++G) {
    Board Trimmed = File;
    for (sim::Part& P : Trimmed.Parts)
      if (P.Name == "r3") P.Value = G == 1 ? 2200 : 1000;
    Expect_Same_Board(T.Board_In_Group(G), sim::Apply_Faults(Trimmed, Faults, G), G);
  }
  // A fault taken back leaves the board as the others make it.
  ASSERT_TRUE(T.Remove_Fault("open:R4"));
  Faults.erase(Faults.begin() + static_cast<long>(Faults.size()) - 12);
  Board Trimmed = File;
  for (sim::Part& P : Trimmed.Parts)
    if (P.Name == "r3") P.Value = 2200;
  Expect_Same_Board(T.Board_In_Group(1), sim::Apply_Faults(Trimmed, Faults, 1), 1);
  EXPECT_DOUBLE_EQ(T.Board_In_Group(1).Find("r4")->Value, 5000);
}

TEST(Tester_Faults, Texts_Are_Checked_Against_The_Board_As_Written) {
  Board File;
  std::string Err;
  ASSERT_TRUE(sim::Parse_Board(Big_Board(3000), &File, &Err)) << Err;
  sim::Tester T;
  T.Set_Board(File);
  const std::pair<const char*, const char*> Cases[] = {
      {"open:R2999", ""},
      {"OPEN:r2998", ""},
      {"open:R9999", "no such part: open:R9999"},
      {"wrong:D2996=qm", "no fitting model: wrong:D2996=qm"},
      {"value:Q2997=1k", "only R, C and L have a value: value:Q2997=1k"},
      {"short:500,n2999", ""},
      {"short:hvnet,UR1", ""},
      {"short:501,n1", "no such node: short:501,n1"},
      {"short:n1,n3001", "no such node: short:n1,n3001"},
      {"G3:open:R3", "no such group: G3:open:R3"},
  };
  for (auto [Text, Msg] : Cases) {
    std::string Tester_Err, File_Err;
    Fault F;
    const bool File_Ok = sim::Parse_Fault(Text, File, &F, &File_Err);
    EXPECT_EQ(T.Add_Fault(Text, &Tester_Err), File_Ok) << Text;
    EXPECT_EQ(File_Ok, *Msg == 0) << Text;
    if (!File_Ok) {
      EXPECT_EQ(Tester_Err, Msg);
      EXPECT_EQ(File_Err, Msg);
    }
  }
  EXPECT_EQ(T.Faults().size(), 4u);
  sim::Tester Empty;
  EXPECT_FALSE(Empty.Add_Fault("open:R1", &Err));
  EXPECT_EQ(Err, "no board in the fixture");
}

}  // namespace

// Adjustable parts of the simulated board: the .trim lines, turning them
// through the control interface and the panel, and readings that follow.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "meas/measure.h"
#include "meas/meas_fixture.h"
#include "sim/board_file.h"
#include "sim/panel.h"
#include "sim/tester.h"

namespace {

// Title and .points take lines 1 and 2; the case's lines start at line 3.
bool Parse(const std::string& Lines, sim::Board* B, std::string* Err) {
  return sim::Parse_Board("* trim\n.points 8\n" + Lines + "\n.end\n", B, Err);
}

// Part is the lower-case name, since the parser stores "R5" as "r5". Min and Max are in base
// units, so 50n is 50e-9.
struct Good_Case {
  const char* Lines;
  const char* Part;
  double Min, Max;
};

// The .trim may stand before its part, use a comma, be written in capitals or run on over a "+"
// line. A part whose value equals an end of its range is still accepted.
TEST(Trimmer_File, Good_Lines_Make_Adjustable_Parts) {
  const Good_Case Cases[] = {
      {"R5 1 2 4.7k\n.trim R5 1k 10k", "r5", 1e3, 1e4},
      {".trim c1 50n,150n ; before its part, a comma between\nC1 3 4 100n", "c1", 50e-9, 150e-9},
      {"L2 1 2 1m R=2\n.TRIM L2 0.5m\n+ 2m", "l2", 0.5e-3, 2e-3},  // continued, any case
      {"R5 1 2 1k\n.trim R5 1k 10k", "r5", 1e3, 1e4},              // at its lowest end
  };
  for (const Good_Case& C : Cases) {
    SCOPED_TRACE(C.Lines);
    sim::Board B;
    std::string Err;
    ASSERT_TRUE(Parse(C.Lines, &B, &Err)) << Err;
    ASSERT_EQ(B.Trimmers.size(), 1u);
    EXPECT_EQ(B.Trimmers[0].Part, C.Part);
    EXPECT_DOUBLE_EQ(B.Trimmers[0].Min, C.Min);
    EXPECT_DOUBLE_EQ(B.Trimmers[0].Max, C.Max);
    // The lookup must return the board's own entry, not a copy, and null for a name without a
    // .trim line.
    EXPECT_EQ(B.Find_Trimmer(C.Part), &B.Trimmers[0]);
    EXPECT_EQ(B.Find_Trimmer("R99"), nullptr);
  }
  // A board without .trim lines has none.
  sim::Board B;
  std::string Err;
  ASSERT_TRUE(Parse("R1 1 2 1k", &B, &Err)) << Err;
  EXPECT_TRUE(B.Trimmers.empty());
  EXPECT_EQ(B.Find_Trimmer("r1"), nullptr);
}

struct Bad_Case {
  const char* Lines;
  const char* Error;
};

// The text must match whole, line number included. Both ends have to be read as values first, then
// satisfy 0 < lowest < highest strictly, so 4.7k to 4.7k is refused. The part must exist, be an R,
// C or L, lie within the range and have no earlier .trim, whatever the case of its name.
TEST(Trimmer_File, Bad_Lines_Say_Their_Line_And_What) {
  const Bad_Case Cases[] = {
      {"R5 1 2 4.7k\n.trim R5 1k", "line 4: .trim needs a part and its lowest and highest value"},
      {"R5 1 2 4.7k\n.trim R5 1k 10k 20k", "line 4: .trim needs a part and its lowest and highest value"},
      {"R5 1 2 4.7k\n.trim R5 x 10k", "line 4: .trim needs a part and its lowest and highest value"},
      {"R5 1 2 4.7k\n.trim R5 10k 1k", "line 4: .trim needs 0 < lowest < highest value"},
      {"R5 1 2 4.7k\n.trim R5 0 10k", "line 4: .trim needs 0 < lowest < highest value"},
      {"R5 1 2 4.7k\n.trim R5 4.7k 4.7k", "line 4: .trim needs 0 < lowest < highest value"},
      {"R5 1 2 4.7k\n.trim R9 1k 10k", "line 4: .trim of r9: no such part"},
      {"W1 1 2\n.trim W1 1m 1", "line 4: .trim of w1: only R, C and L can be adjustable"},
      {"R5 1 2 4.7k\n.trim R5 5k 10k", "line 4: .trim of r5: its value 4.7k lies outside 5k-10k"},
      {"R5 1 2 4.7k\n.trim R5 1k 4k", "line 4: .trim of r5: its value 4.7k lies outside 1k-4k"},
      {"R5 1 2 4.7k\n.trim R5 1k 10k\n.trim r5 2k 5k", "line 5: .trim of r5 given twice"},
  };
  for (const Bad_Case& C : Cases) {
    SCOPED_TRACE(C.Lines);
    sim::Board B;
    std::string Err;
    EXPECT_FALSE(Parse(C.Lines, &B, &Err));
    EXPECT_EQ(Err, C.Error);
  }
}

// Values are rounded to four significant digits before the letter is settled: 999.96 becomes 1000
// and so "1k", while 999.94 stays "999.9". Mega is written "meg" because "m" is milli.
TEST(Trimmer_File, Values_Are_Written_With_Their_Scale_Letter) {
  const std::pair<double, const char*> Cases[] = {
      {4700, "4.7k"}, {1e-7, "100n"}, {2.2e6, "2.2meg"}, {47, "47"},     {0.5e-3, "500u"},
      {999.96, "1k"}, {999.94, "999.9"}, {1e-3, "1m"},    {0, "0"},       {12345678, "12.35meg"},
  };
  for (auto [V, Text] : Cases) EXPECT_EQ(sim::Value_Text(V), Text) << V;
}

// Two groups let a test turn one board and watch the other. R1 has no .trim line and stands for
// the part that exists but cannot be turned.
const char* Trim_Board =
    "* trimmers\n.points 8\n.groups 2\nR1 1 2 1k\nR5 3 4 4.7k\nC1 5 6 100n\n.trim R5 1k 10k\n"
    ".trim C1 50n 150n\n.end\n";

class Trim : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Board B;
    std::string Err;
    ASSERT_TRUE(sim::Parse_Board(Trim_Board, &B, &Err)) << Err;
    T.Set_Board(B);
  }
  // The result of Find is used without a check, so call this only for a part that is still on the
  // built board. An open: fault takes the part away and Find then gives null.
  double In_Group(const char* Part, int G) { return T.Board_In_Group(G).Find(Part)->Value; }
  sim::Tester T;
};

// The steps run on from one another, and a percentage is taken of the present value: 6800 +10 % is
// 7480, and -50 % of that is 3740. Results beyond an end stop there and still count as success:
// 20e3 gives 10e3, and -200 % of 2e3, which is negative, gives 1e3.
TEST_F(Trim, Turning_Stops_At_The_Ends_Of_The_Range) {
  struct Step {
    bool By;
    double X;
    double Want;
  };
  const Step Steps[] = {
      {false, 6800, 6800}, {true, 10, 7480}, {true, -50, 3740}, {false, 20e3, 10e3}, {true, 5, 10e3},
      {false, 1, 1e3},     {true, -99, 1e3},  {true, 100, 2e3},  {true, -200, 1e3},
  };
  for (const Step& S : Steps) {
    std::string Err;
    // Group 0 turns every board of the panel. The part is turned as "R5" and read as "r5", so
    // names must match in any case.
    ASSERT_TRUE(S.By ? T.Turn_By("R5", S.X, 0, &Err) : T.Turn("R5", S.X, 0, &Err)) << Err;
    EXPECT_NEAR(T.Trimmer_Value("r5"), S.Want, 1e-9) << (S.By ? "by " : "to ") << S.X;
    // Every board of the panel, and the board the circuit is built from.
    EXPECT_NEAR(In_Group("r5", 1), S.Want, 1e-9);
    EXPECT_NEAR(In_Group("r5", 2), S.Want, 1e-9);
  }
  EXPECT_EQ(T.Last_Trimmer(), "r5");
  EXPECT_DOUBLE_EQ(In_Group("c1", 1), 100e-9);  // the other trimmer stays
}

TEST_F(Trim, One_Board_Of_The_Panel_Turns_Alone) {
  ASSERT_TRUE(T.Turn("R5", 2000, 2));
  EXPECT_EQ(In_Group("r5", 1), 4700);
  EXPECT_EQ(In_Group("r5", 2), 2000);
  // Without a group the step goes to both boards, each from where it stands: 4700 becomes 5170 and
  // 2000 becomes 2200. The remembered group goes from 2 back to 0.
  ASSERT_TRUE(T.Turn_By("R5", 10));  // each board by its own 10 %
  EXPECT_NEAR(In_Group("r5", 1), 5170, 1e-9);
  EXPECT_NEAR(In_Group("r5", 2), 2200, 1e-9);
  EXPECT_EQ(T.Last_Trimmer_Group(), 0);
  // Another board in the fixture starts as its file says.
  sim::Board B;
  ASSERT_TRUE(sim::Parse_Board(Trim_Board, &B, nullptr));
  // Setting a board drops the turned values and the last trimmer's name, even when the new board
  // has the same text.
  T.Set_Board(B);
  EXPECT_EQ(In_Group("r5", 2), 4700);
  EXPECT_EQ(T.Last_Trimmer(), "");
}

// A refused turn must change nothing: neither the values nor the trimmer remembered as last.
TEST_F(Trim, Parts_That_Cannot_Be_Turned_Are_Refused_With_The_Reason) {
  const struct {
    const char* Name;
    double Value;
    int G;
    const char* Error;
  } Cases[] = {
      {"R1", 2000, 0, "R1 is not adjustable (no .trim line)"},
      {"R9", 2000, 0, "no such part: R9"},
      {"R5", 2000, 3, "no such group: G3"},
      {"R5", 2000, -1, "no such group: G-1"},
      {"R5", std::nan(""), 0, "bad value"},
      {"R5", INFINITY, 0, "bad value"},
  };
  for (const auto& C : Cases) {
    std::string Err;
    EXPECT_FALSE(T.Turn(C.Name, C.Value, C.G, &Err)) << C.Name;
    EXPECT_EQ(Err, C.Error);
    // Cleared so that the second check cannot pass on the text left by Turn.
    Err.clear();
    EXPECT_FALSE(T.Turn_By(C.Name, C.Value, C.G, &Err)) << C.Name;
    EXPECT_EQ(Err, C.Error);
  }
  EXPECT_EQ(In_Group("r5", 1), 4700);
  EXPECT_EQ(In_Group("r1", 1), 1000);
  EXPECT_EQ(T.Last_Trimmer(), "");
  T.Remove_Board();
  std::string Err;
  EXPECT_FALSE(T.Turn("R5", 2000, 0, &Err));
  EXPECT_EQ(Err, "no board in the fixture");
  EXPECT_EQ(T.Trimmer_Value("R5"), 0);
}

// A value: fault is a part of another value fitted: it holds the trimmer
// until it is removed, and the trimmer is then where it was turned.
TEST_F(Trim, A_Value_Fault_Holds_A_Trimmer) {
  ASSERT_TRUE(T.Add_Fault("G2:value:R5=3k", nullptr));
  // The turn succeeds on both boards although group 2 shows the fault's 3000. The 8000 is kept
  // underneath and appears once the fault is removed.
  ASSERT_TRUE(T.Turn("R5", 8000));
  EXPECT_EQ(In_Group("r5", 1), 8000);
  EXPECT_EQ(In_Group("r5", 2), 3000);
  ASSERT_TRUE(T.Remove_Fault("G2:value:R5=3k"));
  EXPECT_EQ(In_Group("r5", 2), 8000);
  ASSERT_TRUE(T.Add_Fault("open:R5", nullptr));
  EXPECT_EQ(T.Board_In_Group(1).Find("r5"), nullptr);
}

// The panel line: each command's reply, in order (the state carries on).
TEST_F(Trim, Panel_Line_Turns_And_Lists) {
  // Each line starts from the state the earlier ones left: 6.8k +5% is 7.14k, and -5% of that is
  // 6.783k. Once G2 alone is set to 2k the boards differ, so "turn R5" lists both. A percentage
  // without a sign is a step up, so C1 goes from 100n to 110n.
  const std::pair<const char*, const char*> Cases[] = {
      {"turn", "R5 4.7k (1k-10k)\nC1 100n (50n-150n)"},
      {"turn R5 6.8k", "R5 6.8k (1k-10k)"},
      {"turn r5 +5%", "R5 7.14k (1k-10k)"},
      {"turn R5 -5%", "R5 6.783k (1k-10k)"},
      {"turn R5 20k", "R5 10k, at its end (1k-10k)"},
      {"turn G2:R5 2k", "G2:R5 2k (1k-10k)"},
      {"turn R5", "R5 G1 10k, at its end, G2 2k (1k-10k)"},
      {"turn g1:r5", "G1:R5 10k, at its end (1k-10k)"},
      {"turn C1 10%", "C1 110n (50n-150n)"},
      {"turn R1 2k", "R1 is not adjustable (no .trim line)"},
      {"turn R9 2k", "no such part: R9"},
      {"turn G3:R5 2k", "no such group: G3:R5"},
      {"turn G0:R5 2k", "no such group: G0:R5"},
      {"turn G2R5 2k", "no such group: G2R5"},
      {"turn R5 abc", "bad value: abc"},
      {"turn R5 +x%", "bad step: +x% (+5% or -5%)"},
      {"turn R5 5%%", "bad step: 5%% (+5% or -5%)"},
      {"turn R5 1k 2k", "turn needs a trimmer and a value, +P% or -P%"},
      {"fault value:R5=3k", "fault added: value:R5=3k"},
      {"turn R5 5k", "R5 5k (1k-10k), held at 3k by fault value:R5=3k"},
  };
  for (auto [Line, Reply] : Cases) EXPECT_EQ(sim::Panel_Command(T, Line), Reply) << Line;
  EXPECT_EQ(In_Group("r5", 1), 3000);  // the fault holds it
  // Trimmer_Value gives where the trimmer was turned, while the built board has the value the
  // fault holds.
  EXPECT_EQ(T.Trimmer_Value("r5", 2), 5000);
  EXPECT_EQ(T.Status_Line(), "Fix1: open lamps: | R5 5k | Board: * trimmers +1 fault(s) | Probe: -");
  T.Remove_Board();
  EXPECT_EQ(sim::Panel_Command(T, "turn"), "no board in the fixture");
  EXPECT_EQ(sim::Panel_Command(T, "turn R5 1k"), "no board in the fixture");
  EXPECT_EQ(T.Status_Line(), "Fix1: open lamps: | Board: none | Probe: -");
  sim::Board B;
  ASSERT_TRUE(sim::Parse_Board("* none\n.points 2\nR1 1 2 1k\n.end\n", &B, nullptr));
  T.Set_Board(B);
  EXPECT_EQ(sim::Panel_Command(T, "turn"), "no trimmers on this board (.trim lines)");
}

// Ctrl-Up and Ctrl-Down turn the trimmer named last 1 %, on the board it
// was named for; before any, the board's first trimmer.
TEST_F(Trim, Panel_Keys_Turn_The_Trimmer_Named_Last) {
  // No trimmer has been named yet, so the key takes R5, the first .trim line: 4700 * 1.01 is 4747.
  EXPECT_EQ(sim::Panel_Key(T, sim::Key_Ctrl_Up), sim::Panel_Action::Done);
  EXPECT_NEAR(In_Group("r5", 1), 4747, 1e-9);
  // Naming a trimmer without a value turns nothing but makes it the keys' target, here on board 2
  // alone. Two steps down then give 100n * 0.99 * 0.99, or 98.01n.
  EXPECT_EQ(sim::Panel_Command(T, "turn G2:C1"), "G2:C1 100n (50n-150n)");
  EXPECT_EQ(sim::Panel_Key(T, sim::Key_Ctrl_Down), sim::Panel_Action::Done);
  EXPECT_EQ(sim::Panel_Key(T, sim::Key_Ctrl_Down), sim::Panel_Action::Done);
  EXPECT_NEAR(In_Group("c1", 2), 100e-9 * 0.99 * 0.99, 1e-18);
  EXPECT_DOUBLE_EQ(In_Group("c1", 1), 100e-9);
  EXPECT_NEAR(In_Group("r5", 1), 4747, 1e-9);
  EXPECT_EQ(T.Status_Line(), "Fix1: open lamps: | G2:C1 98.01n | Board: * trimmers | Probe: -");
  // Taken without a trimmer too, so that no measuring loop ends on them.
  T.Remove_Board();
  EXPECT_EQ(sim::Panel_Key(T, sim::Key_Ctrl_Up), sim::Panel_Action::Done);
  EXPECT_EQ(sim::Panel_Key(T, sim::Key_Ctrl_Down), sim::Panel_Action::Done);
}

// Readings through the measuring code (port accesses only) follow the trimmer.
class Trim_Meas : public meas_test::Meas_Test {};

TEST_F(Trim_Meas, A_Resistance_Reading_Follows_The_Turned_Part) {
  Fit("RV 1 2 4.7k\n.trim RV 1k 10k");
  S_DATA S = meas_test::Make_Step(T_R, 4700, 1, 2);
  // Every reading reuses the same step, so S.Sts.Err belongs to the latest call.
  auto Read = [&] {
    Measure(&S, MEAS_TEST);
    return static_cast<double>(S.Mea.Val);
  };
  EXPECT_NEAR(Read() / 4700, 1, 0.003);
  EXPECT_EQ(S.Sts.Err, 0u);
  ASSERT_TRUE(T_.Turn("RV", 6000));
  EXPECT_NEAR(Read() / 6000, 1, 0.003);
  EXPECT_EQ(S.Sts.Err, 1u);  // above +10 %
  ASSERT_TRUE(T_.Turn_By("RV", -25));
  // 6000 less 25 % is 4500, back inside the 4230 to 5170 that 10 % around 4700 allows.
  EXPECT_NEAR(Read() / 4500, 1, 0.003);
  EXPECT_EQ(S.Sts.Err, 0u);
  // Turned halfway through a reading (as the operator turns it while the
  // adjustment loop measures): the next reading has the new value.
  const plat::VTime Start = plat::V_Now();
  // This reading only measures how long one takes on the virtual clock, so that the turn can be
  // scheduled halfway through the next.
  Read();
  const plat::VTime Took = plat::V_Now() - Start;
  ASSERT_GT(Took, 0);
  T_.At(plat::V_Now() + Took / 2, [this] { T_.Turn("RV", 3000); });
  // The value is ignored because the part changes while it is being measured. The call is needed
  // to let the scheduled turn run.
  Read();
  EXPECT_EQ(T_.Trimmer_Value("RV"), 3000);
  EXPECT_NEAR(Read() / 3000, 1, 0.003);
  EXPECT_EQ(S.Sts.Err, 2u);  // below -10 %
  ASSERT_TRUE(T_.Add_Fault("value:RV=5k", nullptr));
  EXPECT_NEAR(Read() / 5000, 1, 0.003);
}

}  // namespace

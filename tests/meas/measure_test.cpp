// The measuring cycle: what it switches before and after a reading, the
// group offset, the repeats and the reading it keeps.
#include "meas/measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "meas_fixture.h"

using namespace meas_test;
using hw_test::Bus_Cycle;

namespace {

constexpr int REG_G = 0x31, REG_S = 0x34, REG_I = 0x36, REG_DISCHG = 0x33;

uint16_t On(int Point) { return static_cast<uint16_t>((Point - 1) | 0x8000); }

int Count_Word(const std::vector<Bus_Cycle>& C, int Reg, uint16_t Word) {
  int N = 0;
  for (const auto& X : C)
    if (X.Write && X.Data && X.Reg == Reg && X.Word == Word) ++N;
  return N;
}

class Cycle_Test : public Meas_Test {
 protected:
  // From now on, each time the matrix goes back to rest (discharge relay
  // closes) the part RX takes the next value of Values; the first value is
  // fitted at once. A jig on the simulated board, not in the program.
  void Change_Rx_At_Rest(std::vector<double> Values) {
    Values_ = std::move(Values);
    Next_ = 0;
    Next_Value();
    Was_Rest_ = T_.Switches().Discharge();
    Watch(plat::V_Now());
  }

 private:
  void Next_Value() {
    if (Next_ >= Values_.size()) return;
    if (!Fault_.empty()) T_.Remove_Fault(Fault_);
    Fault_ = "value:RX=" + Num(Values_[Next_++]);
    std::string Err;
    ASSERT_TRUE(T_.Add_Fault(Fault_, &Err)) << Err;
  }
  void Watch(plat::VTime Now) {
    T_.At(Now + 20 * plat::Ps_Per_Us, [this] {
      bool Rest = T_.Switches().Discharge();
      if (Rest && !Was_Rest_) Next_Value();
      Was_Rest_ = Rest;
      Watch(plat::V_Now());
    });
  }
  std::vector<double> Values_;
  std::size_t Next_ = 0;
  std::string Fault_;
  bool Was_Rest_ = false;
};

TEST_F(Cycle_Test, Guards_Are_Closed_In_Order_And_The_Matrix_Rests_After) {
  Fit("RX 1 2 1k\nRA 1 3 1k\nRB 3 2 1k\nRC 4 0 1k\nRD 5 0 1k\nRE 6 0 1k");
  for (int Mode : {0x11, 0x10}) {  // voltage source: guard follows I side (2); current source: 1
    S_DATA S = Make_Step(T_R, 1000, 1, 2, {3, 5, 4, 6});
    S.Attr.Mode = static_cast<int8_t>(Mode);
    Tr_->Clear();
    Measure(&S, MEAS_TEST);
    const auto C = Cycles();
    // S and I pins first, then the guards in list order, then the guard selection.
    std::vector<uint16_t> Pins;
    std::size_t Gsel = 0;
    for (std::size_t K = 0; K < C.size(); ++K) {
      const auto& X = C[K];
      if (!X.Write || !X.Data) continue;
      if ((X.Reg == REG_S || X.Reg == REG_I || X.Reg == REG_G) && (X.Word & 0x8000) && (X.Word & 0x4000) == 0)
        Pins.push_back(X.Word);
      if (X.Reg == 0x15 && Gsel == 0 && Pins.size() == 6) Gsel = K;
    }
    ASSERT_GE(Pins.size(), 6u);
    EXPECT_EQ(std::vector<uint16_t>(Pins.begin(), Pins.begin() + 6),
              (std::vector<uint16_t>{On(1), On(2), On(3), On(5), On(4), On(6)}));
    ASSERT_NE(Gsel, 0u);
    EXPECT_EQ(C[Gsel].Word >> 13, Mode & 1 ? 2 : 1);
    // After: every G relay open, the pins released, discharge closed.
    EXPECT_EQ(T_.Switches().Count(sim::Sw_Bus::G), 0u);
    EXPECT_EQ(T_.Switches().Count(sim::Sw_Bus::S), 0u);
    EXPECT_TRUE(T_.Switches().Discharge());
    EXPECT_EQ(Count_Word(C, REG_G, 0x5000), 1) << "the whole G bus is opened";
    EXPECT_EQ(Count_Word(C, REG_DISCHG, 0x5000), 1);
    EXPECT_NEAR(S.Mea.Val, 1000, 10);
  }
}

TEST_F(Cycle_Test, Without_Guards_The_G_Bus_Is_Not_Touched) {
  Fit("RX 1 2 1k");
  S_DATA S = Make_Step(T_R, 1000, 1, 2);
  Measure(&S, MEAS_TEST);
  for (const auto& X : Cycles()) EXPECT_NE(X.Reg, REG_G) << std::hex << X.Word;
}

TEST_F(Cycle_Test, A_Current_Source_Step_Rests_With_Both_Sense_References_Off) {
  Fit("RX 1 2 10meg");
  S_DATA S = Make_Step(T_R, 10e6f, 1, 2);  // current source at 10 Mohm
  ASSERT_EQ(S.Attr.Mode & SRC_V_I, 0);
  Measure(&S, MEAS_TEST);
  const auto C = Cycles();
  uint16_t Last12 = 0, Last16 = 0;
  for (const auto& X : C) {
    if (X.Write && X.Data && X.Reg == 0x12) Last12 = X.Word;
    if (X.Write && X.Data && X.Reg == 0x16) Last16 = X.Word;
  }
  EXPECT_EQ(Last12 >> 3 & 7, 4) << "SsenRef";
  EXPECT_EQ(Last16 >> 11 & 7, 3) << "IsenRef";
  EXPECT_NEAR(S.Mea.Val / 10e6, 1, 0.03);
}

TEST_F(Cycle_Test, The_Group_Offset_Moves_Pins_And_Guards) {
  Fit(".groups 2\nRX 1 2 1k\nRA 1 3 1k\nRB 3 2 1k");
  std::string Err;
  ASSERT_TRUE(T_.Add_Fault("G2:value:RX=2.2k", &Err)) << Err;
  Base_Pin = 8;
  S_DATA S = Make_Step(T_R, 2200, 1, 2, {3});
  Measure(&S, MEAS_TEST);
  const auto C = Cycles();
  EXPECT_EQ(Count_Word(C, REG_S, On(9)), 1);
  EXPECT_EQ(Count_Word(C, REG_I, On(10)), 1);
  EXPECT_EQ(Count_Word(C, REG_G, On(11)), 1);
  EXPECT_NEAR(S.Mea.Val, 2200, 22) << "the second board's part, guarded";
}

// How many attempts a step gets, seen as the S-bus connections of its pin.
struct Rep_Case {
  int Rep, Type;
  double Part;  // ohm; the standard is 1 kohm +-10 %
  int Attempts;
};

class Repeats : public Cycle_Test, public ::testing::WithParamInterface<Rep_Case> {};

TEST_P(Repeats, Attempts_By_Purpose_And_Verdict) {
  const Rep_Case& P = GetParam();
  Fit("RX 1 2 " + Num(P.Part));
  S_DATA S = Make_Step(T_R, 1000, 1, 2);
  S.Rep = static_cast<uint8_t>(P.Rep);
  Measure(&S, P.Type);
  EXPECT_EQ(Count_Word(Cycles(), REG_S, On(1)), P.Attempts);
  EXPECT_EQ(S.Sts.Err, P.Part > 1100 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Repeats,
                         ::testing::Values(Rep_Case{0, MEAS_CHECK, 1000, 1}, Rep_Case{0, MEAS_TEST, 1500, 1},
                                           Rep_Case{3, MEAS_TEST, 1000, 1}, Rep_Case{3, MEAS_LEARN, 1000, 1},
                                           Rep_Case{3, MEAS_CHECK, 1000, 4}, Rep_Case{3, MEAS_TEST, 1500, 4},
                                           Rep_Case{2, MEAS_LEARN, 1500, 3}));

// The reading kept over several attempts whose part changes in between.
struct Keep_Case {
  int Type;
  std::vector<double> Values;
  double Kept;
  int Attempts;
};

class Keeps : public Cycle_Test, public ::testing::WithParamInterface<Keep_Case> {};

TEST_P(Keeps, The_Reading_Closest_To_The_Standard) {
  const Keep_Case& P = GetParam();
  Fit("RX 1 2 1k");
  S_DATA S = Make_Step(T_R, 1000, 1, 2);
  S.Rep = static_cast<uint8_t>(P.Values.size() - 1);
  Change_Rx_At_Rest(P.Values);
  Measure(&S, P.Type);
  EXPECT_EQ(Count_Word(Cycles(), REG_S, On(1)), P.Attempts);
  EXPECT_NEAR(S.Mea.Val / P.Kept, 1, 0.002) << S.Mea.Val;
  EXPECT_EQ(S.Sts.Err, P.Kept > 1100 ? 1u : P.Kept <= 900 ? 2u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Keeps,
    ::testing::Values(Keep_Case{MEAS_CHECK, {1200, 1050, 1100, 970}, 970, 4},   // the last is best
                      Keep_Case{MEAS_CHECK, {980, 1200, 1150, 1300}, 980, 4},   // the first stays
                      Keep_Case{MEAS_CHECK, {1300, 1200, 1250, 1500}, 1200, 4}, // all out: the nearest
                      Keep_Case{MEAS_TEST, {1300, 1200, 1020, 900}, 1020, 3},   // stops when in tolerance
                      Keep_Case{MEAS_TEST, {1350, 700, 1500, 600}, 700, 4}));  // distances both sides

// An open part reads +over range and a short -over range: with a standard of
// 0 both are the same distance away, and the earlier reading is kept.
TEST_F(Cycle_Test, Equal_Distances_Keep_The_Earlier_Reading) {
  Fit("RX 1 2 1k");
  for (bool Open_First : {true, false}) {
    S_DATA S = Make_Step(T_R, 1000, 1, 2);
    S.Std.Val = 0;
    S.Rep = 1;
    Tr_->Clear();
    Change_Rx_At_Rest(Open_First ? std::vector<double>{1e12, 1e-4} : std::vector<double>{1e-4, 1e12});
    Measure(&S, MEAS_TEST);
    EXPECT_EQ(Count_Word(Cycles(), REG_S, On(1)), 2);
    EXPECT_EQ(S.Mea.Val, Open_First ? OVER_RANGE : -OVER_RANGE);
  }
}

TEST_F(Cycle_Test, Steps_Without_A_Reading_Are_Connected_And_Released) {
  Fit("CX 1 2 100n\nLX 1 2 1m");
  for (int Type : {int{T_C_PAR_L}, int{T_L_PAR_C}, int{T_C_SER_L}, int{T_L_SER_C}, BLANK_STEP}) {
    S_DATA S = Make_Step(T_C, 1e-7f, 1, 2);
    S.Sts.Mode = static_cast<uint16_t>(Type);
    S.Mea.Val = 123.0f;
    Tr_->Clear();
    Measure(&S, MEAS_CHECK);
    EXPECT_EQ(S.Mea.Val, 123.0f) << Type;
    EXPECT_EQ(Count_Word(Cycles(), REG_S, On(1)), 1) << Type;
    EXPECT_TRUE(T_.Switches().Discharge());
    EXPECT_EQ(T_.Switches().Count(sim::Sw_Bus::S), 0u);
  }
}

// A program file may hold a NaN or infinite standard. The routines of R, L
// and C steps then find no rule to read by; the reading the step held before
// (here one that would pass) must not be shown as this test's reading. The
// board has nothing between the pins: the part is missing.
TEST_F(Cycle_Test, A_Standard_That_Is_No_Number_Never_Shows_An_Old_Reading) {
  Fit("RY 3 4 1k");
  const float Bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (int Type : {int{T_R}, int{T_R_SER_C}, int{T_R_PAR_L}, int{T_L}, int{T_C}})
    for (float Std : Bad)
      for (int Purpose : {MEAS_TEST, MEAS_CHECK}) {
        S_DATA S = Make_Step(Type, 1000, 1, 2);
        S.Std.Val = Std;
        S.Mea.Val = 1000;  // kept from the file
        Measure(&S, Purpose);
        EXPECT_NE(S.Mea.Val, 1000.0f) << Type << " " << Std << " " << Purpose;
        EXPECT_NE(S.Sts.Err, 0) << Type << " " << Std << " " << Purpose;
      }
}

}  // namespace

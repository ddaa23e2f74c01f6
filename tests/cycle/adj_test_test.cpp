// The adjustment window: the bar and its band, the marker position of a
// reading, and the loop on the simulated board while the part is turned.
#include "cycle/adj_test.h"

#include <gtest/gtest.h>

#include "cycle/cmp_test.h"
#include "cycle_fixture.h"
#include "platform/sound.h"
#include "ui/keys.h"

using namespace cycle_test;

namespace {

constexpr int T_R = 0;
constexpr int BAR_COL = 12 + 4, BAR_ROW = 6 + 2;  // cell -10

TEST(Adj_Position, Each_Cell_Is_Ten_Percent_Rounded_Away_From_Zero) {
  struct Case {
    float Mea, Std;
    int Want;
  };
  const Case Cases[] = {
      {100, 100, 0},    {104, 100, 1},   {96, 100, -1},     {115, 100, 2},  {85, 100, -2},
      {120, 100, 2},    {121, 100, 3},   {200, 100, 10},    {300, 100, 20}, {1000, 100, 20},
      {1e11f, 100, 20}, {-1e11f, 100, -10}, {0, 100, -10},  {90, 100, -1},  {110, 100, 1},
      // Below the bar's first cell (the clipping of this implementation).
      {-50, 100, -10},  {-1e10f, 100, -10}, {5, 0, 20},     {-5, 0, -10},   {0, 0, 20},
  };
  for (const auto& C : Cases) EXPECT_EQ(Adj_Position(C.Mea, C.Std), C.Want) << C.Mea << " / " << C.Std;
}

TEST(Adj_Band, Tolerances_In_Whole_Cells_Within_The_Bar) {
  struct Case {
    int Lo, Hi, A, B;
  };
  const Case Cases[] = {{10, 10, 1, 1}, {25, 5, 3, 1}, {0, 0, 0, 0}, {1, 11, 1, 2},
                        {100, 200, 10, 20}, {150, 250, 10, 20}};
  for (const auto& C : Cases) {
    int A, B;
    Adj_Band(C.Lo, C.Hi, &A, &B);
    EXPECT_EQ(A, C.A) << C.Lo;
    EXPECT_EQ(B, C.B) << C.Hi;
  }
}

class Adjust : public Cycle_Test {
 protected:
  explicit Adjust(sim::Tester_Config C = {}) : Cycle_Test(C) {}
  void SetUp() override {
    Cycle_Test::SetUp();
    Fit("RV1 1 2 1k", 16);
    T_.Close_Fixture();
    S = Add("RV1", T_R, 1000, 1, 2);
    S->Sts.Flag = 1;
    ::Setup.Sys.Sound = 1;
  }
  // Before reading N of the loop (each reading ends with one tone) the part
  // takes Values[N]; after the last one a key ends the loop. The bar row and
  // its attributes are taken just before that key.
  void Turn(std::vector<double> Values) {
    Values_ = std::move(Values);
    plat::Clear_Tones();
    Poll_Hook() = [this] {
      const std::size_t N = plat::Tones().size();
      if (N < Values_.size()) {
        const std::string F = "value:RV1=" + meas_test::Num(Values_[N]);
        if (F == Fault_) return;
        if (!Fault_.empty()) T_.Remove_Fault(Fault_);
        Fault_ = F;
        Fault(Fault_);
      } else if (N == Values_.size() && !Keyed_) {
        Keyed_ = true;
        Bar_ = Text(BAR_COL, BAR_ROW, 31);
        for (int K = 0; K < 31; ++K) Bar_Attr_.push_back(Attr(BAR_COL + K, BAR_ROW));
        Value_Line_ = Text(12 + 10, 6 + 5, 20);
        plat::Kbd_Put_Code(' ');
      }
    };
  }
  int Lit_Cell() const {
    int Cell = -99, N = 0;
    for (int K = 0; K < 31; ++K)
      if (Bar_Attr_[K] == 0x3F) Cell = K - 10, ++N;
    return N == 1 ? Cell : -99;
  }
  int Tones_At(unsigned Lo, unsigned Hi) const {
    int N = 0;
    for (const auto& T : plat::Tones())
      if (T.Hz >= Lo && T.Hz <= Hi) ++N;
    return N;
  }
  S_DATA* S;
  std::vector<double> Values_;
  std::size_t Polls_ = 0;
  bool Keyed_ = false;
  std::string Fault_, Bar_, Value_Line_;
  std::vector<int> Bar_Attr_;
};

// Turned from 1.5k down into the band: the step passes, the marker stands
// on cell 0 after leaving cell 5, with a low beep per reading out and a
// high one per reading in.
TEST_F(Adjust, Turned_Into_Tolerance_The_Step_Passes) {
  S->Tol_Low = 10;
  S->Tol_Hi = 10;
  Turn({1500, 1500, 1000});
  EXPECT_EQ(Vrc_Adj_Test(S), 0);
  EXPECT_EQ(S->Sts.Err, 0);
  EXPECT_EQ(Bar_, "---------OOO+++++++++++++++++++");
  EXPECT_EQ(Lit_Cell(), 0);
  EXPECT_EQ(Bar_Attr_[10 + 5], 0x30) << "the cell it left";
  EXPECT_EQ(Value_Line_.substr(0, 6), "RV1 = ");
  EXPECT_EQ(Tones_At(290, 310), 2);
  EXPECT_EQ(Tones_At(1950, 2050), 1);
  EXPECT_EQ(Text(0, 24, 10), "          ") << "comment line cleared";
}

TEST_F(Adjust, Left_Out_Of_Tolerance_The_Step_Fails_High) {
  S->Tol_Low = 25;
  S->Tol_Hi = 5;
  Turn({1000, 1080});
  EXPECT_EQ(Vrc_Adj_Test(S), 1);
  EXPECT_EQ(Bar_, "-------OOOOO+++++++++++++++++++");
  EXPECT_EQ(Lit_Cell(), 1) << "8 % high: the first cell right of nominal";
  EXPECT_EQ(Bar_Attr_[10], 0x30);
  EXPECT_EQ(Tones_At(1950, 2050), 1);
  EXPECT_EQ(Tones_At(290, 310), 1);
}

// Never moved from the nominal cell: nothing is highlighted.
TEST_F(Adjust, A_Reading_On_The_Standard_Highlights_No_Cell) {
  S->Tol_Low = 10;
  S->Tol_Hi = 10;
  Turn({1000});
  EXPECT_EQ(Vrc_Adj_Test(S), 0);
  for (int K = 0; K < 31; ++K) EXPECT_NE(Bar_Attr_[K], 0x3F) << K;
}

// An open part reads over range: the marker goes to the last "+" cell.
TEST_F(Adjust, An_Over_Range_Reading_Sits_On_The_Last_Cell) {
  Fault("open:RV1");
  Poll_Hook() = [this] {
    if (Polls_++ == 1) {
      for (int K = 0; K < 31; ++K) Bar_Attr_.push_back(Attr(BAR_COL + K, BAR_ROW));
      plat::Kbd_Put_Code(' ');
    }
  };
  EXPECT_EQ(Vrc_Adj_Test(S), 1);
  EXPECT_EQ(Lit_Cell(), 20);
}

// Opened fixture before the first reading: the judgement that called the
// adjustment stands.
TEST_F(Adjust, An_Open_Fixture_Ends_It_With_The_Last_Judgement) {
  T_.Open_Fixture();
  S->Sts.Err = 2;
  EXPECT_EQ(Vrc_Adj_Test(S), 2);
}

// Through the component pass: an adjustable R that fails opens the window,
// and the outcome of the adjustment decides whether it is listed.
TEST_F(Adjust, The_Component_Pass_Lists_The_Part_By_The_Adjustment) {
  for (bool Mend : {true, false}) {
    Keyed_ = false;
    Bar_.clear();
    Bar_Attr_.clear();
    Fault_.clear();
    if (!Fault_.empty()) T_.Remove_Fault(Fault_);
    Fault_ = "value:RV1=2000";
    Fault(Fault_);
    Turn(Mend ? std::vector<double>{2000, 1000} : std::vector<double>{2000, 2000});
    WIN W = Test_Window();
    Test_Cmp(&W, 0, 0, 0);
    EXPECT_EQ(Cmp_Err_Tbl[0] == nullptr, Mend) << Mend;
    EXPECT_EQ(S->Sts.Err, Mend ? 0 : 1);
    EXPECT_FALSE(Bar_.empty()) << "the window was open";
  }
}

// With two stations the loop watches the fixture of the station under test,
// not the second card's whatever the run: the first station's run measures
// on while the second station stands open.
class Adjust_Two_Stations : public Adjust {
 protected:
  Adjust_Two_Stations() : Adjust(Two()) {}
  static sim::Tester_Config Two() {
    sim::Tester_Config C;
    C.Second_Io = true;
    return C;
  }
};

TEST_F(Adjust_Two_Stations, The_Loop_Reads_The_Fixture_Of_The_Station_Under_Test) {
  ASSERT_EQ(IO_Flag, 1);
  T_.Open_Fixture(1);
  for (int Station : {0, 1}) {
    IO_2nd = Station;
    T_.Close_Fixture(Station);
    if (Station == 1) T_.Open_Fixture(0);
    S->Sts.Err = 2;
    Keyed_ = false;
    Turn({1000});
    EXPECT_EQ(Vrc_Adj_Test(S), 0) << "a reading was made on station " << Station;
    EXPECT_EQ(Tones_At(1950, 2050), 1) << Station;
  }
  IO_2nd = 0;
}

}  // namespace

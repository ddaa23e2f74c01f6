// The fixture between the relays and the board: the .fixture line, the board
// lifted off the nails while the press is open, the nail contacts drawn at
// each closing from the seeded generator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hw/hw_fixture.h"
#include "hw/rlc.h"
#include "hw/switch_matrix.h"
#include "meas/meas_switch.h"
#include "model/program.h"
#include "model/ranges.h"
#include "platform/state.h"
#include "sim/board_file.h"

using namespace hw_test;

namespace {

sim::Board Parse(const std::string& Lines) {
  sim::Board B;
  std::string Err;
  EXPECT_TRUE(sim::Parse_Board("* fixture\n" + Lines + "\n.end\n", &B, &Err)) << Err;
  return B;
}

TEST(Fixture_Line, Defaults_And_Given_Values) {
  const sim::Fixture_Params D = Parse(".points 4\nR1 1 2 1k").Fixture;
  EXPECT_EQ(D.Rnail, 0.02);
  EXPECT_EQ(D.Rwire, 0.05);
  EXPECT_EQ(D.Spread, 1.0);
  EXPECT_EQ(D.Cwire, 5e-12);
  EXPECT_EQ(D.Cadj, 2e-12);
  EXPECT_EQ(D.Cfar, 0.1e-12);
  EXPECT_FALSE(D.Ideal());
  const sim::Fixture_Params G =
      Parse(".fixture RNAIL=30m RWIRE = 0.1 SPREAD=0.5 CWIRE=3p CADJ=1p CFAR=50f\nR1 1 2 1k").Fixture;
  EXPECT_EQ(G.Rnail, 0.03);
  EXPECT_EQ(G.Rwire, 0.1);
  EXPECT_EQ(G.Spread, 0.5);
  EXPECT_DOUBLE_EQ(G.Cwire, 3e-12);
  EXPECT_DOUBLE_EQ(G.Cadj, 1e-12);
  EXPECT_DOUBLE_EQ(G.Cfar, 50e-15);
  const sim::Fixture_Params P = Parse(".fixture CWIRE=0").Fixture;  // the others keep their defaults
  EXPECT_EQ(P.Cwire, 0);
  EXPECT_EQ(P.Rwire, 0.05);
  EXPECT_TRUE(Parse(std::string(Ideal_Fixture)).Fixture.Ideal());
}

TEST(Fixture_Line, Bad_Lines_Are_Refused_With_Their_Line) {
  const char* const Bad[] = {
      ".fixture RNAIL=-1",         ".fixture FOO=1",     ".fixture RNAIL",
      ".fixture RNAIL=abc",        ".fixture CADJ=50f",  // below CFAR (0.1 pF)
      ".fixture RNAIL=1 RNAIL=2",  ".fixture CFAR=1e308k",
  };
  for (const char* Line : Bad) {
    sim::Board B;
    std::string Err;
    EXPECT_FALSE(sim::Parse_Board(std::string("* bad\n.points 4\n") + Line + "\n.end\n", &B, &Err)) << Line;
    EXPECT_EQ(Err.rfind("line 3: ", 0), 0u) << Line << ": " << Err;
  }
  sim::Board B;
  std::string Err;
  EXPECT_FALSE(sim::Parse_Board("* twice\n.fixture\n.fixture CWIRE=0\n.end\n", &B, &Err));
  EXPECT_EQ(Err, "line 3: .fixture given twice");
}

// A resistance reading on the range of Range ohm between points 1 and 2.
float Read_R_Between_1_And_2(float Range) {
  Dischg_Off();
  Set_SW(SW_S, 0x8000, 1);
  Set_SW(SW_I, 0x8000, 2);
  H_ATTR A{};
  R_To_Mode_Range(Range, &A, 0);
  SH_SYNC Adc;
  int D = 0;
  const float R = Rd_R_Value(&Adc, A, &D);
  Reset_SW(0);
  return R;
}

class Lifted_Test : public Hw_Test {
 protected:
  void Fit(const std::string& Lines) {
    T_.Set_Board(Parse(Lines));
    Calibrate();
  }
  static float Read_R() { return Read_R_Between_1_And_2(1000); }
  static std::vector<int> Found(int Pin_R = 20) {
    int Tbl[11];
    EXPECT_EQ(Find_Pin(0, 10, Tbl, Pin_R), 0);
    std::vector<int> R;
    for (int I = 0; Tbl[I] != -1; ++I) R.push_back(Tbl[I]);
    return R;
  }
};

// The board lifted off the nails: measurements, pin finding and the switch
// test see only the fixture's wiring; closed again, all is as before.
TEST_F(Lifted_Test, An_Open_Fixture_Reaches_No_Part_Of_The_Board) {
  Fit(".points 8\nR1 1 2 1k\nW1 5 6");
  ::Setup.Brd.Points = 8;
  ::Setup.Brd.Groups = 1;
  ASSERT_TRUE(T_.Card()->Fixture_Closed());
  EXPECT_NEAR(Read_R() / 1000, 1, 0.01);
  T_.Set_Probe(5);
  EXPECT_EQ(Found(), (std::vector<int>{5, 6}));
  T_.Stick_Relay(sim::Sw_Bus::G, 5, true);
  Reset_SW(0x2000);
  EXPECT_NE(Test_SW(6), 0) << "the stuck relay reaches the next point through the trace";
  T_.Unstick_All_Relays();

  T_.Open_Fixture();
  EXPECT_FALSE(T_.Card()->Fixture_Closed());
  EXPECT_GT(Read_R(), 1e6f) << "no resistor between the wires";
  EXPECT_EQ(Found(), std::vector<int>{}) << "the probed pad touches no nail";
  T_.Stick_Relay(sim::Sw_Bus::G, 5, true);
  Reset_SW(0x2000);
  EXPECT_NE(Test_SW(5), 0) << "the stuck relay itself still shows";
  EXPECT_EQ(Test_SW(6), 0) << "the next point is apart";
  T_.Unstick_All_Relays();

  T_.Close_Fixture();
  EXPECT_NEAR(Read_R() / 1000, 1, 0.01);
  EXPECT_EQ(Found(), (std::vector<int>{5, 6}));
  T_.Set_Probe(0);
}

// Each closing seats the nails afresh: a 10 ohm part reads differently
// from closing to closing, within the spread (2 x RWIRE + RNAIL x [2, 4]),
// and the same seed gives the same readings.
struct Closings {
  std::vector<float> Readings;
  std::vector<double> Loops;  // 2 x RWIRE + RNAIL x both nails' factors, per closing
};

Closings Ten_Ohm_Over_Closings(uint64_t Seed) {
  plat::Reset_All_State();
  sim::Tester T;
  T.Card()->Set_Seed(Seed);
  T.Set_Board(Parse(".points 4\nR1 1 2 10"));
  T.Install();
  EXPECT_EQ(Init_Hard(1, 0), 0);
  Closings R;
  for (int Closing = 0; Closing < 6; ++Closing) {
    T.Close_Fixture();
    R.Readings.push_back(Read_R_Between_1_And_2(10));
    R.Loops.push_back(2 * 0.05 + 0.02 * (T.Card()->Nail_Factor(0) + T.Card()->Nail_Factor(1)));
    Reset_SW(0);
    T.Open_Fixture();
  }
  T.Uninstall();
  return R;
}

TEST(Nail_Contacts, Vary_Between_Closings_And_Repeat_With_The_Seed) {
  const Closings A = Ten_Ohm_Over_Closings(5), B = Ten_Ohm_Over_Closings(5), C = Ten_Ohm_Over_Closings(6);
  EXPECT_EQ(A.Readings, B.Readings);
  EXPECT_EQ(A.Loops, B.Loops);
  EXPECT_NE(A.Loops, C.Loops) << "another seed, other contacts";
  float Lo = A.Readings[0], Hi = A.Readings[0];
  double Off = 0;
  for (std::size_t I = 0; I < A.Readings.size(); ++I) {
    Lo = std::min(Lo, A.Readings[I]), Hi = std::max(Hi, A.Readings[I]);
    EXPECT_GE(A.Loops[I], 0.14);  // the factors lie in [1, 1 + SPREAD]
    EXPECT_LE(A.Loops[I], 0.18);
    EXPECT_NEAR(A.Readings[I] / (10 + A.Loops[I]), 1, 0.01) << I;
    Off += (A.Readings[I] - A.Loops[I]) / static_cast<double>(A.Readings.size());
  }
  EXPECT_GT(Hi - Lo, 0.005f) << "the contacts changed between closings";
  // The readings follow the contacts (within the converter's steps of about 0.017 ohm).
  for (std::size_t I = 0; I < A.Readings.size(); ++I) EXPECT_NEAR(A.Readings[I] - A.Loops[I], Off, 0.012) << I;
}

}  // namespace

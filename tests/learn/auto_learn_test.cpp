// Automatic learning on the simulated tester: values learnt from standards
// of 0, orientations, guard pins from the link graph and from the power
// pins, the stability test, and the ways a run is stopped.
#include "learn/auto_learn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "learn_fixture.h"
#include "hw/fixture.h"
#include "hw/switch_matrix.h"
#include "learn/guard_points.h"
#include "meas/measure.h"
#include "model/program.h"
#include "model/ranges.h"
#include "platform/kbd_buffer.h"
#include "platform/key_poll.h"
#include "platform/vclock.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/video.h"

namespace {

using namespace learn_test;

std::string Guards(const S_DATA* S) {
  std::string Out;
  for (int i = 0; i < 10 && S->Guard[i]; ++i) Out += (Out.empty() ? "" : " ") + std::to_string(S->Guard[i]);
  return Out;
}

std::vector<std::string> Failed() {
  std::vector<std::string> R;
  for (int i = 0; Cmp_Err_Tbl[i]; ++i) R.emplace_back(Cmp_Err_Tbl[i]->Part_No);
  return R;
}

const char* MODELS =
    ".model DN D (IS=2.52n N=1.752 RS=0.568 BV=100 IBV=100u)\n"
    ".model DZ D (IS=1n N=1.5 RS=2 BV=5.1 IBV=5m)\n"
    ".model QN NPN (IS=1e-14 BF=200)\n"
    ".model QP PNP (IS=1e-14 BF=150)\n"
    ".model JN NJF (VTO=-2 BETA=10m)\n"
    ".model JP PJF (VTO=-2 BETA=10m)\n"
    ".model MN NMOS (VTO=2 KP=50m)";

// ----------------------------------------------------------- the whole run

// Standards of 0 become the parts' values within the accuracy the readers
// reach; diodes are turned to read forward, transistor bases and polarities
// and FET polarities are found; every step then passes the stability test.
TEST_F(Learn_Test, Standards_Of_0_Are_Learnt_From_The_Board) {
  Board(std::string("R1 1 2 10\nR2 3 4 1k\nR3 5 6 100k\nR4 7 8 1meg\nC1 9 10 1n\nC2 11 12 100n\nC3 13 14 10u\n"
                    "L1 15 16 10m\nL2 17 18 100m R=5\nDZ1 20 19 DZ\nD1 22 21 DN\n") +
            MODELS,
        24);
  struct Want {
    const char* Name;
    int Type, Pin1, Pin2;
    double Value, Within;
  };
  const Want Wants[] = {
      {"R1", T_R, 1, 2, 10, 0.01},      {"R2", T_R, 3, 4, 1e3, 0.01},    {"R3", T_R, 5, 6, 1e5, 0.01},
      {"R4", T_R, 7, 8, 1e6, 0.01},     {"C1", T_C, 9, 10, 1e-9, 0.03},  {"C2", T_C, 11, 12, 1e-7, 0.03},
      {"C3", T_C, 13, 14, 1e-5, 0.03},  {"L1", T_L, 15, 16, 1e-2, 0.03}, {"L2", T_L, 17, 18, 0.1, 0.03},
  };
  for (const Want& W : Wants) Unlearnt(W.Name, W.Type, W.Pin1, W.Pin2);
  S_DATA* Z = Unlearnt("DZ1", T_ZEN, 19, 20);  // cathode first
  S_DATA* D = Unlearnt("D1", T_D, 21, 22);     // given the wrong way round
  EXPECT_EQ(Auto_Learn(nullptr, 0), 27);
  EXPECT_TRUE(Failed().empty()) << Failed().front();
  // A resistor reads with its loop through the fixture: the wire and the
  // nail contact of both its points, as a real tester reads it.
  const sim::Fixture_Params& F = T_.Loaded_Board()->Fixture;
  auto Real = [&](const Want& W) {
    if (W.Type != T_R) return W.Value;
    const sim::Card_Model& M = *T_.Card();
    return W.Value + 2 * F.Rwire + F.Rnail * (M.Nail_Factor(W.Pin1 - 1) + M.Nail_Factor(W.Pin2 - 1));
  };
  for (const Want& W : Wants) {
    const S_DATA* S = Step(W.Name);
    EXPECT_NEAR(S->Std.Val / Real(W), 1, W.Within) << W.Name;
    EXPECT_EQ(S->Sts.Err, 0) << W.Name;
  }
  // The zener at the reader's drive: BV at IBV, the slope to 6.4 mA and RS.
  const double Vz = 5.1 + 1.5 * 0.025852 * std::log(6.4 / 5) + 6.4e-3 * 2;
  EXPECT_NEAR(Z->Std.Zen.V_zen / 100.0 / Vz, 1, 0.02) << Z->Std.Zen.V_zen;
  EXPECT_EQ(D->Pin1, 22) << "anode on the S side";
  EXPECT_EQ(D->Pin2, 21);
  EXPECT_GT(D->Std.Val, 0.5f);
  EXPECT_LT(D->Std.Val, 0.9f);
  EXPECT_EQ(Key_Waits, 1) << "the end waits for a key";
  EXPECT_EQ(All_On_Flag, 0);
}

// Transistors fitted either way round, PNP and NPN, with the guard on the
// wrong leg: the base, the orientation and the polarity are found. FETs:
// JFET channels conduct with the source polarity given and keep it; a
// channel that stays off is not learnt.
TEST_F(Learn_Test, Transistor_Bases_And_Fet_Polarities_Are_Found) {
  Board(std::string("Q1 1 2 3 QN\nQ2 6 5 4 QP\nJ1 7 9 8 JN\nJ2 10 12 11 JP\nM1 13 15 14 MN\n") + MODELS, 16);
  auto Tr = [&](const char* Name, int Pin1, int Pin2, int Base) {
    S_DATA* S = Add(Name, T_TR, 0, Pin1, Pin2, {Base});
    S->Std.Val = 0;
    S->Std.Tr.V_ce = 10;  // 0.1 V: saturated
    S->Tol_Low = 90;
    S->Tol_Hi = 200;
    return S;
  };
  S_DATA* Q1 = Tr("Q1", 2, 3, 1);  // the guard is the collector
  S_DATA* Q2 = Tr("Q2", 5, 6, 4);  // collector and emitter exchanged, the guard the emitter
  S_DATA* J1 = Unlearnt("J1", T_FET, 7, 8, {9});
  S_DATA* J2 = Unlearnt("J2", T_FET, 10, 11, {12});
  S_DATA* M1 = Unlearnt("M1", T_FET, 13, 14, {15});
  for (S_DATA* J : {J1, J2, M1}) FET_To_Mode_Range(20, &J->Attr);
  EXPECT_EQ(Auto_Learn(nullptr, 0), 27);
  EXPECT_EQ(Failed(), std::vector<std::string>{"M1"}) << "an enhancement channel with its gate held off";
  EXPECT_EQ(Q1->Guard[0], 2);
  EXPECT_EQ(Q1->Pin1, 1);
  EXPECT_EQ(Q1->Pin2, 3);
  EXPECT_EQ(Q1->Std.Tr.V_ib, 2) << "NPN";
  EXPECT_EQ(Q2->Guard[0], 5);
  EXPECT_EQ(Q2->Pin1, 6);
  EXPECT_EQ(Q2->Pin2, 4);
  EXPECT_EQ(Q2->Std.Tr.V_ib, 3) << "PNP";
  EXPECT_EQ(J1->Attr.Amp, 15);
  EXPECT_EQ(J2->Attr.Amp, 15);
  EXPECT_EQ(M1->Std.Val, 0.0f);
  for (const S_DATA* J : {J1, J2}) {
    EXPECT_GT(J->Std.Val, 10.0f) << J->Part_No;
    EXPECT_LT(J->Std.Val, 100.0f) << J->Part_No;
  }
}

// A resistor triangle: each resistor is shunted by the other two until the
// third point is guarded; learning finds that guard in the link graph.
// A part shunted only through a pin that no step joins to it: the board's
// most used pin, as an extra guard.
TEST_F(Learn_Test, Guards_That_Make_Steps_Read_Right) {
  Board("RA 1 2 10k\nRB 2 3 10k\nRC 1 3 10k\n"
        "RX 5 6 4.7k\nRP1 5 9 1k\nRP2 9 6 1k\nC1 9 10 10n\nC2 9 11 10n\nC3 9 12 10n",
        12);
  Add("RA", T_R, 10e3f, 1, 2);
  Add("RB", T_R, 10e3f, 2, 3);
  Add("RC", T_R, 10e3f, 1, 3);
  S_DATA* X = Add("RX", T_R, 4.7e3f, 5, 6);
  for (int P : {10, 11, 12}) {
    S_DATA* C = Add("C", T_C, 10e-9f, 9, P);
    C->Part_No[1] = static_cast<char>('0' + P - 9);
  }
  EXPECT_EQ(Auto_Learn(nullptr, 0), 27);
  EXPECT_TRUE(Failed().empty()) << Failed().front();
  EXPECT_EQ(Guards(Step("RA")), "3");
  EXPECT_EQ(Guards(Step("RB")), "1");
  EXPECT_EQ(Guards(Step("RC")), "2");
  for (const char* N : {"RA", "RB", "RC"}) EXPECT_NEAR(Step(N)->Mea.Val / 10e3, 1, 0.01) << N;
  EXPECT_EQ(Powr_Pin[0], 9);
  EXPECT_EQ(Guards(X), "9");
  EXPECT_NEAR(X->Mea.Val / 4.7e3, 1, 0.01);
}

// ------------------------------------------------------------------ pass 1

struct Pass1_Case {
  const char* Name;
  const char* Board;
  int Pin1, Pin2;
  float Std;
  int Delay;
  int Want_Pin1;
  float Want_Std;  // 0: stays 0
  int Want_Err;
};

class Pass1 : public Learn_Test, public ::testing::WithParamInterface<Pass1_Case> {};

TEST_P(Pass1, Measures_Turns_And_Adopts) {
  const Pass1_Case& C = GetParam();
  Board(std::string(C.Board) + "\n" + MODELS, 8);
  S_DATA* S = Add("X", T_R, C.Std, C.Pin1, C.Pin2);
  S->Std.Val = C.Std;
  S->Delay = static_cast<int16_t>(C.Delay);
  EXPECT_EQ(Learn_Pass1(S), C.Want_Err);
  EXPECT_EQ(S->Sts.Err, C.Want_Err);
  EXPECT_EQ(S->Pin1, C.Want_Pin1);
  if (C.Want_Std == 0)
    EXPECT_EQ(S->Std.Val, 0.0f);
  else
    EXPECT_NEAR(S->Std.Val / C.Want_Std, 1, 0.01);
  EXPECT_NE(S->Delay, AUTO_DELAY) << "an automatic delay is replaced by the one found";
}

const Pass1_Case Pass1_Cases[] = {
    {"learnt_from_0", "R1 1 2 4.7k", 1, 2, 0, 0, 1, 4.7e3f, 0},
    {"over_range_stays_0", "R1 3 4 4.7k", 1, 2, 0, 0, 1, 0, 1},
    // A diode across the resistor conducts one way (16 % low): the other
    // way reads right, so the step turns round.
    {"turns_when_closer", "R1 1 2 1meg\nD1 1 2 DN", 1, 2, 1e6f, 5, 2, 1e6f, 0},
    {"stays_when_right", "R1 1 2 1meg\nD1 1 2 DN", 2, 1, 1e6f, 5, 2, 1e6f, 0},
    // Nothing between the pins: over range both ways, a tie keeps the first.
    {"tie_keeps_the_first", "R1 3 4 1k", 2, 1, 1e3f, 5, 2, 1e3f, 1},
};
INSTANTIATE_TEST_SUITE_P(Cases, Pass1, ::testing::ValuesIn(Pass1_Cases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(Learn_Test, Automatic_Delay_And_The_Delay_Of_A_Step_That_Cannot_Be_Guarded) {
  Board("R1 1 2 10k\nC1 1 2 4.7u\nR2 3 4 4.7\nR3 3 5 4.7\nR4 5 4 4.7", 8);
  S_DATA* R = Add("R1", T_R, 10e3f, 1, 2);
  R->Delay = 0;
  EXPECT_EQ(Learn_Pass1(R), 0);
  // 10 kohm across 4.7 uF: a time constant of 47 ms, 5 units of 10 ms.
  EXPECT_EQ(R->Delay, 5);
  // Below 10 ohm a resistor is not guarded: pass 2 only sets the delay to 10 ms.
  S_DATA* Low = Add("R2", T_R, 4.7f, 3, 4);
  Add("R3", T_R, 4.7f, 3, 5);
  Add("R4", T_R, 4.7f, 5, 4);
  Create_Guard_Link();
  EXPECT_NE(Learn_Pass2(Low), 0);
  EXPECT_EQ(Low->Delay, 1);
  EXPECT_EQ(Guards(Low), "");
  EXPECT_EQ(Learn_Pass3(Low), 1);
  Del_Guard_Link();
}

// Diode, zener, transistor, FET and IC steps find their own polarity: never
// turned, never guarded; pass 3 fails them without a measurement.
TEST_F(Learn_Test, Semiconductors_Are_Never_Turned_Or_Guarded) {
  Board(std::string("D1 1 2 DN\nR1 1 3 1k\nR2 3 2 1k\n") + MODELS, 8);
  for (int T : {T_D, T_ZEN, T_TR, T_FET, T_IC}) {
    SCOPED_TRACE(T);
    ::Setup.Brd.Steps = 0;
    S_DATA* S = Add("S", T, 0.6f, 1, 2, {3});
    Add("R1", T_R, 1e3f, 1, 3);
    Add("R2", T_R, 1e3f, 3, 2);
    S->Tol_Low = S->Tol_Hi = 1;
    S->Std.Val = 99.0f;  // far from any reading: the step fails
    Create_Guard_Link();
    Search_Pwr_Pin();
    Learn_Pass2(S);
    EXPECT_EQ(S->Delay, 1);
    const int Guard = S->Guard[0];
    Tr_->Clear();
    EXPECT_EQ(Learn_Pass3(S), 1);
    EXPECT_TRUE(Tr_->Log().empty()) << "no measurement";
    EXPECT_EQ(S->Guard[0], Guard);
    if (T != T_TR) {
      EXPECT_EQ(S->Pin1, 1);
    }
    Del_Guard_Link();
  }
}

// ------------------------------------------------------------ power pins

TEST_F(Learn_Test, Power_Pins_Are_The_Most_Used_Pins_But_Never_Pin_1) {
  struct Case {
    const char* Name;
    std::vector<std::pair<int, int>> Steps;
    int Want[3];
  } const Cases[] = {
      {"counts", {{5, 6}, {5, 7}, {5, 8}, {6, 7}, {9, 10}}, {5, 6, 7}},
      // Pin 1 wins but is never a power pin: the next two follow.
      {"pin_1", {{1, 4}, {1, 5}, {1, 6}, {4, 5}}, {0, 4, 5}},
      // A tie goes to the lower pin; a pin no step uses is never chosen.
      {"ties_and_none", {{8, 3}}, {3, 8, 0}},
      {"steps_beyond_the_fixture", {{0, 5}, {5, 1025}, {6, 7}}, {6, 7, 0}},
  };
  for (const auto& C : Cases) {
    ::Setup.Brd.Steps = 0;
    for (auto [A, B] : C.Steps) Add("S", T_R, 1e3f, A, B);
    Powr_Pin[3] = 77;
    Search_Pwr_Pin();
    EXPECT_EQ(Powr_Pin[0], C.Want[0]) << C.Name;
    EXPECT_EQ(Powr_Pin[1], C.Want[1]) << C.Name;
    EXPECT_EQ(Powr_Pin[2], C.Want[2]) << C.Name;
    EXPECT_EQ(Powr_Pin[3], 0) << C.Name;
  }
}

TEST_F(Learn_Test, A_Power_Pin_Is_Added_Behind_The_Guards_And_Taken_Away_When_It_Does_Not_Help) {
  Board("RX 1 2 4.7k\nRP1 1 5 1k\nRP2 5 2 1k", 8);
  S_DATA* X = Add("RX", T_R, 4.7e3f, 1, 2, {3, 4});
  auto Try = [&](int Pin, std::initializer_list<int> G) {
    for (auto& P : X->Guard) P = 0;
    int I = 0;
    for (int P : G) X->Guard[I++] = static_cast<int16_t>(P);
    X->Pin1 = 1;
    X->Pin2 = 2;
    Powr_Pin[0] = Pin;
    Tr_->Clear();
    return Learn_Add_Pwr(X, 0);
  };
  EXPECT_EQ(Try(5, {3, 4}), 0);
  EXPECT_EQ(Guards(X), "3 4 5");
  // A stale entry behind the list's end is no guard: the pin goes at the end.
  EXPECT_EQ(Try(5, {3, 0, 7}), 0);
  EXPECT_EQ(Guards(X), "3 5");
  EXPECT_EQ(X->Guard[2], 0);
  // The pin does not help: taken away again.
  EXPECT_NE(Try(6, {3}), 0);
  EXPECT_EQ(Guards(X), "3");
  // One of the step's own pins: no measurement.
  EXPECT_EQ(Try(2, {3}), 1);
  EXPECT_TRUE(Tr_->Log().empty());
  EXPECT_EQ(Guards(X), "3");
  // A full list: no room, no measurement, the list as it was.
  EXPECT_EQ(Try(5, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}), 1);
  EXPECT_TRUE(Tr_->Log().empty());
  EXPECT_EQ(Guards(X), "11 12 13 14 15 16 17 18 19 20");
  // Nine pins: the tenth place takes the power pin (a list of ten needs no end).
  EXPECT_EQ(Try(5, {11, 12, 13, 14, 15, 16, 17, 18, 19}), 0);
  EXPECT_EQ(X->Guard[9], 5);
  // No power pin: the step is learnt once more with its guards.
  EXPECT_NE(Try(0, {3}), 0);
  EXPECT_FALSE(Tr_->Log().empty());
  EXPECT_EQ(Guards(X), "3");
}

// ------------------------------------------------------- closest reading

TEST_F(Learn_Test, Comp_Old_Compares_The_Distance_Of_Each_Type) {
  struct Case {
    int Type;
    float Std, Cur, Old;
    int Want;
  } const Cases[] = {
      {T_R, 100, 101, 103, 1}, {T_R, 100, 97, 103, 0}, {T_R, 100, 99, 101, 0},  // a tie keeps Old
      {T_C, 1e-6f, 1.2e-6f, 0.9e-6f, 0},
  };
  for (const auto& C : Cases) {
    S_DATA A = Init_Val, B = Init_Val;
    A.Sts.Mode = B.Sts.Mode = static_cast<uint16_t>(C.Type);
    A.Std.Val = B.Std.Val = C.Std;
    A.Mea.Val = C.Cur;
    B.Mea.Val = C.Old;
    EXPECT_EQ(Comp_Old(&A, &B), C.Want) << C.Type << " " << C.Cur;
  }
  S_DATA A = Init_Val, B = Init_Val;
  A.Sts.Mode = B.Sts.Mode = T_ZEN;
  A.Std.Zen.V_zen = B.Std.Zen.V_zen = 510;
  A.Mea.Zen.V_zen = 505;
  B.Mea.Zen.V_zen = 516;
  A.Mea.Zen.V_fr = 0;
  B.Mea.Zen.V_fr = 9999;  // the zener voltage alone counts
  EXPECT_EQ(Comp_Old(&A, &B), 1);
  A.Sts.Mode = B.Sts.Mode = T_TR;
  A.Std.Tr.V_ce = B.Std.Tr.V_ce = 10;
  A.Mea.Tr.V_ce = 14;
  B.Mea.Tr.V_ce = 7;
  EXPECT_EQ(Comp_Old(&A, &B), 0);
}

// ------------------------------------------------------------- stability

TEST_F(Learn_Test, Steps_Still_Failing_After_The_Last_Stability_Test_Are_Listed) {
  Board("R1 1 2 1k\nR2 3 4 470", 8);
  Add("R1", T_R, 1e3f, 1, 2);
  Add("R2", T_R, 1e3f, 3, 4);  // the board holds another value
  Add("R3", T_R, 1e3f, 5, 6);  // not fitted
  const S_DATA Before = *Step("R2");
  const int Saved = File_Be_Saved = 1;
  EXPECT_EQ(Auto_Learn(nullptr, 0), 27);
  EXPECT_EQ(Failed(), (std::vector<std::string>{"R2", "R3"}));
  EXPECT_EQ(Step("R2")->Sts.Err, 2);
  EXPECT_EQ(Step("R3")->Sts.Err, 1);
  EXPECT_EQ(Step("R1")->Sts.Err, 0);
  EXPECT_EQ(File_Be_Saved, Saved) << "learning does not mark the program changed";
  // Only the fields learning names have changed.
  S_DATA After = *Step("R2");
  EXPECT_EQ(After.Std.Val, Before.Std.Val);
  EXPECT_EQ(After.Tol_Low, Before.Tol_Low);
  EXPECT_EQ(After.Tol_Hi, Before.Tol_Hi);
  EXPECT_EQ(After.Act.Val, Before.Act.Val);
  EXPECT_EQ(After.Hi_Err, Before.Hi_Err);
  EXPECT_EQ(After.Low_Err, Before.Low_Err);
  EXPECT_EQ(After.Stray_Val, Before.Stray_Val);
  EXPECT_EQ(std::memcmp(&After.Histogram, &Before.Histogram, sizeof After.Histogram), 0);
  EXPECT_EQ(After.Sts.Mode, Before.Sts.Mode);
  EXPECT_STREQ(After.Part_No, Before.Part_No);
  EXPECT_EQ(G_List[0].Next, nullptr) << "the links are freed";
  EXPECT_EQ(G_List[2].Pin, 0);
}

TEST_F(Learn_Test, The_Stability_Test_Stops_When_The_Fixture_Opens) {
  Board("R1 1 2 1k\nR2 3 4 1k\nR3 5 6 1k", 8);
  Add("R1", T_R, 1e3f, 1, 2)->Delay = 20;  // 200 ms
  Add("R2", T_R, 1e3f, 3, 4);
  Add("R3", T_R, 1e3f, 5, 6);
  T_.At(plat::V_Now() + 100 * plat::Ps_Per_Ms, [this] { T_.Open_Fixture(); });
  int Cnt = 99;
  EXPECT_EQ(Stable_Test(&Cnt), 27);
  // Only the step measured while the fixture opened is judged.
  EXPECT_EQ(Cnt + static_cast<int>(Failed().size()), 1);
  // The whole run: learnt, then the test meets the open fixture and the
  // window closes without waiting for a key.
  T_.Close_Fixture();
  T_.At(plat::V_Now() + 100 * plat::Ps_Per_Ms, [this] { T_.Open_Fixture(); });
  // Pass 1 of three steps with delays takes well over 0.1 s, the discharge
  // walk none: the fixture opens during the passes, which do not look at it.
  for (int N = 0; N < 3; ++N) Step_Head[N]->Delay = 20;
  EXPECT_EQ(Auto_Learn(nullptr, 0), 27);
  EXPECT_EQ(Key_Waits, 0);
  EXPECT_EQ(All_On_Flag, 0);
}

TEST_F(Learn_Test, Esc_Stops_A_Pass_At_Its_Step) {
  Board("R1 1 2 1k\nR3 5 6 1k", 8);
  Add("R1", T_R, 1e3f, 1, 2);
  Add("R2", T_R, 1e3f, 3, 4);  // not fitted: fails
  Add("R3", T_R, 1e3f, 5, 6);
  Add("R4", T_R, 1e3f, 7, 8);  // not fitted, after the Esc
  // Esc is typed once R2 has been measured: the pass stops at R3.
  bool Typed = false;
  Poll_Hook() = [&Typed] {
    if (!Typed && Step("R2")->Mea.Val != 0) {
      plat::Kbd_Put_Code(K_ESC);
      Typed = true;
    }
  };
  EXPECT_EQ(Auto_Learn(nullptr, 0), 27);
  EXPECT_EQ(Failed(), std::vector<std::string>{"R2"}) << "only the failures found before the Esc";
  EXPECT_EQ(Key_Waits, 0) << "the window closes at once";
  EXPECT_EQ(Step("R3")->Mea.Val, 0.0f) << "never measured";
  EXPECT_EQ(Step("R4")->Mea.Val, 0.0f);
  EXPECT_NE(Step("R1")->Mea.Val, 0.0f);
}

// ------------------------------------------------------------ user relays

// A part reached only through a user relay: learnt with the relays on; a
// discharge step switches them off; the run leaves them off.
TEST_F(Learn_Test, User_Relays_Follow_The_Steps) {
  Board(".slot 3\n.urelay 0 1 5\nR1 5 2 1k", 8);
  Add("R1", T_R, 1e3f, 1, 2);
  ::Setup.Sys.Slot = 0;
  EXPECT_EQ(Auto_Learn(nullptr, 0), 27);
  EXPECT_EQ(Failed(), std::vector<std::string>{"R1"}) << "no user relays configured: none switched";
  ::Setup.Sys.Slot = 3;
  EXPECT_EQ(Auto_Learn(nullptr, 0), 27);
  EXPECT_TRUE(Failed().empty());
  EXPECT_EQ(All_On_Flag, 0);
  int Cnt = 0;
  EXPECT_EQ(Stable_Test(&Cnt), 0);
  EXPECT_EQ(All_On_Flag, 1) << "on for an ordinary step";
  Add("DCH", T_DCH, 0, 1, 2);
  EXPECT_EQ(Stable_Test(&Cnt), 0);
  EXPECT_EQ(All_On_Flag, 0) << "off for the discharge step that came last";
}

// ---------------------------------------------------------- the command

TEST_F(Learn_Test, Not_Ready_Shows_Comment_10_And_Refused_Password_Does_Nothing) {
  Board("R1 1 2 1k", 8);
  // An empty program: comment 10 and a key.
  EXPECT_EQ(Auto_Learn(nullptr, 0), 27);
  EXPECT_EQ(Key_Waits, 1);
  EXPECT_NE(cycle_test::Text(0, 24, 80).find("Message 10"), std::string::npos) << cycle_test::Text(0, 24, 80);
  // The fixture wait broken off with a key: the same.
  S_DATA* S = Add("R1", T_R, 1e3f, 1, 2);
  T_.Open_Fixture();
  Key_Waits = 0;
  plat::Kbd_Put_Code('x');
  EXPECT_EQ(Auto_Learn(nullptr, 0), 27);
  EXPECT_EQ(Key_Waits, 1);
  EXPECT_EQ(S->Mea.Val, 0.0f);
  // A password that is refused: 0, nothing measured.
  T_.Close_Fixture();
  std::memcpy(::Setup.Brd.Password, "ABCD", 4);
  My_In = 0;
  for (char C : std::string("WXYZ\r ")) plat::Kbd_Put_Code(C);
  Tr_->Clear();
  EXPECT_EQ(Auto_Learn(nullptr, 0), 0);
  EXPECT_TRUE(Tr_->Log().empty());
  EXPECT_EQ(S->Mea.Val, 0.0f);
}

TEST_F(Learn_Test, The_Window_Shows_Steps_Passes_And_Progress) {
  Board("R1 1 2 1k\nR2 3 4 1k", 8);
  Add("R1", T_R, 1e3f, 1, 2);
  Add("R2", T_R, 1e3f, 3, 4);
  // What the window shows at each key poll, while it is up.
  static std::vector<std::string> Seen;
  Seen.clear();
  Poll_Hook() = [] {
    const std::string Snap = cycle_test::Text(29, 8, 4) + "|" + cycle_test::Text(32, 12, 7) + "|" +
                             cycle_test::Text(55, 8, 4) + "|" + cycle_test::Text(40, 10, 7);
    const std::string Head = Snap.substr(5, 5);
    if ((Head == " PASS" || Head == "  End") && (Seen.empty() || Seen.back() != Snap)) Seen.push_back(Snap);
  };
  EXPECT_EQ(Auto_Learn(nullptr, 0), 27);
  // The figures are drawn after the key poll of each step, before it is learnt.
  ASSERT_EQ(Seen.size(), 3u) << "each step of pass 1, then the end";
  EXPECT_EQ(Seen[0], "0002| PASS 1|    |       ");
  EXPECT_EQ(Seen[1], "0002| PASS 1|0   |0.00  %");
  EXPECT_EQ(Seen[2], "0002|  End. |1   |50.00 %");
  EXPECT_EQ(Key_Waits, 1);
}

// --------------------------------------------------------- one step

TEST_F(Learn_Test, Single_Learn_Keeps_The_Verdict_And_Frees_Its_Links) {
  Board("RA 1 2 10k\nRB 2 3 10k\nRC 1 3 10k", 8);
  S_DATA* A = Add("RA", T_R, 10e3f, 1, 2);
  Add("RB", T_R, 10e3f, 2, 3);
  Add("RC", T_R, 10e3f, 1, 3);
  A->Sts.Err = 3;
  Single_Learn(A, 1);
  EXPECT_EQ(A->Sts.Err, 3);
  EXPECT_EQ(Guards(A), "3");
  EXPECT_NEAR(A->Mea.Val / 10e3, 1, 0.01);
  for (int P = 0; P < 4; ++P) EXPECT_EQ(G_List[P].Next, nullptr);
  // Without Create the caller's links are used and kept.
  S_DATA* B = Step("RB");
  Create_Guard_Link();
  Single_Learn(B, 0);
  EXPECT_EQ(Guards(B), "1");
  EXPECT_NE(G_List[0].Next, nullptr);
  Del_Guard_Link();
}


// Semiconductors learnt from steps that do not say which way they are fitted
// (no polarity flag, no learnt base polarity): a transistor of either kind
// with its base on the guard or on either pin, collector and emitter either
// way round; a junction FET of either channel with drain and source either
// way round. Each comes out with its legs where the routines want them, its
// polarity, and passing the stability test.
struct Semi_Learn_Case {
  const char* Name;
  const char* Part;          // on points 1-3
  int Type, Pin1, Pin2, Guard;  // the step as listed
  int Want_Pin1, Want_Pin2, Want_Guard;
  int Want_Vib;              // TR: 2 NPN, 3 PNP
};
class Semi_Learn : public Learn_Test, public ::testing::WithParamInterface<Semi_Learn_Case> {};

TEST_P(Semi_Learn, Finds_How_The_Part_Is_Fitted) {
  const Semi_Learn_Case& C = GetParam();
  Board(std::string(C.Part) + "\n" + MODELS, 4);
  S_DATA* S = Add(C.Name, C.Type, 0, C.Pin1, C.Pin2, {C.Guard});
  S->Std.Val = 0;
  S->Sts.Flag = 0;
  if (C.Type == T_TR) {
    S->Std.Tr.V_ce = 10;  // 0.1 V: saturated
    S->Std.Tr.V_ib = 0;
    S->Tol_Low = 90;
    S->Tol_Hi = 200;
  } else {
    FET_To_Mode_Range(20, &S->Attr);
  }
  EXPECT_EQ(Auto_Learn(nullptr, 0), 27);
  EXPECT_TRUE(Failed().empty()) << Failed().front();
  EXPECT_EQ(S->Pin1, C.Want_Pin1);
  EXPECT_EQ(S->Pin2, C.Want_Pin2);
  EXPECT_EQ(S->Guard[0], C.Want_Guard);
  if (C.Type == T_TR) {
    EXPECT_EQ(S->Std.Tr.V_ib, C.Want_Vib);
    EXPECT_LT(S->Std.Tr.V_ce, 30);
  } else {
    // The channel of VTO -2 V, BETA 10 mA/V^2: about 25 ohm, either channel
    // and either way round (the drive is far below the pinch-off).
    EXPECT_NEAR(S->Std.Val, 25, 5) << "channel";
    EXPECT_EQ(S->Attr.Amp, 15) << "a conducting channel keeps the drive's polarity";
  }
}

// Element lines: Q collector base emitter; J drain gate source.
const Semi_Learn_Case Semi_Learn_Cases[] = {
    {"npn_as_listed", "Q1 1 3 2 QN", T_TR, 1, 2, 3, 1, 2, 3, 2},
    {"pnp_as_listed", "Q1 1 3 2 QP", T_TR, 1, 2, 3, 1, 2, 3, 3},
    {"npn_turned", "Q1 2 3 1 QN", T_TR, 1, 2, 3, 2, 1, 3, 2},
    {"pnp_turned", "Q1 2 3 1 QP", T_TR, 1, 2, 3, 2, 1, 3, 3},
    {"npn_base_on_pin1", "Q1 2 1 3 QN", T_TR, 1, 2, 3, 2, 3, 1, 2},
    {"pnp_base_on_pin1", "Q1 2 1 3 QP", T_TR, 1, 2, 3, 2, 3, 1, 3},
    {"npn_base_on_pin2", "Q1 1 2 3 QN", T_TR, 1, 2, 3, 1, 3, 2, 2},
    {"pnp_base_on_pin2", "Q1 1 2 3 QP", T_TR, 1, 2, 3, 1, 3, 2, 3},
    {"njf_as_listed", "J1 1 3 2 JN", T_FET, 1, 2, 3, 1, 2, 3, 0},
    {"pjf_as_listed", "J1 1 3 2 JP", T_FET, 1, 2, 3, 1, 2, 3, 0},
    {"njf_turned", "J1 2 3 1 JN", T_FET, 1, 2, 3, 1, 2, 3, 0},
    {"pjf_turned", "J1 2 3 1 JP", T_FET, 1, 2, 3, 1, 2, 3, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, Semi_Learn, ::testing::ValuesIn(Semi_Learn_Cases),
                         [](const auto& I) { return std::string(I.param.Name); });

}  // namespace

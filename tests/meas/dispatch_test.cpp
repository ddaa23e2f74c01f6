// The measuring cycle around each step: the bus cycles that connect the step's
// pins before its routine and leave the matrix at rest after it, written out
// word by word, the rest state the simulated cards end in, and the reading the
// routine leaves, against the board model's value.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "meas/meas_semi.h"
#include "meas/measure.h"
#include "semi_fixture.h"
#include "sim/switch_cards.h"

using namespace semi_test;

namespace {

const char* const Board =
    "D1 1 2 DM\n"
    "D2 3 4 ZM\n"  // zener, cathode on point 4: a step from 4 to 3 reads its breakdown
    "Q1 6 5 7 QN\n"
    "R1 9 10 1k\n"
    ".model DM D (IS=2.52n N=1.752 RS=0.568)\n"
    ".model ZM D (IS=1e-14 N=1 BV=5.1 IBV=5m)\n"
    ".model QN NPN (IS=6.734f BF=416.4 VAF=74.03)";

// One tester-bus write: register and the bits of its word that matter.
struct Want_Cycle {
  int Reg;
  uint16_t Word;
  uint16_t Mask = 0xFFFF;
};

// Words of the matrix commands (switch cards: bus, then op | pin - 1).
const Want_Cycle Dischg_Off[] = {{0x36, 0x5000}, {0x36, 0x5001}, {0x36, 0x5002}, {0x36, 0x5003}, {0x32, 0x5000}};
const Want_Cycle Dischg_On[] = {{0x36, 0xD000}, {0x36, 0xD001}, {0x36, 0xD002}, {0x36, 0xD003}, {0x33, 0x5000}};
// Driver word fields: SsenRef bits 3-5, SshortFS bit 7, IsenRef bits 11-13, IshortFS bit 15.
const Want_Cycle S_Short_Off{0x12, 0x0000, 0x0080}, I_Short_Off{0x16, 0x0000, 0x8000};
const Want_Cycle S_Short_On{0x12, 0x0080, 0x0080}, I_Short_On{0x16, 0x8000, 0x8000};
const Want_Cycle Ssen_Ref_4{0x12, 4 << 3, 0x0038}, Isen_Ref_3{0x16, 3 << 11, 0x3800};
const Want_Cycle Guards_Open[] = {{0x31, 0x5000}, {0x31, 0x5001}};
// Meter word GuadSel, bits 13-15.
const Want_Cycle Guard_Sel_1{0x15, 1 << 13, 0xE000}, Guard_Sel_2{0x15, 2 << 13, 0xE000};

template <typename... T>
std::vector<Want_Cycle> Seq(const T&... Parts) {
  std::vector<Want_Cycle> R;
  auto Add = [&R](const auto& P) {
    if constexpr (std::is_same_v<std::decay_t<decltype(P)>, Want_Cycle>) R.push_back(P);
    else R.insert(R.end(), std::begin(P), std::end(P));
  };
  (Add(Parts), ...);
  return R;
}

struct Dispatch_Case {
  const char* Name;
  S_DATA (*Make)();
  double (*Reading)(const S_DATA&);
  double Want, Tol;  // the model's value
  std::vector<Want_Cycle> Connect;  // the first cycles of the measurement
  std::vector<Want_Cycle> Rest;     // its last cycles
  bool Current_Source;              // the rest state sets the sense references
};
void PrintTo(const Dispatch_Case& C, std::ostream* O) { *O << C.Name; }

double Val(const S_DATA& S) { return S.Mea.Val; }
double Zen(const S_DATA& S) { return S.Mea.Zen.V_zen / 100.0; }
double Vce(const S_DATA& S) { return S.Mea.Tr.V_ce / 100.0; }

// The diode at the 6.40 mA of range 6: 1.752 x 25.85 mV x ln(6.40 mA / 2.52 nA) + 6.40 mA x 0.568 ohm.
S_DATA Diode_Step() {
  S_DATA S = Step(T_D, 1, 2, {5, 8});
  S.Std.Val = 0.65f;
  Std_To_Mode_Range(&S);
  return S;
}
// The zener reversed at 6.40 mA: 5.1 V + 25.85 mV x ln(6.40 mA / 5 mA).
S_DATA Zener_Step() {
  S_DATA S = Step(T_ZEN, 4, 3);
  S.Std.Zen.V_zen = 510;
  Std_To_Mode_Range(&S);
  return S;
}
// Saturated by 0.64 mA of base current at 9.7 mA collector current (forced gain 15.2).
S_DATA Tr_Step() {
  S_DATA S = Step(T_TR, 6, 7, {5});  // collector, emitter, base
  TR_To_Mode_Range(0, &S.Std.Tr.V_ib, &S.Attr);
  Photo_To_Mode_Range(&S.Attr);
  S.Std.Tr.V_ib = 2;
  S.Std.Tr.V_ce = 10;
  return S;
}
// A resistor measured with a voltage source, guarded on point 1.
S_DATA R_Step() {
  S_DATA S = Step(T_R, 9, 10, {1});
  S.Std.Val = 1000;
  Std_To_Mode_Range(&S);
  return S;
}

const Dispatch_Case Cases[] = {
    {"diode", Diode_Step, Val, 0.672, 0.020,
     Seq(Dischg_Off, S_Short_Off, I_Short_Off, Want_Cycle{0x34, 0x8000}, Want_Cycle{0x36, 0x8001},
         Want_Cycle{0x31, 0x8004}, Want_Cycle{0x31, 0x8007}, Guard_Sel_1),
     Seq(Ssen_Ref_4, Isen_Ref_3, S_Short_On, I_Short_On, Want_Cycle{0x34, 0x5000}, Want_Cycle{0x36, 0x5001},
         Guards_Open, Dischg_On),
     true},
    {"zener", Zener_Step, Zen, 5.106, 0.10,
     Seq(Dischg_Off, S_Short_Off, I_Short_Off, Want_Cycle{0x34, 0x8003}, Want_Cycle{0x36, 0x8002}),
     // The zener reading opens its two pins itself before the rest state.
     Seq(Want_Cycle{0x34, 0x0003}, Want_Cycle{0x36, 0x0002}, Ssen_Ref_4, Isen_Ref_3, S_Short_On, I_Short_On,
         Want_Cycle{0x34, 0x5003}, Want_Cycle{0x36, 0x5002}, Dischg_On),
     true},
    // A transistor connects its own pins: nothing but the short fields before its routine.
    {"transistor", Tr_Step, Vce, 0.074, 0.020, Seq(Dischg_Off, S_Short_Off, I_Short_Off),
     Seq(Ssen_Ref_4, Isen_Ref_3, S_Short_On, I_Short_On, Want_Cycle{0x34, 0x5005}, Want_Cycle{0x36, 0x5006},
         Guards_Open, Dischg_On),
     true},
    // A voltage source: guard selection 2, and the sense references stay as they are.
    {"resistor", R_Step, Val, 1000, 10,
     Seq(Dischg_Off, S_Short_Off, I_Short_Off, Want_Cycle{0x34, 0x8008}, Want_Cycle{0x36, 0x8009},
         Want_Cycle{0x31, 0x8000}, Guard_Sel_2),
     Seq(S_Short_On, I_Short_On, Want_Cycle{0x34, 0x5008}, Want_Cycle{0x36, 0x5009}, Guards_Open, Dischg_On),
     false},
};

void Expect_Cycles(const std::vector<hw_test::Bus_Cycle>& Got, size_t From, const std::vector<Want_Cycle>& Want,
                   const char* What) {
  ASSERT_GE(Got.size(), From + Want.size()) << What;
  for (size_t K = 0; K < Want.size(); ++K) {
    const auto& G = Got[From + K];
    const auto& W = Want[K];
    EXPECT_TRUE(G.Write && G.Data) << What << " cycle " << K;
    EXPECT_EQ(G.Reg, W.Reg) << What << " cycle " << K;
    EXPECT_EQ(G.Word & W.Mask, W.Word) << What << " cycle " << K << " register 0x" << std::hex << W.Reg;
  }
}

class Dispatch : public Semi_Test, public ::testing::WithParamInterface<Dispatch_Case> {};

TEST_P(Dispatch, Measure_Connects_Reads_And_Leaves_The_Matrix_At_Rest) {
  const Dispatch_Case& C = GetParam();
  Fit(Board, 10);
  S_DATA S = C.Make();
  Tr_->Clear();
  float Result = Measure(&S, MEAS_CHECK);
  EXPECT_NEAR(C.Reading(S), C.Want, C.Tol);
  if (S.Sts.Mode == T_ZEN) EXPECT_EQ(Result, S.Mea.Zen.V_zen);
  else EXPECT_EQ(Result, 0);

  const auto Cy = Cycles();
  Expect_Cycles(Cy, 0, C.Connect, "connect");
  ASSERT_GE(Cy.size(), C.Rest.size());
  Expect_Cycles(Cy, Cy.size() - C.Rest.size(), C.Rest, "rest");

  // 0.5 ms (4000 counts of the 8 MHz timer) after the guards are connected and
  // after the rest state is made, counted from the strobe of the last write.
  const auto& Ports = sim::Io_Address_Sets[T_.Config().Io_Set < 0 ? 2 : T_.Config().Io_Set];
  std::vector<plat::VTime> Strobes;
  for (const auto& A : Tr_->Log())
    if (A.Write && A.Port == Ports.Bus_Ctrl && A.Value == 0x0E) Strobes.push_back(A.Time);
  ASSERT_EQ(Strobes.size(), Cy.size());
  const plat::VTime Half_Ms = 500 * plat::Ps_Per_Us;
  EXPECT_GE(plat::V_Now() - Strobes.back(), Half_Ms) << "wait after the rest state";
  EXPECT_LT(plat::V_Now() - Strobes.back(), Half_Ms + 50 * plat::Ps_Per_Us);
  if (C.Connect.back().Reg == 0x15) {
    const size_t G = C.Connect.size() - 1;
    EXPECT_GE(Strobes[G + 1] - Strobes[G], Half_Ms) << "wait after the guards";
  }

  // At rest: every pin on the I bus through the discharge, none on S or G,
  // both short switches closed, and after a current source sense references 4 and 3.
  EXPECT_EQ(T_.Switches().Count(sim::Sw_Bus::I), 1024u);
  EXPECT_EQ(T_.Switches().Count(sim::Sw_Bus::S), 0u);
  EXPECT_EQ(T_.Switches().Count(sim::Sw_Bus::G), 0u);
  EXPECT_TRUE(T_.Switches().Discharge());
  const uint16_t Drv_Word = T_.Meas()->Drv();
  EXPECT_EQ(Drv_Word & 0x8080, 0x8080);
  if (C.Current_Source) {
    EXPECT_EQ((Drv_Word >> 3) & 7, 4);
    EXPECT_EQ((Drv_Word >> 11) & 7, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Types, Dispatch, ::testing::ValuesIn(Cases),
                         [](const auto& I) { return std::string(I.param.Name); });

}  // namespace

// The high-voltage zener step: the card words it writes, in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "hw/source.h"
#include "meas/meas_hv.h"
#include "platform/vclock.h"
#include "semi_fixture.h"

using namespace semi_test;

namespace {

S_DATA Hv_Step(int Pin1, int Pin2, int Scale) {
  S_DATA S = Step(T_HV, Pin1, Pin2);
  HiVolt_Zen_To_Mode_Range(2400, &S.Attr);
  S.Attr.Scale = static_cast<int8_t>(Scale);
  return S;
}

std::vector<uint16_t> Card_Words(const std::vector<hw_test::Bus_Cycle>& C) {
  std::vector<uint16_t> W;
  for (auto& X : hw_test::Writes_To(C, 0x31)) W.push_back(X.Word);
  return W;
}

struct Channel_Case {
  int Slot, Pin;
  int Want;
};
class Hv_Channel : public ::testing::TestWithParam<Channel_Case> {};

TEST_P(Hv_Channel, Counts_Sixteen_Channels_A_Card_From_The_Slot) {
  ::Setup.Sys.Slot = static_cast<int16_t>(GetParam().Slot);
  EXPECT_EQ(HV_Channel(GetParam().Pin), GetParam().Want);
}

INSTANTIATE_TEST_SUITE_P(Cases, Hv_Channel,
                         ::testing::Values(Channel_Case{2, 17, 128},  // second card, first channel
                                           Channel_Case{2, 1, 64}, Channel_Case{2, 16, 79},
                                           Channel_Case{1, 1, 0}, Channel_Case{1, 32, 79},
                                           Channel_Case{16, 5, 964}));

class Hv_Words : public Semi_Test {};

TEST_F(Hv_Words, Connect_Range_Source_Divider_Discharge_Release) {
  Fit("R1 1 2 1k");
  ::Setup.Sys.Slot = 2;
  S_DATA S = Hv_Step(17, 2, 3);
  Meas_HiVolt_ZEN(&S, 3);
  auto C = Cycles();
  std::vector<uint16_t> Want = {0xE080,  // pin 17: second card, channel 0, high line
                                0xE051,  // pin 2: first card, channel 1, low line
                                0x6072,  // range 3
                                0x607D, 0x6079,  // source on, divider on
                                0x607C, 0x6077, 0x607F,  // source off, park the range, discharge on
                                0x6078, 0x607E,  // divider off, discharge off
                                0x6080, 0x6051};
  EXPECT_EQ(Card_Words(C), Want);
  // Both drivers are switched off before anything is connected.
  auto Drv_Words = hw_test::Writes_To(C, 0x1A);
  ASSERT_FALSE(Drv_Words.empty());
  DRV D;
  D.Wfunc = Drv_Words.front().Word;
  EXPECT_EQ(D.Func.Sdrvout, 0);
  EXPECT_EQ(D.Func.Idrvout, 0);
}

TEST_F(Hv_Words, A_Scale_Outside_The_Ranges_Writes_No_Range) {
  Fit("R1 1 2 1k");
  ::Setup.Sys.Slot = 1;
  for (int Scale : {0, 9, -1}) {
    S_DATA S = Hv_Step(1, 2, Scale);
    Tr_->Clear();
    Meas_HiVolt_ZEN(&S, 3);
    std::vector<uint16_t> Want = {0xE000, 0xE011, 0x603D, 0x6039, 0x603C, 0x6037,
                                  0x603F, 0x6038, 0x603E, 0x6000, 0x6011};
    EXPECT_EQ(Card_Words(Cycles()), Want) << Scale;
  }
}

TEST_F(Hv_Words, Without_A_Card_Nothing_Is_Addressed) {
  Fit("R1 1 2 1k");
  ::Setup.Sys.Slot = 0;
  S_DATA S = Hv_Step(1, 2, 3);
  EXPECT_EQ(Meas_HiVolt_ZEN(&S, 3), 0);
  EXPECT_TRUE(Card_Words(Cycles()).empty());
}

}  // namespace

namespace {

// Zeners on the high-voltage card: step pin 1 is the high line's channel
// (the cathode), pin 2 the low line's (common).
struct Hv_Case {
  double Bv;
  int Std;  // 10 mV units: gives the range
  const char* Extra;  // more board lines, or a fault after '!'
  double Low, High;   // expected reading span, volts; 0 0: the zener's own voltage within 2 %
  int Delay = 0;
};
class Hv_Zener : public Semi_Test, public ::testing::WithParamInterface<Hv_Case> {};

TEST_P(Hv_Zener, Reads_The_Zener_Through_The_Divider) {
  const Hv_Case& C = GetParam();
  char M[120];
  std::snprintf(M, sizeof M, ".model ZH D (IS=1e-14 N=1 BV=%g IBV=2m)", C.Bv);
  std::string Extra = C.Extra, Fault;
  if (!Extra.empty() && Extra[0] == '!') Fault = Extra.substr(1), Extra.clear();
  Fit(".slot 2\n.hvpin 1 10\n.hvpin 17 10\n.hvpin 2 11\nD1 11 10 ZH\n" + Extra + "\n" + M);
  if (!Fault.empty()) {
    std::string Err;
    ASSERT_TRUE(T_.Add_Fault(Fault, &Err)) << Err;
  }
  ::Setup.Sys.Slot = 2;
  S_DATA S = Step(T_HV, 1, 2);
  HiVolt_Zen_To_Mode_Range(C.Std, &S.Attr);
  S.Delay = static_cast<int16_t>(C.Delay);
  Connect(S);
  int V = Meas_HiVolt_ZEN(&S, 3);
  if (C.Low == 0 && C.High == 0) {
    double Want = Zener_V(2e-3, C.Bv, 2e-3, 1, 0);
    EXPECT_NEAR(V / 100.0, Want, 0.02 * Want) << "scale " << int(S.Attr.Scale);
  } else {
    EXPECT_GE(V / 100.0, C.Low);
    EXPECT_LE(V / 100.0, C.High);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Hv_Zener,
    ::testing::Values(Hv_Case{12, 1200, "", 0, 0},     // range 1, 25 V source
                      Hv_Case{24, 2400, "", 0, 0},     // range 2, 35 V
                      Hv_Case{39, 3900, "", 0, 0},     // range 3, 45 V, meter at x1
                      Hv_Case{47, 4700, "", 0, 0},     // range 4, 55 V, meter at x1/3
                      Hv_Case{100, 9000, "", 0, 0},    // 150 V
                      // A capacitor across: 2 mA charge it in 120 ms, which the step's delay waits.
                      Hv_Case{24, 2400, "C1 11 10 10u", 0, 0, 20},
                      Hv_Case{24, 2400, "C1 11 10 10u", 0, 5},  // without a delay it is read charging
                      Hv_Case{24, 2400, "!open:D1", 33, 37},    // no zener: the source's compliance
                      Hv_Case{24, 2400, "!reverse:D1", 0.5, 1.0},  // the source drives it forward
                      Hv_Case{24, 900, "", 14, 16}));  // range 0: the 15 V compliance holds it

TEST_F(Semi_Test, Hv_Zener_Is_Left_Discharged_And_Released) {
  Fit(".slot 1\n.hvpin 1 10\n.hvpin 2 11\nD1 11 10 ZH\nC1 11 10 10u\n.model ZH D (IS=1e-14 N=1 BV=24 IBV=2m)");
  ::Setup.Sys.Slot = 1;
  S_DATA S = Step(T_HV, 1, 2);
  HiVolt_Zen_To_Mode_Range(2400, &S.Attr);
  Connect(S);
  Meas_HiVolt_ZEN(&S, 3);
  // Look again with the divider only: the capacitor was discharged.
  ICT_Outp(SW_G, 0xE000);
  ICT_Outp(SW_G, 0xE011);
  ICT_Outp(SW_G, 0x6039);
  SH_SYNC Adc;
  EXPECT_LE(std::abs(Meas_HV_ZEN(&Adc, S.Attr, 0)), 300);
}

// The discharge wait against a capacitor charged to a zener's voltage, with
// and without the card's discharge resistor.
class Hv_Discharge : public Semi_Test, public ::testing::WithParamInterface<bool> {};

TEST_P(Hv_Discharge, Waits_Until_Three_Volts) {
  bool Resistor = GetParam();
  Fit(".slot 1\n.hvpin 1 10\n.hvpin 2 11\nC1 10 11 1u\nD1 11 10 ZH\n.model ZH D (IS=1e-14 N=1 BV=24 IBV=2m)");
  ::Setup.Sys.Slot = 1;
  H_ATTR A{};
  HiVolt_Zen_To_Mode_Range(2400, &A);  // range 2: 35 V
  Connect(Step(T_HV, 1, 2));
  for (int W : {0xE000, 0xE011, 0x6032, 0x603D, 0x6039}) ICT_Outp(SW_G, W);
  Hard_Delay(8000UL * 100);  // 100 ms: 2 mA charge 1 uF to the zener's voltage
  SH_SYNC Adc;
  EXPECT_GT(Meas_HV_ZEN(&Adc, A, 0), 2300);
  ICT_Outp(SW_G, 0x603C);  // source off
  if (Resistor) ICT_Outp(SW_G, 0x603F);
  auto T0 = plat::V_Now();
  EXPECT_EQ(Check_Discharge(&Adc, A, 0, 3, T_HV), Resistor ? 0 : 1);
  double Ms = static_cast<double>(plat::V_Now() - T0) / 1e9;
  if (Resistor)
    EXPECT_LT(Ms, 10);  // 100 ohm x 1 uF: a few readings
  else
    EXPECT_GT(Ms, 2800);  // every one of the readings
  EXPECT_EQ(Meter.Func.VmeterN, 0);
}

INSTANTIATE_TEST_SUITE_P(Resistor, Hv_Discharge, ::testing::Bool());

}  // namespace

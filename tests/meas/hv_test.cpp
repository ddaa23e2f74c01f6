// The high-voltage zener step: the card words it writes, in order.
#include <gtest/gtest.h>

#include <vector>

#include "hw/source.h"
#include "meas/meas_hv.h"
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

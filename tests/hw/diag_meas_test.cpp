// The measurement-card self-test as start-up runs it, on good and faulty
// simulated cards, and the DAC zero trim.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "hw/adc.h"
#include "hw/calibration.h"
#include "hw/diag_meas.h"
#include "hw/diag_screen.h"
#include "hw/ict_bus.h"
#include "hw/source.h"
#include "hw/start_up.h"
#include "hw_fixture.h"
#include "platform/state.h"

using namespace hw_test;

namespace {

struct Faulty_Card {
  const char* What;
  std::function<void(sim::Tester&)> Break;
  int Row;  // window row (from the top, 5) of the message
  const char* Text;
};

class Self_Test : public Hw_Test, public ::testing::WithParamInterface<Faulty_Card> {};

TEST_P(Self_Test, A_Faulty_Card_Fails_And_Start_Up_Loads_Nominal_Tables) {
  GetParam().Break(T_);
  EXPECT_EQ(Init_Hard(1, 0), 1) << GetParam().What;
  EXPECT_EQ(Diag_Text_At(GetParam().Row == 3 ? 37 : 60, 5 + GetParam().Row), GetParam().Text) << GetParam().What;
  EXPECT_FLOAT_EQ(Dir_Adc.Unit[0], static_cast<float>(Nominal_Unit));
}

INSTANTIATE_TEST_SUITE_P(
    Cards, Self_Test,
    ::testing::Values(
        Faulty_Card{"dead oscillator", [](sim::Tester& T) { T.Meas()->Set_Oscillator_Dead(true, plat::V_Now()); }, 3,
                    "Measure timer is not found !"},
        Faulty_Card{"converter offset", [](sim::Tester& T) { T.Card()->Errors().Adc_Offset = 40; }, 5, "Fail !"},
        Faulty_Card{"slow converter", [](sim::Tester& T) { T.Meas()->Conversion_Time = plat::Ps_Per_S; }, 5,
                    "Fail !"}),
    [](const auto& I) {
      std::string N = I.param.What;
      for (char& C : N)
        if (C == ' ') C = '_';
      return N;
    });

TEST(Self_Test_Offsets, Limit_Of_The_Converter_Check) {
  // The raw zero input may read up to 32 counts: 30 (read 29) passes, 36 (read 37) fails.
  for (auto [Offset, Expect] : {std::pair{30.0, 0}, std::pair{36.0, 1}}) {
    plat::Reset_All_State();
    sim::Tester T;
    T.Card()->Errors().Adc_Offset = Offset;
    T.Card()->Errors().Noise = 0;
    T.Install();
    EXPECT_EQ(Init_Hard(1, 0), Expect) << Offset;
    T.Uninstall();
  }
}

struct Zero_Case {
  double S_Zero, I_Zero;
};
class Trim_Test : public Hw_Test, public ::testing::WithParamInterface<Zero_Case> {};

TEST_P(Trim_Test, Start_Up_Trims_The_Dac_Zeros) {
  T_.Card()->Errors().S_Dac_Zero = GetParam().S_Zero;
  T_.Card()->Errors().I_Dac_Zero = GetParam().I_Zero;
  ASSERT_EQ(Init_Hard(1, 0), 0);
  // What the trimmed codes give, within the trim's limits (0.2 mV on S at
  // gain 10, 4.8 mV on I).
  double S = (Zero_S_DCV - 128) * 0.0097 + Zero_Off * 0.000097 + GetParam().S_Zero;
  double I = (Zero_I_DCV - 128) * 0.0097 + GetParam().I_Zero;
  EXPECT_LE(std::fabs(S), 0.0003);
  EXPECT_LE(std::fabs(I), 0.0049);
}
INSTANTIATE_TEST_SUITE_P(Zeros, Trim_Test,
                         ::testing::Values(Zero_Case{0, 0}, Zero_Case{0.0033, -0.0065}, Zero_Case{-0.021, 0.012},
                                           Zero_Case{0.045, -0.03}));

}  // namespace

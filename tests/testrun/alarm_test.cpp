// The sound signals on the speaker and on the tester's beeper.
#include <gtest/gtest.h>

#include <vector>

#include "hw/ict_bus.h"
#include "model/program.h"
#include "platform/sound.h"
#include "sim/tester.h"
#include "support/test_env.h"
#include "testrun/alarm.h"

namespace {

// Sound goes into Setup.Sys.Sound and Type to Alarm(). Two empty lists mean that the case must
// stay silent on both devices.
struct Alarm_Case {
  int Sound;
  int Type;
  std::vector<unsigned> Pc_Hz;   // tones on the speaker, in order
  std::vector<double> Ict_Hz;    // tones on the beeper, nominal
};

class Alarm_Test : public ::testing::TestWithParam<Alarm_Case> {};

TEST_P(Alarm_Test, Sounds_On_The_Chosen_Device) {
  const Alarm_Case& C = GetParam();
  sim::Tester T;
  T.Install();
  ASSERT_EQ(Exist_IO_Card(-1), 1);
  plat::Clear_Tones();
  // Only beeps beyond this count are compared, so any made before the alarm do not matter.
  size_t Beeps = T.Io(0)->Beeps().size();
  ::Setup.Sys.Sound = int16_t(C.Sound);
  Alarm(C.Type);
  std::vector<unsigned> Pc;
  for (const auto& Tn : plat::Tones()) Pc.push_back(Tn.Hz);
  // The sizes must agree before the loop indexes both lists.
  ASSERT_EQ(Pc.size(), C.Pc_Hz.size());
  for (size_t I = 0; I < Pc.size(); ++I) EXPECT_NEAR(Pc[I], C.Pc_Hz[I], C.Pc_Hz[I] * 0.01) << I;
  const auto& B = T.Io(0)->Beeps();
  ASSERT_EQ(B.size() - Beeps, C.Ict_Hz.size());
  for (size_t I = 0; I < C.Ict_Hz.size(); ++I)
    EXPECT_NEAR(B[Beeps + I].Freq, C.Ict_Hz[I], C.Ict_Hz[I] * 0.01) << I;
  T.Uninstall();
}

// Types 0 to 2 follow the setting: 1 is the speaker, 2 the beeper, 0 silence. Type 3 sounds on the
// speaker even at 0, and type 4 uses the speaker at 2 but is silent at 0. Types 6 and -1 make no
// sound.
INSTANTIATE_TEST_SUITE_P(
    Table, Alarm_Test,
    ::testing::Values(Alarm_Case{1, 0, {800}, {}}, Alarm_Case{2, 0, {}, {800}}, Alarm_Case{0, 0, {}, {}},
                      Alarm_Case{1, 1, {800, 600, 450}, {}}, Alarm_Case{2, 2, {}, {800, 600, 450}},
                      Alarm_Case{0, 1, {}, {}}, Alarm_Case{0, 3, {1000, 500}, {}},
                      Alarm_Case{2, 4, {2000}, {}}, Alarm_Case{0, 4, {}, {}}, Alarm_Case{1, 5, {300}, {}},
                      Alarm_Case{0, 5, {}, {}}, Alarm_Case{1, 6, {}, {}}, Alarm_Case{1, -1, {}, {}}));

}  // namespace

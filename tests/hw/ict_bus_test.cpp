#include "hw/ict_bus.h"

#include <gtest/gtest.h>

#include "hw/calibration.h"
#include "hw/card_regs.h"
#include "hw/diag_screen.h"
#include "hw/source.h"
#include "hw/start_up.h"
#include "hw/switch_matrix.h"
#include "hw_fixture.h"
#include "platform/port_io.h"
#include "platform/vclock.h"
#include "sim/port_bus.h"

using namespace hw_test;
using plat::Ps_Per_Us;

namespace {

// Links the per-test start-up reset of tests/support into this suite.
[[gnu::used]] bool (*const Env_Link)(const std::string&) = &tev_test::File_Exists;

class Bus_Test : public Hw_Test {};

TEST_F(Bus_Test, Write_Cycle_Places_Data_Address_And_Strobe) {
  Detect();
  ICT_Outp(0x18, 0x1234);
  const auto& L = Tr_->Log();
  ASSERT_EQ(L.size(), 4u);
  EXPECT_EQ(L[0], (plat::Port_Access{L[0].Time, true, 16, 0x100, 0x1234}));
  EXPECT_EQ(L[1].Port, 0x102);
  EXPECT_EQ(L[1].Value, 0xD8);  // bits 6 and 7 set
  EXPECT_EQ(L[2].Port, 0x173);
  EXPECT_EQ(L[2].Value, 0x0E);
  EXPECT_EQ(L[3].Value, 0x0F);
  EXPECT_EQ(T_.Meas()->Src(), 0x1234);
}

TEST_F(Bus_Test, Command_Only_Write_Places_No_Data_Word) {
  Detect();
  int Before = T_.Meas()->Conversions();
  ICT_Outp(0xFF1F, 0);
  const auto& L = Tr_->Log();
  ASSERT_EQ(L.size(), 3u);
  EXPECT_EQ(L[0].Port, 0x102);
  EXPECT_EQ(L[0].Value, 0xDF);
  EXPECT_EQ(T_.Meas()->Conversions(), Before + 1);
}

TEST_F(Bus_Test, Read_Forms) {
  Detect();
  // The A/D result registers: 0x1C high byte, 0x1D low byte.
  T_.Meas()->Adc_Input = [](int, plat::VTime) -> int16_t { return 0x1234; };
  ICT_Outp(0xFF1F, 0);
  plat::V_Advance(100 * Ps_Per_Us);
  EXPECT_EQ(ICT_Inp(0xFC1C, Ict_Data_L), 0x1234);
  EXPECT_EQ(ICT_Inp(0xFF1D), 0x34);
  // 0xFD: the same register twice, low byte first (an 8254 counter).
  ICT_Outp(0x03, 0x70);  // counter 1, low then high, mode 0
  ICT_Outp(0x01, 0xCD);
  ICT_Outp(0x01, 0xAB);
  ICT_Outp(0x03, 0x40);  // latch counter 1 (its clock is off: the count stays)
  EXPECT_EQ(ICT_Inp(0xFD01), 0xABCD);
  // Plain word: the control-word block reads back.
  ICT_Outp(0x1A, 0xBEEF);
  EXPECT_EQ(ICT_Inp(0x1A), 0xBEEF);
  EXPECT_EQ(ICT_Inp(0xFE1A), 0xBEEF);
}

TEST_F(Bus_Test, Unclaimed_Ports_Read_All_Ones_And_Words_Split_Low_First) {
  EXPECT_EQ(plat::Inp(0x250), 0xFF);
  EXPECT_EQ(plat::Inpw(0x250), 0xFFFF);
  plat::Outp(0x173, 0x80);  // bus 8255: all outputs
  plat::Outp(0x102, 0xFF);  // write direction: the data ports read their latch
  plat::Outpw(0x100, 0xA55A);
  EXPECT_EQ(plat::Inp(0x100), 0x5A);
  EXPECT_EQ(plat::Inp(0x101), 0xA5);
  EXPECT_EQ(plat::Inpw(0x100), 0xA55A);
}

TEST_F(Bus_Test, Every_Access_Costs_About_A_Microsecond) {
  plat::VTime T0 = plat::V_Now();
  for (int I = 0; I < 10; ++I) plat::Outp(0x250, 0);
  EXPECT_EQ(plat::V_Now() - T0, 10 * Ps_Per_Us);
}

TEST_F(Bus_Test, Detection_Before_Detecting_Returns_0) {
  EXPECT_EQ(Exist_IO_Card(0), 0);
  EXPECT_EQ(Exist_IO_Card_2nd(0), 0);
  EXPECT_EQ(Exist_Timer(0), 0);
  EXPECT_EQ(Exist_Meas_Card(0), 0);
  EXPECT_EQ(Exist_Sync_Timer(0), 0);
}

// Detection at each jumper setting, with and without the measurement card.
struct Detect_Case {
  int Set;
  bool Meas;
};
class Detect_Test : public ::testing::TestWithParam<Detect_Case> {};

TEST_P(Detect_Test, Finds_The_Card_Where_It_Answers) {
  sim::Tester T({GetParam().Set, false, GetParam().Meas});
  T.Install();
  EXPECT_EQ(Exist_IO_Card(-1), 1);
  EXPECT_EQ(Ict_Data_L, Io_Addr_Tbl[GetParam().Set].Ict_Data_L);
  EXPECT_EQ(Io_8254, Io_Addr_Tbl[GetParam().Set].Io_8254);
  EXPECT_EQ(Exist_Timer(-1), 0x40);
  EXPECT_EQ(Exist_Meas_Card(-1), GetParam().Meas ? 1 : 0);
  EXPECT_EQ(Exist_Sync_Timer(-1), GetParam().Meas ? 1 : 0);
  EXPECT_EQ(Exist_IO_Card(0), 1);  // remembered
}
INSTANTIATE_TEST_SUITE_P(Sets, Detect_Test,
                         ::testing::Values(Detect_Case{0, true}, Detect_Case{1, true}, Detect_Case{2, true},
                                           Detect_Case{1, false}),
                         [](const auto& I) {
                           return "Set" + std::to_string(I.param.Set) + (I.param.Meas ? "" : "_No_Meas_Card");
                         });

TEST(Detect_Absent, No_Card_Leaves_The_Third_Set) {
  sim::Tester T({-1, false, true});
  T.Install();
  EXPECT_EQ(Exist_IO_Card(-1), 0);
  EXPECT_EQ(Ict_Data_L, 0x300);
  EXPECT_EQ(Io_8254, 0x3A0);
  EXPECT_EQ(Exist_Meas_Card(-1), 0);
}

TEST(Detect_Absent, A_Port_That_Reads_All_Ones_Is_Rejected) {
  // A device at the first set's ports that ignores writes and reads 0xFF.
  struct Floating : sim::Port_Device {
    uint8_t In8(uint16_t, plat::VTime) override { return 0xFF; }
    void Out8(uint16_t, uint8_t, plat::VTime) override {}
  } F;
  sim::Tester T({1, false, true});
  for (int P : {0x100, 0x101, 0x110, 0x111}) T.Bus().Map(P, &F);
  T.Install();
  EXPECT_EQ(Exist_IO_Card(-1), 1);
  EXPECT_EQ(Ict_Data_L, 0x210);
}

TEST(Detect_Absent, A_Stale_Data_Latch_Does_Not_Fake_The_Measurement_Card) {
  sim::Tester T({0, false, false});
  T.Install();
  ASSERT_EQ(Exist_IO_Card(-1), 1);
  EXPECT_EQ(Exist_Meas_Card(-1), 0);
}

TEST_F(Bus_Test, Counter_Programming) {
  Detect();
  Init_IO_8254(2, 0, 0x1234);
  const auto& L = Tr_->Log();
  ASSERT_EQ(L.size(), 3u);
  EXPECT_EQ(L[0].Port, 0x123);
  EXPECT_EQ(L[0].Value, 0xB0);
  EXPECT_EQ(L[1].Port, 0x122);
  EXPECT_EQ(L[1].Value, 0x34);
  EXPECT_EQ(L[2].Value, 0x12);
  Tr_->Clear();
  Init_Src_8254(1, 3, 0x0102);
  auto C = Cycles();
  ASSERT_EQ(C.size(), 3u);
  EXPECT_EQ(C[0].Reg, 3);
  EXPECT_EQ(C[0].Word, 0x76);
  EXPECT_EQ(C[1].Reg, 1);
  EXPECT_EQ(C[1].Word, 0x0102);  // the whole rate; the card takes the low byte
  EXPECT_EQ(C[2].Word, 0x01);
}

// Hard_Delay: the programmed counts and the virtual time it takes.
struct Delay_Case {
  unsigned long Time;
  unsigned Unit;
  unsigned Count;
};
class Delay_Test : public Hw_Test, public ::testing::WithParamInterface<Delay_Case> {};

TEST_P(Delay_Test, Waits_Unit_Times_Quotient_Counts) {
  Detect();
  const Delay_Case& D = GetParam();
  plat::VTime T0 = plat::V_Now();
  Hard_Delay(D.Time);
  plat::VTime Took = plat::V_Now() - T0;
  const auto& L = Tr_->Log();
  // Read and set PC1/PC5, then counter 1 (mode 3) and counter 2 (mode 0).
  ASSERT_GE(L.size(), 9u);
  EXPECT_EQ(L[1].Value & 0x22, 0x22);
  EXPECT_EQ(L[2].Value, 0x76);
  EXPECT_EQ(L[3].Value | L[4].Value << 8, D.Unit);
  EXPECT_EQ(L[5].Value, 0xB0);
  EXPECT_EQ(L[6].Value | L[7].Value << 8, D.Count);
  plat::VTime Exact = plat::VTime(D.Unit) * D.Count * 125000;  // 8 MHz counts
  EXPECT_GE(Took, Exact);
  // Counter 2 loads on counter 1's first period, plus the accesses around it.
  EXPECT_LE(Took, Exact + plat::VTime(D.Unit) * 125000 + 12 * Ps_Per_Us);
  // The busy wait polls a few times per BIOS tick, not once per microsecond.
  const std::size_t Per_Skip = sim::Port_Bus::Loop_Repeats + 3;
  EXPECT_LT(L.size(), 9 + Per_Skip * (Took / (54 * plat::Ps_Per_Ms) + 2));
}
INSTANTIATE_TEST_SUITE_P(Times, Delay_Test,
                         ::testing::Values(Delay_Case{8000, 8, 1000}, Delay_Case{524287, 8, 65535},
                                           Delay_Case{8000000, 123, 65040}),
                         [](const auto& I) { return "T" + std::to_string(I.param.Time); });

TEST_F(Bus_Test, Hard_Delay_Of_Nothing_Touches_No_Port) {
  Detect();
  Hard_Delay(0);
  Hard_Delay(7);  // below one timer unit
  EXPECT_TRUE(Tr_->Log().empty());
}

TEST_F(Bus_Test, Amp_Beep_Sounds_For_The_Given_Time) {
  Detect();
  size_t Before = T_.Io()->Beeps().size();
  Amp_Beep(800, 30);
  ASSERT_EQ(T_.Io()->Beeps().size(), Before + 1);
  const auto& B = T_.Io()->Beeps().back();
  EXPECT_DOUBLE_EQ(B.Freq, 800.0);
  EXPECT_GE(B.Length, 300 * plat::Ps_Per_Ms);
  EXPECT_LE(B.Length, 301 * plat::Ps_Per_Ms);
}

struct Freq_Case {
  int Freq;
  float Expect[4];
};
class Init_Hard_Test : public Hw_Test, public ::testing::WithParamInterface<Freq_Case> {};

TEST_P(Init_Hard_Test, Sets_Line_Frequency_And_Rests_In_Discharge) {
  EXPECT_EQ(Init_Hard(1, GetParam().Freq), 0);
  for (int I = 0; I < 4; ++I) EXPECT_FLOAT_EQ(AC_Freq[I], GetParam().Expect[I]);
  EXPECT_FLOAT_EQ(Power_Freq, GetParam().Freq ? 50 : 60);
  // The resting state leaves the integration time actually set (whole sine periods).
  EXPECT_NEAR(Std_Sync_Time, 1 / Power_Freq, 1e-5);
  EXPECT_EQ(IO_Flag, 0);
  EXPECT_EQ(Exist_Meas_Card(0), 1);
  EXPECT_EQ(Exist_Sync_Timer(0), 1);
  // The passed measurement-card path: measured calibration, then discharge.
  EXPECT_NEAR(Dir_Adc.Unit[0], 2500000.0 / 16385, 0.05);
  EXPECT_EQ(Diag_Text_At(57, 13), "   Pass !");  // meter calibration
  EXPECT_EQ(Diag_Text_At(60, 19), "Pass !");     // AC 100 kHz, the last check
  EXPECT_EQ(T_.Switches().Count(sim::Sw_Bus::S), 0u);
  EXPECT_TRUE(T_.Switches().Discharge());
  EXPECT_EQ(T_.Meas()->Std_R_Selected(), 0);
  EXPECT_EQ(Diag_Text_At(25, 9), "Test 1st I/O Card .");
  EXPECT_EQ(Diag_Text_At(41, 15), "Pass !");  // I/O timer
}
INSTANTIATE_TEST_SUITE_P(Mains, Init_Hard_Test,
                         ::testing::Values(Freq_Case{0, {120, 1020, 10000, 100000}},
                                           Freq_Case{1, {100, 1000, 10000, 100000}}),
                         [](const auto& I) { return "Freq" + std::to_string(I.param.Freq); });

TEST(Init_Hard_Absent, Without_An_IO_Card_Fails_But_Writes_The_Resting_State) {
  sim::Tester T({-1, false, true});
  auto& Tr = T.Start_Trace();
  T.Install();
  EXPECT_NE(Init_Hard(1, 0), 0);
  EXPECT_EQ(IO_Flag, -1);
  EXPECT_EQ(Diag_Text_At(25, 9), "I/O Card is not found !");
  // Mode words at the third set's ports after detection gave up.
  bool Seen_Mode = false;
  for (const auto& A : Tr.Log())
    if (A.Write && A.Port == 0x383 && A.Value == 0x80) Seen_Mode = true;
  EXPECT_TRUE(Seen_Mode);
}

}  // namespace

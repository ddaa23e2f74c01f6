// The measurement card's digital side as the program's bus cycles see it.
#include <gtest/gtest.h>

#include "hw/card_regs.h"
#include "hw/diag_meas.h"
#include "hw/diag_screen.h"
#include "hw/ict_bus.h"
#include "hw/source.h"
#include "hw/start_up.h"
#include "hw/hw_fixture.h"
#include "platform/port_io.h"
#include "platform/vclock.h"
#include "sim/meas_card.h"

using namespace hw_test;
using plat::Ps_Per_Us;

namespace {

class Meas_Test : public Hw_Test {
 protected:
  void SetUp() override { Detect(); }
  int Gate_Status() {
    ICT_Outp(0x03, 0xE8);
    return ICT_Inp(0xFF02);
  }
};

TEST_F(Meas_Test, Conversion_Is_Busy_Then_Done) {
  T_.Meas()->Adc_Input = [](int Ch, plat::VTime) -> int16_t { return Ch == 5 ? -1234 : 0; };
  Src.Func.ADCSel = 5;
  ICT_Outp(0x14, Src.Wfunc);
  ICT_Outp(0xFF1F, 0);
  plat::Outp(Ict_Ctrl, 0x9C);
  int Polls = 0;
  bool Done = false;
  while (!Done && Polls < 20) {
    plat::Outp(Ict_Bus_Ctrl, 0x0E);
    Done = plat::Inp(Ict_Data_H) & 1;
    plat::Outp(Ict_Bus_Ctrl, 0x0F);
    ++Polls;
  }
  EXPECT_TRUE(Done);
  EXPECT_GT(Polls, 1);  // the conversion takes its time
  EXPECT_EQ(static_cast<int16_t>(ICT_Inp(0xFC1C)), -1234);
}

TEST_F(Meas_Test, Hold_And_Track_Commands) {
  ICT_Outp(0xFF1C, 0);
  EXPECT_TRUE(T_.Meas()->Holding());
  ICT_Outp(0xFF1D, 0);
  EXPECT_FALSE(T_.Meas()->Holding());
}

TEST_F(Meas_Test, Control_Registers_Need_Their_Mode_Word) {
  sim::Tester Fresh;
  Fresh.Install();
  ASSERT_EQ(Exist_IO_Card(-1), 1);
  // Before 0x8080 at 0x1B the halves are inputs: nothing reads back.
  ICT_Outp(0x18, 0x5555);
  EXPECT_EQ(ICT_Inp(0x18), 0xFFFF);
  ICT_Outp(0x1B, 0x8080);
  ICT_Outp(0x18, 0x5555);
  EXPECT_EQ(ICT_Inp(0x18), 0x5555);
  // Byte registers: the low half takes the low byte, the high half the high byte.
  ICT_Outp(0x10, 0x12AA);
  ICT_Outp(0x14, 0xBB34);
  EXPECT_EQ(ICT_Inp(0x18), 0xBBAA);
}

TEST_F(Meas_Test, Synchronous_Gate_Lasts_The_Integration_Time) {
  Set_Std_Freq(-1);  // 1020.4 Hz, 544 timer ticks: 16.66 ms
  Src.Func.Osc = 1;
  Src.Func.Sinout = 1;
  ICT_Outp(0x10, Src.Wfunc);
  Src.Func.SynStart = 1;
  ICT_Outp(0x14, Src.Wfunc);
  int Polls = 0;
  while ((Gate_Status() & 0x80) && Polls < 100) ++Polls;
  ASSERT_LT(Polls, 100);
  plat::VTime Open = plat::V_Now();
  while (!(Gate_Status() & 0x80)) {
  }
  double Ms = double(plat::V_Now() - Open) / plat::Ps_Per_Ms;
  EXPECT_NEAR(Ms, 1000.0 * Sync_Int_Time, 0.1);
}

TEST_F(Meas_Test, A_Dead_Oscillator_Means_No_Timer) {
  T_.Meas()->Set_Oscillator_Dead(true, plat::V_Now());
  EXPECT_EQ(Exist_Meas_Card(-1), 1);
  EXPECT_EQ(Exist_Sync_Timer(-1), 0);
}

TEST_F(Meas_Test, Interval_Timer_Counts_At_3_2_MHz) {
  // As the capacitance charge method sets it up: 64 points, oscillator direct.
  Src.Func.Osc = 1;
  Src.Func.Div = 3;
  Src.Func.ClkSel = 1;
  Src.Func.Sinout = 1;
  ICT_Outp(0x10, Src.Wfunc);
  Src.Func.SynStart = 1;
  ICT_Outp(0x14, Src.Wfunc);
  Init_Src_8254(2, 2, 0);
  Init_Src_8254(1, 2, 16000);
  auto Read = [&] {
    ICT_Outp(3, 0x80);
    ICT_Outp(3, 0x40);
    unsigned T2 = ICT_Inp(0xFD02), T1 = ICT_Inp(0xFD01);
    return std::pair{T1, T2};
  };
  plat::VTime Ta = plat::V_Now();
  auto [A1, A2] = Read();
  plat::V_Advance(12 * plat::Ps_Per_Ms);  // 2.4 periods of 5 ms
  plat::VTime Tb = plat::V_Now();
  auto [B1, B2] = Read();
  unsigned Ticks = (A1 < B1 ? A1 + 16000 - B1 : A1 - B1) + ((A2 - B2 - (A1 < B1 ? 1 : 0)) & 0xFFFF) * 16000;
  EXPECT_NEAR(Ticks, double(Tb - Ta) * 3.2e6 / plat::Ps_Per_S, 1.5);
}

// Src, Meter and Drv are what the pins of both 8255 halves show after each
// write: latches through the low, high or both registers, and mode words,
// which clear the latches (outputs) or let the pins float high (inputs).
TEST(Meas_Card_Words, Follow_Latches_And_Mode_Words) {
  struct Step {
    int Reg;
    uint16_t Word;
    uint16_t Src, Meter, Drv;
  };
  const Step Steps[] = {
      {0x10, 0x1234, 0xFFFF, 0xFFFF, 0xFFFF},  // every port an input after reset
      {0x1B, 0x8080, 0x0000, 0x0000, 0x0000},  // both halves: outputs, latches cleared
      {0x10, 0x1234, 0x0034, 0x0000, 0x0000},  // low half of Src
      {0x15, 0xAB00, 0x0034, 0xAB00, 0x0000},  // high half of Meter
      {0x1A, 0x5678, 0x0034, 0xAB00, 0x5678},  // both halves of Drv
      {0x13, 0x0080, 0x0000, 0xAB00, 0x5600},  // low half's mode word: its latches only
      {0x17, 0x9B00, 0xFF00, 0xFF00, 0xFF00},  // high half: inputs
      {0x18, 0x00C0, 0xFFC0, 0xFF00, 0xFF00},
  };
  sim::Meas_Card M;
  plat::VTime Now = 0;
  for (const Step& S : Steps) {
    SCOPED_TRACE(testing::Message() << "reg " << std::hex << S.Reg << " word " << S.Word);
    M.Write(S.Reg, S.Word, Now += Ps_Per_Us);
    EXPECT_EQ(M.Src(), S.Src);
    EXPECT_EQ(M.Meter(), S.Meter);
    EXPECT_EQ(M.Drv(), S.Drv);
  }
}

// The card makes its timers' input trains anew only when a clock-tree
// setting changed. A card that remakes them after every write (as a change of
// the oscillator state does) must count the same: same counts, same outputs.
TEST(Meas_Card_Clock_Tree, Kept_Inputs_Count_As_Remade_Ones) {
  sim::Meas_Card Kept, Remade;
  plat::VTime Now = 0;
  auto Write = [&](int Reg, uint16_t W) {
    Now += 3 * Ps_Per_Us + 17;
    Kept.Write(Reg, W, Now);
    Remade.Write(Reg, W, Now);
    Remade.Set_Oscillator_Dead(false, Now);
  };
  auto Same = [&](const char* What) {
    SCOPED_TRACE(What);
    for (plat::VTime Dt : {plat::VTime(0), 5 * Ps_Per_Us, 700 * Ps_Per_Us, 3 * plat::Ps_Per_Ms}) {
      for (int C = 0; C < 3; ++C) {
        EXPECT_EQ(Kept.Timer().C[C].Count(Now + Dt), Remade.Timer().C[C].Count(Now + Dt)) << "counter " << C;
        EXPECT_EQ(Kept.Timer().C[C].Out(Now + Dt), Remade.Timer().C[C].Out(Now + Dt)) << "counter " << C;
      }
    }
    EXPECT_EQ(Kept.Sine_Hz(), Remade.Sine_Hz());
  };
  auto Program = [&](int N, int Mode, unsigned Count) {
    Write(3, static_cast<uint16_t>((N << 6) | (Mode << 1) | 0x30));
    Write(N, Count & 0xFF);
    Write(N, (Count >> 8) & 0xFF);
  };
  Write(0x1B, 0x8080);  // both halves: every port an output
  Program(0, 2, 49);
  Program(1, 3, 2);
  Program(2, 1, 272);
  // Src words (low half to 0x10, high half to 0x14): Osc 0x80, ClkSel 0x02,
  // Div 0x0C, Sinout 0x40, SynStart 0x4000, A/D channel 0x0F00.
  const struct {
    const char* What;
    int Reg;
    uint16_t Src;
  } Steps[] = {{"oscillator on", 0x10, 0x0080},     {"sine out", 0x10, 0x00C0},
               {"sync start", 0x14, 0x40C0},        {"channel only", 0x14, 0x45C0},
               {"sync stop", 0x14, 0x05C0},         {"sync start again", 0x14, 0x45C0},
               {"divider", 0x10, 0x00C8},           {"same word again", 0x10, 0x00C8},
               {"oscillator direct", 0x10, 0x00CA}, {"sync stop, direct", 0x14, 0x05CA},
               {"sine off", 0x10, 0x008A},          {"oscillator off", 0x10, 0x000A},
               {"all on", 0x18, 0x40CE}};
  for (const auto& St : Steps) {
    Write(St.Reg, St.Src);
    Same(St.What);
    // Latch and read-back commands between (as a gate status poll gives them).
    Write(3, 0xE8);
    Write(3, 0x40);
    Same(St.What);
    Now += 2 * plat::Ps_Per_Ms;
    Same(St.What);
  }
  Program(1, 2, 5);  // a new divider count with the tree as it is
  Same("counter 1 reloaded");
  Write(0x14, 0x00CE);
  Write(0x14, 0x40CE);
  Same("sync restarted after the reload");
}

TEST_F(Meas_Test, Trace_File_Lists_Every_Access) {
  tev_test::Temp_Dir D;
  std::string Path = D.File("ports.txt");
  ASSERT_TRUE(Tr_->Open_File(Path));
  ICT_Outp(0xFF1F, 0);
  Tr_->Close_File();
  std::string Text = tev_test::Read_File(Path);
  plat::VTime T = Tr_->Log()[0].Time / 1000;
  EXPECT_EQ(Text, std::to_string(T) + " W8 0x102 0xDF\n" + std::to_string(T + 1000) + " W8 0x173 0x0E\n" +
                      std::to_string(T + 2000) + " W8 0x173 0x0F\n");
}

}  // namespace

// The measurement timer test against the card's oscillator: 30 gates of a
// thirtieth of a second each take 1 s on a sound card; a card whose
// oscillator runs at 1/2.1 of its rate takes 2.1 s and fails.
struct Osc_Case {
  uint32_t Hz;
  int Result;
  const char* Text;
};
class Meas_Timer_Test : public ::testing::TestWithParam<Osc_Case> {};

TEST_P(Meas_Timer_Test, Thirty_Gates_Against_The_Io_Timer) {
  sim::Tester_Config C;
  C.Meas_Clock_Hz = GetParam().Hz;
  sim::Tester T(C);
  T.Install();
  // Start-up runs the same test among its checks.
  EXPECT_EQ(Init_Hard(1, 0), GetParam().Result);
  EXPECT_EQ(Test_Meas_Timer(40, 10), GetParam().Result);
  EXPECT_EQ(Diag_Text_At(40, 10), GetParam().Text);
}
INSTANTIATE_TEST_SUITE_P(Clocks, Meas_Timer_Test,
                         ::testing::Values(Osc_Case{6400000, 0, "Pass !"}, Osc_Case{6400000 * 10 / 11, 0, "Pass !"},
                                           Osc_Case{6400000 * 10 / 21, 1, "Too slow"}),
                         [](const auto& I) { return "Hz" + std::to_string(I.param.Hz); });

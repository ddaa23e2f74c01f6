/*
 * Checks the source side of the measurement card at three levels: the bit layout of the control
 * words, the DAC codes and levels behind a drive setting, and the counter divides behind sine
 * frequency and integration time. Calls go through the simulated ports, and results are compared
 * both in the driver's globals (Src, Drv, Meter, Port_S_Vol) and in the card's registers, so the
 * two must agree. The exact codes hold only with nominal tables, which is why the calibrating
 * start-up is avoided outside the sine table test.
 */
#include "hw/source.h"

#include <gtest/gtest.h>

#include <cmath>

#include "hw/calibration.h"
#include "hw/ict_bus.h"
#include "hw/start_up.h"
#include "hw_fixture.h"

using namespace hw_test;

namespace {

TEST(Control_Words, Fields_Sit_At_Their_Bits) {
  SRC S{};
  S.Func.Osc = 1;
  S.Func.Div = 3;
  S.Func.ADCSel = 0xD;
  S.Func.Discharg = 1;
  // Div 3 lands at bits 2-3 (0x000C) and ADCSel 0xD at bits 8-11 (0x0D00); the two flags fill bits
  // 7 and 15.
  EXPECT_EQ(S.Wfunc, 0x8D8C);
  METER M{};
  M.Func.VmeterP = 3;
  M.Func.VmeterN = 7;
  M.Func.Imscale = 5;
  M.Func.GuadSel = 2;
  // 7 | 3 << 3 | 5 << 8 | 2 << 13 = 0x451F, with VmeterN in the lowest bits.
  EXPECT_EQ(M.Wfunc, 0x451F);
  DRV D{};
  D.Func.SshortFS = 1;
  D.Func.IsenRef = 3;
  D.Func.Idrvout = 1;
  EXPECT_EQ(D.Wfunc, 0x5880);
  SW_DATA W{};
  W.Func.Pins = 0x123;
  W.Func.Mul_Uni = 1;
  W.Func.Sw = 1;
  EXPECT_EQ(W.Wfunc, 0xC123);
}

// Detect leaves the DAC zeros at 128; a full calibration would trim them to the card's offsets and
// shift the expected codes. It also clears the trace.
class Source_Test : public Hw_Test {
 protected:
  void SetUp() override { Detect(); }
  uint8_t Dac(int Reg) { return T_.Meas()->Dac(Reg); }
};

// The current range is the 3-bit field: only the low bits of the value count.
TEST_F(Source_Test, Set_Imscale_Writes_The_Low_Three_Bits_Of_The_Range) {
  const struct {
    int Scale, Field;
  } Cases[] = {{0, 0}, {5, 5}, {7, 7}, {8, 0}, {9, 1}, {-1, 7}};
  for (const auto& C : Cases) {
    Set_Imscale(C.Scale);
    EXPECT_EQ((T_.Meas()->Meter() >> 8) & 7, C.Field) << C.Scale;
  }
}

TEST_F(Source_Test, Set_Vol_Gain_Codes) {
  // Steps are (level + 48) / 97, here 1548 / 97 = 15, so the code is 128 + 15 and the return 15 *
  // 97.
  EXPECT_EQ(Set_Vol_Gain(6, 1500, 1), 1455);
  EXPECT_EQ(Dac(6), 143);
  EXPECT_EQ(Set_Vol_Gain(4, -1000, 1), -873);  // (-1000 + 48) / 97 truncates toward zero: -9
  EXPECT_EQ(Dac(4), 119);
  EXPECT_EQ(Set_Vol_Gain(7, 30000, 1), 255 * 97);  // clamped
  EXPECT_EQ(Dac(7), 255);
  // -205 steps: the return keeps -205 * 97 while the code stops at 0.
  EXPECT_EQ(Set_Vol_Gain(6, -20000, 1), -19885);
  EXPECT_EQ(Dac(6), 0);
  EXPECT_EQ(Set_Vol_Gain(6, 5, -1), 5);  // raw offset from the zero code
  EXPECT_EQ(Dac(6), 133);
  // Selector 4 puts all four DACs at their zero codes: 128 for registers 4 and 6, 0 for 5 and 7.
  EXPECT_EQ(Set_Vol_Gain(0, 0, 4), 0);
  EXPECT_EQ(Dac(4), 128);
  EXPECT_EQ(Dac(5), 0);
  EXPECT_EQ(Dac(6), 128);
  EXPECT_EQ(Dac(7), 0);
}

TEST_F(Source_Test, Set_Source_Default_Levels) {
  H_ATTR A{0, 0, 0, 0x11};
  Set_Source(A, -1, -1);
  // The global keeps the level asked for, not the 1455 that code 143 stands for.
  EXPECT_EQ(Port_S_Vol, 1500);
  EXPECT_EQ(Dac(6), 143);
  EXPECT_EQ(Port_I_Vol, 0);
  EXPECT_EQ(Drv.Func.SsenRef, 1);
  EXPECT_EQ(Drv.Func.IsenRef, 3);
  EXPECT_EQ(T_.Meas()->Drv(), Drv.Wfunc);
  EXPECT_EQ(T_.Meas()->Meter(), Meter.Wfunc);
  EXPECT_EQ(Meter.Func.VmPrAmp, 3);
  A.Mode = 0x15;
  Set_Source(A, -1, -1);
  EXPECT_EQ(Port_S_Vol, 1000);
  EXPECT_EQ(Dac(6), 138);
  // Constant current, both sides, range 9: I side at -1000, S range limited to 7.
  A = {9, 0, 0, 0x08};
  Set_Source(A, -1, -1);
  EXPECT_EQ(Port_I_Vol, -1000);
  EXPECT_EQ(Drv.Func.Sscale, 7);
  EXPECT_EQ(Drv.Func.Iscale, 1);
  EXPECT_EQ(Meter.Func.VmPrAmp, 1);
  // AC: the DC levels go to their zero codes, the amplitude to 3000.
  A = {1, 0, 0, 0x03};
  Set_Source(A, -1, -1);
  EXPECT_EQ(Port_S_ACV, 3000);
  EXPECT_EQ(Dac(7), 31);
  EXPECT_EQ(Dac(6), 128);
  // Off: nominal codes and every level unset.
  Set_Source(H_ATTR{0, 0, 0, 0}, 0, 0);
  // 0x7FFF marks an unset level, since 0 is a real one.
  EXPECT_EQ(Port_S_ACV, 0x7FFF);
  EXPECT_EQ(Port_S_Vol, 0x7FFF);
  EXPECT_EQ(Dac(7), 0);
}

TEST_F(Source_Test, Standard_Frequency_100kHz) {
  Set_Std_Freq(3);
  EXPECT_EQ(Src.Func.Div, 3);
  EXPECT_EQ(Src.Func.ClkSel, 1);
  EXPECT_EQ(Src.Func.Ang, 0);
  EXPECT_EQ(T_.Meas()->Src() & 0xFF, Src.Wfunc & 0xFF);
  EXPECT_EQ(T_.Meas()->Timer().C[0].Initial(), 1u);
  EXPECT_FLOAT_EQ(Sine_Freq, 100000);
  // Asking again changes nothing.
  Tr_->Clear();
  Set_Std_Freq(3);
  EXPECT_TRUE(Tr_->Log().empty());
}

TEST_F(Source_Test, Integration_Time_At_60_Hz) {
  Set_Std_Freq(-1);
  EXPECT_NEAR(Sine_Freq, 1020.4, 0.05);
  EXPECT_EQ(T_.Meas()->Timer().C[0].Initial(), 49u);
  EXPECT_EQ(T_.Meas()->Timer().C[1].Initial(), 2u);
  // 272 counts at 16 per sine period span 17 whole periods, 17 / 1020.4 = 0.01666 s.
  EXPECT_EQ(T_.Meas()->Timer().C[2].Initial(), 272u);
  EXPECT_EQ(T_.Meas()->Timer().C[2].Mode(), 1);
  EXPECT_NEAR(Sync_Int_Time, 0.01666, 0.00001);
  EXPECT_NEAR(Off_Times, 1.0, 0.001);
}

struct Sine_Case {
  int Mains, F_Idx;
  float Freq;
  unsigned Divide;
};

TEST(Sine_Freq, Standard_Table) {
  // Divides are whole numbers, so 60 Hz mains gets 50000 / 416 = 120.19 Hz rather than 120; the
  // 100 kHz row counts from 100000 instead.
  const Sine_Case Cases[] = {{0, 0, 120.19231f, 416}, {0, 1, 1020.4082f, 49}, {0, 2, 10000, 5}, {0, 3, 100000, 1},
                             {1, 0, 100, 500},        {1, 1, 1000, 50}};
  for (const auto& C : Cases) {
    // Each row needs its own start-up, because Init_Hard sets the mains frequency that selects the
    // table.
    sim::Tester T;
    T.Install();
    Init_Hard(1, C.Mains);
    EXPECT_NEAR(Set_Sine_Freq(0, C.F_Idx == 3 ? 3 : 2, C.F_Idx), C.Freq, 0.01) << C.Mains << " " << C.F_Idx;
    EXPECT_EQ(T.Meas()->Timer().C[0].Initial(), C.Divide);
    EXPECT_EQ(Freq_Idx, C.F_Idx);
  }
}

TEST_F(Source_Test, Sine_Freq_Below_1_Hz_Is_Refused) {
  Tr_->Clear();
  EXPECT_EQ(Set_Sine_Freq(0.5f, -1, -3), -1);
  // The index is stored even though the frequency is refused.
  EXPECT_EQ(Freq_Idx, -3);
  EXPECT_TRUE(Tr_->Log().empty());
  // A free frequency picks the closest points-per-cycle: 1024, 256 and 128
  // points give 3125 Hz, 64 points with divide 33 give 3030.3 Hz.
  EXPECT_NEAR(Set_Sine_Freq(3000, -1, -1), 3030.303, 0.01);
  EXPECT_EQ(Src.Func.Div, 3);
  EXPECT_EQ(T_.Meas()->Timer().C[0].Initial(), 33u);
}

TEST_F(Source_Test, Default_Calibration) {
  Default_GainOffset();
  // Line frequency times nominal unit times 0.0044, over the gain of 10 of record 3.
  EXPECT_NEAR(Sync[3].VmX.Unit[0], 60 * 152.59254737998597 * 0.0044 / 10, 1e-4);
  EXPECT_NEAR(VmHold[0].Unit[0], 457.7776, 1e-3);
  EXPECT_NEAR(VmHold[0].Unit[1], -457.7776, 1e-3);
  EXPECT_FLOAT_EQ(Im_DCR[8], 10000000);
  EXPECT_FLOAT_EQ(Wx[3][8], 1);
  EXPECT_FLOAT_EQ(Im_DCR[0], 0);  // range 0 untouched
}

TEST_F(Source_Test, Standard_Resistor_Words) {
  // The select word is active low: range 2 clears bit 2, range 8 wraps to bit 0, and 0 or an index
  // outside 1-8 selects none.
  const std::pair<int, uint16_t> Cases[] = {{0, 0xFFFF}, {2, 0xFFFB}, {7, 0xFF7F}, {8, 0xFFFE}, {9, 0xFFFF}, {-1, 0xFFFF}};
  for (auto [R, W] : Cases) {
    Set_Std_R(R);
    EXPECT_EQ(T_.Meas()->Std_R_Word(), W) << R;
  }
  Set_Std_R(2);
  EXPECT_EQ(T_.Meas()->Std_R_Selected(), 2);
}

}  // namespace

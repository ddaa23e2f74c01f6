// Exact tester-bus sequences of the start-up functions, read off the trace.
#include <gtest/gtest.h>

#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "hw/rest_state.h"
#include "hw/source.h"
#include "hw/start_up.h"
#include "hw_fixture.h"

using namespace hw_test;

namespace {

class Sequence_Test : public Hw_Test {
 protected:
  void SetUp() override { Detect(); }
  // (register, word) of the write cycles, -1 for a command without a data word.
  std::vector<std::pair<int, int>> Writes() {
    std::vector<std::pair<int, int>> R;
    for (const auto& C : Cycles())
      if (C.Write) R.push_back({C.Reg, C.Data ? C.Word : -1});
    return R;
  }
};

TEST_F(Sequence_Test, Measurement_Card_Detection) {
  ASSERT_EQ(Exist_Meas_Card(-1), 1);
  auto C = Cycles();
  ASSERT_EQ(C.size(), 5u);
  EXPECT_EQ(C[0].Reg, 0x1B);
  EXPECT_EQ(C[0].Word, 0x8080);
  EXPECT_EQ(C[1].Word, 0x5555);
  EXPECT_FALSE(C[2].Write);
  EXPECT_EQ(C[2].Reg, 0x18);
  EXPECT_EQ(C[3].Reg, 0x19);
  EXPECT_EQ(C[3].Word, 0xAAAA);
  EXPECT_FALSE(C[4].Write);
  EXPECT_EQ(C[4].Reg, 0x19);
  // 0xFFFF straight to the data port between the last write and the read.
  bool Seen = false;
  for (const auto& A : Tr_->Log()) Seen |= A.Write && A.Port == 0x100 && A.Width == 16 && A.Value == 0xFFFF;
  EXPECT_TRUE(Seen);
}

TEST_F(Sequence_Test, Resting_State) {
  Hard_Default_Sts();
  auto W = Writes();
  // Lamps to idle on the fixture 8255 port A.
  bool Lamp = false;
  for (const auto& A : Tr_->Log()) Lamp |= A.Write && A.Port == 0x110 && A.Value == 0x10;
  EXPECT_TRUE(Lamp);
  ASSERT_GE(W.size(), 10u);
  const int Regs[] = {0x1D, 0x10, 0x10, 0x14, 0x14, 0x16, 0x12, 0x15, 0x14};
  for (size_t I = 0; I < std::size(Regs); ++I) EXPECT_EQ(W[I].first, Regs[I]) << I;
  EXPECT_EQ(W[0].second, -1);  // track: command only
  // Ends with the source off: the DACs at their nominal codes.
  ASSERT_GE(W.size(), 4u);
  const std::pair<int, int> Tail[] = {{0x04, 128}, {0x06, 128}, {0x05, 0}, {0x07, 0}};
  for (size_t I = 0; I < 4; ++I) EXPECT_EQ(W[W.size() - 4 + I], Tail[I]);
  EXPECT_EQ(T_.Meas()->Meter() >> 13, 2);  // GuadSel
  EXPECT_EQ(T_.Meas()->Drv() & 0x8080, 0x8080);
  EXPECT_EQ(T_.Meas()->Src() & 0xC0C0, 0x8080);  // Osc and Discharg on, Sinout and SynStart off
}

TEST_F(Sequence_Test, Start_Up_Ends_In_Discharge_After_The_Standard_Resistor) {
  Init_Hard(1, 0);
  auto W = Writes();
  ASSERT_GE(W.size(), 5u);
  // ..., Set_Std_R(0), then Dischg_On: four I-bus group words and 0x33.
  const std::pair<int, int> Tail[] = {{0x1E, 0xFFFF}, {0x36, 0xD000}, {0x36, 0xD001}, {0x36, 0xD002},
                                      {0x36, 0xD003}, {0x33, 0x5000}};
  for (size_t I = 0; I < 6; ++I) EXPECT_EQ(W[W.size() - 6 + I], Tail[I]) << I;
}

class Beep_Test : public Hw_Test {
 protected:
  Beep_Test() : Hw_Test({0, true, true}) {}
};

TEST_F(Beep_Test, Amp_Beep_Always_Uses_The_First_Card) {
  Detect();
  size_t Second_Beeps = T_.Io(1)->Beeps().size();  // the 8255 check's pattern 0x40 beeps briefly
  IO_2nd = 1;
  Amp_Beep(450, 4);
  IO_2nd = 0;
  int On = 0, Off = 0;
  for (const auto& A : Tr_->Log()) {
    EXPECT_NE(A.Port, 0x193);
    On += A.Write && A.Port == 0x113 && A.Value == 0x0D;
    Off += A.Write && A.Port == 0x113 && A.Value == 0x0C;
  }
  EXPECT_EQ(On, 1);
  EXPECT_EQ(Off, 1);
  EXPECT_NEAR(T_.Io(0)->Beeps().back().Freq, 8000000.0 / 17777, 1e-9);
  EXPECT_EQ(T_.Io(1)->Beeps().size(), Second_Beeps);
}

}  // namespace

/*
 * Drives the switch-matrix routines on a simulated tester and checks both ends of the path: the
 * register words they send, read back through Cycles(), and the relays the simulator then holds
 * closed, read through Switches(). Matrix_Test runs Detect() before each test, while
 * User_Relay_Test calls it itself, on a tester set up with user-relay cards. Counts of cycles
 * cover what was logged since the last Tr_->Clear(), so a test that makes setup calls clears the
 * log before the call it measures.
 */
#include "hw/switch_matrix.h"

#include <gtest/gtest.h>

#include "hw/source.h"
#include "hw_fixture.h"

using namespace hw_test;
using sim::Sw_Bus;

namespace {

class Matrix_Test : public Hw_Test {
 protected:
  void SetUp() override { Detect(); }
};

// One Set_SW call and the cycle it must give. Pins count from 1 but the word carries them from 0,
// so Word is Op + Points - 1: 0x5000 with pin 300 gives 0x5000 + 0x12B = 0x512B.
struct Sw_Case {
  int Type, Op, Points;
  int Reg;        // -1: nothing goes to the switch cards
  uint16_t Word;
};

TEST_F(Matrix_Test, Set_SW_Words) {
  const Sw_Case Cases[] = {
      {0xF4, 0x8000, 1, 0x34, 0x8000},   {0xF6, 0, 65, 0x36, 0x0040},      {0xF1, 0x8000, 1024, 0x31, 0x83FF},
      {0xF4, 0xA000, 7, 0x34, 0xA006},   {0xF6, 0x5000, 300, 0x36, 0x512B}, {0xF1, 0x8000, 0, -1, 0},
      {0xF4, 0x8000, -1, -1, 0},         {0xF6, 0, -5, -1, 0},
  };
  for (const auto& C : Cases) {
    Tr_->Clear();
    Set_SW(C.Type, C.Op, C.Points);
    auto Cy = Cycles();
    SCOPED_TRACE(testing::Message() << std::hex << C.Type << " " << C.Op << " " << std::dec << C.Points);
    if (C.Reg < 0) {
      EXPECT_TRUE(Cy.empty());
      continue;
    }
    // Must abort on a wrong count, since the checks below index Cy[0].
    ASSERT_EQ(Cy.size(), 1u);
    EXPECT_EQ(Cy[0].Reg, C.Reg);
    EXPECT_TRUE(Cy[0].Data);
    EXPECT_EQ(Cy[0].Word, C.Word);
  }
}

// Type 0xF4 drives bit 0x0080 of Drv.Wfunc and 0xF6 bit 0x8000. An op other than exactly 0x8000
// clears the bit, even 0x8001.
TEST_F(Matrix_Test, Pin_0_Is_The_Short_Switch_Closed_Only_By_0x8000) {
  Drv.Wfunc = 0;
  Set_SW(0xF4, 0x8000, 0);
  EXPECT_EQ(Drv.Wfunc, 0x0080);
  auto Cy = Cycles();
  ASSERT_EQ(Cy.size(), 1u);
  EXPECT_EQ(Cy[0].Reg, 0x12);  // Drv low byte, not a switch card
  EXPECT_EQ(T_.Meas()->Drv() & 0xFF, 0x80);
  Set_SW(0xF4, 0xA000, 0);
  EXPECT_EQ(Drv.Wfunc, 0);
  Set_SW(0xF6, 0x8000, 0);
  EXPECT_EQ(Drv.Wfunc, 0x8000);
  // The log still holds the earlier 0xF4 calls, so a single write here shows that they did not
  // touch 0x16.
  EXPECT_EQ(Writes_To(Cycles(), 0x16).size(), 1u);
  EXPECT_EQ(T_.Meas()->Drv() >> 8, 0x80);
  Set_SW(0xF6, 0x8001, 0);
  EXPECT_EQ(Drv.Wfunc, 0);
  EXPECT_EQ(T_.Switches().Count(Sw_Bus::S), 0u);
}

// A bus command adds 0x5000 and the group number to the op: 0xA000 becomes 0xF000 to 0xF003. Type
// 0xF1 takes two groups, 0xF6 four.
TEST_F(Matrix_Test, Whole_Bus_Commands) {
  Set_1SW_Type(0xF1, 0);
  auto Cy = Cycles();
  ASSERT_EQ(Cy.size(), 2u);
  EXPECT_EQ(Cy[0].Word, 0x5000);
  EXPECT_EQ(Cy[1].Word, 0x5001);
  Tr_->Clear();
  Set_1SW_Type(0xF6, 0xA000);
  Cy = Cycles();
  ASSERT_EQ(Cy.size(), 4u);
  for (int I = 0; I < 4; ++I) {
    EXPECT_EQ(Cy[I].Reg, 0x36);
    EXPECT_EQ(Cy[I].Word, 0xF000 + I);
  }
  // Every pin on the I bus in open/short mode.
  EXPECT_EQ(T_.Switches().Count(Sw_Bus::I), 1024u);
  EXPECT_TRUE(T_.Switches().Os_Mode(Sw_Bus::I, 1023));
}

TEST_F(Matrix_Test, Reset_SW_Issues_20_Writes_And_Opens_Every_Relay) {
  Set_SW(0xF4, 0x8000, 5);
  Set_SW(0xF1, 0x8000, 900);
  Set_SW(0xF4, 0x8000, 0);  // the short switch stays
  Tr_->Clear();
  Reset_SW(0x2000);
  auto Cy = Cycles();
  ASSERT_EQ(Cy.size(), 20u);
  const int Regs[] = {0x34, 0x36, 0x30, 0x32, 0x31};
  // K runs on across the registers: four of them with 4 groups and 0x31 with 2 make 18 words,
  // leaving indexes 18 and 19 for the closing 0x7000 words.
  size_t K = 0;
  for (int R : Regs)
    for (int G = 0; G < (R == 0x31 ? 2 : 4); ++G, ++K) {
      EXPECT_EQ(Cy[K].Reg, R);
      EXPECT_EQ(Cy[K].Word, 0x5000 + G);
    }
  EXPECT_EQ(Cy[18].Reg, 0x34);
  EXPECT_EQ(Cy[18].Word, 0x7000);
  EXPECT_EQ(Cy[19].Reg, 0x36);
  EXPECT_EQ(Cy[19].Word, 0x7000);
  for (auto B : {Sw_Bus::S, Sw_Bus::I, Sw_Bus::G, Sw_Bus::F0, Sw_Bus::F2}) EXPECT_EQ(T_.Switches().Count(B), 0u);
  // The short switch is a driver bit, not a matrix relay, so the reset leaves it closed.
  EXPECT_TRUE(Drv.Func.SshortFS);
}

// Both directions end with a 0x5000 word, and the register alone tells them apart: 0x33 for on,
// 0x32 for off.
TEST_F(Matrix_Test, Discharge_State) {
  Dischg_On();
  auto Cy = Cycles();
  ASSERT_EQ(Cy.size(), 5u);
  EXPECT_EQ(Cy[4].Reg, 0x33);
  EXPECT_EQ(Cy[4].Word, 0x5000);
  EXPECT_EQ(T_.Switches().Count(Sw_Bus::I), 1024u);
  EXPECT_TRUE(T_.Switches().Discharge());
  Tr_->Clear();
  Dischg_Off();
  Cy = Cycles();
  ASSERT_EQ(Cy.size(), 5u);
  EXPECT_EQ(Cy[4].Reg, 0x32);
  EXPECT_EQ(Cy[4].Word, 0x5000);
  EXPECT_EQ(T_.Switches().Count(Sw_Bus::I), 0u);
  EXPECT_FALSE(T_.Switches().Discharge());
}

TEST_F(Matrix_Test, Single_Pins_And_The_End_Of_Measurement_Release) {
  Dischg_Off();
  Set_SW(0xF4, 0x8000, 17);
  Set_SW(0xF6, 0x8000, 700);
  EXPECT_TRUE(T_.Switches().Closed(Sw_Bus::S, 16));
  EXPECT_TRUE(T_.Switches().Closed(Sw_Bus::I, 699));
  // The sum proves that no other pin on either bus closed along with these two.
  EXPECT_EQ(T_.Switches().Count(Sw_Bus::S) + T_.Switches().Count(Sw_Bus::I), 2u);
  Set_SW(0xF6, 0, 700);
  EXPECT_FALSE(T_.Switches().Closed(Sw_Bus::I, 699));
  Set_SW(0xF6, 0x8000, 700);
  // The all-board group words sent for Pin1 and Pin2 release their buses.
  Set_SW(0xF4, 0x5000, 17);
  Set_SW(0xF6, 0x5000, 700);
  EXPECT_EQ(T_.Switches().Count(Sw_Bus::S), 0u);
  EXPECT_EQ(T_.Switches().Count(Sw_Bus::I), 0u);
}

class User_Relay_Test : public Hw_Test {
 protected:
  User_Relay_Test() : Hw_Test({0, false, true, 2}) {}
};

TEST_F(User_Relay_Test, G_Words_From_The_Slot_On_Reach_The_User_Relay_Cards) {
  Detect();
  // Relay 3 of the first user-relay card (slot 2 = card 1, position 32 + 3).
  ICT_Outp(0xF1, (1 * 64 + 3) | 0xE020);
  // Card 1 starts at 64, and 0x20 adds the offset of 32: 64 + 32 + 3 = 99, sent as 0xE063.
  EXPECT_TRUE(T_.Switches().User_Relay(3));
  // The matrix has only card 0 now; G bus pins on card 1 do not exist.
  EXPECT_EQ(T_.Switches().Count(sim::Sw_Bus::G), 0u);
  Reset_SW(0);  // the all-board words leave the user relays alone
  EXPECT_TRUE(T_.Switches().User_Relay(3));
  ICT_Outp(0xF1, (1 * 64 + 3) | 0x6020);
  EXPECT_FALSE(T_.Switches().User_Relay(3));
  // Discharge reaches only the fitted matrix card.
  Dischg_On();
  // One matrix card carries 64 pins, against the 1024 that discharge closes in Matrix_Test.
  EXPECT_EQ(T_.Switches().Count(sim::Sw_Bus::I), 64u);
}

}  // namespace

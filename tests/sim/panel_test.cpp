#include "sim/panel.h"

#include <gtest/gtest.h>

#include "platform/port_io.h"
#include "platform/vclock.h"
#include "sim/hw_setup.h"
#include "support/test_env.h"

namespace {

using sim::Panel_Action;

const char* Board_Text = "* two resistors\n.points 4\n.slot 3\nR1 1 2 1k\nR2 3 4 2k\n.end\n";

TEST(Panel, Keys_Work_The_Fixture_And_Buttons) {
  sim::Tester T({0, true, true});
  T.Install();
  EXPECT_EQ(sim::Panel_Key(T, sim::Key_F11), Panel_Action::Done);
  EXPECT_TRUE(T.Panel(0).Inputs() & sim::In_Start);
  plat::V_Advance(T.Panel(0).Travel);
  EXPECT_TRUE(T.Panel(0).Micro_Switch());
  EXPECT_FALSE(T.Panel(0).Inputs() & sim::In_Start);  // released after its 100 ms
  EXPECT_EQ(sim::Panel_Key(T, sim::Key_Shift_F11), Panel_Action::Done);
  EXPECT_FALSE(T.Panel(0).Micro_Switch());
  const std::pair<int, uint8_t> Buttons[] = {
      {sim::Key_Ctrl_F11, sim::In_Release}, {sim::Key_F12, sim::In_Print}, {sim::Key_Shift_F12, sim::In_Redo}};
  for (auto [Key, Mask] : Buttons) {
    EXPECT_EQ(sim::Panel_Key(T, Key), Panel_Action::Done);
    EXPECT_EQ(T.Panel(0).Inputs(), Mask);
    plat::V_Advance(200 * plat::Ps_Per_Ms);
  }
  EXPECT_EQ(sim::Panel_Key(T, sim::Key_Alt_F12), Panel_Action::Done);
  EXPECT_TRUE(T.Panel(1).Micro_Switch());
  EXPECT_FALSE(T.Panel(0).Micro_Switch());
  EXPECT_EQ(sim::Panel_Key(T, sim::Key_Ctrl_F12), Panel_Action::Open_Line);
  EXPECT_EQ(sim::Panel_Key(T, -59), Panel_Action::Not_Panel);  // F1 belongs to the program
  EXPECT_EQ(sim::Panel_Key(T, 'a'), Panel_Action::Not_Panel);
}

TEST(Panel, Commands_Change_The_Board_And_Probe) {
  tev_test::Temp_Dir D;
  tev_test::Write_File(D.File("b.cir"), Board_Text);
  sim::Tester T;
  EXPECT_EQ(sim::Panel_Command(T, "fault open:R1"), "no board in the fixture");
  EXPECT_EQ(sim::Panel_Command(T, "board " + D.File("b.cir")), "board: * two resistors");
  EXPECT_EQ(T.Switches().Slot(), 3);  // the board's .slot
  EXPECT_EQ(sim::Panel_Command(T, "fault open:R1"), "fault added: open:R1");
  EXPECT_EQ(sim::Panel_Command(T, "fault open:R9"), "no such part: open:R9");
  EXPECT_EQ(sim::Panel_Command(T, "faults"), "open:R1");
  EXPECT_EQ(T.Board_In_Group(1).Find("r1"), nullptr);
  EXPECT_EQ(sim::Panel_Command(T, "unfault open:R1"), "fault removed: open:R1");
  EXPECT_NE(T.Board_In_Group(1).Find("r1"), nullptr);
  EXPECT_EQ(sim::Panel_Command(T, "probe 12"), "probe on point 12");
  EXPECT_EQ(T.Probe(), 12);
  EXPECT_EQ(sim::Panel_Command(T, "probe 2000"), "probe needs a point 1-1024");
  EXPECT_EQ(sim::Panel_Command(T, "probe off"), "probe lifted");
  EXPECT_EQ(T.Probe(), 0);
  EXPECT_EQ(sim::Panel_Command(T, "close 2"), "no second station");
  EXPECT_EQ(sim::Panel_Command(T, "close"), "fixture closed");
  EXPECT_EQ(T.Status_Line(), "Fix1: closed lamps: | Board: * two resistors | Probe: -");
  EXPECT_EQ(sim::Panel_Command(T, "board"), "fixture empty");
  EXPECT_EQ(T.Loaded_Board(), nullptr);
  EXPECT_EQ(T.Switches().Slot(), 0);
  EXPECT_EQ(sim::Panel_Command(T, "board /nonexistent.cir"), "cannot open /nonexistent.cir");
}

TEST(Hw_Setup, Simulated_Tester_With_Board_Faults_And_Trace) {
  tev_test::Temp_Dir D;
  tev_test::Write_File(D.File("b.cir"), Board_Text);
  sim::Hw_Options O;
  O.Board = D.File("b.cir");
  O.Faults = {"G1:value:R2=3k"};
  O.Trace_File = D.File("trace.txt");
  std::string Err;
  {
    auto S = sim::Open_Hardware(O, &Err);
    ASSERT_TRUE(S) << Err;
    ASSERT_NE(S->Sim(), nullptr);
    EXPECT_EQ(plat::Get_Port_IO(), S->Trace());
    EXPECT_DOUBLE_EQ(S->Sim()->Board_In_Group(1).Find("r2")->Value, 3000);
    plat::Outp(0x102, 0xFF);
  }
  EXPECT_EQ(plat::Get_Port_IO(), nullptr);
  EXPECT_EQ(tev_test::Read_File(D.File("trace.txt")), "0 W8 0x102 0xFF\n");
  O.Faults = {"open:Q7"};
  EXPECT_FALSE(sim::Open_Hardware(O, &Err));
  EXPECT_EQ(Err, "no such part: open:Q7");
  O.Mode = "pci";
  EXPECT_FALSE(sim::Open_Hardware(O, &Err));
}

}  // namespace

/*
 * Drives the simulated tester's operator panel in two ways, through key codes and through typed
 * command lines, and checks both the reply and the state left behind in the tester. Key presses
 * act on the stations' panels, whose switches and buttons follow the virtual clock, so the clock
 * is advanced by hand between checks. Command lines run one after another on a single tester, and
 * each expected answer depends on the commands before it. One test works the switch cards
 * directly, to fix the stuck relay rules that the relay commands build on.
 */
#include "sim/panel.h"

#include <gtest/gtest.h>

#include "platform/port_io.h"
#include "platform/vclock.h"
#include "sim/tester.h"
#include "support/test_env.h"

namespace {

using sim::Panel_Action;

const char* Board_Text = "* two resistors\n.points 4\n.slot 3\nR1 1 2 1k\nR2 3 4 2k\n.end\n";

TEST(Panel, Keys_Work_The_Fixture_And_Buttons) {
  sim::Tester T({0, true, true});
  T.Install();
  EXPECT_EQ(sim::Panel_Key(T, sim::Key_F11), Panel_Action::Done);
  EXPECT_TRUE(T.Panel(0).Inputs() & sim::In_Start);
  // F11 starts the closing and presses start at once, but the micro switch is checked only after
  // the full travel time. That one step also has to outlast the button press for the next check to
  // hold.
  plat::V_Advance(T.Panel(0).Travel);
  EXPECT_TRUE(T.Panel(0).Micro_Switch());
  EXPECT_FALSE(T.Panel(0).Inputs() & sim::In_Start);  // released after its 100 ms
  EXPECT_EQ(sim::Panel_Key(T, sim::Key_Shift_F11), Panel_Action::Done);
  EXPECT_FALSE(T.Panel(0).Micro_Switch());
  const std::pair<int, uint8_t> Buttons[] = {
      {sim::Key_Ctrl_F11, sim::In_Release}, {sim::Key_F12, sim::In_Print}, {sim::Key_Shift_F12, sim::In_Redo}};
  for (auto [Key, Mask] : Buttons) {
    EXPECT_EQ(sim::Panel_Key(T, Key), Panel_Action::Done);
    // Compares the whole input byte, not one bit, so a button still held from the previous round
    // would fail here. The 200 ms step below lets each press run out first.
    EXPECT_EQ(T.Panel(0).Inputs(), Mask);
    plat::V_Advance(200 * plat::Ps_Per_Ms);
  }
  EXPECT_EQ(sim::Panel_Key(T, sim::Key_Alt_F12), Panel_Action::Done);
  EXPECT_TRUE(T.Panel(1).Micro_Switch());
  // Station 0 has stayed open since Shift-F11, so this shows that the key moved the other station
  // alone.
  EXPECT_FALSE(T.Panel(0).Micro_Switch());
  EXPECT_EQ(sim::Panel_Key(T, sim::Key_Ctrl_F12), Panel_Action::Open_Line);
  EXPECT_EQ(sim::Panel_Key(T, -59), Panel_Action::Not_Panel);  // F1 belongs to the program
  EXPECT_EQ(sim::Panel_Key(T, 'a'), Panel_Action::Not_Panel);
}

TEST(Panel, Commands_Change_The_Board_And_Probe) {
  tev_test::Temp_Dir D;
  tev_test::Write_File(D.File("b.cir"), Board_Text);
  sim::Tester T;
  // Must come before the board command, since a fault needs a loaded board to act on.
  EXPECT_EQ(sim::Panel_Command(T, "fault open:R1"), "no board in the fixture");
  EXPECT_EQ(sim::Panel_Command(T, "board " + D.File("b.cir")), "board: * two resistors");
  EXPECT_EQ(T.Switches().Slot(), 3);  // the board's .slot
  EXPECT_EQ(sim::Panel_Command(T, "fault open:R1"), "fault added: open:R1");
  EXPECT_EQ(sim::Panel_Command(T, "fault open:R9"), "no such part: open:R9");
  EXPECT_EQ(sim::Panel_Command(T, "faults"), "open:R1");
  EXPECT_EQ(T.Board_In_Group(1).Find("r1"), nullptr);
  EXPECT_EQ(sim::Panel_Command(T, "unfault open:R1"), "fault removed: open:R1");
  // Finding the part again under the same lower-case name shows that the earlier null came from
  // the fault and not from the spelling.
  EXPECT_NE(T.Board_In_Group(1).Find("r1"), nullptr);
  EXPECT_EQ(sim::Panel_Command(T, "probe 12"), "probe on point 12");
  EXPECT_EQ(T.Probe(), 12);
  EXPECT_EQ(sim::Panel_Command(T, "probe 2"), "probe on point 2");  // a point, not station 2
  EXPECT_EQ(T.Probe(), 2);
  EXPECT_EQ(sim::Panel_Command(T, "probe 2000"), "probe needs a point 1-1024");
  EXPECT_EQ(sim::Panel_Command(T, "probe off"), "probe lifted");
  EXPECT_EQ(T.Probe(), 0);
  EXPECT_EQ(sim::Panel_Command(T, "close 2"), "no second station");
  EXPECT_EQ(sim::Panel_Command(T, "close"), "fixture closed");
  // Sums up the commands so far: the fixture was closed, the board is still loaded and the probe
  // was lifted.
  EXPECT_EQ(T.Status_Line(), "Fix1: closed lamps: | Board: * two resistors | Probe: -");
  EXPECT_EQ(sim::Panel_Command(T, "board"), "fixture empty");
  EXPECT_EQ(T.Loaded_Board(), nullptr);
  EXPECT_EQ(T.Switches().Slot(), 0);
  EXPECT_EQ(sim::Panel_Command(T, "board /nonexistent.cir"), "cannot open /nonexistent.cir");
}

TEST(Switch_Cards, A_Stuck_Relay_Ignores_Commands_Until_Freed) {
  sim::Switch_Cards Sw;
  Sw.Stick(sim::Sw_Bus::S, 4, true);
  Sw.Write(0x34, 0x5000);  // every S relay off, all boards
  EXPECT_TRUE(Sw.Closed(sim::Sw_Bus::S, 4));
  Sw.Stick(sim::Sw_Bus::G, 9, false);
  // The command cannot close the stuck relay, yet it is remembered: relay 9 closes once it is
  // freed below.
  Sw.Write(0x31, 0x8000 | 9);
  EXPECT_FALSE(Sw.Closed(sim::Sw_Bus::G, 9));
  EXPECT_TRUE(Sw.Stuck(sim::Sw_Bus::G, 9));
  // Freed, each takes what was last commanded.
  Sw.Unstick_All();
  EXPECT_FALSE(Sw.Closed(sim::Sw_Bus::S, 4));
  EXPECT_TRUE(Sw.Closed(sim::Sw_Bus::G, 9));
  EXPECT_FALSE(Sw.Stuck(sim::Sw_Bus::G, 9));
}

TEST(Panel, Relay_Commands_Stick_And_Free_Matrix_Relays) {
  sim::Tester T;
  const std::pair<const char*, const char*> Lines[] = {
      {"relay S 5 open", "S relay 5 stuck open"},
      {"relay G:7:closed", "G relay 7 stuck closed"},
      {"relay", "stuck: S 5 open, G 7 closed"},
      {"relay X 5 open", "relay fault \"X 5 open\": the bus is S, I, G, F0 or F2"},
      {"relay S 0 open", "relay fault \"S 0 open\": the point is 1-1024"},
      {"relay S 5 half", "relay fault \"S 5 half\": the relay is stuck open or closed"},
      {"relay S 5", "relay fault \"S 5\": write BUS POINT open|closed, e.g. S:5:open"},
      {"relay S 5 free", "S relay 5 free"},
      {"relay", "stuck: G 7 closed"},
      {"relay clear", "every relay free"},
      {"relay", "no stuck relays"},
  };
  // The four refused lines must leave the list alone: once S 5 is freed, the next listing shows G
  // 7 and nothing else.
  for (auto [Line, Answer] : Lines) {
    EXPECT_EQ(sim::Panel_Command(T, Line), Answer) << Line;
    // Converted to std::string because comparing the two char pointers would compare addresses,
    // not text.
    if (std::string(Line) == "relay G:7:closed") {
      EXPECT_TRUE(T.Switches().Closed(sim::Sw_Bus::G, 6));  // point 7 is relay 6 of the card
      EXPECT_NE(T.Status_Line().find("2 relay(s) stuck"), std::string::npos);
    }
  }
  // Once freed, the relay drops open, as no bus command ever closed it.
  EXPECT_FALSE(T.Switches().Closed(sim::Sw_Bus::G, 6));
}

TEST(Panel, A_Bad_Board_File_Names_The_File_And_Line) {
  tev_test::Temp_Dir D;
  tev_test::Write_File(D.File("bad.cir"), "* bad\nR1 1 2 1k\nX9 1 2 3\n");
  sim::Tester T;
  std::string Answer = sim::Panel_Command(T, "board " + D.File("bad.cir"));
  EXPECT_EQ(Answer.rfind(D.File("bad.cir") + ": line 3: ", 0), 0u) << Answer;
  EXPECT_EQ(T.Loaded_Board(), nullptr);
}

}  // namespace

namespace {

// Help names every command of the panel line, one group a line that fits a
// reply box over the 80-column page; other lines say what they are.
TEST(Panel, Help_Lists_Every_Command_In_Short_Lines) {
  sim::Tester T;
  const std::string Help = sim::Panel_Command(T, "help");
  EXPECT_EQ(Help, sim::Help_Text());
  for (const char* Cmd : {"board", "fault", "unfault", "faults", "probe", "close", "open", "start", "release",
                          "print", "redo", "stick", "unstick", "relay", "relay clear", "turn", "help"})
    EXPECT_NE(Help.find(Cmd), std::string::npos) << Cmd;
  std::size_t Lines = 0;
  for (std::size_t P = 0; P <= Help.size(); ++Lines) {
    // The last line has no newline to find, so the end of the text bounds it. For "ab\ncd", P goes
    // 0, 3, 6 and the loop stops with two lines counted.
    std::size_t E = std::min(Help.find('\n', P), Help.size());
    EXPECT_LE(E - P, 72u) << Help.substr(P, E - P);
    P = E + 1;
  }
  EXPECT_GT(Lines, 5u);
  EXPECT_EQ(sim::Panel_Command(T, "frobnicate 3"), "unknown command \"frobnicate\" (help: the commands)");
  EXPECT_EQ(sim::Panel_Command(T, "   "), "");
}

}  // namespace

// The diagnostics menu run through the program: the card self-tests, the
// switch sub-menu, calibration, press adjustment, the panel buttons and the
// printer test, on the simulated tester.
#include <algorithm>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/diag_commands.h"
#include "app/menu_bar.h"
#include "app/screen_text.h"
#include "hw/calibration.h"
#include "hw/ict_bus.h"
#include "hw/start_up.h"
#include "model/program.h"
#include "platform/key_poll.h"
#include "platform/port_io.h"
#include "platform/printer_port.h"
#include "platform/vclock.h"
#include "report/pin_map.h"
#include "shell_fixture.h"
#include "ui/keyboard.h"
#include "ui/printer.h"
#include "ui/video.h"

namespace app_test {
namespace {

struct Shown {
  int Col, Row;
  const char* Text;
};

class Diag : public Shell {
 protected:
  void SetUp() override {
    Shell::SetUp();
    Key_Seams();
  }
  // The keyboard seams of the hardware waits, as the program installs them.
  static void Key_Seams() {
    plat::Set_Key_Scan(Scan_Char);
    plat::Set_Key_Wait(Get_Char);
  }
  // The tester with these options instead of the plain one, with the key
  // seams (which a fresh start clears).
  void Reopen(const backend::Hw_Options& O) {
    Hw_.reset();
    std::string Err;
    Hw_ = backend::Open_Hardware(O, &Err);
    ASSERT_TRUE(Hw_) << Err;
    Key_Seams();
  }
  static backend::Hw_Options Demo_Board() {
    backend::Hw_Options O;
    O.Board = std::string(TEV_SOURCE_DIR) + "/data/DEMO.CIR";
    return O;
  }
  static void Expect_Shown(const std::vector<Shown>& Want) {
    for (const auto& W : Want) {
      const std::string S(W.Text);
      EXPECT_EQ(Text(W.Col, W.Row, static_cast<int>(S.size())), S) << W.Col << "," << W.Row;
    }
  }
  // The sign shown at a pin of the pin map of the switch windows.
  static int Map_Sign(int Pin) { return Pin_Sign(2, 1, Pin, -1); }
  // Runs Action at virtual time now + Ms, at the program's next port access.
  void After(int Ms, std::function<void()> Action) {
    Sim()->At(plat::V_Now() + Ms * plat::Ps_Per_Ms, std::move(Action));
  }
};

// Result columns of the two self-test windows.
const std::vector<Shown> Io_Pass = {
    {25, 9, "Test 1st I/O Card ."}, {25, 11, "Test ICT 8255 : "}, {41, 11, "Pass !"},
    {25, 13, "Test FIX 8255 : "},    {41, 13, "Pass !"},           {25, 15, "Test I/O 8254 : "},
    {41, 15, "Pass !"},
};
const std::vector<Shown> Meas_Pass = {
    {37, 6, "Test Parallel I/O  :"},  {60, 6, "Pass !"},  {37, 8, "Test Measure Timer :"}, {60, 8, "Pass !"},
    {37, 10, "Test A/D Convert   :"}, {60, 10, "Pass !"}, {39, 11, "Offset : "},           {57, 13, "   Pass !"},
    {37, 15, "Test DC  Method    :"}, {60, 15, "Pass !"}, {60, 16, "Pass !"},              {60, 17, "Pass !"},
    {60, 18, "Pass !"},               {60, 19, "Pass !"},
};

TEST_F(Diag, The_Card_Self_Tests_Pass_From_The_Menu_And_Keep_It_Open) {
  Start();
  struct Case {
    char Hot;
    const std::vector<Shown>* Want;
  } const Cases[] = {{'I', &Io_Pass}, {'M', &Meas_Pass}};
  Keys({K_ALT_D});
  for (const auto& C : Cases) {
    Keys({C.Hot, K_ENTER});
    Then([&C] {
      Expect_Shown(*C.Want);
      EXPECT_EQ(Text(0, 24, 20), std::string(Cmt_Msg(7)).substr(0, 20));
    });
    Keys({K_SPACE});
    Then([] {
      EXPECT_FALSE(Screen_Has("Pass !")) << "the window is closed";
      EXPECT_NE(Menu_Bar[5].Frame.Mem_Ptr, nullptr) << "the menu stays open";
    });
  }
  Keys({K_ESC, K_ALT_X, 'Y'});
  Main_Loop();
}

TEST_F(Diag, A_Missing_Measurement_Card_Is_Reported_At_Start_And_Fails_In_The_Menu) {
  backend::Hw_Options O;
  O.Meas_Card = false;
  Reopen(O);
  Then([] { Expect_Shown({{37, 6, "Measure card is not found !"}}); });
  Keys({K_SPACE});
  Start();
  Keys({K_ALT_D, 'M', K_ENTER});
  Then([] { Expect_Shown({{37, 6, "Test Parallel I/O  :"}, {60, 6, "Fail !"}}); });
  Keys({K_SPACE});
  // The switch tests and calibration need the card: comment entry 9.
  Keys({'S', K_ENTER, 'S', K_ENTER});
  Then([] { EXPECT_EQ(Text(0, 24, 20), std::string(Cmt_Msg(9)).substr(0, 20)); });
  Keys({K_SPACE, K_ESC, K_ESC, K_ALT_X, 'Y'});
  Main_Loop();
}

TEST_F(Diag, Reset_Hardware_Closes_The_Menu_When_The_Cards_Pass) {
  Start();
  EXPECT_EQ(Reset_Hardware(&Menu_Bar[5], 0), K_ESC);
  Sim()->Card()->Errors().Adc_Offset = 1000;  // the converter check fails
  Keys({K_SPACE});                              // the failed detection waits for a key
  EXPECT_EQ(Reset_Hardware(&Menu_Bar[5], 0), 0);
}

TEST_F(Diag, Calibration_Measures_The_Tables_Again) {
  Start();
  for (auto& H : VmHold) H.Unit[0] = H.Unit[1] = 1;
  EXPECT_EQ(Calibration(&Menu_Bar[5], 4), K_ESC);
  // The voltage hold channel inverts: its units are negative.
  EXPECT_NEAR(-VmHold[1].Unit[0], Nominal_Unit, Nominal_Unit * 0.04);
  EXPECT_NEAR(-VmHold[3].Unit[0], Nominal_Unit / 10, Nominal_Unit * 0.004);
  EXPECT_EQ(Text(0, 24, 14), "Calibrating...");
}

TEST_F(Diag, The_Switch_Test_Marks_Every_Point_Of_The_Board) {
  Reopen(Demo_Board());
  Start({"DEMO.ICT"});
  ASSERT_EQ(::Setup.Brd.Points, 64);
  Keys({K_ALT_D, 'S', K_ENTER});
  Then([] {
    EXPECT_TRUE(Screen_Has("Reset all relays"));
    EXPECT_TRUE(Screen_Has("Switch test"));
  });
  Keys({'S', K_ENTER});
  Then([] {
    EXPECT_TRUE(Screen_Has("\xAE Switch Test \xAF"));
    for (int Pin = 1; Pin <= 64; ++Pin) EXPECT_EQ(Map_Sign(Pin), 'O') << Pin;
    EXPECT_EQ(Text(0, 24, 20), std::string(Cmt_Msg(7)).substr(0, 20));
  });
  Keys({K_SPACE});
  Then([] { EXPECT_FALSE(Screen_Has("\xAE Switch Test \xAF")); });
  Keys({K_ESC, K_ESC, K_ALT_X, 'Y'});
  Main_Loop();
}

TEST_F(Diag, Press_Adjustment_Shows_Its_Comment_Until_Esc) {
  Start();
  Keys({K_ALT_D, 'P', K_ENTER});
  Then([] {
    const std::string C = Cmt_Msg(15);
    EXPECT_EQ(Text(12, 11, static_cast<int>(C.size())), C);
  });
  Keys({'x', K_ESC});  // only Esc ends it
  Then([] {
    EXPECT_FALSE(Screen_Has(Cmt_Msg(15)));
    EXPECT_EQ(Menu_Bar[5].Frame.Mem_Ptr, nullptr) << "the command closes the menu";
  });
  Keys({K_ALT_X, 'Y'});
  Main_Loop();
}

TEST_F(Diag, The_Panel_Test_Lights_The_Cell_Of_A_Pressed_Button) {
  Start();
  int Left = 0, Top = 0;
  Keys({K_ALT_D, 'W'});
  plat::Kbd_Put_Action([] {});
  Then([&] {
    Left = Menu_Bar[5].Frame.St_X - 38;
    Top = Menu_Bar[5].Frame.St_Y + 3;
    Sim()->Press(sim::Button::Print, 0, 50 * plat::Ps_Per_Ms);
    After(20, [&] {
      EXPECT_TRUE(Screen_Has("CONTROL PANEL 1 PUSHBUTTOM SWITCH TEST"));
      EXPECT_FALSE(Screen_Has("CONTROL PANEL 2"));
      EXPECT_EQ(At(Left + 12, Top + 2), 0x71) << "Print";
      for (int K : {0, 2, 3, 4}) EXPECT_EQ(At(Left + 2 + 10 * K, Top + 2), 0x1F) << K;
      EXPECT_EQ(Text(Left + 12, Top + 2, 7), " Print ");
      After(60, [&] {
        EXPECT_EQ(At(Left + 12, Top + 2), 0x1F) << "released";
        Keys({K_ESC});
        Then([] { EXPECT_FALSE(Screen_Has("PUSHBUTTOM")); });
        Keys({K_ALT_X, 'Y'});
      });
    });
  });
  Keys({K_ENTER});
  Main_Loop();
}

TEST_F(Diag, The_Panel_Windows_Stay_On_The_Screen_Below_A_Menu_Far_Left) {
  Start();
  MENU M = Menu_Bar[5];
  M.Frame.St_X = 10;  // 38 columns left of it is off the screen
  const int Top = M.Frame.St_Y + 3;
  After(5, [Top] {
    EXPECT_EQ(Text(2, Top + 2, 7), "Release");
    EXPECT_EQ(Ch(0, Top + 2), 0xBA);
    EXPECT_EQ(Ch(51, Top + 2), 0xBA);
    Keys({K_ESC});
  });
  EXPECT_EQ(Buttom_Test(&M, 6), 0);
  EXPECT_FALSE(Screen_Has("PUSHBUTTOM"));
}

// Passes the accesses on and notes the card whose panel input was read last,
// up to the end-of-test press word (3) written to the second card.
struct Panel_Reads : plat::Port_IO {
  plat::Port_IO* Next = nullptr;
  int Last = -1;
  bool Ended = false;
  uint8_t In8(uint16_t Port) override {
    if (!Ended && Port == Io2_Ctrl) Last = 1;
    else if (!Ended && Port == Fix_In) Last = 0;
    return Next->In8(Port);
  }
  uint16_t In16(uint16_t Port) override { return Next->In16(Port); }
  void Out8(uint16_t Port, uint8_t Value) override {
    if (Port == Io2_8255 + 3 && Value == 3) Ended = true;
    Next->Out8(Port, Value);
  }
  void Out16(uint16_t Port, uint16_t Value) override { Next->Out16(Port, Value); }
};

TEST_F(Diag, The_Panel_Test_Of_Two_Cards_Leaves_The_Card_Read_Last_Selected) {
  backend::Hw_Options O;
  O.Second_Io = true;
  Reopen(O);
  Start();
  ASSERT_EQ(IO_Flag, 1);
  // Esc after different times (the first passes begin after the bell of the
  // comment) ends on either card.
  std::vector<int> Seen;
  for (int Ms = 200; Ms < 1200; Ms += 37) {
    Panel_Reads R;
    R.Next = plat::Get_Port_IO();
    plat::Set_Port_IO(&R);
    After(Ms, [] { Keys({K_ESC}); });
    EXPECT_EQ(Buttom_Test(&Menu_Bar[5], 6), 0);
    plat::Set_Port_IO(R.Next);
    ASSERT_NE(R.Last, -1) << Ms;
    EXPECT_EQ(IO_2nd, R.Last) << "Esc after " << Ms << " ms";
    Seen.push_back(R.Last);
  }
  EXPECT_NE(std::count(Seen.begin(), Seen.end(), 1), 0) << "no run ended on the second card";
  EXPECT_NE(std::count(Seen.begin(), Seen.end(), 0), 0) << "no run ended on the first card";
}

TEST_F(Diag, The_Printer_Test_Prints_Every_Character_And_The_Trailer) {
  Start();
  ::Setup.Sys.Feed_No = 3;
  EXPECT_EQ(Printer_Test(&Menu_Bar[5], 7), 0);
  const std::string Out = tev_test::Read_File("PRINTER.OUT");
  std::string Chars;
  for (int C = 33; C <= 232; ++C) Chars += static_cast<char>(C);
  const size_t At_Chars = Out.find(Chars);
  ASSERT_NE(At_Chars, std::string::npos);
  EXPECT_EQ(Out.rfind("\x1B"
                      "4",
                      At_Chars),
            At_Chars - 2);
  EXPECT_EQ(Out.substr(At_Chars + Chars.size(), 4), "\x1B"
                                                    "5\n\n");
  EXPECT_EQ(Out.substr(Out.size() - 5), "t\n\n\n\n") << "three feeds after the closing lines";
  EXPECT_EQ(Conout, Std_Out());
}

TEST_F(Diag, The_Printer_Test_Off_Line_Prints_Nothing) {
  Start();
  plat::Set_Printer_Online(false);
  Keys({'N'});  // do not retry
  EXPECT_EQ(Printer_Test(&Menu_Bar[5], 7), 1);
  EXPECT_FALSE(tev_test::File_Exists("PRINTER.OUT"));
}

TEST_F(Diag, A_Stuck_Relay_Marks_Its_Point_In_The_Switch_Test) {
  backend::Hw_Options O = Demo_Board();
  O.Stuck_Relays = {sim::Stuck_Relay{sim::Sw_Bus::S, 5, false}, sim::Stuck_Relay{sim::Sw_Bus::G, 20, true}};
  Reopen(O);
  Start({"DEMO.ICT"});
  Keys({K_ALT_D, 'S', K_ENTER, 'S', K_ENTER});
  Then([] {
    for (int Pin = 1; Pin <= 32; ++Pin) EXPECT_EQ(Map_Sign(Pin), Pin == 5 || Pin == 20 ? 'X' : 'O') << Pin;
  });
  Keys({K_SPACE, K_ESC, K_ESC, K_ALT_X, 'Y'});
  Main_Loop();
}

TEST_F(Diag, Slow_Card_Timers_Fail_At_Start_And_In_The_Menu) {
  struct Case {
    uint32_t Io_Hz, Meas_Hz;
    char Hot;
    Shown Want;
  } const Cases[] = {
      {7000000, 6400000, 'I', {41, 15, "Too Slow"}},  // 20 ticks for the I/O card's second
      {8000000, 3047619, 'M', {60, 8, "Too slow"}},   // 30 gates in 2.1 s
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Hot);
    EXPECT_TRUE(Pending_Checks().empty()) << "a check of the case before was never reached";
    Fresh();
    backend::Hw_Options O;
    O.Io_Clock_Hz = C.Io_Hz;
    O.Meas_Clock_Hz = C.Meas_Hz;
    Reopen(O);
    Then([&C] { Expect_Shown({C.Want}); });
    Keys({K_SPACE});
    Start();
    Keys({K_ALT_D, C.Hot, K_ENTER});
    Then([&C] { Expect_Shown({C.Want}); });
    Keys({K_SPACE, K_ESC, K_ALT_X, 'Y'});
    Main_Loop();
  }
}

// The measurement timer's 30 gates follow the mains frequency: at 60 Hz they
// take 2.1 s, too slow, from 3047619 Hz down, at 50 Hz from about 3000000 Hz
// (the clocks the README gives).
TEST_F(Diag, The_Measurement_Timer_Edge_Depends_On_The_Mains_Frequency) {
  struct Case {
    float Mains;
    uint32_t Meas_Hz;
    const char* Want;
  } const Cases[] = {
      {60, 3200000, "Pass !"}, {60, 3047619, "Too slow"}, {60, 3000000, "Too slow"},
      {50, 3047619, "Pass !"}, {50, 3000000, "Too slow"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Mains) + " Hz, " + std::to_string(C.Meas_Hz));
    Fresh();
    backend::Hw_Options O;
    O.Meas_Clock_Hz = C.Meas_Hz;
    Reopen(O);
    Keys({K_SPACE, K_SPACE});  // for start-up self-tests that fail on the slow clock
    Start();
    ::Setup.Sys.Freq = C.Mains == 50 ? 1 : 0;  // the system setup's line frequency
    Init_Hard(1, ::Setup.Sys.Freq);
    while (plat::Kbd_Pending()) Get_Char();
    bool Checked = false;
    Then([&] {
      Expect_Shown({{60, 8, C.Want}});
      Checked = true;
    });
    Keys({K_SPACE});
    Diag_Measure(&Menu_Bar[5], 2);
    EXPECT_TRUE(Checked);
  }
}

TEST_F(Diag, Pin_Finding_Stars_The_Points_Of_The_Probed_Net) {
  Reopen(Demo_Board());
  Start({"DEMO.ICT"});
  Sim()->Close_Fixture();  // the board on the nails
  Keys({K_F9});
  Then([this] {
    Sim()->Set_Probe(40);  // the winding of L3 (0.5 ohm) joins points 40 and 41
    After(30, [this] {
      EXPECT_TRUE(Screen_Has("\xAE Pin Finding \xAF"));
      EXPECT_EQ(Row_Text(23), std::string(80, ' ')) << "no function keys under the window";
      for (int Pin = 1; Pin <= 64; ++Pin) EXPECT_EQ(Map_Sign(Pin), Pin == 40 || Pin == 41 ? '*' : '.') << Pin;
      EXPECT_EQ(Text(10, 20, 13), "Current Pin :");
      EXPECT_EQ(Text(24, 20, 12), "40   41     ");
      Sim()->Set_Probe(3);
      After(30, [] {
        EXPECT_EQ(Map_Sign(3), '*');
        EXPECT_EQ(Text(24, 20, 12), "3           ");
        Keys({K_ESC});
        Then([] { EXPECT_FALSE(Screen_Has("Pin Finding")); });
        Keys({K_ALT_X, 'Y'});
      });
    });
  });
  Main_Loop();
}

// The comment of pin finding names only what works there: Esc and the probe
// (Enter and the digits pick a pin only in the editor's pin field).
TEST_F(Diag, Pin_Finding_Promises_No_Keys_It_Does_Not_Take) {
  Start();
  const std::string C = Cmt_Msg(18);
  EXPECT_NE(C.find("Esc"), std::string::npos) << C;
  EXPECT_EQ(C.find("Enter"), std::string::npos) << C;
  EXPECT_EQ(C.find_first_of("123456789"), std::string::npos) << C;
}

// A command run from the menu does not keep the menu's key help on row 23.
TEST_F(Diag, The_Menu_Key_Help_Leaves_Row_23_While_A_Diagnostic_Runs) {
  Reopen(Demo_Board());
  Start({"DEMO.ICT"});
  const std::string Menu_Help = Help_Msg(0);
  ASSERT_FALSE(Menu_Help.empty());
  Keys({K_ALT_D});
  Then([&] { EXPECT_EQ(Row_Text(23).substr(0, Menu_Help.size()), Menu_Help) << "the menu shows it"; });
  Keys({'I', K_ENTER});
  Then([&] {
    EXPECT_TRUE(Screen_Has("Test 1st I/O Card ."));
    EXPECT_EQ(Row_Text(23), std::string(80, ' '));
  });
  Keys({K_SPACE});
  Then([&] { EXPECT_EQ(Row_Text(23).substr(0, Menu_Help.size()), Menu_Help) << "back in the menu"; });
  Keys({'S', K_ENTER, 'P', K_ENTER});
  Then([this] {
    After(10, [] {
      EXPECT_TRUE(Screen_Has("\xAE Pin Finding \xAF"));
      EXPECT_EQ(Row_Text(23), std::string(80, ' '));
      Keys({K_ESC, K_ESC, K_ESC, K_ALT_X, 'Y'});
    });
  });
  Main_Loop();
}

}  // namespace
}  // namespace app_test

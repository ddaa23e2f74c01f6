// The tester backend of tev32 and ictool: the simulated tester with its board,
// faults and trace, the simulator options of the command line, and the port
// backend given back when the session ends.
#include "backend/hw_setup.h"

#include <gtest/gtest.h>

#include "platform/port_io.h"
#include "support/test_env.h"

namespace {

// R2 is 2k across points 3 and 4 here, so the 3000 read back in the first test can only come from
// the injected fault.
const char* Board_Text = "* two resistors\n.points 4\n.slot 3\nR1 1 2 1k\nR2 3 4 2k\n.end\n";

TEST(Hw_Setup, Simulated_Tester_With_Board_Faults_And_Trace) {
  tev_test::Temp_Dir D;
  tev_test::Write_File(D.File("b.cir"), Board_Text);
  backend::Hw_Options O;
  O.Board = D.File("b.cir");
  O.Faults = {"G1:value:R2=3k"};
  O.Trace_File = D.File("trace.txt");
  std::string Err;
  {
    // The inner block ends the session before the checks after it: the port backend must be null
    // again, and the trace file is read only once its owner is gone.
    auto S = backend::Open_Hardware(O, &Err);
    ASSERT_TRUE(S) << Err;
    ASSERT_NE(S->Sim(), nullptr);
    EXPECT_EQ(plat::Get_Port_IO(), S->Trace());
    EXPECT_DOUBLE_EQ(S->Sim()->Board_In_Group(1).Find("r2")->Value, 3000);
    // This single byte write is the whole expected trace: "0 W8 0x102 0xFF" and a newline.
    plat::Outp(0x102, 0xFF);
  }
  EXPECT_EQ(plat::Get_Port_IO(), nullptr);
  EXPECT_EQ(tev_test::Read_File(D.File("trace.txt")), "0 W8 0x102 0xFF\n");
  // Board and trace file stay as they were, so the unknown part Q7 is what makes this opening
  // fail.
  O.Faults = {"open:Q7"};
  EXPECT_FALSE(backend::Open_Hardware(O, &Err));
  EXPECT_EQ(Err, "no such part: open:Q7");
  O.Mode = "pci";
  EXPECT_FALSE(backend::Open_Hardware(O, &Err));
}

TEST(Hw_Setup, Simulator_Options_Make_A_Faulty_Tester) {
  backend::Hw_Options O;
  std::string Err;
  const std::pair<const char*, const char*> Good[] = {
      {"--sim-relay", "S:5:open"}, {"--sim-relay", "I:9:closed"}, {"--sim-io-clock", "7000000"},
      {"--sim-meas-clock", "3000000"}, {"--no-meas-card", ""}, {"--sim-slot", "4"}};
  // The options add up in one O, which is opened at the end of the test.
  for (auto [K, V] : Good) EXPECT_TRUE(backend::Apply_Sim_Option(K, V, &O, &Err)) << K << " " << Err;
  const std::pair<const char*, const char*> Bad[] = {{"--sim-relay", "S:5"},      {"--sim-io-clock", "fast"},
                                                     {"--sim-meas-clock", "0"},   {"--sim-slot", "17"},
                                                     {"--sim-nothing", "1"}};
  for (auto [K, V] : Bad) {
    // Emptied each time, so that a message left by the previous option cannot satisfy the check.
    Err.clear();
    EXPECT_FALSE(backend::Apply_Sim_Option(K, V, &O, &Err)) << K;
    EXPECT_FALSE(Err.empty()) << K;
  }
  bool Value = false;
  EXPECT_TRUE(backend::Is_Sim_Option("--sim-relay", &Value));
  EXPECT_TRUE(Value);
  EXPECT_TRUE(backend::Is_Sim_Option("--no-meas-card", &Value));
  EXPECT_FALSE(Value);
  EXPECT_FALSE(backend::Is_Sim_Option("--board", &Value));
  auto S = backend::Open_Hardware(O, &Err);
  ASSERT_TRUE(S) << Err;
  sim::Tester& T = *S->Sim();
  EXPECT_EQ(T.Meas(), nullptr);
  EXPECT_EQ(T.Config().Io_Clock_Hz, 7000000u);
  EXPECT_EQ(T.Config().Meas_Clock_Hz, 3000000u);
  EXPECT_EQ(T.Switches().Slot(), 4);
  // The rejected "S:5" has left no third entry.
  ASSERT_EQ(T.Stuck_Relays().size(), 2u);
  // Relay numbers count from 1 in the option and from 0 here: S:5 is index 4, I:9 is index 8.
  EXPECT_TRUE(T.Switches().Stuck(sim::Sw_Bus::S, 4));
  EXPECT_TRUE(T.Switches().Closed(sim::Sw_Bus::I, 8));
}

}  // namespace

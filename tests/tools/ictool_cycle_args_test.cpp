// The command lines of ictool learn and ictool test: what is taken, and what
// is refused as a usage error (exit 1) before anything is read or run.
#include <gtest/gtest.h>

#include "ictool/commands.h"

namespace {

TEST(Ictool_Cycle_Args, Learn_And_Test_Options_Are_Taken) {
  // P.ICT stands between options, so it must land in Pos and not be taken as a second value of
  // --board; the repeated --fault must add to the list in the order given.
  Ictool_Options O = Parse_Ictool_Args({"learn", "--board", "B.CIR", "P.ICT", "-o", "OUT.ICT", "--os-only", "--fault",
                                        "open:R1", "--fault", "nail:3", "--seed", "123456789012345678"});
  EXPECT_EQ(O.Error, "");
  EXPECT_EQ(O.Pos, std::vector<std::string>{"P.ICT"});
  EXPECT_EQ(O.Cycle.Board, "B.CIR");
  EXPECT_EQ(O.Cycle.Out, "OUT.ICT");
  EXPECT_TRUE(O.Cycle.Os_Only);
  EXPECT_EQ(O.Cycle.Faults, (std::vector<std::string>{"open:R1", "nail:3"}));
  EXPECT_TRUE(O.Cycle.Has_Seed);
  // Eighteen digits are more than a double holds exactly (2^53 is about 9.0e15), so a seed parsed
  // through floating point would come out changed here.
  EXPECT_EQ(O.Cycle.Seed, 123456789012345678ull);
  EXPECT_EQ(O.Cycle.Retry, -1) << "no --retry: the setting stays";

  O = Parse_Ictool_Args({"test", "--board", "B.CIR", "P.ICT", "--retry", "0"});
  EXPECT_EQ(O.Error, "");
  // An explicit 0 has to stay distinct from the -1 of a missing --retry, or a run could not switch
  // retries off.
  EXPECT_EQ(O.Cycle.Retry, 0);
  EXPECT_FALSE(O.Cycle.Has_Seed);
  EXPECT_TRUE(O.Cycle.Out.empty()) << "learn saves in place without -o";
  EXPECT_EQ(Parse_Ictool_Args({"test", "--retry", "3"}).Cycle.Retry, 3);
  EXPECT_EQ(Parse_Ictool_Args({"test", "--seed", "0"}).Cycle.Seed, 0u);
}

// Each line goes through Ictool_Main as a whole. Exit 1 matters: input that cannot be read gives
// 2, so a 1 shows that the arguments were refused first.
TEST(Ictool_Cycle_Args, Bad_Command_Lines_Are_Usage_Errors) {
  struct Case {
    std::vector<std::string> Args;
    const char* Says;
  };
  // The numbers sit just past the limits: --retry 3 is taken above and 4 is refused here; a seed
  // of 18 digits is taken and one of 19 is not, although it would still fit in 64 bits.
  const Case Cases[] = {
      {{"test", "--board", "B.CIR", "P.ICT", "--retry", "4"}, "--retry needs a number from 0 to 3, not 4"},
      {{"test", "--board", "B.CIR", "P.ICT", "--retry", "-1"}, "--retry needs a number from 0 to 3, not -1"},
      {{"test", "--board", "B.CIR", "P.ICT", "--seed", "x"}, "--seed needs a whole number, not x"},
      {{"test", "--board", "B.CIR", "P.ICT", "--seed", "1234567890123456789"}, "--seed needs a whole number"},
      {{"learn", "--board", "B.CIR", "P.ICT", "-o"}, "-o needs a value"},
      {{"learn", "--board", "B.CIR", "P.ICT", "--retry", "1"}, "learn takes no --retry (options of test)"},
      {{"test", "--board", "B.CIR", "P.ICT", "-o", "X.ICT"}, "test takes no -o (options of learn, gen)"},
      {{"test", "--board", "B.CIR", "P.ICT", "--os-only"}, "test takes no --os-only (options of learn)"},
      {{"test", "--board", "B.CIR", "P.ICT", "--group", "2"}, "test takes no --group (options of measure)"},
      {{"measure", "--board", "B.CIR", "P.ICT", "--seed", "2"}, "measure takes no --seed (options of learn, test)"},
      {{"dump", "P.ICT", "--fault", "open:R1"}, "dump takes no --fault"},
      {{"learn", "--board", "B.CIR", "P.ICT", "--frob"}, "unknown option --frob"},
      {{"learn", "P.ICT"}, "usage"},
      {{"test", "--board", "B.CIR"}, "usage"},
      {{"test", "--board", "B.CIR", "A.ICT", "B.ICT"}, "usage"},
  };
  for (const Case& C : Cases) {
    std::string Out, Err;
    EXPECT_EQ(Ictool_Main(C.Args, &Out, &Err), 1) << C.Says;
    EXPECT_TRUE(Out.empty()) << Out;
    // Says is looked for anywhere in the error text, so an entry may give only the start of a
    // message or the single word usage.
    EXPECT_NE(Err.find(C.Says), std::string::npos) << Err;
  }
}

}  // namespace

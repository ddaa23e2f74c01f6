/*
 * Feeds argument lists to the command-line parser and compares the fields of the COMMAND_LINE it
 * returns: switches, font, program, long options, and the backend's options gathered in Sim. Each
 * list begins with the program's own name, as argv does, so the real arguments start at index 1.
 * Parse hands the parser the backend's own test for its options; the last test calls the parser
 * directly, first with no such test and then with one of its own. Refused input shows up as text
 * in Error, so rewording a message there breaks the tests that look for it.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "backend/hw_setup.h"
#include "platform/clock.h"

namespace {

// The command line as tev32 reads it: the backend's options pass through.
COMMAND_LINE Parse(const std::vector<std::string>& Argv) { return Parse_Command_Line(Argv, backend::Is_Sim_Option); }

}  // namespace

TEST(Command_Line, Arguments_Of_The_Program) {
  struct Case {
    std::vector<std::string> Args;
    bool Help, Mono;
    const char* Font;
    const char* Program;
  };
  // An empty Font or Program means none was given. In the /m row the second font replaces the
  // first and comes back in upper case: a.fon, then b.FON, gives B.FON. An unknown switch such as
  // /X does not end the scan, since the /M after it still counts.
  const Case Cases[] = {
      {{}, false, false, "", ""},
      {{"/h"}, true, false, "", ""},
      {{"/?"}, true, false, "", ""},
      {{"/m", "a.fon", "b.FON", "demo.ict"}, false, true, "B.FON", "demo.ict"},  // the program as typed
      {{"demo.ict", "/H"}, false, false, "", "demo.ict"},   // scanning stops at the program
      {{"demo.ict", "x.fon"}, false, false, "", "demo.ict"},
      {{"/X", "/M", "/M"}, false, true, "", ""},            // after /M, "/M" is just another argument
      {{"/M", "/H"}, true, true, "", ""},
      {{"c:\\ict\\board.ict"}, false, false, "", "c:\\ict\\board.ict"},
      {{"readme.txt"}, false, false, "", ""},
  };
  for (const auto& C : Cases) {
    std::vector<std::string> Argv{"tev32"};
    Argv.insert(Argv.end(), C.Args.begin(), C.Args.end());
    COMMAND_LINE L = Parse(Argv);
    // The empty row has no element 1, hence the size check before the label is taken.
    std::string What = Argv.size() > 1 ? Argv[1] : "(none)";
    EXPECT_EQ(L.Help, C.Help) << What;
    EXPECT_EQ(L.Mono, C.Mono) << What;
    EXPECT_EQ(L.Font, C.Font) << What;
    EXPECT_EQ(L.Program, C.Program) << What;
  }
}

TEST(Command_Line, Long_Options_Anywhere) {
  // Long options are still read after the program name, where /H no longer is. The value may be
  // the next argument or follow an equals sign.
  COMMAND_LINE L = Parse({"tev32", "demo.ict", "--board", "demo.cir", "--hw=ports", "/H"});
  EXPECT_EQ(L.Program, "demo.ict");
  EXPECT_FALSE(L.Help);  // still after the program
  EXPECT_EQ(L.Board, "demo.cir");
  EXPECT_EQ(L.Hw, "ports");
  EXPECT_TRUE(L.Error.empty());
  EXPECT_FALSE(Parse({"tev32", "--board"}).Error.empty());
  EXPECT_FALSE(Parse({"tev32", "--colour"}).Error.empty());
  EXPECT_TRUE(Parse({"tev32", "--help"}).Long_Help);
}

TEST(Command_Line, Find_Ext) {
  // Case is ignored and only the end of the last path component counts: a .FON in a directory name
  // does not match, nor does a bare FON without its dot.
  EXPECT_TRUE(Find_Ext("C:\\X\\USA.fon", ".FON"));
  EXPECT_FALSE(Find_Ext("C:\\X.FON\\USA", ".FON"));
  EXPECT_FALSE(Find_Ext("FON", ".FON"));
  EXPECT_TRUE(Find_Ext("/tmp/a.b/demo.ict", ".ICT"));
}

TEST(Command_Line, Simulator_Options_Are_Kept_In_Order) {
  COMMAND_LINE L = Parse(
      {"tev32", "--sim-relay", "S:5:open", "--no-meas-card", "--sim-io-clock=7000000", "demo.ict", "--sim-relay"});
  using P = std::pair<std::string, std::string>;
  // Both spellings of a value give the same kind of pair, and a flag gets an empty value. The last
  // --sim-relay has nothing after it, so it sets Error and adds no pair, while what was read
  // before it stays.
  EXPECT_EQ(L.Sim, (std::vector<P>{{"--sim-relay", "S:5:open"}, {"--no-meas-card", ""}, {"--sim-io-clock", "7000000"}}));
  EXPECT_EQ(L.Program, "demo.ict");
  EXPECT_EQ(L.Error, "--sim-relay needs a value");
}

TEST(Command_Line, Malformed_Long_Options_Are_Refused_With_Their_Name) {
  struct Case {
    std::vector<std::string> Args;
    const char* Error;  // a part of the message
  };
  // The date 2026-02-30 has the right form but names no real day, and TTY fails because the values
  // of --ui are matched by case.
  const Case Cases[] = {
      {{"--speed", "abc"}, "--speed takes full"},
      {{"--speed=2x"}, "--speed takes full"},
      {{"--speed="}, "--speed takes full"},
      {{"--speed", "-1"}, "--speed takes full"},
      {{"--speed", "nan"}, "--speed takes full"},
      {{"--speed", "inf"}, "--speed takes full"},
      {{"--speed", "0.0"}, "--speed takes full"},  // 0 only as itself
      {{"--ui", "xyz"}, "--ui takes tty or headless, not \"xyz\""},
      {{"--ui=TTY"}, "--ui takes tty or headless"},
      {{"--hw", "isa"}, "--hw takes sim or ports"},
      {{"--board="}, "--board needs a file name"},
      {{"--today", "2026-02-30"}, "--today takes a date YYYY-MM-DD, not \"2026-02-30\""},
      {{"--today", "22.12.2026"}, "--today takes a date"},
      {{"--today"}, "--today needs a value"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--no-meas-card=1"}, "--no-meas-card takes no value"},
      {{"--colour"}, "unknown option --colour"},
      {{"demo.ict", "--speed", "fast", "--ui", "xyz"}, "--speed takes full"},  // the first one is named
  };
  for (const auto& C : Cases) {
    std::vector<std::string> Argv{"tev32"};
    Argv.insert(Argv.end(), C.Args.begin(), C.Args.end());
    COMMAND_LINE L = Parse(Argv);
    EXPECT_NE(L.Error.find(C.Error), std::string::npos) << Argv[1] << ": " << L.Error;
  }
}

TEST(Command_Line, Well_Formed_Long_Options_Are_Taken) {
  COMMAND_LINE L = Parse({"tev32", "--speed", "0.5", "--ui=headless", "--hw", "ports", "--today",
                                       "2031-03-07", "--board=x.cir", "--no-meas-card"});
  EXPECT_EQ(L.Error, "");
  EXPECT_EQ(L.Speed, "0.5");
  EXPECT_EQ(L.Speed_Factor, 0.5);
  EXPECT_EQ(L.Ui, "headless");
  EXPECT_EQ(L.Hw, "ports");
  EXPECT_EQ(L.Board, "x.cir");
  EXPECT_EQ(L.Today, "2031-03-07");
  // The expected time comes from the platform's own date parser, which must succeed first, or T
  // would still be 0.
  std::time_t T = 0;
  ASSERT_TRUE(plat::Parse_Date("2031-03-07", &T));
  EXPECT_EQ(L.Today_T, T);
  // A factor of 0 stands for full speed, so "full" and "0" agree; the null row leaves --speed out
  // and expects 1.
  const struct {
    const char* Text;
    double Factor;
  } Speeds[] = {{"full", 0}, {"0", 0}, {"1", 1}, {"2", 2}, {"10", 10}, {nullptr, 1}};
  for (const auto& S : Speeds) {
    const COMMAND_LINE P = S.Text ? Parse({"tev32", "--speed", S.Text}) : Parse({"tev32"});
    EXPECT_EQ(P.Error, "") << S.Text;
    EXPECT_EQ(P.Speed_Factor, S.Factor) << (S.Text ? S.Text : "no --speed: real time");
  }
  EXPECT_TRUE(Parse({"tev32"}).Today.empty()) << "without --today the system's date";
}

TEST(Command_Line, Long_Help_Lists_The_Original_Usage_And_Every_Long_Option) {
  const std::string Help = LONG_USAGE_TEXT;
  // A reverse search from position 0 can match only at the very start, which makes this a prefix
  // check.
  EXPECT_EQ(Help.rfind(USAGE_TEXT, 0), 0u) << "the original usage comes first";
  for (const char* Option : {"--help", "--board FILE", "--hw sim|ports", "--ui tty|headless", "--speed N|full",
                             "--today YYYY-MM-DD", "--sim-relay", "--sim-io-clock", "--sim-meas-clock", "--sim-slot",
                             "--no-meas-card"})
    EXPECT_NE(Help.find(Option), std::string::npos) << Option;
}

TEST(Command_Line, Only_The_Callers_Options_Pass_Through) {
  // The command line itself knows no backend option: without a pass-through
  // each is unknown; with one, exactly the keys it names come through.
  EXPECT_EQ(Parse_Command_Line({"tev32", "--no-meas-card"}).Error, "unknown option --no-meas-card");
  EXPECT_TRUE(Parse_Command_Line({"tev32", "--no-meas-card"}).Sim.empty());
  // The callback answers whether a key belongs to the caller, and reports through Takes_Value
  // whether an argument goes with it.
  auto Own = [](const std::string& Key, bool* Takes_Value) {
    *Takes_Value = Key == "--x-value";
    return Key == "--x-value" || Key == "--x-flag";
  };
  COMMAND_LINE L = Parse_Command_Line({"tev32", "--x-flag", "--x-value", "7", "--sim-slot", "4"}, Own);
  using P = std::pair<std::string, std::string>;
  // The 7 is taken as the value of --x-value, not as an argument by itself. Own does not name
  // --sim-slot, so that key is refused although the long help lists it.
  EXPECT_EQ(L.Sim, (std::vector<P>{{"--x-flag", ""}, {"--x-value", "7"}}));
  EXPECT_EQ(L.Error, "unknown option --sim-slot");
}

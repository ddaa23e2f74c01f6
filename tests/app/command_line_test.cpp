#include "app/command_line.h"

#include <gtest/gtest.h>

TEST(Command_Line, Arguments_Of_The_Program) {
  struct Case {
    std::vector<std::string> Args;
    bool Help, Mono;
    const char* Font;
    const char* Program;
  };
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
    COMMAND_LINE L = Parse_Command_Line(Argv);
    std::string What = Argv.size() > 1 ? Argv[1] : "(none)";
    EXPECT_EQ(L.Help, C.Help) << What;
    EXPECT_EQ(L.Mono, C.Mono) << What;
    EXPECT_EQ(L.Font, C.Font) << What;
    EXPECT_EQ(L.Program, C.Program) << What;
  }
}

TEST(Command_Line, Long_Options_Anywhere) {
  COMMAND_LINE L = Parse_Command_Line({"tev32", "demo.ict", "--board", "demo.cir", "--hw=ports", "/H"});
  EXPECT_EQ(L.Program, "demo.ict");
  EXPECT_FALSE(L.Help);  // still after the program
  EXPECT_EQ(L.Board, "demo.cir");
  EXPECT_EQ(L.Hw, "ports");
  EXPECT_TRUE(L.Error.empty());
  EXPECT_FALSE(Parse_Command_Line({"tev32", "--board"}).Error.empty());
  EXPECT_FALSE(Parse_Command_Line({"tev32", "--colour"}).Error.empty());
  EXPECT_TRUE(Parse_Command_Line({"tev32", "--help"}).Long_Help);
}

TEST(Command_Line, Find_Ext) {
  EXPECT_TRUE(Find_Ext("C:\\X\\USA.fon", ".FON"));
  EXPECT_FALSE(Find_Ext("C:\\X.FON\\USA", ".FON"));
  EXPECT_FALSE(Find_Ext("FON", ".FON"));
  EXPECT_TRUE(Find_Ext("/tmp/a.b/demo.ict", ".ICT"));
}

TEST(Command_Line, Simulator_Options_Are_Kept_In_Order) {
  COMMAND_LINE L = Parse_Command_Line(
      {"tev32", "--sim-relay", "S:5:open", "--no-meas-card", "--sim-io-clock=7000000", "demo.ict", "--sim-relay"});
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(L.Sim, (std::vector<P>{{"--sim-relay", "S:5:open"}, {"--no-meas-card", ""}, {"--sim-io-clock", "7000000"}}));
  EXPECT_EQ(L.Program, "demo.ict");
  EXPECT_EQ(L.Error, "--sim-relay needs a value");
}

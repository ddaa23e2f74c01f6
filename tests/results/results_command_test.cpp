// ictool results: its exports, and the command lines and files it cannot
// use, each with a clear reason and nothing changed.
#include <gtest/gtest.h>

#include <filesystem>

#include "ictool/commands.h"
#include "results/store.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

struct Tool_Out {
  int Rc;
  std::string Out, Err;
};
// Calls Ictool_Main inside the test process, with the command name put in front, so both output
// texts and the return code can be compared directly. Args is taken by value because the insert
// changes it.
Tool_Out Results(std::vector<std::string> Args) {
  Args.insert(Args.begin(), "results");
  Tool_Out R;
  R.Rc = Ictool_Main(Args, &R.Out, &R.Err);
  return R;
}

// Stores a passing board N0 and a failing board N1, one second apart. Group is left at its
// default, which shows as 1 in the CSV.
void Two_Records(const std::string& Url) {
  std::string Err;
  auto Db = results::Open_Store(Url, false, &Err);
  ASSERT_TRUE(Db) << Err;
  for (int I = 0; I < 2; ++I) {
    results::Board_Record R;
    // Each record needs an identifier of its own; a repeated one would not count as a second
    // board.
    R.Uid = results::New_Uid();
    R.Time = tev_test::Test_Time() + I;
    R.Station = "S1";
    R.Program = "P,1.ICT";  // a comma: quoted in CSV
    R.Program_Hash = "0011223344556677";
    R.Board = "B";
    R.Serial = "N" + std::to_string(I);
    R.Verdict = I ? "FAIL" : "PASS";
    if (I) {
      results::Step_Reading S;
      S.Step = 2;
      S.Part_No = "C1";
      S.Err = 2;
      S.Value = 4.5e-7;
      R.Failed.push_back(S);
      // Two groups of open points; the export writes them as "5 8-9", with a space between groups
      // and a dash within one.
      R.Opens = {{5}, {8, 9}};
    }
    ASSERT_TRUE(Db->Insert(R, &Err)) << Err;
  }
}

TEST(Results_Command, Exports_Csv) {
  Two_Records("R.DB");
  const Tool_Out R = Results({"--db", "R.DB", "export"});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  EXPECT_EQ(R.Out,
            "time,station,program,program_hash,board,group,serial,verdict,shorts,opens,failed_steps\n"
            "2026-12-22T12:00:00,S1,\"P,1.ICT\",0011223344556677,B,1,N0,PASS,,,\n"
            "2026-12-22T12:00:01,S1,\"P,1.ICT\",0011223344556677,B,1,N1,FAIL,,5 8-9,C1:LOW:4.5e-07\n");
  // The settings' database when no --db is given.
  tev_test::Write_File("RESULTS.CNF", "db=R.DB\n");
  // Without --db the database comes from RESULTS.CNF in the current directory, and the output must
  // be the same to the byte.
  EXPECT_EQ(Results({"export"}).Out, R.Out);
}

TEST(Results_Command, Bad_Input_Gives_A_Clear_Reason) {
  Two_Records("R.DB");
  // A thousand bytes of 0x01 do not begin with SQLite's file header, so SQLite itself refuses the
  // file.
  tev_test::Write_File("BAD.DB", std::string(1000, '\x01'));
  struct Case {
    std::vector<std::string> Args;
    int Rc;
    std::string Says;
  };
  // Return code 1 stands for a command line that cannot be used, 2 for a database that cannot be
  // opened. The refused connection URL also counts as the second kind.
  const Case Cases[] = {
      {{"--db", "R.DB", "list", "--colour", "red"}, 1,
       "ictool: results: unknown filter or option --colour (filters: --program, --station, --since, --until, "
       "--verdict; options: --db, --json, -o)\n"},
      {{"--db", "R.DB", "list", "--verdict", "GOOD"}, 1, "ictool: --verdict takes PASS, FAIL or ABORT, not GOOD\n"},
      {{"--db", "R.DB", "list", "--since", "yesterday"}, 1,
       "ictool: --since takes YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], not yesterday\n"},
      {{"--db", "R.DB", "list", "--station"}, 1, "ictool: results: --station needs a value\n"},
      {{"--db", "R.DB", "html"}, 1, "ictool: results html needs -o REPORT.html\n"},
      {{"--db", "NONE.DB", "list"}, 2, "ictool: results database NONE.DB: no such file\n"},
      {{"--db", "BAD.DB", "yield"}, 2, "ictool: results database BAD.DB: file is not a database\n"},
      {{"--db", "postgresql://h/d?colour=red", "list"}, 2,
       "ictool: results database postgresql://h/d?colour=red: malformed connection string: invalid URI query "
       "parameter: \"colour\"\n"},
  };
  for (const Case& C : Cases) {
    const Tool_Out R = Results(C.Args);
    // Every case starts with --db and a database, so Args[2] exists and names the subcommand.
    EXPECT_EQ(R.Rc, C.Rc) << C.Args[2];
    EXPECT_EQ(R.Err, C.Says);
    EXPECT_EQ(R.Out, "");
  }
  // Unknown commands print the usage.
  const Tool_Out U = Results({"--db", "R.DB", "count"});
  EXPECT_EQ(U.Rc, 1);
  // Finding the text at position 0 makes this a prefix test: the rest of the usage may change
  // freely.
  EXPECT_EQ(U.Err.rfind("ictool: results has no command count\nusage: ictool results", 0), 0u) << U.Err;
  // Nothing was changed or made.
  EXPECT_FALSE(fs::exists("NONE.DB"));
  EXPECT_EQ(tev_test::Read_File("BAD.DB"), std::string(1000, '\x01'));
  EXPECT_EQ(Results({"--db", "R.DB", "list"}).Out.size() > 0, true);
}

}  // namespace

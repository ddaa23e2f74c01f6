// A results database that cannot take the record never stops the test: the
// record goes to the spool with a comment on the screen, and reaches the
// database when it can be written again. Bad connection strings and damaged
// files give clear reasons, and nothing is lost.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include "pg_cluster.h"
#include "platform/messages.h"
#include "recorded_run.h"
#include "results/spool.h"
#include "results/store.h"

using namespace results_test;

namespace {

namespace fs = std::filesystem;

// Opens the database read-only, so looking never changes it. If it cannot be opened, the failure
// is reported and the empty list makes the caller's comparison fail as well.
std::vector<std::string> Serials(const std::string& Url) {
  std::string Err;
  auto Db = results::Open_Store(Url, true, &Err);
  EXPECT_TRUE(Db) << Err;
  std::vector<results::Board_Record> R;
  if (Db) {
    EXPECT_TRUE(Db->Query({}, &R, &Err)) << Err;
  }
  std::vector<std::string> S;
  for (const auto& B : R) S.push_back(B.Serial);
  return S;
}

// Counts the records that can be read back; a spool file that does not exist counts as none.
std::size_t Spooled() {
  std::vector<std::string> Bad;
  return results::Read_Spool(results::Spool_File(), &Bad).size();
}

// Looks for part of the text among comments only; messages of another kind do not count.
bool Commented(const std::string& Part) {
  for (const auto& M : plat::Recorded_Msgs())
    if (M.Kind == plat::Msg_Kind::Comment && M.Text.find(Part) != std::string::npos) return true;
  return false;
}

class Failing_Db : public Recorded_Run {
 protected:
  // A failing run and a passing one while the database is out; both judged
  // as ever, both in the spool, the comment shown.
  void Run_While_Out(const std::string& Why_Part) {
    // Messages from earlier runs are dropped, so the comment found below must come from these two.
    // The exact counts of 2 need an empty spool and no record spooled earlier in the test.
    plat::Clear_Recorded_Msgs();
    Run(Kinds()[1], "B2");
    EXPECT_EQ(Fail.Cmp, 1);
    Run(Kinds()[0], "B3");
    EXPECT_EQ(Fail.Cmp, 0);
    EXPECT_EQ(Spooled(), 2u);
    EXPECT_EQ(results::Recorder_Counts().Spooled, 2);
    EXPECT_TRUE(Commented("record kept in RESULTS.SPL"));
    EXPECT_NE(results::Last_Problem().find(Why_Part), std::string::npos) << results::Last_Problem();
  }
};

TEST_F(Failing_Db, A_Read_Only_File_Spools_Until_It_Can_Be_Written) {
  const std::string Url = fs::current_path().string() + "/RESULTS.DB";
  Record_To(Url);
  Run(Kinds()[0], "B1");
  ASSERT_EQ(Serials(Url), std::vector<std::string>{"B1"});
  // A file already open stays writable whatever its mode becomes, so the recorder has to let go of
  // it before the chmod.
  results::Close();
  {
    tev_test::Permission_Bits_Bind Bind;
    // A privileged user can write to a file despite its mode, and then there would be no failure
    // to test.
    if (!Bind.Ok()) GTEST_SKIP() << "the permission bits cannot bind here";
    ASSERT_EQ(chmod(Url.c_str(), 0444), 0);
    Run_While_Out("readonly");
    ASSERT_EQ(chmod(Url.c_str(), 0644), 0);
  }
  // One run that reaches the database brings in the waiting records as well as its own. Unspooled
  // counts just those two, B2 and B3.
  Run(Kinds()[0], "B4");
  EXPECT_EQ(Serials(Url), (std::vector<std::string>{"B1", "B2", "B3", "B4"}));
  EXPECT_EQ(Spooled(), 0u);
  EXPECT_FALSE(fs::exists(results::Spool_File()));
  EXPECT_EQ(results::Recorder_Counts().Unspooled, 2);
}

TEST_F(Failing_Db, A_Damaged_File_Spools_And_Says_Why) {
  const std::string Url = fs::current_path().string() + "/RESULTS.DB";
  // Text without the SQLite header, so the file exists and can be read but is refused as a
  // database.
  tev_test::Write_File(Url, std::string(4096, 'x'));
  Record_To(Url);
  Run_While_Out("not a database");
  // The file is left as it was; the records wait in the spool.
  EXPECT_EQ(tev_test::Read_File(Url), std::string(4096, 'x'));
  std::string Err;
  EXPECT_FALSE(results::Open_Store(Url, true, &Err));
  EXPECT_EQ(Err, "file is not a database");
  // Moved aside and replaced by a fresh file, the database takes them.
  fs::rename(Url, Url + ".bad");
  // The path is unchanged, so the spooled records still belong to this database, and the run
  // creates the file again. B1 is not expected because this test never recorded one.
  Run(Kinds()[0], "B4");
  EXPECT_EQ(Serials(Url), (std::vector<std::string>{"B2", "B3", "B4"}));
}

TEST_F(Failing_Db, Foreign_And_Newer_Files_Are_Refused) {
  struct Case {
    const char* Sql;
    const char* Says;
  };
  // The first file has only a table unknown to the store; the second has the right schema table
  // but version 7, where this program writes 1.
  const Case Cases[] = {
      {"CREATE TABLE parts (name TEXT)", "not a results database (it holds other tables)"},
      {"CREATE TABLE results_schema (version INTEGER); INSERT INTO results_schema VALUES (7)",
       "results database of a newer version (7; this program writes 1)"},
  };
  int N = 0;
  for (const Case& C : Cases) {
    const std::string File = fs::current_path().string() + "/F" + std::to_string(N++) + ".DB";
    sqlite3* D = nullptr;
    ASSERT_EQ(sqlite3_open(File.c_str(), &D), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(D, C.Sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(D);
    // Opening for writing has to refuse too, or results would end up in a file that belongs to
    // something else.
    for (bool Read_Only : {true, false}) {
      std::string Err;
      EXPECT_FALSE(results::Open_Store(File, Read_Only, &Err));
      EXPECT_EQ(Err, C.Says);
    }
  }
}

TEST_F(Failing_Db, Bad_Connection_Strings_Spool_With_The_Reason) {
  struct Case {
    const char* Url;
    const char* Says;
  };
  const Case Cases[] = {
      {"postgresql://localhost:notaport/x", "invalid integer value \"notaport\" for connection option \"port\""},
      {"postgresql://localhost/x?colour=blue", "malformed connection string: invalid URI query parameter: \"colour\""},
      {"host=localhost port", "malformed connection string: missing \"=\" after \"port\" in connection info string"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Url);
    // Each case expects exactly one record, so the one left by the case before has to go.
    fs::remove(results::Spool_File());
    Record_To(C.Url);
    Run(Kinds()[0], "B1");
    // The three flags together must be 0: a database that cannot be reached does not turn a
    // passing board into a failing one.
    EXPECT_EQ(Fail.Os | Fail.Cmp | Fail.Abort, 0);
    EXPECT_EQ(results::Last_Problem(), C.Says);
    std::vector<std::string> Bad;
    const auto S = results::Read_Spool(results::Spool_File(), &Bad);
    ASSERT_EQ(S.size(), 1u);
    // The target is kept as it was given, even when it cannot be parsed, since it decides which
    // database the record belongs to.
    EXPECT_EQ(S[0].Target, C.Url);
    EXPECT_EQ(S[0].Record.Serial, "B1");
  }
}

TEST_F(Failing_Db, A_Stopped_Server_Spools_Until_It_Is_Back) {
  std::string Why;
  Pg_Cluster* C = Suite_Cluster(&Why);
  if (!C) GTEST_SKIP() << "PostgreSQL server cannot start here: " << Why;
  const std::string Url = C->New_Database();
  ASSERT_NE(Url, "");
  Record_To(Url);
  Run(Kinds()[0], "B1");
  // The server goes away after a record was written, so the next run meets a connection that
  // worked before. B4 then gets through without another call of Record_To.
  ASSERT_TRUE(C->Stop());
  Run_While_Out("");
  ASSERT_TRUE(C->Start());
  Run(Kinds()[0], "B4");
  EXPECT_EQ(Serials(Url), (std::vector<std::string>{"B1", "B2", "B3", "B4"}));
  EXPECT_EQ(Spooled(), 0u);
}

TEST_F(Failing_Db, Spooled_Records_Of_Another_Database_Stay_In_The_Spool) {
  const std::string Here = fs::current_path().string();
  // SQLite creates a missing file but not a missing directory, so A1 has to go to the spool.
  Record_To(Here + "/nowhere/A.DB");  // a directory that does not exist
  Run(Kinds()[0], "A1");
  Record_To(Here + "/B.DB");
  Run(Kinds()[0], "B1");
  // B1 is written while A1 waits in the same spool; the flush must compare targets, or A1 would
  // turn up here.
  EXPECT_EQ(Serials(Here + "/B.DB"), std::vector<std::string>{"B1"});
  std::vector<std::string> Bad;
  const auto S = results::Read_Spool(results::Spool_File(), &Bad);
  ASSERT_EQ(S.size(), 1u);
  EXPECT_EQ(S[0].Record.Serial, "A1");
  // Once the other database can be written, its record arrives.
  fs::create_directory(Here + "/nowhere");
  // A.DB is made the current target again before the flush, which then delivers A1 without a new
  // test run.
  Record_To(Here + "/nowhere/A.DB");
  std::string Err;
  EXPECT_EQ(results::Flush_Spool(&Err), 0) << Err;
  EXPECT_EQ(Serials(Here + "/nowhere/A.DB"), std::vector<std::string>{"A1"});
}

}  // namespace

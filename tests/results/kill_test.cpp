// A tester killed (SIGKILL) in the middle of a run of tests leaves a
// database that opens, whole, with every board before the one it was
// testing or writing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "recorded_run.h"
#include "results/store.h"

using namespace results_test;

namespace {

long long Count(const std::string& File) {
  sqlite3* D = nullptr;
  long long N = -1;
  if (sqlite3_open_v2(File.c_str(), &D, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(D, 1000);
    sqlite3_stmt* St = nullptr;
    if (sqlite3_prepare_v2(D, "SELECT COUNT(*) FROM boards", -1, &St, nullptr) == SQLITE_OK &&
        sqlite3_step(St) == SQLITE_ROW)
      N = sqlite3_column_int64(St, 0);
    sqlite3_finalize(St);
  }
  sqlite3_close(D);
  return N;
}

std::string Integrity(const std::string& File) {
  sqlite3* D = nullptr;
  std::string R = "cannot open";
  if (sqlite3_open(File.c_str(), &D) == SQLITE_OK) {
    sqlite3_stmt* St = nullptr;
    if (sqlite3_prepare_v2(D, "PRAGMA integrity_check", -1, &St, nullptr) == SQLITE_OK &&
        sqlite3_step(St) == SQLITE_ROW)
      R = reinterpret_cast<const char*>(sqlite3_column_text(St, 0));
    sqlite3_finalize(St);
  }
  sqlite3_close(D);
  return R;
}

class Killed : public Recorded_Run {};

TEST_F(Killed, Mid_Run_The_Database_Keeps_Every_Board_Before) {
  const std::string Url = std::filesystem::current_path().string() + "/RESULTS.DB";
  Record_To(Url);
  // A board on record before the tester forks: the identifiers of the two
  // processes must not repeat each other's (the last board would be lost).
  Run(Kinds()[0], "FIRST");
  std::fflush(nullptr);
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    // The tester: boards one after the other, the failing kinds among them.
    for (int I = 0; I < 1000000; ++I) {
      char S[16];
      std::snprintf(S, sizeof S, "K%06d", I);
      Run(Kinds()[I % 3], S);
    }
    _exit(0);
  }
  // Killed once some boards are on record, at whatever point it then is.
  const auto T0 = std::chrono::steady_clock::now();
  while (Count(Url) < 26 && std::chrono::steady_clock::now() - T0 < std::chrono::seconds(60))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  kill(Child, SIGKILL);
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFSIGNALED(Status));

  EXPECT_EQ(Integrity(Url), "ok");
  std::string Err;
  auto Db = results::Open_Store(Url, false, &Err);
  ASSERT_TRUE(Db) << Err;
  std::vector<results::Board_Record> R;
  ASSERT_TRUE(Db->Query({}, &R, &Err)) << Err;
  ASSERT_GE(R.size(), 26u);
  EXPECT_EQ(R[0].Serial, "FIRST");
  for (std::size_t I = 1; I < R.size(); ++I) {
    char S[32];
    std::snprintf(S, sizeof S, "K%06d", static_cast<int>(I - 1));
    ASSERT_EQ(R[I].Serial, S);
    EXPECT_EQ(R[I].Verdict, Kinds()[(I - 1) % 3].Verdict);
    EXPECT_EQ(R[I].Readings.size(), 4u);  // each board whole: its readings with it
  }
  // The database takes the next board as ever.
  Run(Kinds()[0], "AFTER");
  EXPECT_EQ(results::Last_Problem(), "");
  ASSERT_TRUE(Db->Query({}, &R, &Err)) << Err;
  EXPECT_EQ(R.back().Serial, "AFTER");
}

}  // namespace

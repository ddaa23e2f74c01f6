// A thousand recorded test runs of a board with a mix of faults, in an
// SQLite file and on a PostgreSQL server: every run is one record with its
// verdict and failures; the yields, the Pareto and the Cpk of a step agree
// with the runs and with a computation by hand on the stored readings.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "ictool/commands.h"
#include "pg_cluster.h"
#include "recorded_run.h"
#include "results/stats.h"
#include "results/store.h"
#include "../tools/json_read.h"

using namespace results_test;

namespace {

// A thousand runs; under the sanitizers, whose checks are the same on every
// run and which take ten times as long, two hundred.
#if defined(__SANITIZE_ADDRESS__)
constexpr int RUNS = 200;
#else
constexpr int RUNS = 1000;
#endif
constexpr int TENTH = RUNS / 10;

// Run I: its kind (index into Kinds()) and its board's serial. Of ten runs
// five pass, one aborts, one fails R2 and is tested again (passing, same
// serial), one has a short, one misses R3.
struct Plan {
  int Kind;
  std::string Serial;
};
Plan Plan_Of(int I) {
  static const int Kind_Of[10] = {0, 0, 0, 0, 0, 4, 1, 0, 3, 2};
  const int K = I % 10;
  char S[16];
  std::snprintf(S, sizeof S, "SN%04d", K == 7 ? I - 1 : I);
  return {Kind_Of[K], S};
}

json_read::Value Tool(const std::vector<std::string>& Args) {
  std::string Out, Err;
  EXPECT_EQ(Ictool_Main(Args, &Out, &Err), 0) << Err;
  json_read::Value V;
  EXPECT_TRUE(json_read::Parse(Out, &V)) << Out;
  return V;
}

class Thousand_Runs : public Recorded_Run {
 protected:
  void Run_All(const std::string& Url) {
    Record_To(Url);
    for (int I = 0; I < RUNS; ++I) {
      plat::Set_Fixed_Time(tev_test::Test_Time() + 60 * I);  // a run a minute
      const Plan P = Plan_Of(I);
      Run(Kinds()[P.Kind], P.Serial);
    }
    EXPECT_EQ(results::Recorder_Counts().Written, RUNS) << results::Last_Problem();
    results::Close();
  }

  void Check(const std::string& Url) {
    std::string Err;
    auto Db = results::Open_Store(Url, true, &Err);
    ASSERT_TRUE(Db) << Err;
    std::vector<results::Board_Record> R;
    ASSERT_TRUE(Db->Query({}, &R, &Err)) << Err;
    ASSERT_EQ(R.size(), static_cast<std::size_t>(RUNS));
    for (int I = 0; I < RUNS; ++I) {
      const Plan P = Plan_Of(I);
      const Run_Kind& K = Kinds()[P.Kind];
      const results::Board_Record& B = R[I];
      SCOPED_TRACE("run " + std::to_string(I));
      EXPECT_EQ(B.Serial, P.Serial);
      EXPECT_EQ(B.Time, tev_test::Test_Time() + 60 * I);
      EXPECT_EQ(B.Verdict, K.Verdict);
      EXPECT_EQ(B.Station, "LINE1-ICT2");
      EXPECT_EQ(B.Program, "PANEL.ICT");
      EXPECT_EQ(B.Board, "PANEL A");
      EXPECT_EQ(B.Group, 1);
      std::vector<std::string> Failed;
      for (const auto& S : B.Failed) Failed.push_back(S.Part_No);
      EXPECT_EQ(Failed, K.Failed);
      EXPECT_EQ(!B.Shorts.empty() || !B.Opens.empty(), K.Os_Fail);
      // Every reading where the component test ran: the four steps.
      const bool Cmp_Ran = !K.Fixture_Open && !K.Os_Fail;
      EXPECT_EQ(B.Readings.size(), Cmp_Ran ? 4u : 0u);
    }
    const std::string Hash = R[0].Program_Hash;
    for (const auto& B : R) EXPECT_EQ(B.Program_Hash, Hash);

    // Yields: of every ten runs nine boards; five pass first time, six in
    // the end (the retested one).
    const json_read::Value Y = Tool({"results", "--db", Url, "yield", "--json"});
    EXPECT_EQ(Y["records"].Int(), RUNS);
    EXPECT_EQ(Y["passed"].Int(), 6 * TENTH);
    EXPECT_EQ(Y["failed"].Int(), 3 * TENTH);
    EXPECT_EQ(Y["aborted"].Int(), TENTH);
    EXPECT_EQ(Y["boards"].Int(), 9 * TENTH);
    EXPECT_NEAR(Y["first_pass_yield"].N, 5.0 / 9, 1e-12);
    EXPECT_NEAR(Y["final_yield"].N, 6.0 / 9, 1e-12);

    const json_read::Value P = Tool({"results", "--db", Url, "pareto", "--json"});
    ASSERT_EQ(P["pareto"].Size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(P["pareto"][i]["count"].Int(), TENTH);
      EXPECT_EQ(P["pareto"][i]["high"].Int(), TENTH);
    }
    EXPECT_EQ(P["pareto"][0]["part_no"].S, "R2");  // equal counts: in step order
    EXPECT_EQ(P["pareto"][1]["part_no"].S, "R3");
    EXPECT_EQ(P["os_failures"].Int(), TENTH);

    // Cpk of R1 by hand on its stored readings against 900-1100 ohm.
    std::vector<double> V;
    for (const auto& B : R)
      for (const auto& S : B.Readings)
        if (S.Part_No == "R1") V.push_back(S.Value);
    ASSERT_EQ(V.size(), 8u * TENTH);
    double Mean = 0;
    for (double X : V) Mean += X;
    Mean /= V.size();
    double Ss = 0;
    for (double X : V) Ss += (X - Mean) * (X - Mean);
    const double Sd = std::sqrt(Ss / (V.size() - 1));
    ASSERT_GT(Sd, 0);  // the tester's noise spreads the readings
    const double Lo = 1000 * 0.9, Hi = 1000 * 1.1;
    const double Cp = (Hi - Lo) / (6 * Sd), Cpk = std::min(Hi - Mean, Mean - Lo) / (3 * Sd);
    const json_read::Value St = Tool({"results", "--db", Url, "steps", "--json"});
    ASSERT_EQ(St["steps"].Size(), 4u);
    const json_read::Value& R1 = St["steps"][0];
    EXPECT_EQ(R1["part_no"].S, "R1");
    EXPECT_EQ(R1["count"].Int(), 8 * TENTH);
    EXPECT_NEAR(R1["mean"].N, Mean, 1e-6 * Mean);
    EXPECT_NEAR(R1["sd"].N, Sd, 1e-6 * Sd);
    EXPECT_NEAR(R1["cp"].N, Cp, 1e-6 * Cp);
    EXPECT_NEAR(R1["cpk"].N, Cpk, 1e-6 * Cpk);

    // The filters: verdict, time span, station.
    const json_read::Value L = Tool({"results", "--db", Url, "list", "--json", "--verdict", "abort"});
    EXPECT_EQ(L["records"].Size(), static_cast<std::size_t>(TENTH));
    const json_read::Value T = Tool({"results", "--db", Url, "list", "--json", "--since", "2026-12-22T12:10",
                                     "--until", "2026-12-22T12:20"});
    ASSERT_EQ(T["records"].Size(), 10u);
    EXPECT_EQ(T["records"][0]["serial"].S, "SN0010");
    EXPECT_EQ(Tool({"results", "--db", Url, "list", "--json", "--station", "OTHER"})["records"].Size(), 0u);
  }
};

TEST_F(Thousand_Runs, End_Up_As_A_Thousand_Records_In_An_Sqlite_File) {
  tev_test::Temp_Dir D;
  const std::string Url = D.File("RESULTS.DB");
  Run_All(Url);
  Check(Url);
}

TEST_F(Thousand_Runs, End_Up_As_A_Thousand_Records_On_A_Server) {
  std::string Why;
  Pg_Cluster* C = Suite_Cluster(&Why);
  if (!C) GTEST_SKIP() << "PostgreSQL server cannot start here: " << Why;
  const std::string Url = C->New_Database();
  ASSERT_NE(Url, "");
  Run_All(Url);
  Check(Url);
}

}  // namespace

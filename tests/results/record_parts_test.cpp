// The parts of a record: the spool's lines, the settings file, times, the
// capability figures, the factory message, and the serial prompt of the
// test screen.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "../tools/json_read.h"
#include "platform/kbd_buffer.h"
#include "recorded_run.h"
#include "results/message.h"
#include "results/settings.h"
#include "results/spool.h"
#include "results/stats.h"
#include "results/store.h"
#include "ui/keys.h"

using namespace results_test;

namespace {

namespace fs = std::filesystem;

// A record full of values that strain a text format: separators and a backslash inside texts, a
// byte above 0x7F, a double with no short decimal form, NaN and 1e300.
results::Board_Record Sample() {
  results::Board_Record R;
  R.Uid = "0123456789abcdef0123456789abcdef";
  R.Time = 1798196400;
  R.Station = "LINE 1\tICT";  // a tab and a line feed in texts survive
  R.Program = "C:\\PROGS\\A B.ICT";
  R.Program_Hash = "00ff00ff00ff00ff";
  R.Board = "X\nY";
  R.Group = 3;
  R.Serial = "S\\N-1";
  R.Verdict = "FAIL";
  R.Redo = true;
  R.Shorts = {{1, 2}, {7, 9, 11}};
  R.Opens = {{4}};
  results::Step_Reading S;
  S.Step = 12;
  // The literal is split to end the hex escape after two digits; written in one piece, \x821 would
  // be read as a single escape too large for a char.
  S.Part_No = "R\x82" "1";
  S.Type = "R";
  S.Err = 2;
  // The sum is 0.30000000000000004, not 0.3, so a text form with too few digits would fail the
  // exact comparison in Expect_Same.
  S.Value = 0.1 + 0.2;
  S.Std = 1e-9;
  S.Has_Lo = true;
  S.Lo = -3.5e-12;
  S.Unit = "Ohm";
  R.Failed = {S};
  // Failed already holds its own copy with the number; the NaN and the upper limit go only into
  // the two readings.
  S.Value = std::nan("");
  S.Has_Hi = true;
  S.Hi = 1e300;
  R.Readings = {S, S};
  return R;
}

// Readings are compared by count only. Sample gives them NaN, which compares unequal even to
// itself, so a caller that cares about their values has to check them on its own.
void Expect_Same(const results::Board_Record& A, const results::Board_Record& B) {
  EXPECT_EQ(A.Uid, B.Uid);
  EXPECT_EQ(A.Time, B.Time);
  EXPECT_EQ(A.Station, B.Station);
  EXPECT_EQ(A.Program, B.Program);
  EXPECT_EQ(A.Program_Hash, B.Program_Hash);
  EXPECT_EQ(A.Board, B.Board);
  EXPECT_EQ(A.Group, B.Group);
  EXPECT_EQ(A.Serial, B.Serial);
  EXPECT_EQ(A.Verdict, B.Verdict);
  EXPECT_EQ(A.Redo, B.Redo);
  EXPECT_EQ(A.Shorts, B.Shorts);
  EXPECT_EQ(A.Opens, B.Opens);
  // These two checks guard the indexing below. A failed ASSERT leaves only this helper; the
  // calling test runs on.
  ASSERT_EQ(A.Failed.size(), B.Failed.size());
  ASSERT_EQ(A.Readings.size(), B.Readings.size());
  for (std::size_t i = 0; i < A.Failed.size(); ++i) {
    EXPECT_EQ(A.Failed[i].Part_No, B.Failed[i].Part_No);
    EXPECT_EQ(A.Failed[i].Value, B.Failed[i].Value);
    EXPECT_EQ(A.Failed[i].Lo, B.Failed[i].Lo);
    EXPECT_EQ(A.Failed[i].Has_Hi, B.Failed[i].Has_Hi);
    EXPECT_EQ(A.Failed[i].Err, B.Failed[i].Err);
  }
}

TEST(Spool, A_Record_Comes_Back_From_Its_Line_Exactly) {
  const results::Spooled S{"postgresql://db/x", Sample()};
  const std::string L = results::Spool_Line(S);
  // The first line feed must also be the last character, so the one inside the board name "X\nY"
  // has to be written in some other form.
  EXPECT_EQ(L.find('\n'), L.size() - 1);  // one line
  results::Spooled Back;
  // The parser gets the line without its closing line feed.
  ASSERT_TRUE(results::Parse_Spool_Line(L.substr(0, L.size() - 1), &Back));
  EXPECT_EQ(Back.Target, S.Target);
  Expect_Same(Back.Record, S.Record);
  EXPECT_TRUE(std::isnan(Back.Record.Readings[0].Value));
  EXPECT_EQ(Back.Record.Readings[1].Hi, 1e300);
}

TEST(Spool, Lines_It_Cannot_Read_Are_Kept_As_They_Are) {
  tev_test::Temp_Dir D;
  const std::string F = D.File("RESULTS.SPL");
  const std::string Good = results::Spool_Line({"A.DB", Sample()});
  // Three lines: plain garbage, a good record, and one that begins like a record but is too short.
  // Only the good one is parsed; the other two come back in file order, without their line feeds.
  tev_test::Write_File(F, "garbage\n" + Good + "TEVREC1\tA.DB\tshort\n");
  std::vector<std::string> Bad;
  auto All = results::Read_Spool(F, &Bad);
  ASSERT_EQ(All.size(), 1u);
  EXPECT_EQ(Bad, (std::vector<std::string>{"garbage", "TEVREC1\tA.DB\tshort"}));
  std::string Err;
  // With no records left to write, the unreadable lines alone keep the file in being, unchanged.
  // With neither records nor such lines, the next write removes the file.
  ASSERT_TRUE(results::Write_Spool(F, {}, Bad, &Err)) << Err;
  EXPECT_EQ(tev_test::Read_File(F), "garbage\nTEVREC1\tA.DB\tshort\n");
  ASSERT_TRUE(results::Write_Spool(F, {}, {}, &Err)) << Err;
  EXPECT_FALSE(fs::exists(F));
}

TEST(Store, Keeps_A_Record_Whole_And_Once) {
  tev_test::Temp_Dir D;
  std::string Err;
  auto Db = results::Open_Store(D.File("R.DB"), false, &Err);
  ASSERT_TRUE(Db) << Err;
  const results::Board_Record R = Sample();
  ASSERT_TRUE(Db->Insert(R, &Err)) << Err;
  ASSERT_TRUE(Db->Insert(R, &Err)) << Err;  // the spool written twice: taken once
  std::vector<results::Board_Record> Out;
  ASSERT_TRUE(Db->Query({}, &Out, &Err)) << Err;
  ASSERT_EQ(Out.size(), 1u);
  results::Board_Record Want = R;
  Want.Readings[0].Value = Want.Readings[1].Value = 0;  // no number is stored as none
  Expect_Same(Out[0], Want);
}

TEST(Settings, Lines_Of_The_File) {
  struct Case {
    std::string Text;
    bool Ok;
    std::string Says;
  };
  const Case Cases[] = {
      {"station=ICT-7\nask_serial=1\r\nall_readings=1\ndb=postgresql://h/d\nmessages=MSG\n# note\n", true, ""},
      {"ask_serial=yes\n", false, "R.CNF:1: ask_serial takes 0 or 1, not yes"},
      {"station=A\ncolour=red\n", false, "R.CNF:2: unknown setting colour (station, ask_serial, all_readings, db, messages)"},
      {"station\n", false, "R.CNF:1: not key=value: station"},
  };
  for (const Case& C : Cases) {
    tev_test::Write_File("R.CNF", C.Text);
    results::Settings S;
    std::string Err;
    EXPECT_EQ(results::Load_Settings("R.CNF", &S, &Err), C.Ok) << C.Text;
    EXPECT_EQ(Err, C.Says);
    if (C.Ok) {
      EXPECT_EQ(S.Station, "ICT-7");
      EXPECT_TRUE(S.Ask_Serial && S.All_Readings);
      EXPECT_EQ(S.Db, "postgresql://h/d");
      EXPECT_EQ(S.Messages, "MSG");
      // Written back, read again the same.
      ASSERT_TRUE(results::Save_Settings("S.CNF", S, &Err)) << Err;
      results::Settings T;
      // The second load reads what Save_Settings wrote, so the two must agree on the format.
      ASSERT_TRUE(results::Load_Settings("S.CNF", &T, &Err)) << Err;
      EXPECT_EQ(T.Station, S.Station);
      EXPECT_EQ(T.Db, S.Db);
    }
  }
  results::Settings None;
  std::string Err;
  // A missing file is not an error: the load succeeds and the defaults stand, such as the station
  // name STATION-1.
  EXPECT_TRUE(results::Load_Settings("MISSING.CNF", &None, &Err));
  EXPECT_EQ(None.Station, "STATION-1");
}

TEST(Times, Of_The_Filters) {
  std::time_t T = 0;
  // The shorter forms are filled up with zeros: a date alone means midnight, and 13:05 means
  // 13:05:00.
  ASSERT_TRUE(results::Parse_Time("2026-12-22", &T));
  EXPECT_EQ(results::Time_Text(T), "2026-12-22T00:00:00");
  ASSERT_TRUE(results::Parse_Time("2026-12-22T13:05", &T));
  EXPECT_EQ(results::Time_Text(T), "2026-12-22T13:05:00");
  ASSERT_TRUE(results::Parse_Time("2026-12-22T13:05:09", &T));
  EXPECT_EQ(results::Time_Text(T), "2026-12-22T13:05:09");
  // Refused are an empty text, month 13, a day February does not have, another order of the
  // fields, hour 25 and trailing text. February 30 must fail rather than roll over into March.
  for (const char* Bad : {"", "2026-13-01", "2026-02-30", "22.12.2026", "2026-12-22T25:00", "2026-12-22 x"})
    EXPECT_FALSE(results::Parse_Time(Bad, &T)) << Bad;
}

TEST(Capability, By_Hand_With_One_And_Two_Limits) {
  // Readings 9, 10, 11: mean 10, sd 1.
  const std::vector<double> V = {9, 10, 11};
  results::Step_Stats S;
  S.Has_Lo = S.Has_Hi = true;
  S.Lo = 7;
  S.Hi = 16;
  results::Capability(V, &S);
  EXPECT_DOUBLE_EQ(S.Mean, 10);
  // The sum of squares, 1 + 0 + 1, is divided by n - 1 = 2. Divided by n = 3 the result would be
  // about 0.82.
  EXPECT_DOUBLE_EQ(S.Sd, 1);
  // Cp is the distance between the limits over six standard deviations, (16 - 7) / 6 = 1.5,
  // wherever the mean lies.
  EXPECT_DOUBLE_EQ(S.Cp, 9.0 / 6);
  EXPECT_DOUBLE_EQ(S.Cpk, 1);  // (10 - 7) / 3, the nearer limit
  // Cp needs both limits, so it goes; Cpk is still formed from the lower one alone.
  S.Has_Hi = false;
  results::Capability(V, &S);
  EXPECT_FALSE(S.Has_Cp);
  EXPECT_DOUBLE_EQ(S.Cpk, 1);
  // Lo still holds 7. If it were used in spite of Has_Lo, Cpk would stay at 1 instead of becoming
  // 2.
  S.Has_Lo = false;
  S.Has_Hi = true;
  results::Capability(V, &S);
  EXPECT_DOUBLE_EQ(S.Cpk, 2);  // (16 - 10) / 3
  // The same S passes through all the calls, so Capability also has to reset what it finds no
  // figure for.
  results::Capability({5, 5}, &S);  // no spread: no figure
  EXPECT_FALSE(S.Has_Cpk);
  results::Capability({5}, &S);
  EXPECT_FALSE(S.Has_Cpk);
  EXPECT_EQ(S.Count, 1);
}

class Recorded : public Recorded_Run {};

// Runs Kinds()[1], where R2 is 20k instead of 10k, and follows that one board into both outputs:
// the JSON message with every step, and the database with the failed step alone.
TEST_F(Recorded, The_Factory_Message_Of_A_Failing_Board) {
  const std::string Here = fs::current_path().string();
  fs::create_directory(Here + "/MSG");
  results::Settings S;
  S.Station = "ICT-9";
  S.Db = Here + "/R.DB";
  S.Messages = Here + "/MSG";
  results::Configure(S);  // without every reading in the database
  results::Set_Serial("PCB-42");
  Run(Kinds()[1], "PCB-42");
  std::vector<fs::path> Files;
  for (const auto& E : fs::directory_iterator(Here + "/MSG")) Files.push_back(E.path());
  ASSERT_EQ(Files.size(), 1u);
  EXPECT_EQ(Files[0].extension(), ".json");
  json_read::Value M;
  ASSERT_TRUE(json_read::Parse(tev_test::Read_File(Files[0].string()), &M));
  EXPECT_EQ(M["Tester"]["OperatorIdentifier"].S, "ICT-9");
  ASSERT_EQ(M["TestedUnits"].Size(), 1u);
  const json_read::Value& U = M["TestedUnits"][0];
  EXPECT_EQ(U["UnitIdentifier"].S, "PCB-42");
  EXPECT_EQ(U["UnitPositionNumber"].Int(), 1);
  EXPECT_EQ(U["OverallResult"].S, "Failed");
  // The open/short test, then every step with its reading and limits.
  ASSERT_EQ(U["Tests"].Size(), 5u);
  EXPECT_EQ(U["Tests"][0]["TestName"].S, "OPEN_SHORT");
  EXPECT_EQ(U["Tests"][0]["Result"].S, "Passed");
  const char* Results[] = {"Passed", "Failed", "Passed", "Passed"};
  // The open/short test takes place 0, so step i stands at i + 1, and the failing R2 is Tests[2].
  for (int i = 0; i < 4; ++i) {
    const json_read::Value& T = U["Tests"][i + 1];
    EXPECT_EQ(T["TestName"].S, "R" + std::to_string(i + 1));
    EXPECT_EQ(T["Result"].S, Results[i]);
    const json_read::Value& V = T["Measurements"][0]["MeasuredValue"];
    EXPECT_EQ(V["ValueUnits"].S, "Ohm");
    // The limits lie 10 % either side of the expected value: 900 and 1100 for 1000. The tolerance
    // scales with that value because the parts run from 470 to 10000.
    EXPECT_NEAR(V["MaximumAcceptableValue"].N, 1.1 * V["ExpectedValue"].N, 1e-6 * V["ExpectedValue"].N);
    EXPECT_NEAR(V["MinimumAcceptableValue"].N, 0.9 * V["ExpectedValue"].N, 1e-6 * V["ExpectedValue"].N);
  }
  // R2 must show the faulty value, 20k within 2 %, and not its nominal 10k.
  EXPECT_NEAR(U["Tests"][2]["Measurements"][0]["MeasuredValue"]["Value"].N, 20000, 400);
  // The database holds the failed step only.
  std::string Err;
  auto Db = results::Open_Store(S.Db, true, &Err);
  ASSERT_TRUE(Db) << Err;
  std::vector<results::Board_Record> R;
  ASSERT_TRUE(Db->Query({}, &R, &Err));
  ASSERT_EQ(R.size(), 1u);
  EXPECT_EQ(R[0].Failed.size(), 1u);
  EXPECT_TRUE(R[0].Readings.empty());
}

TEST_F(Recorded, The_Test_Screen_Asks_For_The_Serial_When_Set_To) {
  const std::string Url = fs::current_path().string() + "/R.DB";
  results::Settings S;
  S.Db = Url;
  S.Ask_Serial = true;
  results::Configure(S);
  // The operator leaves the test screen once the board has been counted.
  unsigned Want = Board.Test + 1;
  bool Left = false;
  // Plays the operator: once Board.Test reaches Want it queues a single Esc, and Left keeps later
  // polls from queueing more. Both are captured by reference, so the second half of the test
  // steers the hook by changing them.
  cycle_test::Poll_Hook() = [&Want, &Left] {
    if (Board.Test != Want || Left) return;
    Left = true;
    plat::Kbd_Put_Code(K_ESC);
  };
  // Scanned: the code and Enter; the test runs. Then Esc at the prompt: no test.
  for (int K : {int{'S'}, int{'N'}, int{'7'}, int{'7'}, int{K_ENTER}}) plat::Kbd_Put_Code(K);
  ::Test(K_F1);
  // The count after the scanned board; the second call, left at the prompt, must not move it.
  const STATIS After_One = Board;
  Want = After_One.Test;
  // With Left already true the hook stays quiet, and only the two Esc keys queued here act.
  Left = true;  // the Esc at the prompt; then one to leave
  plat::Kbd_Put_Code(K_ESC);
  plat::Kbd_Put_Code(K_ESC);
  ::Test(K_F1);
  EXPECT_EQ(Board.Test, After_One.Test);
  std::string Err;
  auto Db = results::Open_Store(Url, true, &Err);
  ASSERT_TRUE(Db) << Err;
  std::vector<results::Board_Record> R;
  ASSERT_TRUE(Db->Query({}, &R, &Err));
  // Two calls of the test screen but one record: leaving the prompt with Esc stores nothing.
  ASSERT_EQ(R.size(), 1u);
  EXPECT_EQ(R[0].Serial, "SN77");
  EXPECT_EQ(R[0].Verdict, "PASS");
}

}  // namespace

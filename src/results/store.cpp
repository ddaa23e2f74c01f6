/*
 * Stores board records in a SQL database and reads them back, with one class serving both SQLite
 * files and PostgreSQL servers. Open_Store picks the driver from the connection string, wraps the
 * connection in a Sql_Store and runs Prepare, so a store opened for writing has its tables before
 * the first Insert. Insert writes a board row and its readings in one transaction. Query fetches
 * the boards first, then the readings, and joins them in memory by row id. Where the two SQL
 * dialects differ, the connection's Server() decides.
 */
#include "results/store.h"

#include <cstdlib>
#include <filesystem>
#include <map>

#include "results/db.h"

namespace results {

namespace {

using db::P_Int;
using db::P_Null;
using db::P_Real;
using db::P_Text;
using db::Param;
using db::Row;

// Parses nested lists of numbers by bracket depth: "[[12,7],[3]]" gives the groups {12, 7} and
// {3}. A bracket that reaches depth 2 opens a group, and digits at another depth are ignored. An
// empty text gives no groups.
Pin_Groups Groups_Of(const std::string& S) {
  Pin_Groups G;
  int Depth = 0;
  for (std::size_t i = 0; i < S.size(); ++i) {
    const char C = S[i];
    if (C == '[') {
      if (++Depth == 2) G.emplace_back();
    } else if (C == ']') {
      --Depth;
    } else if (C >= '0' && C <= '9' && Depth == 2) {
      char* End = nullptr;
      G.back().push_back(static_cast<int>(std::strtol(S.c_str() + i, &End, 10)));
      // strtol stops behind the last digit; one is taken off because the loop adds it again. For
      // "12" at index 2, End is at 4, i becomes 3 and the loop goes on at 4.
      i = static_cast<std::size_t>(End - S.c_str()) - 1;
    }
  }
  return G;
}

// A NULL column reads as 0 here, so a caller that must tell NULL from 0 has to test the optional
// itself, as Query does for the limits.
double Real_Of(const std::optional<std::string>& V) { return V ? std::strtod(V->c_str(), nullptr) : 0; }
long long Int_Of(const std::optional<std::string>& V) { return V ? std::strtoll(V->c_str(), nullptr, 10) : 0; }
std::string Text_Of(const std::optional<std::string>& V) { return V ? *V : ""; }

// Sole owner of its connection. Prepare has to succeed before the store is handed out. Methods
// that fail return false and leave the reason to the failing call's Err.
class Sql_Store : public Store {
 public:
  explicit Sql_Store(std::unique_ptr<db::Conn> C) : C_(std::move(C)) {}

  // Creates the tables of a new database, or migrates an older one; refuses
  // a file that holds other tables and a database of a newer version.
  bool Prepare(bool Read_Only, std::string* Err) {
    std::vector<Row> Rows;
    const std::string Tables = C_->Server()
        ? "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()"
        : "SELECT name FROM sqlite_master WHERE type = 'table'";
    if (!C_->Exec(Tables, {}, &Rows, Err)) return false;
    bool Has_Schema = false;
    for (const Row& R : Rows) Has_Schema |= Text_Of(R[0]) == "results_schema";
    // Only a file is refused for holding other tables; on a server the results tables may share a
    // schema with others.
    if (!Has_Schema && !Rows.empty() && !C_->Server()) {
      *Err = "not a results database (it holds other tables)";
      return false;
    }
    int Version = 0;
    if (Has_Schema) {
      Rows.clear();
      if (!C_->Exec("SELECT MAX(version) FROM results_schema", {}, &Rows, Err)) return false;
      // MAX over an empty table yields one row holding NULL, which Int_Of turns into 0. A
      // results_schema table without a row therefore counts as version 0 and is migrated.
      Version = Rows.empty() ? 0 : static_cast<int>(Int_Of(Rows[0][0]));
    }
    if (Version > SCHEMA_VERSION) {
      *Err = "results database of a newer version (" + std::to_string(Version) + "; this program writes " +
             std::to_string(SCHEMA_VERSION) + ")";
      return false;
    }
    if (Version == SCHEMA_VERSION) return true;
    if (Read_Only) {
      if (!Has_Schema) return true;  // an empty file: no records yet
      *Err = "results database of an older version (" + std::to_string(Version) + "): open it once for writing";
      return false;
    }
    return Migrate(Err);
  }

  bool Insert(const Board_Record& R, std::string* Err) override {
    // No rollback here: if Begin fails there is no transaction to undo.
    if (!Begin(Err)) return false;
    const std::string Id_Col = "INSERT INTO boards (uid, time, station, program, program_hash, board, grp, serial, "
                               "verdict, redo, shorts, opens) VALUES (" + Phs(1, 12) +
                               ") ON CONFLICT (uid) DO NOTHING RETURNING id";
    std::vector<Row> Rows;
    const std::vector<Param> P = {P_Text(R.Uid),    P_Int(R.Time),     P_Text(R.Station), P_Text(R.Program),
                                  P_Text(R.Program_Hash), P_Text(R.Board), P_Int(R.Group), P_Text(R.Serial),
                                  P_Text(R.Verdict), P_Int(R.Redo ? 1 : 0), P_Text(Groups_Json(R.Shorts)),
                                  P_Text(Groups_Json(R.Opens))};
    if (!C_->Exec(Id_Col, P, &Rows, Err)) return Rollback();
    // On a duplicate uid the insert does nothing and RETURNING delivers no row. The readings are
    // then skipped, the empty transaction is committed and the call succeeds, so repeating an
    // Insert is harmless.
    if (!Rows.empty()) {
      const long long Id = Int_Of(Rows[0][0]);
      const std::string Sql = "INSERT INTO readings (board_id, step, part_no, type, failed, err, value, std, lo, hi, "
                              "unit) VALUES (" + Phs(1, 11) + ")";
      // The Failed flag records which of the two lists a reading came from, and Query sorts it
      // back by that flag. A missing limit is stored as NULL rather than 0, because 0 is a
      // possible limit.
      auto Put = [&](const Step_Reading& S, bool Failed) {
        return C_->Exec(Sql,
                        {P_Int(Id), P_Int(S.Step), P_Text(S.Part_No), P_Text(S.Type), P_Int(Failed ? 1 : 0),
                         P_Int(S.Err), P_Real(S.Value), P_Real(S.Std), S.Has_Lo ? P_Real(S.Lo) : P_Null(),
                         S.Has_Hi ? P_Real(S.Hi) : P_Null(), P_Text(S.Unit)},
                        nullptr, Err);
      };
      for (const Step_Reading& S : R.Failed)
        if (!Put(S, true)) return Rollback();
      for (const Step_Reading& S : R.Readings)
        if (!Put(S, false)) return Rollback();
    }
    // A COMMIT that fails in SQLite can leave the transaction open; without the rollback the next
    // BEGIN on this connection would fail.
    if (!C_->Exec("COMMIT", {}, nullptr, Err)) return Rollback();
    return true;
  }

  bool Query(const Filter& F, std::vector<Board_Record>* Out, std::string* Err) override {
    std::vector<Param> P;
    // The condition that is always true lets each filter be appended with AND, whether or not
    // another precedes it.
    std::string Where = " WHERE 1=1";
    // The value is pushed first so that P.size() is the number of its placeholder: the second
    // condition added gets placeholder 2. Cond goes into the SQL text as it stands and must be a
    // literal of the program; values travel only through P.
    auto Add = [&](const char* Cond, Param V) {
      P.push_back(std::move(V));
      Where += std::string(" AND ") + Cond + C_->Ph(static_cast<int>(P.size()));
    };
    if (!F.Program.empty()) Add("b.program = ", P_Text(F.Program));
    if (!F.Station.empty()) Add("b.station = ", P_Text(F.Station));
    if (!F.Verdict.empty()) Add("b.verdict = ", P_Text(F.Verdict));
    if (F.Has_Since) Add("b.time >= ", P_Int(F.Since));
    if (F.Has_Until) Add("b.time < ", P_Int(F.Until));
    std::vector<Row> Rows;
    if (!C_->Exec("SELECT b.id, b.uid, b.time, b.station, b.program, b.program_hash, b.board, b.grp, b.serial, "
                  "b.verdict, b.redo, b.shorts, b.opens FROM boards b" + Where + " ORDER BY b.time, b.id",
                  P, &Rows, Err))
      return false;
    // Maps a board's row id to its position in Out. Positions stay valid while the vector grows,
    // whereas pointers to its elements would not.
    std::map<long long, std::size_t> Index;
    // If the first select fails, Out keeps its old content. If the second fails, Out already holds
    // boards without their readings, so its content must not be used after a false result.
    Out->clear();
    for (const Row& R : Rows) {
      Board_Record B;
      B.Uid = Text_Of(R[1]);
      B.Time = static_cast<std::time_t>(Int_Of(R[2]));
      B.Station = Text_Of(R[3]);
      B.Program = Text_Of(R[4]);
      B.Program_Hash = Text_Of(R[5]);
      B.Board = Text_Of(R[6]);
      B.Group = static_cast<int>(Int_Of(R[7]));
      B.Serial = Text_Of(R[8]);
      B.Verdict = Text_Of(R[9]);
      B.Redo = Int_Of(R[10]) != 0;
      B.Shorts = Groups_Of(Text_Of(R[11]));
      B.Opens = Groups_Of(Text_Of(R[12]));
      Index[Int_Of(R[0])] = Out->size();
      Out->push_back(std::move(B));
    }
    Rows.clear();
    // Where and P serve both selects unchanged. The conditions name the alias b, which is why the
    // readings are joined to boards here.
    if (!C_->Exec("SELECT r.board_id, r.step, r.part_no, r.type, r.failed, r.err, r.value, r.std, r.lo, r.hi, r.unit "
                  "FROM readings r JOIN boards b ON r.board_id = b.id" + Where + " ORDER BY r.board_id, r.step",
                  P, &Rows, Err))
      return false;
    for (const Row& R : Rows) {
      auto It = Index.find(Int_Of(R[0]));
      // The two selects do not share a transaction, so a board inserted between them can have
      // readings here but no entry in Index.
      if (It == Index.end()) continue;
      Step_Reading S;
      S.Step = static_cast<int>(Int_Of(R[1]));
      S.Part_No = Text_Of(R[2]);
      S.Type = Text_Of(R[3]);
      S.Err = static_cast<int>(Int_Of(R[5]));
      S.Value = Real_Of(R[6]);
      S.Std = Real_Of(R[7]);
      // Whether a limit exists is known only from NULL; Lo itself becomes 0 when there is none.
      S.Has_Lo = R[8].has_value();
      S.Lo = Real_Of(R[8]);
      S.Has_Hi = R[9].has_value();
      S.Hi = Real_Of(R[9]);
      S.Unit = Text_Of(R[10]);
      Board_Record& B = (*Out)[It->second];
      (Int_Of(R[4]) ? B.Failed : B.Readings).push_back(std::move(S));
    }
    return true;
  }

 private:
  // Placeholders From to To inclusive, separated by commas; how each is spelt is left to the
  // connection.
  std::string Phs(int From, int To) const {
    std::string S;
    for (int i = From; i <= To; ++i) S += (i > From ? ", " : "") + C_->Ph(i);
    return S;
  }
  bool Begin(std::string* Err) {
    // SQLite: the write lock at once, so that two writers wait instead of failing mid-way.
    return C_->Exec(C_->Server() ? "BEGIN" : "BEGIN IMMEDIATE", {}, nullptr, Err);
  }
  // Returns false so that a failing caller can end with "return Rollback()". Its own error goes to
  // Ignored, which keeps the first reason in the caller's Err.
  bool Rollback() {
    std::string Ignored;
    C_->Exec("ROLLBACK", {}, nullptr, &Ignored);
    return false;
  }

  // Version 0 (nothing) to 1. Each later version adds its step here.
  bool Migrate(std::string* Err) {
    // Both databases can roll back CREATE statements, so one transaction around all steps leaves
    // either the whole schema or nothing new.
    if (!Begin(Err)) return false;
    // Testers of a line that start together create the schema once.
    if (C_->Server() && !C_->Exec("SELECT pg_advisory_xact_lock(68140001)", {}, nullptr, Err)) return Rollback();
    const std::string Id = C_->Server() ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY";
    const std::string Real = C_->Server() ? "DOUBLE PRECISION" : "REAL";
    // PostgreSQL's INTEGER has 32 bits, too few for times after January 2038; SQLite's INTEGER
    // holds up to 64.
    const std::string Int = C_->Server() ? "BIGINT" : "INTEGER";
    const std::string Steps[] = {
        "CREATE TABLE IF NOT EXISTS results_schema (version INTEGER NOT NULL)",
        "CREATE TABLE IF NOT EXISTS boards (id " + Id + ", uid TEXT NOT NULL UNIQUE, time " + Int +
            " NOT NULL, station TEXT NOT NULL, program TEXT NOT NULL, program_hash TEXT NOT NULL, board TEXT NOT "
            "NULL, grp INTEGER NOT NULL, serial TEXT NOT NULL, verdict TEXT NOT NULL, redo INTEGER NOT NULL, "
            "shorts TEXT NOT NULL, opens TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS readings (board_id " + Int +
            " NOT NULL REFERENCES boards (id) ON DELETE CASCADE, step INTEGER NOT NULL, part_no TEXT NOT NULL, "
            "type TEXT NOT NULL, failed INTEGER NOT NULL, err INTEGER NOT NULL, value " + Real + ", std " + Real +
            ", lo " + Real + ", hi " + Real + ", unit TEXT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS boards_time ON boards (time)",
        "CREATE INDEX IF NOT EXISTS readings_board ON readings (board_id)",
    };
    for (const std::string& S : Steps)
      if (!C_->Exec(S, {}, nullptr, Err)) return Rollback();
    std::vector<Row> Rows;
    // The version is read again inside the transaction, since another program may have finished
    // the migration after Prepare looked. Have then equals SCHEMA_VERSION and no second row is
    // added.
    if (!C_->Exec("SELECT MAX(version) FROM results_schema", {}, &Rows, Err)) return Rollback();
    const long long Have = Rows.empty() ? 0 : Int_Of(Rows[0][0]);
    if (Have < SCHEMA_VERSION &&
        !C_->Exec("INSERT INTO results_schema (version) VALUES (" + C_->Ph(1) + ")", {P_Int(SCHEMA_VERSION)},
                  nullptr, Err))
      return Rollback();
    if (!C_->Exec("COMMIT", {}, nullptr, Err)) return Rollback();
    return true;
  }

  std::unique_ptr<db::Conn> C_;
};

}  // namespace

// rfind with position 0 tests for a prefix only. The key=value forms are searched for anywhere, so
// a file path containing "host=" is taken for a server.
bool Is_Server_Url(const std::string& Url) {
  return Url.rfind("postgresql://", 0) == 0 || Url.rfind("postgres://", 0) == 0 ||
         Url.find("host=") != std::string::npos || Url.find("dbname=") != std::string::npos;
}

std::unique_ptr<Store> Open_Store(const std::string& Url, bool Read_Only, std::string* Err) {
  std::string Why;
  std::error_code Ec;
  // The overload with Ec does not throw; a path that cannot be examined counts as missing.
  if (Read_Only && !Is_Server_Url(Url) && !std::filesystem::exists(Url, Ec)) {
    *Err = "no such file";
    return nullptr;
  }
  std::unique_ptr<db::Conn> C = Is_Server_Url(Url) ? db::Open_Pg(Url, &Why) : db::Open_Sqlite(Url, Read_Only, &Why);
  if (!C) {
    *Err = Why;
    return nullptr;
  }
  auto S = std::make_unique<Sql_Store>(std::move(C));
  if (!S->Prepare(Read_Only, &Why)) {
    *Err = Why;
    return nullptr;
  }
  return S;
}

}  // namespace results

#include <sqlite3.h>
#include <cstdio>

#include "results/db.h"

namespace results::db {

namespace {

class Sqlite_Conn : public Conn {
 public:
  explicit Sqlite_Conn(sqlite3* D) : D_(D) {}
  // sqlite3_close refuses while a statement is open; Exec leaves none behind.
  ~Sqlite_Conn() override { sqlite3_close(D_); }
  std::string Ph(int N) const override { return "?" + std::to_string(N); }
  bool Server() const override { return false; }

  bool Exec(const std::string& Sql, const std::vector<Param>& Params, std::vector<Row>* Rows,
            std::string* Err) override {
    sqlite3_stmt* St = nullptr;
    if (sqlite3_prepare_v2(D_, Sql.c_str(), -1, &St, nullptr) != SQLITE_OK) return Fail(Err, St);
    for (std::size_t i = 0; i < Params.size(); ++i) {
      const Param& P = Params[i];
      // SQLite numbers parameters from 1, so Params[0] is bound to "?1".
      const int N = static_cast<int>(i + 1);
      int Rc = SQLITE_OK;
      switch (P.K) {
        case Param::Null: Rc = sqlite3_bind_null(St, N); break;
        case Param::Int: Rc = sqlite3_bind_int64(St, N, P.I); break;
        case Param::Real: Rc = sqlite3_bind_double(St, N, P.R); break;
        case Param::Text: Rc = sqlite3_bind_text(St, N, P.S.data(), static_cast<int>(P.S.size()), SQLITE_TRANSIENT); break;
      }
      if (Rc != SQLITE_OK) return Fail(Err, St);
    }
    for (;;) {
      const int Rc = sqlite3_step(St);
      if (Rc == SQLITE_DONE) break;
      if (Rc != SQLITE_ROW) return Fail(Err, St);
      // Rows nobody wants are still stepped through, so that the statement runs to its end.
      if (!Rows) continue;
      Row R;
      const int Cols = sqlite3_column_count(St);
      for (int c = 0; c < Cols; ++c) {
        if (sqlite3_column_type(St, c) == SQLITE_NULL) {
          R.emplace_back();
        } else if (sqlite3_column_type(St, c) == SQLITE_FLOAT) {
          // Formatted here because SQLite's own text form need not keep enough digits to restore
          // the double.
          char B[40];
          std::snprintf(B, sizeof B, "%.17g", sqlite3_column_double(St, c));
          R.emplace_back(B);
        } else {
          // The text is fetched before its length: the call may convert the value, and the byte
          // count must be that of the converted text.
          const auto* T = reinterpret_cast<const char*>(sqlite3_column_text(St, c));
          R.emplace_back(std::string(T ? T : "", static_cast<std::size_t>(sqlite3_column_bytes(St, c))));
        }
      }
      Rows->push_back(std::move(R));
    }
    sqlite3_finalize(St);
    return true;
  }

 private:
  bool Fail(std::string* Err, sqlite3_stmt* St) {
    // Copied before the finalize, which may change the connection's message. St is null when the
    // prepare failed, and finalizing null does nothing.
    if (Err) *Err = sqlite3_errmsg(D_);
    sqlite3_finalize(St);
    return false;
  }
  sqlite3* D_;
};

}  // namespace

std::unique_ptr<Conn> Open_Sqlite(const std::string& File, bool Read_Only, std::string* Err) {
  sqlite3* D = nullptr;
  const int Flags = Read_Only ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (sqlite3_open_v2(File.c_str(), &D, Flags, nullptr) != SQLITE_OK) {
    *Err = D ? sqlite3_errmsg(D) : "out of memory";
    // A failed open usually still yields a handle that has to be closed; closing null does
    // nothing.
    sqlite3_close(D);
    return nullptr;
  }
  // Another station's reader or writer holds the file for a moment at most.
  sqlite3_busy_timeout(D, 5000);
  // C owns D from here on, so the early returns below close the file.
  auto C = std::make_unique<Sqlite_Conn>(D);
  std::vector<Row> Rows;
  // The write-ahead log: a kill mid-write leaves the last committed board;
  // every commit reaches the disk before the next board is tested.
  if (!Read_Only && (!C->Exec("PRAGMA journal_mode=WAL", {}, &Rows, Err) ||
                     !C->Exec("PRAGMA synchronous=FULL", {}, nullptr, Err)))
    return nullptr;
  // SQLite keeps this setting per connection, not in the file, so it is made at every open,
  // read-only ones included.
  if (!C->Exec("PRAGMA foreign_keys=ON", {}, nullptr, Err)) return nullptr;
  return C;
}

}  // namespace results::db

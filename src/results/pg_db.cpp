/*
 * Runs SQL on a PostgreSQL server through libpq. Open_Pg checks the connection string, connects
 * and hands the open connection to a Pg_Conn, which closes it when destroyed. Exec sends one
 * statement with its parameters as text and turns the result into rows of text cells; a failure
 * comes back as false with libpq's message on one line.
 */
#include <libpq-fe.h>

#include <cstdio>

#include "results/db.h"

namespace results::db {

namespace {

// The server's message without its trailing line feeds.
std::string Trim(const char* M) {
  std::string S;
  // Line feeds and tabs become single spaces, and none is put at the start: "\nA\n\tB\n" gives "A
  // B".
  for (const char* P = M ? M : ""; *P; ++P) {
    const bool Blank = *P == '\n' || *P == '\t';
    if (!Blank) S += *P;
    else if (!S.empty() && S.back() != ' ') S += ' ';
  }
  while (!S.empty() && S.back() == ' ') S.pop_back();
  return S;
}

class Pg_Conn : public Conn {
 public:
  explicit Pg_Conn(PGconn* C) : C_(C) {}
  ~Pg_Conn() override { PQfinish(C_); }
  std::string Ph(int N) const override { return "$" + std::to_string(N); }
  bool Server() const override { return true; }

  bool Exec(const std::string& Sql, const std::vector<Param>& Params, std::vector<Row>* Rows,
            std::string* Err) override {
    // Every parameter travels as text; the server converts it to the column's type.
    std::vector<std::string> Text(Params.size());
    // These point into Text, which has its full size from the start so that no string moves before
    // the call.
    std::vector<const char*> Values(Params.size());
    for (std::size_t i = 0; i < Params.size(); ++i) {
      const Param& P = Params[i];
      char B[40];
      switch (P.K) {
        // The continue skips the c_str() below: a null pointer is how libpq is told SQL NULL,
        // while "" would be an empty text.
        case Param::Null: Values[i] = nullptr; continue;
        case Param::Int: Text[i] = std::to_string(P.I); break;
        case Param::Real: std::snprintf(B, sizeof B, "%.17g", P.R); Text[i] = B; break;
        case Param::Text: Text[i] = P.S; break;
      }
      Values[i] = Text[i].c_str();
    }
    PGresult* R = PQexecParams(C_, Sql.c_str(), static_cast<int>(Params.size()), nullptr, Values.data(), nullptr,
                               nullptr, 0);
    const ExecStatusType St = PQresultStatus(R);
    if (St != PGRES_COMMAND_OK && St != PGRES_TUPLES_OK) {
      // A lost connection may leave no result to ask, so the message then comes from the
      // connection. It is copied before PQclear frees it.
      if (Err) *Err = Trim(PQstatus(C_) == CONNECTION_BAD ? PQerrorMessage(C_) : PQresultErrorMessage(R));
      PQclear(R);
      return false;
    }
    if (Rows && St == PGRES_TUPLES_OK) {
      const int N = PQntuples(R), F = PQnfields(R);
      for (int r = 0; r < N; ++r) {
        Row Out;
        for (int c = 0; c < F; ++c) {
          // PQgetvalue gives "" for NULL too, so NULL has to be asked for separately.
          if (PQgetisnull(R, r, c)) Out.emplace_back();
          else Out.emplace_back(std::string(PQgetvalue(R, r, c), static_cast<std::size_t>(PQgetlength(R, r, c))));
        }
        Rows->push_back(std::move(Out));
      }
    }
    PQclear(R);
    return true;
  }

 private:
  PGconn* C_;
};

}  // namespace

std::unique_ptr<Conn> Open_Pg(const std::string& Url, std::string* Err) {
  char* Why = nullptr;
  PQconninfoOption* Opts = PQconninfoParse(Url.c_str(), &Why);
  if (!Opts) {
    *Err = "malformed connection string: " + Trim(Why ? Why : "out of memory");
    PQfreemem(Why);
    return nullptr;
  }
  PQconninfoFree(Opts);
  // A server that does not answer holds a test for a few seconds at most;
  // the connection string's own connect_timeout wins.
  const char* Keys[] = {"connect_timeout", "dbname", nullptr};
  // The final 1 below makes libpq unpack Url from dbname. The last value of a repeated keyword
  // counts, hence the 3 seconds stand first.
  const char* Values[] = {"3", Url.c_str(), nullptr};
  PGconn* C = PQconnectdbParams(Keys, Values, 1);
  if (!C) {
    *Err = "out of memory";
    return nullptr;
  }
  // A failed attempt still returns an object, which holds the message and must be released with
  // PQfinish.
  if (PQstatus(C) != CONNECTION_OK) {
    *Err = Trim(PQerrorMessage(C));
    PQfinish(C);
    return nullptr;
  }
  auto Conn_ = std::make_unique<Pg_Conn>(C);
  // Notices (a table that exists already) stay off the terminal.
  PQsetNoticeProcessor(C, [](void*, const char*) {}, nullptr);
  return Conn_;
}

}  // namespace results::db

// The two database connections behind the store: statements with
// parameters, rows as texts. Internal to the results library.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace results::db {

struct Param {
  enum Kind { Null, Int, Real, Text } K = Null;
  long long I = 0;
  double R = 0;
  std::string S;
};
inline Param P_Int(long long V) { return {Param::Int, V, 0, {}}; }
inline Param P_Real(double V) { return {Param::Real, 0, V, {}}; }
inline Param P_Text(const std::string& V) { return {Param::Text, 0, 0, V}; }
inline Param P_Null() { return {}; }

using Row = std::vector<std::optional<std::string>>;

class Conn {
 public:
  virtual ~Conn() = default;
  // Placeholder N (from 1) in this dialect's statements.
  virtual std::string Ph(int N) const = 0;
  virtual bool Server() const = 0;
  // Runs one statement; the rows it returns go to Rows (may be null).
  virtual bool Exec(const std::string& Sql, const std::vector<Param>& Params, std::vector<Row>* Rows,
                    std::string* Err) = 0;
};

std::unique_ptr<Conn> Open_Sqlite(const std::string& File, bool Read_Only, std::string* Err);
std::unique_ptr<Conn> Open_Pg(const std::string& Url, std::string* Err);

}  // namespace results::db

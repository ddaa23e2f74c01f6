// The results database: SQLite files and PostgreSQL servers with one schema,
// created or migrated by the program. Every statement is parameterised.
#pragma once
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "results/record.h"

namespace results {

// Which records a query takes; empty texts take all.
struct Filter {
  std::string Program, Station, Verdict;  // program as stored (its file name), verdict PASS/FAIL/ABORT
  bool Has_Since = false, Has_Until = false;
  std::time_t Since = 0, Until = 0;  // Since <= time < Until
};

class Store {
 public:
  virtual ~Store() = default;
  // Writes one record in one transaction (a record whose Uid is already
  // there is not written again); false with the reason, nothing written.
  virtual bool Insert(const Board_Record& R, std::string* Err) = 0;
  // The records of the filter, oldest first, with their steps.
  virtual bool Query(const Filter& F, std::vector<Board_Record>* Out, std::string* Err) = 0;
};

// A connection string: postgresql:// or postgres:// (or key=value pairs
// with host= or dbname=) is a server, anything else a file.
bool Is_Server_Url(const std::string& Url);

// Opens the database and brings its schema to this version. Read_Only: a
// file that does not exist is not created. Null with the reason in Err.
std::unique_ptr<Store> Open_Store(const std::string& Url, bool Read_Only, std::string* Err);

// The schema version this program writes.
constexpr int SCHEMA_VERSION = 1;

}  // namespace results

// A PostgreSQL server of Debian's postgresql package in a temporary
// cluster, for the tests of the server database: initdb into a fresh
// directory, a server on a Unix socket there (no TCP port), stopped and
// removed at the end. As root the server runs as the postgres user (it
// refuses root).
#pragma once
#include <string>

namespace results_test {

class Pg_Cluster {
 public:
  Pg_Cluster() = default;
  ~Pg_Cluster();
  Pg_Cluster(const Pg_Cluster&) = delete;
  Pg_Cluster& operator=(const Pg_Cluster&) = delete;
  // Creates and starts the cluster; false with the reason.
  bool Create(std::string* Why);
  bool Start();
  bool Stop();
  // The connection URL of its database "postgres".
  std::string Url() const;
  // A new empty database of the cluster, for one test; its URL ("" when it
  // cannot be made).
  std::string New_Database();

 private:
  std::string Dir_, Bin_, As_;
  bool Running_ = false;
  int Databases_ = 0;
};

// The one cluster of the suite, made when first asked for; null with the
// reason in Why when no server can start here.
Pg_Cluster* Suite_Cluster(std::string* Why);

}  // namespace results_test

/*
 * Runs a throwaway PostgreSQL server for tests by calling the server's own command-line tools
 * through the shell. Create finds the binaries, makes a temporary directory, runs initdb and calls
 * Start. The paths and user prefix it stores are what Start, Stop and New_Database build their
 * commands from, so it has to come first. Suite_Cluster keeps one such server for the whole
 * process, and the destructor stops the server before deleting its directory.
 */
#include "pg_cluster.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace results_test {

namespace fs = std::filesystem;

namespace {

int Sh(const std::string& Cmd) { return std::system((Cmd + " >/dev/null 2>&1").c_str()); }

std::string Find_Bin() {
  // Newest first: with 15 and 17 both installed, 17 is used.
  for (const char* V : {"17", "16", "15", "14", "13"}) {
    const std::string B = std::string("/usr/lib/postgresql/") + V + "/bin";
    if (fs::exists(B + "/initdb") && fs::exists(B + "/pg_ctl")) return B;
  }
  return "";
}

}  // namespace

Pg_Cluster::~Pg_Cluster() {
  Stop();
  if (!Dir_.empty()) {
    std::error_code Ec;
    fs::remove_all(Dir_, Ec);
  }
}

bool Pg_Cluster::Create(std::string* Why) {
  Bin_ = Find_Bin();
  if (Bin_.empty()) {
    *Why = "no PostgreSQL server installed (Debian's postgresql package)";
    return false;
  }
  char Tmpl[] = "/tmp/tev-pg-XXXXXX";
  if (!mkdtemp(Tmpl)) {
    *Why = "no temporary directory";
    return false;
  }
  Dir_ = Tmpl;
  // mkdtemp makes the directory for its owner alone, so without the chown the postgres user could
  // not enter it.
  if (geteuid() == 0) {
    As_ = "runuser -u postgres -- ";
    if (Sh("chown postgres " + Dir_) != 0) {
      *Why = "no postgres user to run the server as";
      return false;
    }
  }
  if (Sh(As_ + Bin_ + "/initdb -A trust -U postgres -E UTF8 --no-sync -D " + Dir_ + "/data") != 0) {
    *Why = "initdb failed";
    return false;
  }
  if (!Start()) {
    *Why = "the server did not start";
    return false;
  }
  return true;
}

bool Pg_Cluster::Start() {
  if (Running_) return true;
  // Only the socket in the cluster's directory: nothing listens on the network.
  Running_ = Sh(As_ + Bin_ + "/pg_ctl -w -t 30 -D " + Dir_ + "/data -l " + Dir_ + "/log -o \"-k " + Dir_ +
                " -c listen_addresses= -c fsync=off\" start") == 0;
  return Running_;
}

bool Pg_Cluster::Stop() {
  if (!Running_) return true;
  // A failed stop leaves Running_ true, so the next Stop, the destructor's included, tries again.
  Running_ = Sh(As_ + Bin_ + "/pg_ctl -w -t 30 -m fast -D " + Dir_ + "/data stop") != 0;
  return !Running_;
}

std::string Pg_Cluster::Url() const { return "postgresql://postgres@/postgres?host=" + Dir_; }

std::string Pg_Cluster::New_Database() {
  const std::string Name = "t" + std::to_string(++Databases_);
  if (Sh(As_ + Bin_ + "/createdb -h " + Dir_ + " -U postgres " + Name) != 0) return "";
  return "postgresql://postgres@/" + Name + "?host=" + Dir_;
}

Pg_Cluster* Suite_Cluster(std::string* Why) {
  static std::unique_ptr<Pg_Cluster> C;
  static std::string Failed;
  static bool Tried = false;
  if (!Tried) {
    Tried = true;
    C = std::make_unique<Pg_Cluster>();
    // Dropping the object removes its directory. Failed keeps the reason and Tried prevents a
    // second attempt, so later callers get the same null and the same reason.
    if (!C->Create(&Failed)) C.reset();
  }
  *Why = Failed;
  return C.get();
}

}  // namespace results_test

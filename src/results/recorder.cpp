/*
 * Takes each tested group from the run to the database, with the spool as the fallback.
 * Group_Tested completes the record, writes the factory message, then gets the store from
 * Database, has Flush write older spooled records and inserts the new one. When any of this fails
 * the store is closed and the record goes to the spool under its target. The state below is shared
 * by these functions and starts afresh with Configure.
 */
#include "results/recorder.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "model/program.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/state.h"
#include "results/message.h"
#include "results/spool.h"
#include "results/store.h"

namespace results {

namespace {

bool On = false;
Settings Cfg;
std::string Url, Serial_, Program_Name, Problem;
std::unique_ptr<Store> Db;
double Retry_Seconds = 30;
bool Failed_Before = false;
std::chrono::steady_clock::time_point Failed_At;
Counts Count;

// Failed_At needs no clearing: it is read only while Failed_Before is set.
void Reset() {
  On = false;
  Cfg = Settings{};
  Url.clear();
  Serial_.clear();
  Program_Name.clear();
  Problem.clear();
  Db.reset();
  Retry_Seconds = 30;
  Failed_Before = false;
  Count = Counts{};
}
const bool Registered = plat::Register_Reset(&Reset, 45);

// Dropping the store makes the next Database call open it anew; for a server, not before the retry
// interval has passed.
void Note_Failure() {
  Db.reset();
  Failed_Before = true;
  Failed_At = std::chrono::steady_clock::now();
}

// The database, opened when needed; null while it cannot be (a server that
// failed is left alone for the retry interval).
Store* Database(std::string* Err) {
  if (Db) return Db.get();
  if (Failed_Before && Is_Server_Url(Url)) {
    const double Since =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Failed_At).count();
    // With the default of 30, a failure 12 seconds ago returns null without touching the server;
    // from 30 seconds on it is tried again.
    if (Since < Retry_Seconds) {
      *Err = "not tried again yet (" + Problem + ")";
      return nullptr;
    }
  }
  Db = Open_Store(Url, false, Err);
  if (!Db) Note_Failure();
  return Db.get();
}

// Writes the records of the spool that belong to this database, oldest first.
int Flush(Store* S, std::string* Err) {
  std::vector<std::string> Bad;
  std::vector<Spooled> All = Read_Spool(Spool_File(), &Bad);
  if (All.empty()) return 0;
  std::vector<Spooled> Left;
  bool Broken = false;
  int Done = 0;
  for (Spooled& Sp : All) {
    // Records for another target never reach Insert; they go to Left unchanged.
    if (!Broken && Sp.Target == Url && S->Insert(Sp.Record, Err)) {
      ++Done;
      continue;
    }
    if (Sp.Target == Url) Broken = true;
    Left.push_back(std::move(Sp));
  }
  std::string Werr;
  if (Done && !Write_Spool(Spool_File(), Left, Bad, &Werr)) {
    // The records are in the database and still in the spool: written again
    // later, they are taken once (their identifiers are unique).
    if (Err->empty()) *Err = Werr;
  }
  Count.Unspooled += Done;
  int Mine = 0;
  for (const Spooled& Sp : Left) Mine += Sp.Target == Url;
  if (Broken) Note_Failure();
  return Mine;
}

}  // namespace

void Configure(const Settings& S) {
  // This also clears the serial, the program name and the retry interval, so their setters must be
  // called after Configure.
  Reset();
  On = true;
  Cfg = S;
  Url = S.Db.empty() ? Default_Db() : S.Db;
}

bool Enabled() { return On; }
const Settings& Current_Settings() { return Cfg; }
std::string Target() { return Url; }
void Set_Serial(const std::string& Serial) { Serial_ = Serial; }
const std::string& Serial() { return Serial_; }
void Set_Program_Name(const std::string& Name) { Program_Name = Name; }
void Set_Retry_Seconds(double Seconds) { Retry_Seconds = Seconds; }
const std::string& Last_Problem() { return Problem; }
const Counts& Recorder_Counts() { return Count; }
void Close() { Db.reset(); }

void Group_Tested(int Group, bool Redo) {
  if (!On) return;
  // The readings are taken whatever the setting says, because the factory message uses them; they
  // are dropped further down if the database is not to have them.
  Board_Record R = Take_Group(Group, true);
  R.Uid = New_Uid();
  R.Time = plat::Now();
  R.Station = Cfg.Station;
  R.Program = Program_Name.empty() ? std::string(Setup.Sys.Filename, strnlen(Setup.Sys.Filename, sizeof Setup.Sys.Filename))
                                   : Program_Name;
  R.Program_Hash = Program_Hash();
  R.Serial = Serial_;
  R.Redo = Redo;
  const int Groups = Setup.Brd.Groups < 1 ? 1 : Setup.Brd.Groups;
  if (!Cfg.Messages.empty()) {
    std::string Name, Err;
    if (Write_Message(Cfg.Messages, Units_Tested_Message(R, Groups, Setup.Brd.Type != 1), R, &Name, &Err))
      ++Count.Messages;
    else
      plat::Msg_Comment_Text(("Factory message not written: " + Err).c_str());
  }
  if (!Cfg.All_Readings) R.Readings.clear();

  std::string Err;
  Store* S = Database(&Err);
  if (S) {
    // The new record is inserted only once no older one is waiting. The && also keeps S from being
    // used after Flush has closed it.
    if (Flush(S, &Err) == 0 && S->Insert(R, &Err)) {
      ++Count.Written;
      Problem.clear();
      Failed_Before = false;
      return;
    }
    // Reached only with an open store. A call refused during the retry interval skips this and so
    // does not start the interval again.
    Note_Failure();
  }
  // The database cannot take it: into the spool, to be written later.
  Problem = Err;
  std::vector<std::string> Bad;
  std::vector<Spooled> All = Read_Spool(Spool_File(), &Bad);
  // Url is kept with the record, so that a later change of database does not send it elsewhere.
  All.push_back({Url, R});
  std::string Werr;
  if (Write_Spool(Spool_File(), All, Bad, &Werr)) {
    ++Count.Spooled;
    plat::Msg_Comment_Text(("Results database: " + Err + "; record kept in RESULTS.SPL").c_str());
  } else {
    ++Count.Lost;
    Problem += "; spool: " + Werr;
    plat::Msg_Comment_Text(("Results not recorded: " + Err + "; " + Werr).c_str());
  }
}

int Flush_Spool(std::string* Err) {
  if (!On) return 0;
  Store* S = Database(Err);
  // Without a database the spool is only counted, not changed.
  if (!S) {
    std::vector<std::string> Bad;
    int Mine = 0;
    for (const Spooled& Sp : Read_Spool(Spool_File(), &Bad)) Mine += Sp.Target == Url;
    return Mine;
  }
  return Flush(S, Err);
}

}  // namespace results

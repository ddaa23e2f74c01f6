// The results settings of a station, in RESULTS.CNF next to ICT.CNF (whose
// record stays as it is): text lines "key=value".
//   station=NAME        the station's name in every record
//   ask_serial=0|1      ask for the serial number at the start of every test
//   all_readings=0|1    every step's reading in the record, not only the failed ones
//   db=URL              an SQLite file or a postgresql:// URL (default RESULTS.DB)
//   messages=DIR        a directory for the factory messages ("" none)
#pragma once
#include <string>

namespace results {

struct Settings {
  std::string Station = "STATION-1";
  bool Ask_Serial = false;
  bool All_Readings = false;
  std::string Db;        // "" the default file
  std::string Messages;  // "" no factory messages
};

// The host paths of RESULTS.CNF, of the default database and of the spool
// file in the program's directory (drive C:).
std::string Settings_File();
std::string Default_Db();
std::string Spool_File();

// Reads File into S (what the file does not set keeps its default). A file
// that does not exist gives the defaults. False with the reason for a line
// that cannot be used (the lines before it are taken).
bool Load_Settings(const std::string& File, Settings* S, std::string* Err);
// Writes S to File as a whole (atomically); false with the reason.
bool Save_Settings(const std::string& File, const Settings& S, std::string* Err);

}  // namespace results

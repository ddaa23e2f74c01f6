/*
 * Gives the paths of the results files and converts the settings to and from key=value lines.
 * Load_Settings checks line by line and stores directly into *S, stopping at the first line it
 * cannot use; Save_Settings writes the keys that Load_Settings knows, so a new key has to be added
 * to both.
 */
#include "results/settings.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos_files.h"
#include "platform/file_read.h"

namespace results {

std::string Settings_File() { return plat::Host_Path("C:\\RESULTS.CNF"); }
std::string Default_Db() { return plat::Host_Path("C:\\RESULTS.DB"); }
std::string Spool_File() { return plat::Host_Path("C:\\RESULTS.SPL"); }

bool Load_Settings(const std::string& File, Settings* S, std::string* Err) {
  std::vector<unsigned char> Bytes;
  const int Rc = plat::Read_Regular_File(File, &Bytes, 64 * 1024);
  // No file counts as success and leaves *S as the caller passed it.
  if (Rc == ENOENT) return true;
  if (Rc != 0) {
    *Err = File + ": " + plat::Read_Error_Text(Rc);
    return false;
  }
  const std::string Text(Bytes.begin(), Bytes.end());
  std::size_t Pos = 0;
  for (int Line = 1; Pos < Text.size(); ++Line) {
    std::size_t End = Text.find('\n', Pos);
    if (End == std::string::npos) End = Text.size();
    std::string L = Text.substr(Pos, End - Pos);
    // For a last line without a line feed this lands beyond the text, which ends the loop.
    Pos = End + 1;
    if (!L.empty() && L.back() == '\r') L.pop_back();
    if (L.empty() || L[0] == '#' || L[0] == ';') continue;
    const std::size_t Eq = L.find('=');
    // The first '=' divides the line, so a value may contain more of them: "db=a=b" sets db to
    // "a=b". Blanks are not trimmed and belong to the key or value.
    const std::string Key = L.substr(0, Eq), Value = Eq == std::string::npos ? "" : L.substr(Eq + 1);
    auto Fail = [&](const std::string& Why) {
      *Err = File + ":" + std::to_string(Line) + ": " + Why;
      return false;
    };
    if (Eq == std::string::npos) return Fail("not key=value: " + L);
    if (Key == "station") {
      S->Station = Value;
    } else if (Key == "ask_serial" || Key == "all_readings") {
      if (Value != "0" && Value != "1") return Fail(Key + " takes 0 or 1, not " + Value);
      (Key == "ask_serial" ? S->Ask_Serial : S->All_Readings) = Value == "1";
    } else if (Key == "db") {
      S->Db = Value;
    } else if (Key == "messages") {
      S->Messages = Value;
    } else {
      return Fail("unknown setting " + Key + " (station, ask_serial, all_readings, db, messages)");
    }
  }
  return true;
}

bool Save_Settings(const std::string& File, const Settings& S, std::string* Err) {
  // The file is rebuilt from S alone, so comment lines in the old one are not carried over.
  const std::string Text = "station=" + S.Station + "\nask_serial=" + (S.Ask_Serial ? "1" : "0") +
                           "\nall_readings=" + (S.All_Readings ? "1" : "0") + "\ndb=" + S.Db +
                           "\nmessages=" + S.Messages + "\n";
  if (const int E = plat::Replace_File(File.c_str(), Text.data(), Text.size())) {
    *Err = File + ": " + std::strerror(E);
    return false;
  }
  return true;
}

}  // namespace results

// The local spool: records that could not be written to their database,
// one line each, kept in RESULTS.SPL of the program's directory until the
// database takes them. The file is always replaced as a whole (atomically),
// so a kill leaves either the old or the new list.
#pragma once
#include <string>
#include <vector>

#include "results/record.h"

namespace results {

struct Spooled {
  std::string Target;  // the database the record is for
  Board_Record Record;
};

// The line of a record, and the record of a line (false: not a spool line).
std::string Spool_Line(const Spooled& S);
bool Parse_Spool_Line(const std::string& Line, Spooled* Out);

// Every record in the spool file; lines that cannot be read go to Bad (kept
// as they are when the spool is written again); none when there is no file.
std::vector<Spooled> Read_Spool(const std::string& File, std::vector<std::string>* Bad);
// Replaces the spool file with these records and lines (removes it when
// there are none).
bool Write_Spool(const std::string& File, const std::vector<Spooled>& All, const std::vector<std::string>& Bad,
                 std::string* Err);

}  // namespace results

// The recorder between the test run and the results database: the run
// hands it each tested group; it writes the record (one transaction per
// board), the factory message, and, when the database cannot take the
// record, keeps it in the spool and says so on the comment line. It is off
// until Configure is called (tev32's start-up, ictool test).
#pragma once
#include <string>

#include "results/record.h"
#include "results/settings.h"

namespace results {

// Turns the recorder on with these settings; Db_Url "" is RESULTS.DB in the
// program's directory.
void Configure(const Settings& S);
bool Enabled();
const Settings& Current_Settings();
// The database records go to (the URL or the file's host path).
std::string Target();

// The serial number of the boards of the next run ("" none).
void Set_Serial(const std::string& Serial);
const std::string& Serial();
// The program's file name as recorded ("" the name the program was loaded as).
void Set_Program_Name(const std::string& Name);

// Called by the test run when it has finished with group Group (from 0).
void Group_Tested(int Group, bool Redo);

// Seconds between two attempts at a database server that failed (default
// 30: a stopped server does not hold every board); a file is tried every time.
void Set_Retry_Seconds(double Seconds);

// What the last record met: "" written, else why it went to the spool (or
// was lost when the spool could not be written either).
const std::string& Last_Problem();
// Records written, spooled, and spooled records written later since Configure.
struct Counts {
  int Written = 0, Spooled = 0, Unspooled = 0, Messages = 0, Lost = 0;
};
const Counts& Recorder_Counts();

// Writes the spooled records of the current database now; the number left
// in the spool. Err gets the reason when the database is still unreachable.
int Flush_Spool(std::string* Err);

// Closes the database (the next record opens it again).
void Close();

}  // namespace results

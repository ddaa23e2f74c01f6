// The record of one tested group (board) of a test run, as the results
// database, the spool and the factory messages keep it.
#pragma once
#include <ctime>
#include <string>
#include <vector>

#include "model/records.h"

namespace results {

// One step's reading of one board, in SI units (the zener and high-voltage
// voltage and the transistor's collector voltage in volts), with the limits
// it was judged against.
struct Step_Reading {
  int Step = 0;  // from 1
  std::string Part_No;
  std::string Type;  // "R", "C", "ZEN", ...
  int Err = 0;       // 0 pass, 1 high, 2 low, 3 both
  double Value = 0, Std = 0;
  bool Has_Lo = false, Has_Hi = false;  // a tolerance of 0 sets no limit on its side
  double Lo = 0, Hi = 0;
  std::string Unit;  // "Ohm", "F", "H", "V", "" (current gain)
};

using Pin_Groups = std::vector<std::vector<int>>;

struct Board_Record {
  std::string Uid;      // 32 hex digits, unique per record (written once, also from the spool)
  std::time_t Time = 0;
  std::string Station, Program, Program_Hash, Board, Serial;
  int Group = 1;        // from 1
  std::string Verdict;  // "PASS", "FAIL", "ABORT"
  bool Redo = false;    // a repeat test of the Redo button (not counted by the program)
  Pin_Groups Shorts, Opens;
  std::vector<Step_Reading> Failed;    // the failed steps
  std::vector<Step_Reading> Readings;  // every step measured, when the setting asks for it
};

// The record of group Group (from 0) of the run in progress, from the tables
// as they are when the run has finished with that group. Station, serial,
// program name and the readings setting come from the recorder.
Board_Record Take_Group(int Group, bool All_Readings);

// Pin groups of one section of the open/short error table from *I: each group
// ended by 0, the section by -1; *I is left after the -1.
Pin_Groups Os_Section(int* I);
// The 1-based number of a step of the program (0 when it is none of them).
int Step_Number(const S_DATA* S);
// Pin groups as JSON (and as stored): [[1,2],[5,6,7]].
std::string Groups_Json(const Pin_Groups& G);

// The reading and limits of a step as it was judged.
Step_Reading Reading_Of(int Number, const S_DATA& S);

// A hash of the steps' definitions (not their readings or counters): two
// programs with the same hash test the same way. 16 hex digits.
std::string Program_Hash();

// A fresh record identifier (32 hex digits).
std::string New_Uid();

// Time as local "YYYY-MM-DDTHH:MM:SS".
std::string Time_Text(std::time_t T);
// "YYYY-MM-DD" (local midnight) or "YYYY-MM-DDTHH:MM[:SS]"; false when malformed.
bool Parse_Time(const std::string& Text, std::time_t* Out);

}  // namespace results

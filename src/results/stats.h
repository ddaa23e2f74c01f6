// Figures over a set of records: yields, the Pareto of failing parts, the
// process capability of each step.
#pragma once
#include <string>
#include <vector>

#include "results/record.h"

namespace results {

// A board is its serial number and group; without a serial every record is
// a board of its own. First pass: the board's first record passed; final:
// its last one did.
struct Yield {
  int Records = 0, Passed = 0, Failed = 0, Aborted = 0;
  int Boards = 0, First_Pass = 0, Final_Pass = 0;
  double First_Pass_Yield = 0, Final_Yield = 0;  // fractions 0-1 (0 without boards)
};
Yield Yield_Of(const std::vector<Board_Record>& R);

struct Pareto_Entry {
  std::string Part_No;
  int Step = 0;
  int Count = 0, High = 0, Low = 0;
};
// The failing parts, most failures first (then by step).
std::vector<Pareto_Entry> Pareto_Of(const std::vector<Board_Record>& R);
// Boards that failed the open/short test.
int Os_Failures(const std::vector<Board_Record>& R);

struct Step_Stats {
  int Step = 0;
  std::string Part_No, Type, Unit;
  int Count = 0;
  double Mean = 0, Sd = 0;      // sample standard deviation (n - 1)
  bool Has_Lo = false, Has_Hi = false;
  double Lo = 0, Hi = 0;        // the limits of the latest reading
  bool Has_Cp = false, Has_Cpk = false;
  double Cp = 0, Cpk = 0;
};
// Per step over its readings (every reading of records that hold them, the
// failed ones of records that do not), in step order.
std::vector<Step_Stats> Steps_Of(const std::vector<Board_Record>& R);
// Cp and Cpk of readings against limits (Cp needs both, Cpk one; neither
// with fewer than two readings or no spread).
void Capability(const std::vector<double>& V, Step_Stats* S);

// Yield per day (local date "YYYY-MM-DD", first-pass figures of that day's records).
struct Day_Yield {
  std::string Day;
  int Records = 0, Passed = 0;
};
std::vector<Day_Yield> Yield_By_Day(const std::vector<Board_Record>& R);

}  // namespace results

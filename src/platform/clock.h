// Calendar date and time of the program. Tests and tools can fix it.
#pragma once
#include <ctime>

namespace plat {

// Seconds since the epoch: the fixed time when one is set, else the system's.
std::time_t Now();

// Local broken-down time of Now().
std::tm Local_Now();

// Day of the month (1-31) of Now().
int Day_Of_Month();

// Fixes the calendar time (tests, tools); Use_System_Time() undoes it.
void Set_Fixed_Time(std::time_t T);
// The calendar runs on from T at the system clock's pace (tev32 --today), so
// the backup interval and the shown time still move.
void Set_Start_Time(std::time_t T);
void Use_System_Time();

// Parses "YYYY-MM-DD" into local noon of that day; false when malformed.
bool Parse_Date(const char* Text, std::time_t* Out);

}  // namespace plat

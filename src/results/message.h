// The factory message of a tested board: one JSON object shaped like the
// units-tested message of the open factory-exchange standards (the unit,
// its overall result, one test per step with its measured value, limits
// and unit, and the open/short test), for a connector to pick up.
#pragma once
#include <string>

#include "results/record.h"

namespace results {

// The unit identifier: the serial number (with "-G" for group G of a panel
// of several), else the station, time and group.
std::string Unit_Identifier(const Board_Record& R, int Groups);

// The message text; R.Readings holds every step measured (or only the failed ones).
std::string Units_Tested_Message(const Board_Record& R, int Groups, bool Os_Tested);

// Writes the message into Dir as a new file (written in full under a
// temporary name, then renamed, so a connector never sees part of one).
// The file's name on success in *Name.
bool Write_Message(const std::string& Dir, const std::string& Text, const Board_Record& R, std::string* Name,
                   std::string* Err);

}  // namespace results

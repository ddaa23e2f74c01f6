// JSON views of the program in memory.
#pragma once
#include <string>

#include "ictool/json.h"
#include "model/records.h"

// The whole program in memory as one JSON object (ictool dump).
std::string Dump_Program(int Version);

// One step's fields, shared with later commands.
void Write_Step(Json_Writer& J, int Index);

// The measured value of a step in the view its type uses.
void Write_Value(Json_Writer& J, int Type, const VALUE& V);

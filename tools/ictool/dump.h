// JSON views of the program in memory.
#pragma once
#include <initializer_list>
#include <string>

#include "ictool/json.h"
#include "model/records.h"

// The whole program in memory as one JSON object (ictool dump).
std::string Dump_Program(int Version);

// One step's fields, shared with later commands.
void Write_Step(Json_Writer& J, int Index);
// The fields of step number Number (1 up) with the given keys of the dump's
// step view, in that order.
void Write_Step_Keys(Json_Writer& J, const S_DATA& S, int Number, std::initializer_list<const char*> Keys);

// The measured value of a step in the view its type uses.
void Write_Value(Json_Writer& J, int Type, const VALUE& V);

// A fixed-size text field up to its first NUL.
std::string Text_Field(const char* P, std::size_t Size);
// The name of a step type, empty for a type outside the table.
std::string Type_Name(int Type);
// A -1 ended list of pins (o_table), and a -1 ended list of nets, each net
// ended by 0 (s_table), as arrays.
void Write_Pins(Json_Writer& J, const int16_t* T, int Capacity);
void Write_Nets(Json_Writer& J, const int16_t* T, int Capacity);
// Six counters as an object (board_stats, today_stats).
void Write_Stats(Json_Writer& J, const STATIS& S);
// The keys scale, freq, amp and mode of a step's attributes.
void Write_Attr(Json_Writer& J, const H_ATTR& A);

// How a step touches a fixture pin, and the role suffix of the failure listing.
#pragma once
#include "model/records.h"

// 4 base (first guard pin of a TR step), 1 first pin, 2 second pin, 0 not at all.
int Check_Pin(const S_DATA* const* Ptr, int Pin);

// Appends "-P"/"-N", "-C"/"-E"/"-B" for the types that have pin roles.
void Append_Pin_Type(const S_DATA* const* Ptr, char* Part_Str, int Pin_Type);

// Typed step values: "4.7K", "10U", "2.2M".
#pragma once

// Prefix index 0-7 (p, n, u, m, none, K, M, G) of a typed value of type Mode;
// M is mega for the resistance types and milli otherwise. 4 when there is none.
int Cal_Unit(const char* Str, int Mode);

// The factor of a prefix index.
extern const double Unit_Factor[8];

// The value of a typed text (already upper case): the leading run of digits
// and points times the factor of its prefix; an empty run is 0.
double Text_To_Value(const char* Str, int Mode);

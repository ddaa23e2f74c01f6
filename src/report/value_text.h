// Texts of step values, types and units, shared by the screens and the
// printed reports.
#pragma once
#include "model/records.h"

// Unit symbol per type code (0-27): on the screen the ohm sign is 0xEA,
// on the printer 0xD5.
extern const char Item[28];
extern const char Prt_Item[28];
extern const char* const Unit;  // decimal prefixes by decade group, index 6 = none

// Conout is not the screen stream: a printed report is running. It decides
// the ohm sign and, in the listings, the escape sequences and the page limits.
bool Conout_Is_Printer();

// The type name as "%3s " (four characters), blanks for codes 27 and above.
void Disp_Test_Mode(char* Tmode_Str, int Mode);

// Four significant digits, a decimal prefix and the unit of the type (7 characters).
void Real_To_Str(double Real_No, int Mode, char* Str);

// The display text of a step value of type Mode (7 characters).
void Disp_Real(char* Real_Str, const VALUE* Real_No, int Mode);

// Characters of the decimal text of Num.
int Get_Num_Len(int Num);

// The station configuration: the SYS record's built-in defaults, ICT.CNF,
// the choice lists of the setup dialogs and the location label ranges.
#pragma once
#include "model/records.h"

constexpr int SYS_SIZE = 165;
extern const char* const CONFIG_FILE;  // "ICT.CNF"
// The exit question when ICT.CNF cannot be written: Y tries again, N leaves
// without the settings, Esc goes back to the program.
extern const char* const CONFIG_WRITE_FAIL_MSG;

extern const SYS SYS_VAL;  // built-in system defaults

// Label ranges of the location grid: row first, row last, column first, column last.
extern int Loc_Lmt[4];

// Choice lists (null-terminated).
extern const char* const Press_Msg[];
extern const char* const Show_Type[];
extern const char* const On_Off[];
extern const char* const Sound_Msg[];
extern const char* const Test_Msg[];
extern const char* const Loc_Msg[];
extern const char* const DirGroup_Msg[];
extern const char* const Freq_Msg[];
extern const char* const Loc_Type_Msg[];

// Sets Loc_Lmt from Setup.Sys.Loc_Type.
void Init_Loc_Sign();

// Reads up to 165 bytes of ICT.CNF (current directory) over Setup.Sys.
// Returns the bytes read; 0 when the file is missing (the defaults stay).
int Read_Config();

// Writes Setup.Sys to ICT.CNF (zeros after the terminators of its names);
// false, with errno the reason, when it could not be written.
bool Write_Config();

// The location code is invalid: <= 0, > 40, or outside 1-3 and 9-11 on a 2 x 3 board.
int Check_Loc_Err(int Loc);

// The location text of a code ("%c%c ", three blanks when invalid) into Loc_Str.
void Disp_Location(char* Loc_Str, int Loc);

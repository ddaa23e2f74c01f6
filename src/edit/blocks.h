// The marked block of the step editor (copy, move, delete), the command line
// with its go-to, search and change commands, and the program-wide clearing of
// repeat, average and stray settings.
#pragma once
#include "model/records.h"

// Block keys Alt-L/U/M/Z/D, and Ctrl-BKSP before the current step is deleted
// (a block holding it shrinks). Non-zero when the table must be redrawn.
int Check_Mark_Ch(int Ch);
int Copy_Mark_Step();
int Move_Mark_Step();
S_DATA** Del_Mark_Step();
// Pulls a block that a deletion left reaching past Tail back onto Tail.
void Keep_Mark_In_Tail();

// ESC (Redo 0: read a new line) and Alt-/ (Redo 1: run the last one again).
void Command_Line(int Redo);
void Goto_Step(const char* Text);
int Search_Item(const char* Text);
int Change_Item(const char* Text);
// 1-based place of Idx among the numeric fields 3, 4, 8, 9, 10, 13; 0 otherwise.
int Is_Dig_Fmt(int Idx);
// 1-based place of the letter in "VNP", 0 otherwise.
int Is_Test_Flag(int Letter);

// Rep, Avg and Stray_Val of every step to 0.
void Del_Rep_Avg_Stray();

namespace edit {
extern int Chg_Block;   // a change command ran: redraw the table after every key
extern char Str[31];    // the last command line, upper case
}  // namespace edit

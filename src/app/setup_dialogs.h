// The three setup dialogs of the setup menu: board, system and tolerances.
#pragma once
#include "ui/window.h"

constexpr int BOARD_FIELDS = 10, SYSTEM_FIELDS = 15, TOLER_FIELDS = 18;

// Field tables of the dialogs (labels and comments from the text file).
extern INP_DATA Inp_Data[3][20];

// Puts the [DIAG_STR] labels and comments into the field tables.
void Bind_Dialog_Texts();

// What Set_System calls when the mains frequency changed (Init_Hard by
// default; tests count the calls).
void Set_Reinit_Hook(int (*Fn)(int Learn, int Freq));

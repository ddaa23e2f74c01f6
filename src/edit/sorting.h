// Reordering of the step array by a key, and the groupings of steps on the
// same pins. Only the pointers of Step_Head move.
#pragma once
#include "model/records.h"
#include "ui/window.h"

// The Edit menu's Sorting: the password, then a sub-menu of the eight keys
// placed beside the pull-down; 27 after a sort, 0 otherwise.
int Sorting(MENU* Menu, int Item);
// The sub-menu's item texts and help lines (group 0 of the text resource file).
void Set_Sort_Texts(const char* const* Names, const char* const* Help);

// Sort types: 0 part number, 1 type, 2 Pin1/Pin2, 3 Pin2/Pin1, 4 location,
// 5 pins then pin-pair grouping, 6 IC grouping, 7 IC grouping with masking,
// 8 failures (all boards), 9 failures today.
int BinInsert_Sort(int Sort_Type);

// Negative when First belongs before Second (a signed 16-bit result).
int Compare(const S_DATA* First, const S_DATA* Second, int Sort_Type);

// Part numbers: characters, then the numbers after a common prefix by value.
int Comp_Part(const char* Part1, const char* Part2);

void Sort_Comp_Para();
void Sort_IC_Para(int Mask);

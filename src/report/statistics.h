// The Statistics menu: the board and day summary (also printed), failures by
// board location, the per-step failure lists and the clearing of every
// counter.
#pragma once

struct MENU;
struct S_DATA;

// The board block at (Col, Row) and the day block at (Col + 30, Row) on the
// screen; on the printer the two blocks follow each other.
void Disp_Main_Statis(int Col, int Row);

// Menu commands. Statis_Loc, Statis_Comp and Statis_Today_Comp return 0,
// Delete_Statis 27.
int Statis_Loc(MENU* Menu, int Item);
int Statis_Comp(MENU* Menu, int Item);
int Statis_Today_Comp(MENU* Menu, int Item);
int Delete_Statis(MENU* Menu, int Item);

// One page (eleven rows from (Col, Row)) of the per-step list from Start,
// with the counters of all boards or of today.
void Disp_Statis_Data(int Col, int Row, S_DATA* const* Start);
void Disp_Statis_Today_Data(int Col, int Row, S_DATA* const* Start);

// Failing steps (Hi_Err or Low_Err non-zero) per location code 1-40, and
// those whose code is not valid on the board; returns the failing steps.
int Count_Loc_Fail(int Count[41], int* Undefined);

// The step sort of the per-step lists (sort types 8 and 9, most failures
// first). The editor owns it; the shell installs it. Without one the lists
// keep the program order.
using Statis_Sort_Fn = int (*)(int Sort_Type);
void Set_Statis_Sort(Statis_Sort_Fn Fn);
// The help line of the per-step lists (help entry 2 of the text file).
void Set_Statis_Help(const char* Text);

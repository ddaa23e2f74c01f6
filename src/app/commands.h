// Every command of the menus and hot keys, with the common signature: the
// menu it was chosen from (null from a hot key) and the item; the result is
// 0 (stay in the menu), 27 (close it) or -1 (end the program).
#pragma once

struct MENU;

// File menu.
int Load(MENU* Menu, int Item);
int Save(MENU* Menu, int Item);
int New_File(MENU* Menu, int Item);
int Merge(MENU* Menu, int Item);
int About_ICT(MENU* Menu, int Item);
int DOS_Shell(MENU* Menu, int Item);
int Exit_Dos(MENU* Menu, int Item);

// Setup menu.
int Set_Program(MENU* Menu, int Item);
int Set_System(MENU* Menu, int Item);
int Set_Toler(MENU* Menu, int Item);

// Diagnostics menu (diag_commands.cpp); Pin_Find is also the F9 key.
int Reset_Hardware(MENU* Menu, int Item);
int Diag_IO_Card(MENU* Menu, int Item);
int Diag_Measure(MENU* Menu, int Item);
int Diag_Switch(MENU* Menu, int Item);
int Calibration(MENU* Menu, int Item);
int Press_Adj(MENU* Menu, int Item);
int Switch_Test(MENU* Menu, int Item);
int Printer_Test(MENU* Menu, int Item);
int Pin_Find(MENU* Menu, int Item);

// The editor, printing and statistics commands of the menus (their own
// subsystems build them; the menus reach them by these names).
int Quick_Edit(MENU* Menu, int Item);
int Debug_All(MENU* Menu, int Item);
int Sorting(MENU* Menu, int Item);
int Prt_Link(MENU* Menu, int Item);
int Show_Link(MENU* Menu, int Item);
int Pin_To_Comp(MENU* Menu, int Item);
int Prt_Statis_Loc(MENU* Menu, int Item);
int Report(MENU* Menu, int Item);
int Prt_All(MENU* Menu, int Item);
int Statis_Loc(MENU* Menu, int Item);
int Statis_Comp(MENU* Menu, int Item);
int Statis_Today_Comp(MENU* Menu, int Item);
int Statis_Chart(MENU* Menu, int Item);
int Delete_Statis(MENU* Menu, int Item);

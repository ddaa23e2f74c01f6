// The failure report of a group on the printer (menu command and the F7 of
// the result screens).
#pragma once

struct MENU;

// Item: the group (0-based) whose failures are printed.
int Prt_Fail(MENU* Menu, int Item);

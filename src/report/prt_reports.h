// The reports of the Print menu besides the failure report: the program
// listing, the short links, the pin-to-component list, the failures by
// location and the statistics summary. Each asks whether the printer is
// ready first, prints through Conout and returns 27.
#pragma once

struct MENU;

int Prt_All(MENU* Menu, int Item);
int Prt_Link(MENU* Menu, int Item);
int Pin_To_Comp(MENU* Menu, int Item);
int Prt_Statis_Loc(MENU* Menu, int Item);
int Report(MENU* Menu, int Item);

// The open/short window: learning, the all-open/all-short diagnostic, and
// the display of learnt groups.
#pragma once
#include <cstdint>

struct MENU;

// Draws the window titled Messg and runs purpose Type (os_learn.h) on S_Tbl;
// waits for a key and closes it. Returns 1.
int Os_Frame(const char* Messg, int16_t* S_Tbl, int Type);

// The Learn menu's open/short learning: password, cards, a closed fixture,
// the board's discharge steps once, then the learning window on S_Table.
int Os_Learn(MENU* Menu, int Item);

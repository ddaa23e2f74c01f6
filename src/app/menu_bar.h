// The menu bar on row 0: eight pull-down menus whose items call the
// commands of Pull_Func, the keys of the main level, and the password key.
#pragma once
#include "ui/window.h"

constexpr int MENU_COUNT = 8;
constexpr int PULL_ITEMS = 21;

extern MENU Menu_Bar[MENU_COUNT + 1];  // entry 8: terminator (null title)
extern PULL_FUNC Pull_Func[MENU_COUNT][PULL_ITEMS];

extern const int Hot_Key[];     // keys of the main level
extern const int Menu_Key[];    // Alt-F ... Alt-O: the menu numbers from 1
extern const int Normal_Key[];  // keys that end input inside a menu

// Commands a row of Pull_Func holds.
int Menu_Commands(int Menu);

// Puts the resource texts into the menu records (titles, items, help lines):
// at most 8 titles, and of each menu at most as many items as it has commands.
void Bind_Menu_Texts();

void Create_Menu_Bar(MENU* Bar, int Row);
void Show_Menu_Bar(MENU* Bar, int Row);
// Runs the menus from menu Menu_Idx; 27 when closed, -1 when a command ends the program.
int Select_Menu(MENU* Bar, int Menu_Idx, int Menu_No);
// Number of menus on the bar (titles up to the first null).
int Menu_Bar_Count(const MENU* Bar);

int Other(MENU* Menu, int Item);
int Process_Password();


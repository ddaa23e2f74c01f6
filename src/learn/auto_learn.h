// Automatic component learning on a known-good board: every step measured
// and, when out of tolerance, tried the other way round, with guard pins of
// the link graph and with the board's most used pins as extra guards; then
// stability tests that relearn what failed. Learning changes only a step's
// standard (when it was 0), pin order, guards, delay, reading and verdict,
// and what the measuring routines set in the learning purpose.
#pragma once
#include "model/records.h"

struct MENU;
struct WIN;

// Power pins found by Search_Pwr_Pin: the first three entries, 0 = none.
extern int Powr_Pin[10];

// The Learn menu's command: 0 when the password is refused, else 27.
int Auto_Learn(MENU* Menu, int Item);

// One pass over the steps (Pass_Cnt 0: the program, 1 and 2: the failures
// in Cmp_Err_Tbl, rewritten in place). The failures go to Cmp_Err_Tbl; *Cnt
// counts the steps brought into tolerance. Returns 27 when stopped with Esc.
int Learning(WIN* Frame, int Pass_Cnt, int* Cnt);

// Each returns the verdict of Check_Tol after the pass: 0 in tolerance.
int Learn_Pass1(S_DATA* Cur);  // measure, other orientation, adopt the standard
int Learn_Pass2(S_DATA* Cur);  // guard pins of one side, then of the other
int Learn_Pass3(S_DATA* Cur);  // power pins as extra guards
// Power pin Powr_Pin[Pwr_Cnt] added to the guards and learnt: 0 when the
// step then passes, else 1 (pin of the step's own, full guard list) or the
// failing verdict.
int Learn_Add_Pwr(S_DATA* Cur, int Pwr_Cnt);

// 1 when Cur's reading is strictly closer to the standard than Old's.
int Comp_Old(const S_DATA* Cur, const S_DATA* Old);

// Every step measured as a test does it: 0 all in tolerance, 1 some failed
// (in Cmp_Err_Tbl), 27 stopped because the fixture opened. *Cnt: the passed.
int Stable_Test(int* Cnt);

// The three most used pins of the program (pin 1 never) into Powr_Pin.
void Search_Pwr_Pin();

// The passes for one step, without the stability test; its verdict stays as
// it was. Create != 0 builds and frees the guard links itself.
void Single_Learn(S_DATA* Cur, int Create);

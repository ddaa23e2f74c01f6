// The mask pin editor and stray capacitance learning: the pins that the
// open/short learning and test ignore, and the capacitance the open fixture
// itself shows between the two pins of each small capacitor step.
#pragma once

struct MENU;

// Stray learning takes a C, C/R or C/L step whose marked value is at most
// this, measures it with the temporary standard, and keeps a reading that
// lies strictly between 0 and the limit.
constexpr double STRAY_MAX_ACT = 1e-10;   // 100 pF
constexpr double STRAY_STD = 2e-11;       // 20 pF
constexpr double STRAY_LIMIT = 5e-11;     // 50 pF

// The editor over the pin map; Esc rewrites Mask_Pin (ascending, pins of
// the board only, at most 100). 0 when the password is refused or the board
// has no points, else 27.
int Edit_Mask_Pin(MENU* Menu, int Item);

// The command: 0 when the password is refused, else 27.
int Stray_C_Learn(MENU* Menu, int Item);

// The walk of stray learning over the step array while the fixture stays
// open, the step counter shown at (X + 22, Y + 1). Only Stray_Val changes.
// Returns the number of steps that took a new stray value.
int Stray_Walk(int X, int Y);

// The diagnostics menu: its commands are in commands.h; these are the tests
// of its switch sub-menu, the panel button test and the window seam of the
// hardware self-tests.
#pragma once

struct MENU;

// Windows of the I/O-card and measurement-card self-tests on the screen.
void Install_Diag_Screen();
// The high-voltage caution of a discharge step on the screen.
void Install_Meas_Screen();

// Switch sub-menu tests (the matrix is reset before each).
void SW_Test();
void All_Open_Short();

// The operator panel buttons of one or both fixtures, lit while pressed.
int Buttom_Test(MENU* Menu, int Item);

// The operator panel labels, code page 437 and double-byte variants.
extern const char* const IO_Sts_Tbl[3];
extern const char* const IO_Sts_Chinese_Tbl[3];

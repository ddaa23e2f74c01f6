// Tools of the step editor beyond typing a field: the page and whole-program
// test, the source window (constant V or I, AC/DC, frequency, level) and the
// guard window with the candidates from the program's pin links.
#pragma once
#include <cstdint>

#include "model/records.h"
#include "ui/window.h"

// Measures the steps from Test_Cur: the 18 rows from Start (All_Test 0) or to
// the end (1); each reading is filed in the histogram and judged.
void Page_All_Test(S_DATA** Test_Cur, S_DATA** Start, int All_Test);

// Ctrl-F in Debug mode on the current step (screen row Offset + 4); returns 0.
int Modify_V_I_F(S_DATA* Cur, int Offset);
// The source dialog's loop: ESC (27) or Enter (13).
int Modify_Dialog(DIALOG* Data);

// A typed voltage level: Amp (10 mV units) of its leading millivolts; 0 when
// it lies outside 0-1250 mV and must be asked again.
int Volt_Level(const char* Text, int* Amp);
// A typed current with its prefix: the range Scale and Amp; 0 when it lies
// outside 10 nA - 15 mA and must be asked again.
int Current_Level(const char* Text, int* Scale, int* Amp);
// The present current of a constant-current step, in amperes, within 10 nA - 15 mA.
double Source_Current(const S_DATA* Step);

// One guard candidate: the pin and the 1-based number of the step that joins it.
struct EDIT_G_PIN {
  int16_t Point;
  int16_t Step;
};
constexpr int EDIT_G_ROWS = 22;

// The guard links live above the editor; they are installed from there.
struct GUARD_LINKS {
  void (*Create)();
  void (*Del)();
  int (*Get)(const S_DATA* Cur, EDIT_G_PIN* List);  // candidates, ended by Point 0; their number
};
void Set_Guard_Links(const GUARD_LINKS& Links);

// The guard window's editing (the window is open: columns 16-61, rows 2-21).
void Get_Guard_Point(S_DATA* Cur, WIN* Frame);
void Display_Guard_Step(WIN* Frame, const EDIT_G_PIN* List);
void Print_Guard_Step(const S_DATA* Step);
int Display_Guard_Pin(WIN* Frame, const int16_t* Guard);
// The non-zero guards to the front in their order, the rest 0.
void Adjust_Guard(int16_t* Guard);

// The texts these tools take from the text resource file: the guard window's
// function-key line and the source dialog's help page.
void Set_Tool_Texts(FUNC* Guard_Keys, const char* Source_Help);

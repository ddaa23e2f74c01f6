// The full-screen graphic view of one step's histogram: the sixteen bins as
// bars, the count panel with each bin's boundary, paging through the steps,
// clearing a step's counters, the screen dump and the switch between limit
// values and percentages. Coordinates are those of a 1024 x 728 window.
#pragma once
#include "model/records.h"

// 0: bin boundaries as values, 1: as percentages. Kept between views.
extern int Percent_Value;

// The view; the caller has saved the text screen. Returns the step shown last.
S_DATA* Histogram_Display(S_DATA* Cur);

// The view from the step editor (F9): saves the text screen in a full-screen
// window, shows the histogram of *Cur and returns the entry of Step_Head
// that was shown last.
S_DATA** Step_Histogram(S_DATA** Cur);

// Drawing helpers of the view (window coordinates).
void Disp_Border(const S_DATA* Cur);
void Disp_Count_Border();
void Disp_Std_HiLow(const S_DATA* Cur, int Step);
void Disp_Bar_Chart(const uint16_t* Value, int Disp_No);
void Disp_Single_Bar(long Total_Val, uint16_t Meas_Val, int Col, int Cnt);
void Disp_Histogram_Count(const S_DATA* Cur, int Disp_No);

// Text of one bin boundary, Percent = multiplier x tolerance; Pos_Neg 1 the
// upper side, 0 the lower. Str holds at least 20 characters.
void Percent_To_Str(const S_DATA* Cur, double Percent, int Pos_Neg, char* Str);
// The standard value times Factor.
void Get_Test_Val(const S_DATA* Cur, float* Val, float Factor);

// The video mode the view picks for an adapter of Gfx_Get_Config; -1 for an
// adapter it has no mode for.
int Histogram_Mode(int Adapter);

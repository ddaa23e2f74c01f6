// The statistics chart: pass and fail percentages of the open/short tests,
// the component tests and the boards, as a column chart of two series.
#pragma once
#include "model/records.h"

struct MENU;

// Colours of the chart on colour and on monochrome displays: entries 0-6
// the series (0 Pass, 1 Fail), 7 the chart background, 8 the main title,
// 9 the data window, 10 the legend, 11 the axes.
extern const int VGA_Color[12];
extern const int MON_Color[12];

// Where the chart draws, in screen pixels. The data window spans
// Data_Left-Data_Right and Data_Top-Axis_Y; the value axis runs at
// Data_Left from 0 at Axis_Y up to 100 at Data_Top (Value_Scale pixels per
// percent). Category c (0 O/S, 1 Comp, 2 Total) is Category_Width wide from
// Data_Left + c x Category_Width; its Pass bar starts Bar_Offset into it, the
// Fail bar right after, each Bar_Width wide.
namespace chart {
constexpr int Data_Left = 80, Data_Right = 590, Data_Top = 100, Axis_Y = 400;
constexpr int Value_Scale = 3;
constexpr int Category_Width = 170, Bar_Width = 40, Bar_Offset = 45;
}  // namespace chart

// The pass and fail percentages of a category; both 0 without tests.
void Chart_Values(unsigned Tested, unsigned Failed, float* Pass, float* Failing);

// One chart of Data under Title (the graphics mode is set).
void Draw_Chart(const STATIS* Data, const char* Title);

// The Statistics menu's chart command: the board chart, then today's; F7
// prints the screen. Returns 27.
int Statis_Chart(MENU* Menu, int Item);

/*
 * Shows two full-screen bar charts of pass and fail percentages, first for Board, then for Today.
 * Statis_Chart saves the text screen, enters a graphics mode, and for each record calls Draw_Chart
 * and waits for a key; afterwards it restores the text screen. Draw_Chart gets its percentages
 * from Chart_Values and scales them upwards from Axis_Y.
 */
#include "report/statis_chart.h"

#include <cstdio>
#include <cstring>

#include "model/program.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "report/screen_dump.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

// Indexed by role, the same in both tables: 0 pass, 1 fail, 7 background, 8 title, 9 plot area, 10
// legend box, 11 axes and labels.
const int VGA_Color[12] = {9, 12, 14, 0, 11, 15, 8, 5, 4, 6, 6, 4};
const int MON_Color[12] = {7, 7, 7, 7, 7, 7, 7, 0, 7, 0, 0, 7};

namespace {

using namespace plat;
using namespace chart;

void Text_At(int X, int Y, const char* S) {
  Gfx_Move_To(X, Y);
  Gfx_Out_Text(S);
}

// Text centred on X.
void Text_Centred(int X, int Y, const char* S) { Text_At(X - Gfx_Text_Extent(S).Width / 2, Y, S); }

// The colour stays current afterwards, so lines and text that follow need their own Gfx_Set_Color.
void Fill(int Colour, int X1, int Y1, int X2, int Y2) {
  Gfx_Set_Color(Colour);
  Gfx_Rectangle(Gfx_Fill_Interior, X1, Y1, X2, Y2);
}

void Line(int X1, int Y1, int X2, int Y2) {
  Gfx_Move_To(X1, Y1);
  Gfx_Line_To(X2, Y2);
}

void Title_Of(const char* Name, char* Out, std::size_t N) {
  // tm_mon counts from 0 and tm_year from 1900, hence the corrections.
  const std::tm T = Local_Now();
  std::snprintf(Out, N, "%s  (%d-%d-%d %02d:%02d)", Name, T.tm_mon + 1, T.tm_mday, T.tm_year + 1900, T.tm_hour,
                T.tm_min);
}

// F7 prints the screen; any other key goes on.
void Wait_Key() {
  while (Get_Char() == K_F7) Prt_Scr(0);
}

}  // namespace

// 200 tested and 50 failed give 75 and 25. Failed must not exceed Tested, as the unsigned
// difference would wrap.
void Chart_Values(unsigned Tested, unsigned Failed, float* Pass, float* Failing) {
  // Avoids a division by zero; with both values 0 no bar is drawn.
  if (Tested == 0) {
    *Pass = *Failing = 0;
    return;
  }
  *Pass = 100.0f * static_cast<float>(Tested - Failed) / static_cast<float>(Tested);
  *Failing = 100 - *Pass;
}

void Draw_Chart(const STATIS* Data, const char* Title) {
  const int* C = Get_Vmode() == 7 ? MON_Color : VGA_Color;
  float Value[2][3];
  Chart_Values(Data->Os_Test, Data->Os_Fail, &Value[0][0], &Value[1][0]);
  Chart_Values(Data->Cmp_Test, Data->Cmp_Fail, &Value[0][1], &Value[1][1]);
  Chart_Values(Data->Test, Data->Fail, &Value[0][2], &Value[1][2]);
  static const char* const Category[3] = {"O/S", "Comp", "Total"};
  static const char* const Series[2] = {"Pass", "Fail"};

  Gfx_Reset_Window();
  Gfx_Reset_Viewport();
  Gfx_Register_Fonts("TMSRB.FON");
  Gfx_Set_Font("h15w8");
  Fill(C[7], 0, 0, Gfx_Width - 1, Gfx_Height - 1);
  Gfx_Set_Color(C[8]);
  Text_Centred(Gfx_Width / 2, 40, Title);
  Fill(C[9], Data_Left, Data_Top, Data_Right, Axis_Y);

  // Value axis: 0 to 100 in steps of 10, two decimals.
  Gfx_Set_Font("h10w8");
  Gfx_Set_Color(C[11]);
  Line(Data_Left, Data_Top, Data_Left, Axis_Y);
  char Buf[16];
  for (int v = 0; v <= 100; v += 10) {
    // Screen Y grows downwards, so larger values lie above the axis.
    const int Y = Axis_Y - v * Value_Scale;
    Line(Data_Left - 4, Y, Data_Left, Y);
    std::snprintf(Buf, sizeof Buf, "%.2f", static_cast<double>(v));
    // Subtracting the text width aligns the labels on the right, 8 pixels from the axis.
    Text_At(Data_Left - 8 - Gfx_Text_Extent(Buf).Width, Y - 5, Buf);
  }
  // Category axis with its labels and title.
  Line(Data_Left, Axis_Y, Data_Right, Axis_Y);
  for (int c = 0; c < 3; ++c) {
    const int X = Data_Left + c * Category_Width;
    Line(X + Category_Width, Axis_Y, X + Category_Width, Axis_Y + 4);
    Text_Centred(X + Category_Width / 2, Axis_Y + 8, Category[c]);
  }
  Text_Centred((Data_Left + Data_Right) / 2, Axis_Y + 24, "Pass/Fail Percentage");

  // The bars: pass then fail in each category.
  for (int c = 0; c < 3; ++c)
    for (int s = 0; s < 2; ++s) {
      // Rounded to the nearest pixel. A zero height is skipped, since the rectangle would have its
      // top below its bottom.
      const int H = static_cast<int>(Value[s][c] * Value_Scale + 0.5f);
      if (H <= 0) continue;
      const int X = Data_Left + c * Category_Width + Bar_Offset + s * Bar_Width;
      // Ends one pixel above Axis_Y so that the axis line stays visible.
      Fill(C[s], X, Axis_Y - H, X + Bar_Width - 1, Axis_Y - 1);
    }

  // Legend: a swatch and the name of each series.
  const int Lx = Gfx_Width / 2 - 90, Ly = Axis_Y + 42;
  Fill(C[10], Lx, Ly, Lx + 180, Ly + 22);
  for (int s = 0; s < 2; ++s) {
    const int X = Lx + 12 + s * 90;
    Fill(C[s], X, Ly + 6, X + 10, Ly + 16);
    // Needed on each pass, because the swatch has just changed the current colour.
    Gfx_Set_Color(C[11]);
    Text_At(X + 16, Ly + 6, Series[s]);
  }
}

int Statis_Chart(MENU*, int) {
  const bool Chinese = Is_Chinese(0) != 0;
  // Switched before the window is made and back after it is removed, so that both happen in the
  // same text mode.
  if (Chinese) Toggle_Chn_Eng();
  WIN Full{0, 0, 79, 24, 7, 0, 255, 255, nullptr};
  Make_Window(&Full);
  // If the mode is refused no chart appears, but the window and the language are still restored
  // below.
  if (Gfx_Set_Mode(Get_Vmode() == 7 ? Gfx_Mode_Max_Res : Gfx_Mode_Vres16)) {
    char Title[80];
    Title_Of("Board test statistic", Title, sizeof Title);
    Draw_Chart(&Board, Title);
    Wait_Key();
    Gfx_Clear(Gfx_Clear_Screen);
    Title_Of("Today test statistic", Title, sizeof Title);
    Draw_Chart(&Today, Title);
    Wait_Key();
    Gfx_Unregister_Fonts();
    // Text mode has to be back before Remove_Window restores the saved screen.
    Gfx_Set_Mode(Gfx_Mode_Default);
  }
  Video_Cursor(CUR_HIDE);
  Remove_Window(&Full);
  if (Chinese) Toggle_Chn_Eng();
  return 27;
}

// The statistics chart: the bars of both series on the framebuffer, the
// chart command's two screens and the screen dump from them.
#include "report/statis_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/program.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/printer_port.h"
#include "support/test_env.h"
#include "ui/printer.h"
#include "ui/ui_fixture.h"

namespace {

using namespace chart;

int Pixel(int X, int Y) { return plat::Gfx_Pixels()[Y * 640 + X]; }

// The bar of series S (0 Pass, 1 Fail) in category C reaches Percent x
// Value_Scale pixels above the axis in the series colour; the data window's
// colour lies above it.
void Expect_Bar(int C, int S, double Percent) {
  const int X = Data_Left + C * Category_Width + Bar_Offset + S * Bar_Width + Bar_Width / 2;
  const int H = static_cast<int>(std::lround(Percent * Value_Scale));
  const int Colour = VGA_Color[S];
  for (int Y = Axis_Y - H; Y < Axis_Y; ++Y)
    if (Pixel(X, Y) != Colour) {
      ADD_FAILURE() << "category " << C << " series " << S << ": row " << Y << " is " << Pixel(X, Y);
      return;
    }
  EXPECT_EQ(Pixel(X, Axis_Y - H - 1), VGA_Color[9]) << "category " << C << " series " << S;
}

class Chart : public ui_test::Ui {
 protected:
  void SetUp() override {
    Ui::SetUp();
    plat::Set_Printer_File(Dir.File("PRN"));
    Init_Print(0);
    // 200 boards, 10 failed: 4 at open/short, 6 of the 196 that reached the components.
    Board = STATIS{200, 4, 196, 6, 200, 10};
    Today = STATIS{};
  }
  tev_test::Temp_Dir Dir;
};

TEST_F(Chart, Bars_Of_200_Boards) {
  ASSERT_TRUE(plat::Gfx_Set_Mode(plat::Gfx_Mode_Vres16));
  Draw_Chart(&Board, "Board test statistic");
  Expect_Bar(2, 0, 95);  // Total
  Expect_Bar(2, 1, 5);
  Expect_Bar(0, 0, 98);  // O/S: 196 of 200
  Expect_Bar(0, 1, 2);
  Expect_Bar(1, 0, 100.0 * 190 / 196);
  Expect_Bar(1, 1, 100 - 100.0 * 190 / 196);
  EXPECT_EQ(Pixel(5, 5), VGA_Color[7]);               // chart background
  EXPECT_EQ(Pixel(Data_Left, 200), VGA_Color[11]);    // value axis
  EXPECT_EQ(Pixel(300, Axis_Y), VGA_Color[11]);       // category axis
  EXPECT_EQ(Pixel(Data_Left + 5, Data_Top), VGA_Color[9]);  // data window from row 100
  EXPECT_EQ(Pixel(Data_Left + 5, Data_Top - 1), VGA_Color[7]);
  bool Title = false, Scale = false, Hundred = false;
  for (const auto& T : plat::Gfx_Texts()) {
    Title = Title || (T.Text == "Board test statistic" && T.Colour == VGA_Color[8]);
    Scale = Scale || T.Text == "Pass/Fail Percentage";
    Hundred = Hundred || (T.Text == "100.00" && T.Y + 5 == Data_Top);
  }
  EXPECT_TRUE(Title);
  EXPECT_TRUE(Scale);
  EXPECT_TRUE(Hundred);
}

TEST_F(Chart, No_Tests_Give_No_Bars) {
  float P = 1, F = 1;
  Chart_Values(0, 0, &P, &F);
  EXPECT_EQ(P, 0);
  EXPECT_EQ(F, 0);
  ASSERT_TRUE(plat::Gfx_Set_Mode(plat::Gfx_Mode_Vres16));
  Draw_Chart(&Today, "Today test statistic");
  for (int C = 0; C < 3; ++C)
    for (int S = 0; S < 2; ++S)
      EXPECT_EQ(Pixel(Data_Left + C * Category_Width + Bar_Offset + S * Bar_Width + 5, Axis_Y - 1), VGA_Color[9]);
}

TEST_F(Chart, Command_Shows_Board_Then_Today_And_F7_Prints) {
  plat::Set_Fixed_Time(tev_test::Test_Time());
  Keys({K_F7, 'x', 'y'});
  EXPECT_EQ(Statis_Chart(nullptr, 0), 27);
  EXPECT_FALSE(plat::Gfx_Active());
  plat::Printer_Close();
  EXPECT_EQ(tev_test::Read_File(Dir.File("PRN")).size(), 39046u);  // one dump, of the board chart
  // The screen left behind is today's chart, titled with the date and time.
  bool Title = false;
  for (const auto& T : plat::Gfx_Texts()) Title = Title || T.Text == "Today test statistic  (12-22-2026 12:00)";
  EXPECT_TRUE(Title);
}

}  // namespace

// The step histogram view on the graphics screen: bars at their window
// coordinates, the count panel, paging, clearing and the value/percent switch.
#include "report/histogram_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/program.h"
#include "platform/graphics.h"
#include "report/histogram.h"
#include "report/value_text.h"
#include "platform/printer_port.h"
#include "support/test_env.h"
#include "ui/printer.h"
#include "ui/ui_fixture.h"

namespace {

// Window 0-1024 x 0-728 onto 640 x 480 pixels.
int Px(double X) { return static_cast<int>(X * 640 / 1024); }
int Py(double Y) { return static_cast<int>(Y * 480 / 728); }

class Histogram_View : public ui_test::Ui {
 protected:
  void SetUp() override {
    Ui::SetUp();
    for (auto& S : Steps) {
      S = Init_Val;
      S.Sts.Mode = 0;
      S.Std.Val = 100;
      S.Tol_Hi = S.Tol_Low = 10;
    }
    std::memcpy(Steps[0].Part_No, "R1", 3);
    std::memcpy(Steps[1].Part_No, "R2", 3);
    std::memcpy(Steps[2].Part_No, "R3", 3);
    for (int i = 0; i < 4; ++i) Saved[i] = Step_Head[i];
    for (int i = 0; i < 3; ++i) Step_Head[i] = &Steps[i];
    Step_Head[3] = nullptr;
    ::Setup.Brd.Steps = 3;
    Percent_Value = 0;
  }
  void TearDown() override {
    for (int i = 0; i < 4; ++i) Step_Head[i] = Saved[i];  // the program's own steps
    Ui::TearDown();
  }
  // The texts drawn at window position (X, Y).
  static std::vector<std::string> Texts_At(double X, double Y) {
    std::vector<std::string> Out;
    for (const auto& T : plat::Gfx_Texts())
      if (T.X == Px(X) && T.Y == Py(Y)) Out.push_back(T.Text);
    return Out;
  }
  static std::string Text_At(double X, double Y) {
    auto T = Texts_At(X, Y);
    return T.size() == 1 ? T[0] : "<" + std::to_string(T.size()) + " texts>";
  }
  S_DATA Steps[3];
  S_DATA* Saved[4];
};

// Bars of a step: bin i spans x 100 + 40 i to 140 + 40 i, from y 539 up to
// 540 - 4 p, p the rounded percentage, red outside the tolerance, white inside;
// p is written at (105 + 40 i, 510 - 4 p). Everything else of the bar area is
// the background, colour 0. The view has ended: the picture stays in the
// framebuffer.
int Pixel(int X, int Y) { return plat::Gfx_Pixels()[Y * 640 + X]; }

void Expect_Bars(const uint16_t* Count) {
  long Total = 0;
  for (int i = 0; i < 16; ++i) Total += Count[i];
  struct Box {
    int X1, Y1, X2, Y2, Colour;
  };
  std::vector<Box> Bars, Labels;
  for (int i = 0; i < 16 && Total > 0; ++i) {
    const int P = static_cast<int>(100.0 * Count[i] / Total + 0.5);
    if (P < 1) continue;
    const int Colour = i < 3 || i > 12 ? 4 : 15;
    Bars.push_back({Px(100 + 40 * i), Py(540 - 4 * P), Px(140 + 40 * i), Py(539), Colour});
    const int Len = P >= 100 ? 3 : P >= 10 ? 2 : 1;
    Labels.push_back({Px(105 + 40 * i), Py(510 - 4 * P), Px(105 + 40 * i) + 8 * Len - 1, Py(510 - 4 * P) + 14, Colour});
  }
  int Wrong = 0;
  for (int Y = Py(100); Y <= Py(539); ++Y)
    for (int X = Px(100) + 1; X < Px(740); ++X) {
      int Want = 0;
      bool Label = false;
      for (const Box& B : Bars)
        if (X >= B.X1 && X <= B.X2 && Y >= B.Y1 && Y <= B.Y2) Want = B.Colour;
      for (const Box& B : Labels)
        if (X >= B.X1 && X <= B.X2 && Y >= B.Y1 && Y <= B.Y2) Label = true;
      if (Label && Want == 0) {
        const int C = Pixel(X, Y);
        if (C != 0 && C != 4 && C != 15) ++Wrong;
        continue;
      }
      if (Pixel(X, Y) != Want && Wrong++ < 5)
        ADD_FAILURE() << "pixel (" << X << ", " << Y << ") is " << Pixel(X, Y) << ", not " << Want;
    }
  EXPECT_EQ(Wrong, 0);
}

TEST_F(Histogram_View, Bars_And_Panel_Of_A_Step_With_Counts) {
  // 10 readings: 5 at the standard, 2 just above the upper limit, 2 far
  // below, 1 in Vl3; percentages 50, 20, 20, 10.
  const uint16_t Count[16] = {2, 0, 0, 0, 0, 1, 0, 0, 5, 0, 0, 0, 0, 2, 0, 0};
  for (int i = 0; i < 16; ++i) Steps[1].Histogram.Value[i] = Count[i];
  Keys({K_ESC});
  EXPECT_EQ(Histogram_Display(&Steps[1]), &Steps[1]);
  EXPECT_FALSE(plat::Gfx_Active());  // back to text
  Expect_Bars(Count);
}

TEST_F(Histogram_View, Frame_Header_And_Count_Panel) {
  const uint16_t Count[16] = {2, 0, 0, 0, 0, 1, 0, 0, 5, 0, 0, 0, 0, 2, 0, 0};
  for (int i = 0; i < 16; ++i) Steps[1].Histogram.Value[i] = Count[i];
  Steps[1].Sts.Mask = 1;
  Keys({K_ESC});
  Histogram_Display(&Steps[1]);
  const unsigned char* F = plat::Gfx_Pixels();
  auto At = [&](double X, double Y) { return F[Py(Y) * 640 + Px(X)]; };
  EXPECT_EQ(At(10, 20), 1);    // title band
  EXPECT_EQ(At(10, 700), 7);   // key band
  EXPECT_EQ(At(10, 60), 7);    // step band
  EXPECT_EQ(At(100, 300), 14); // vertical axis
  EXPECT_EQ(At(400, 540), 14); // horizontal axis
  EXPECT_EQ(At(140, 545), 4);  // tick "L1" in red
  EXPECT_EQ(At(420, 545), 15); // tick " " (the standard) in white
  EXPECT_EQ(At(800, 200), 1);  // count panel
  EXPECT_EQ(At(900, 375), 15); // its separating line
  EXPECT_EQ(At(420, 595), 15); // the mark under the standard

  EXPECT_EQ(Text_At(400, 7), "Histogram display");
  EXPECT_EQ(Text_At(130, 50), "STEP");
  EXPECT_EQ(Text_At(210, 50), "2");
  EXPECT_EQ(Text_At(310, 50), "R2");
  EXPECT_EQ(Text_At(710, 50), "+ 10%");
  EXPECT_EQ(Text_At(800, 50), "- 10%");
  EXPECT_EQ(Text_At(100, 50), "M");
  // Panel: counts at x 930 beside their rows.
  const struct {
    int Y, Bin;
  } Rows[] = {{110, 15}, {140, 14}, {170, 13}, {200, 12}, {230, 11}, {260, 10}, {290, 9}, {320, 8},
              {410, 7},  {440, 6},  {470, 5},  {500, 4},  {530, 3},  {560, 2},  {590, 1}, {620, 0}};
  for (const auto& R : Rows) EXPECT_EQ(Text_At(930, R.Y), std::to_string(Count[R.Bin])) << R.Y;
  EXPECT_EQ(Text_At(820, 110), "High");
  EXPECT_EQ(Text_At(820, 620), "Low");
  EXPECT_EQ(Text_At(770, 590), "L1");
  EXPECT_EQ(Text_At(770, 140), "H2");
  // The bar labels: 50 over Vh1, 20 over Vlow and H1, 10 over Vl3.
  EXPECT_EQ(Text_At(105 + 40 * 8, 510 - 200), "50");
  EXPECT_EQ(Text_At(105 + 40 * 0, 510 - 80), "20");
  EXPECT_EQ(Text_At(105 + 40 * 5, 510 - 40), "10");
}

TEST_F(Histogram_View, A_Step_Without_Counts_Has_No_Bars) {
  const uint16_t Count[16] = {};
  Keys({K_ESC});
  Histogram_Display(&Steps[0]);
  Expect_Bars(Count);
  for (int Y : {110, 200, 320, 410, 620}) EXPECT_EQ(Text_At(930, Y), "0");
}

TEST_F(Histogram_View, One_Bin_Holding_All_Is_400_Units_High) {
  uint16_t Count[16] = {};
  Count[12] = 7;
  Steps[0].Histogram.Value[12] = 7;
  Keys({K_ESC});
  Histogram_Display(&Steps[0]);
  Expect_Bars(Count);
  EXPECT_EQ(Text_At(105 + 40 * 12, 110), "100");
  EXPECT_EQ(plat::Gfx_Pixels()[Py(140) * 640 + Px(600)], 15);  // the bar's top is the 100 mark
}

TEST_F(Histogram_View, F10_Switches_Values_And_Percentages_And_Is_Kept) {
  Keys({K_ESC});
  Histogram_Display(&Steps[0]);
  // 1.0 x Tol_Hi: the value text without its ohm sign (the blank is the
  // place of the decimal prefix).
  EXPECT_EQ(Text_At(820, 200), "110.0 ");
  EXPECT_EQ(Text_At(820, 530), "90.00 ");
  EXPECT_EQ(Text_At(820, 140), "120.0 ");
  EXPECT_EQ(Text_At(420, 620), "100.0 ");
  Keys({K_F10, K_ESC});
  Histogram_Display(&Steps[0]);
  EXPECT_EQ(Percent_Value, 1);
  EXPECT_EQ(Text_At(820, 200), "10.0%");
  EXPECT_EQ(Text_At(820, 140), "20.0%");
  EXPECT_EQ(Text_At(820, 320), "2.00%");
  // The next view starts with percentages; F10 goes back to values.
  Keys({K_ESC});
  Histogram_Display(&Steps[0]);
  EXPECT_EQ(Text_At(820, 200), "10.0%");
  Keys({K_F10, K_ESC});
  Histogram_Display(&Steps[0]);
  EXPECT_EQ(Text_At(820, 200), "110.0 ");
}

TEST_F(Histogram_View, Paging_Stops_At_The_Ends_And_Alt_C_Clears) {
  Steps[2].Histogram.Value[3] = 4;
  File_Be_Saved = 1;
  Keys({K_PGUP, K_PGDN, K_PGDN, K_PGDN, K_ALT_C, 'x', K_ESC});
  EXPECT_EQ(Histogram_Display(&Steps[0]), &Steps[2]);
  EXPECT_EQ(Steps[2].Histogram.Value[3], 0);
  EXPECT_EQ(File_Be_Saved, 1);
  EXPECT_EQ(Text_At(210, 50), "3");
  Keys({K_PGUP, K_PGUP, K_PGUP, K_ESC});
  EXPECT_EQ(Histogram_Display(&Steps[2]), &Steps[0]);
  // From the editor: the entry of Step_Head comes back, and the text screen
  // as it was.
  Pattern();
  const std::string Before = Page();
  Keys({K_PGDN, K_ESC});
  EXPECT_EQ(Step_Histogram(&Step_Head[0]), &Step_Head[1]);
  EXPECT_EQ(Page(), Before);
  EXPECT_FALSE(plat::Gfx_Active());
}

TEST_F(Histogram_View, F7_Dumps_The_Screen) {
  tev_test::Temp_Dir Dir;
  plat::Set_Printer_File(Dir.File("PRN"));
  Init_Print(0);
  Steps[0].Histogram.Value[8] = 1;
  Keys({K_F7, K_ESC});
  Histogram_Display(&Steps[0]);
  plat::Printer_Close();
  const std::string Dump = tev_test::Read_File(Dir.File("PRN"));
  ASSERT_EQ(Dump.size(), 39046u);
  // The white bar of Vh1 (x 420-460, up from y 539) prints black: band 33
  // holds screen columns 264-271, row 300 is inside the bar.
  const std::size_t Band = 4 + 33 * 488 + 4;
  EXPECT_EQ(static_cast<unsigned char>(Dump[Band + (479 - 300)]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(Dump[Band + (479 - 2)]), 0x00);  // the blue title band, above its text: white
}

TEST(Percent_To_Str, Boundary_Texts) {
  S_DATA S = Init_Val;
  S.Sts.Mode = 0;
  S.Std.Val = 100;
  char Str[20];
  Percent_Value = 1;
  const struct {
    double P;
    const char* Text;
  } Cases[] = {{12, "12.0%"}, {150, "150.%"}, {0.4, "0.40%"}, {2, "2.00%"}, {0, "0.00%"}, {255, "255.%"}};
  for (const auto& C : Cases) {
    Percent_To_Str(&S, C.P, 1, Str);
    EXPECT_STREQ(Str, C.Text) << C.P;
  }
  Percent_Value = 0;
  Percent_To_Str(&S, 150, 0, Str);  // below zero: the factor is held at 0
  char Zero[20];
  Real_To_Str(0, 0, Zero);
  Zero[std::strlen(Zero) - 1] = 0;  // the ohm sign
  EXPECT_STREQ(Str, Zero);
  Percent_To_Str(&S, 10, 0, Str);
  EXPECT_STREQ(Str, "90.00 ");
  float V;
  Get_Test_Val(&S, &V, 1.5f);
  EXPECT_FLOAT_EQ(V, 150);
}

TEST(Histogram_Mode, Adapters) {
  EXPECT_EQ(Histogram_Mode(plat::Gfx_Vga), 18);
  EXPECT_EQ(Histogram_Mode(plat::Gfx_Super_Vga), 18);
  EXPECT_EQ(Histogram_Mode(plat::Gfx_Ega), 15);
  EXPECT_EQ(Histogram_Mode(plat::Gfx_Cga), 6);
  EXPECT_EQ(Histogram_Mode(plat::Gfx_Hercules), 8);
  EXPECT_EQ(Histogram_Mode(plat::Gfx_Olivetti_Vga), 64);
  EXPECT_EQ(Histogram_Mode(plat::Gfx_Get_Config().Adapter), 18);
}

}  // namespace

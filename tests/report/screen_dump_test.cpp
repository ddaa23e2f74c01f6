// The screen dump: the bit image of a framebuffer drawn here, byte for byte,
// with the colour rules of the histogram and of the chart, and the stops on a
// printer error.
#include "report/screen_dump.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "platform/printer_port.h"
#include "support/test_env.h"
#include "ui/printer.h"
#include "ui/ui_fixture.h"

namespace {

class Screen_Dump : public ui_test::Ui {
 protected:
  void SetUp() override {
    Ui::SetUp();
    plat::Set_Printer_File(Dir.File("PRN"));
    Init_Print(0);
    plat::Gfx_Set_Mode(plat::Gfx_Mode_Vres16);
  }
  std::string Sink() {
    plat::Printer_Close();
    return tev_test::Read_File(Dir.File("PRN"));
  }
  static void Fill(int Colour, int X1, int Y1, int X2, int Y2) {
    plat::Gfx_Set_Color(Colour);
    plat::Gfx_Rectangle(plat::Gfx_Fill_Interior, X1, Y1, X2, Y2);
  }
  tev_test::Temp_Dir Dir;
};

// The whole dump from the bytes of each band at each row (Dot): reset,
// double strike, 80 bands of 480 columns from row 479 up to row 0, each
// ended by a return and a 22/216 inch feed, and the reset again.
template <class Byte_Fn>
std::string Dump_Of(Byte_Fn Byte) {
  std::string S = "\x1b@\x1bG";
  for (int Line = 0; Line < 80; ++Line) {
    S += std::string("\x1bK\xe0\x01", 4);
    for (int Dot = 479; Dot >= 0; --Dot) S += static_cast<char>(Byte(Line, Dot));
    S += "\r\x1bJ\x16";
  }
  return S + "\x1b@";
}

TEST_F(Screen_Dump, Histogram_Rule_Bit_Order_And_Size) {
  Fill(15, 16, 0, 31, 479);   // a white bar over bands 2 and 3: black
  Fill(1, 0, 0, 639, 9);      // the blue title band: white
  Fill(7, 0, 470, 639, 479);  // the grey key band: white
  plat::Gfx_Set_Color(4);
  plat::Gfx_Set_Pixel(8 * 10 + 2, 200);  // red: black, third pin from the top
  plat::Gfx_Set_Color(3);
  plat::Gfx_Set_Pixel(8 * 10 + 5, 201);  // colours 0-3 print white
  plat::Gfx_Set_Color(8);
  plat::Gfx_Set_Pixel(8 * 79 + 7, 0);    // the last pin of the last band
  Prt_Scr(1);
  const std::string Got = Sink();
  EXPECT_EQ(Got.size(), 39046u);
  EXPECT_EQ(Got, Dump_Of([](int Line, int Dot) -> int {
              if ((Line == 2 || Line == 3) && Dot >= 10 && Dot < 470) return 0xFF;
              if (Line == 10 && Dot == 200) return 0x20;
              if (Line == 79 && Dot == 0) return 0x01;
              return 0;
            }));
  EXPECT_EQ(Dot_Get_Bit_Ptr(10, 200, 1), 0x20);
  EXPECT_EQ(Dot_Get_Bit_Ptr(10, 201, 1), 0x00);
}

TEST_F(Screen_Dump, Chart_Rule_Prints_Colour_12_As_Every_Other_Dot) {
  Fill(12, 0, 0, 639, 479);
  plat::Gfx_Set_Color(9);
  for (int X = 0; X < 8; ++X) plat::Gfx_Set_Pixel(X, 479);  // the first byte read: black
  plat::Gfx_Set_Color(15);
  plat::Gfx_Set_Pixel(8 * 5 + 2, 100);  // white, and the run of 12 starts again after it
  B_W_Pixel = 1;
  Prt_Scr(0);
  EXPECT_EQ(Sink(), Dump_Of([](int Line, int Dot) -> int {
              if (Line == 0 && Dot == 479) return 0xFF;
              // 12 12 15 12 12 12 12 12: 1 0, then 0, then 1 0 1 0 1; the run
              // goes on with 0 1 0 1 ... in every later byte.
              if (Line == 5 && Dot == 100) return 0x95;
              if (Line > 5 || (Line == 5 && Dot < 100)) return 0x55;
              return 0xAA;
            }));
  // The dot state carries over between dumps: a screen of 12 read after an
  // odd run starts with a white dot.
  B_W_Pixel = 1;
  EXPECT_EQ(Dot_Get_Bit_Ptr(1, 7, 0), 0x55);
  EXPECT_EQ(B_W_Pixel, 1);
  for (int C : {0, 4, 5, 6, 9}) {
    Fill(C, 0, 0, 7, 0);
    EXPECT_EQ(Dot_Get_Bit_Ptr(0, 0, 0), 0xFF) << C;
  }
  for (int C : {1, 2, 3, 7, 8, 10, 11, 13, 14, 15}) {
    Fill(C, 0, 0, 7, 0);
    EXPECT_EQ(Dot_Get_Bit_Ptr(0, 0, 0), 0x00) << C;
  }
}

TEST_F(Screen_Dump, Printer_Not_Ready_Sends_Nothing) {
  plat::Set_Printer_Online(false);
  Prt_Scr(1);
  EXPECT_EQ(Sink(), "");
  EXPECT_EQ(Prt_Err, 0);
}

TEST_F(Screen_Dump, An_Error_Pending_Leaves_Only_The_Opening) {
  Prt_Err = 1;
  Prt_Scr_Dot(1);
  EXPECT_EQ(Sink(), "\x1b@\x1bG");
}

TEST_F(Screen_Dump, A_Printer_Error_Stops_The_Dump_At_Once) {
  Fill(15, 0, 0, 639, 479);
  // After the first dot byte the printer stays busy until the status reads
  // give up; the operator answers N to the retry question.
  plat::Set_Printer_Busy_Reads(900000);
  Keys({'N'});
  Prt_Scr(1);
  EXPECT_EQ(Prt_Err, 1);
  EXPECT_EQ(Sink(), std::string("\x1b@\x1bG\x1bK\xe0\x01\xff", 9));
}

}  // namespace

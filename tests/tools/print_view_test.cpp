// ictool print-view: a printer output file as text with the escape sequences
// taken out and the emphasis marked, and a screen dump's bit-image bands as a
// picture of the paper, dot for dot.
#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ictool/commands.h"
#include "platform/state.h"
#include "support/test_env.h"

namespace {

struct View_Run {
  int Rc;
  std::string Out, Err;
};
View_Run Print_View(std::vector<std::string> Args) {
  Args.insert(Args.begin(), "print-view");
  plat::Reset_All_State();
  View_Run R;
  R.Rc = Ictool_Main(Args, &R.Out, &R.Err);
  return R;
}

// The dot of a screen dump's band K, column D: a pattern that differs in
// every bit position.
unsigned char Dot_Byte(int K, int D) { return static_cast<unsigned char>((K * 37 + D * 11) ^ (D >> 3)); }

// A complete dump as the screen dump sends it: reset, double-strike, then
// per band ESC K 224 1 and 480 bytes, CR ESC J 22; the reset again.
std::string Dump_Bytes() {
  std::string B = "\x1B@\x1BG";
  for (int K = 0; K < 80; ++K) {
    B += "\x1BK";
    B += static_cast<char>(224);
    B += static_cast<char>(1);
    for (int D = 0; D < 480; ++D) B += static_cast<char>(Dot_Byte(K, D));
    B += "\r\x1BJ";
    B += static_cast<char>(22);
  }
  return B + "\x1B@";
}

// Grey pixels of a PNG file, row by row.
bool Read_Png(const std::string& Path, int* W, int* H, std::vector<unsigned char>* Grey) {
  png_image Img{};
  Img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Img, Path.c_str())) return false;
  Img.format = PNG_FORMAT_GRAY;
  *W = static_cast<int>(Img.width);
  *H = static_cast<int>(Img.height);
  Grey->assign(PNG_IMAGE_SIZE(Img), 0);
  return png_image_finish_read(&Img, nullptr, Grey->data(), 0, nullptr) != 0;
}

TEST(Print_View, Text_Without_Escape_Sequences_And_With_The_Emphasis_Marked) {
  tev_test::Temp_Dir D;
  const struct {
    std::string Bytes, Text;
  } Cases[] = {
      {"Board:B1\n\x1B" "4Part_No:R1\x1B" "5  P0001\n\n\n", "Board:B1\n<i>Part_No:R1</i>  P0001\n\n\n"},
      {"\x1B" "4\x1B" "4Short Points :\n\x1B" "5", "<i>Short Points :\n</i>"},  // italics twice: one mark
      {"STD:1.000K\xD5\r\n", "STD:1.000K\u03A9\n"},                             // the printer's ohm sign
      {"\x1B" "EBold\x1B" "F \x1B" "x1", "<b>Bold</b> <ESC x>1"},
      {"A\x1B" "J\x16" "B\x80", "A\nB<80>"},
  };
  for (const auto& C : Cases) {
    tev_test::Write_File(D.File("P.OUT"), C.Bytes);
    const View_Run R = Print_View({D.File("P.OUT")});
    EXPECT_EQ(R.Rc, 0) << R.Err;
    EXPECT_EQ(R.Out, C.Text);
  }
}

TEST(Print_View, A_Screen_Dump_Dot_For_Dot) {
  tev_test::Temp_Dir D;
  const std::string Bytes = "Board:B1\n" + Dump_Bytes() + "End\n";
  tev_test::Write_File(D.File("DUMP.OUT"), Bytes);
  const View_Run R = Print_View({D.File("DUMP.OUT"), "--png", D.File("dump.png")});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  EXPECT_EQ(R.Out, "Board:B1\n[bit image: 80 bands]\nEnd\n");
  int W = 0, H = 0;
  std::vector<unsigned char> Grey;
  ASSERT_TRUE(Read_Png(D.File("dump.png"), &W, &H, &Grey));
  // The paper: 480 columns across, 80 bands of 8 pins down, pin 1 (bit 7) on top.
  ASSERT_EQ(W, 480);
  ASSERT_EQ(H, 640);
  int Wrong = 0;
  for (int K = 0; K < 80; ++K)
    for (int Dx = 0; Dx < 480; ++Dx)
      for (int Pin = 0; Pin < 8; ++Pin) {
        const bool Dot = Dot_Byte(K, Dx) & (0x80 >> Pin);
        if ((Grey[static_cast<size_t>(8 * K + Pin) * 480 + Dx] == 0) != Dot) ++Wrong;
      }
  EXPECT_EQ(Wrong, 0);
}

TEST(Print_View, What_Cannot_Be_Shown) {
  tev_test::Temp_Dir D;
  View_Run R = Print_View({D.File("NONE.OUT")});
  EXPECT_EQ(R.Rc, 2);
  EXPECT_NE(R.Err.find("cannot open"), std::string::npos) << R.Err;
  tev_test::Write_File(D.File("TEXT.OUT"), "text only\n");
  R = Print_View({D.File("TEXT.OUT"), "--png", D.File("t.png")});
  EXPECT_EQ(R.Rc, 2);
  EXPECT_EQ(R.Out, "text only\n");
  EXPECT_NE(R.Err.find("no bit image"), std::string::npos) << R.Err;
  EXPECT_FALSE(tev_test::File_Exists(D.File("t.png")));
  R = Print_View({D.File("TEXT.OUT"), "--board", "X"});
  EXPECT_EQ(R.Rc, 1) << "print-view takes no --board";
}

}  // namespace

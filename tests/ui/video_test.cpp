// Page memory, write operations, standard output into the page, positioned
// output routines, cursor and save areas.
#include "platform/sound.h"
#include "ui/printer.h"
#include "ui_fixture.h"

namespace {
using ui_test::Ui;
using Video = Ui;

TEST_F(Video, InitDisplayChoosesPageFromEquipmentAndHidesCursor) {
  EXPECT_EQ(Video_Seg, reinterpret_cast<char*>(plat::Colour_Page()));
  EXPECT_EQ(Vmode, 3);
  EXPECT_FALSE(plat::Bios_Blink());
  EXPECT_EQ(plat::Bios_Cursor_Type(), 0x2000);
  EXPECT_EQ(Line_Start[24], Video_Seg + 24 * 160);
  EXPECT_EQ(Is_Chinese(0), 0);

  plat::Bios_Equipment() = 0x30;
  Init_Display(1, nullptr, 0);
  EXPECT_EQ(Video_Seg, reinterpret_cast<char*>(plat::Mono_Page()));
  EXPECT_EQ(Vmode, 7);

  plat::Bios_Equipment() = 0x10;  // neither colour nor mono: the colour page
  Init_Display(1, nullptr, 1);
  EXPECT_EQ(Video_Seg, reinterpret_cast<char*>(plat::Colour_Page()));
  EXPECT_EQ(Vmode, 7);  // forced monochrome scheme
}

// Each write operation on a cell holding 'Q' in attribute 0x1E, written with
// the character 'Z' and colour 0xC5.
TEST_F(Video, NineWriteOperations) {
  struct Case {
    int Op;
    unsigned char Want_Ch, Want_At;
  } Cases[] = {
      {0x0000, 'Z', 0xC5}, {0x0100, 'Z', 0x1E}, {0x0200, 'Q', 0xC5},
      {0x0400, 'Q', 0x1E ^ 0x77}, {0x0800, 'Q', 0x1E}, {0x1000, 'Q', 0x16},
      {0x2000, 'Q', 0x15}, {0x4000, 'Q', 0xCE}, {0x8000, 'Q', 0x69},
      {0x0300, 'Z', 0xC5},  // not an operation: plain write
  };
  for (const Case& C : Cases) {
    Put(3, 4, 'Q', 0x1E);
    Locate(3, 4);
    Set_Attrib(C.Op | 0xC5);
    Fill_Char('Z');
    EXPECT_EQ(Ch(3, 4), C.Want_Ch) << std::hex << C.Op;
    EXPECT_EQ(At(3, 4), C.Want_At) << std::hex << C.Op;
    EXPECT_EQ(Video_Ptr, Line_Start[4] + 6) << "Fill_Char does not move";
  }
  // Intensity on a dim cell; swap keeps bit 7 and intensity; twice is identity.
  Put(0, 0, 'x', 0x94);
  Locate(0, 0);
  Set_Attrib(0x800);
  Fill_Char(0);
  EXPECT_EQ(At(0, 0), 0x9C);
  for (int A = 0; A < 256; ++A) {
    Put(0, 0, 'x', static_cast<unsigned char>(A));
    Set_Attrib(0x8000);
    Locate(0, 0);
    Fill_Char(0);
    Locate(0, 0);
    Fill_Char(0);
    ASSERT_EQ(At(0, 0), A);
  }
}

TEST_F(Video, OutCharControlCharacters) {
  Set_Attrib(0x17);
  Locate(5, 24);
  Out_Char('\n');
  int C, R;
  Get_XY(&C, &R);
  EXPECT_EQ(C, 0);
  EXPECT_EQ(R, 24) << "a line feed on the last row never scrolls";

  Locate(7, 3);
  Out_Char('\n');
  Get_XY(&C, &R);
  EXPECT_EQ(C, 0);
  EXPECT_EQ(R, 4);

  Locate(9, 6);
  Out_Char('\r');
  Get_XY(&C, &R);
  EXPECT_EQ(C, 0);
  EXPECT_EQ(R, 6);

  Put(4, 2, 'K', 0x70);
  Locate(5, 2);
  Out_Char('\b');
  Get_XY(&C, &R);
  EXPECT_EQ(C, 4);
  EXPECT_EQ(Ch(4, 2), ' ');
  EXPECT_EQ(At(4, 2), 0x17);
  Out_Char('M');
  EXPECT_EQ(Ch(4, 2), 'M') << "the next character overwrites the blanked cell";

  // Column 79 continues on the next row.
  Locate(79, 10);
  Out_Char('E');
  Get_XY(&C, &R);
  EXPECT_EQ(C, 0);
  EXPECT_EQ(R, 11);
}

TEST_F(Video, BellSoundsAndWritesNothing) {
  Put(1, 1, 'k', 0x07);
  Locate(1, 1);
  std::string Before = Page();
  Out_Char('\a');
  EXPECT_EQ(Page(), Before);
  EXPECT_EQ(Video_Ptr, Line_Start[1] + 2);
  ASSERT_EQ(plat::Tones().size(), 1u);
  EXPECT_EQ(plat::Tones()[0].Hz, 1193180u / (1193180u / 1000));
  EXPECT_GE(plat::Tones()[0].Ticks, 1u);
}

TEST_F(Video, OutputPastTheLastCellStops) {
  std::string Before = Page();
  Locate(79, 24);
  Set_Attrib(0x1F);
  Prt_Str("XYZ", -1);
  EXPECT_EQ(Ch(79, 24), 'X');
  EXPECT_EQ(Page().substr(4000), Before.substr(4000));
}

TEST_F(Video, PrtStrItemLists) {
  Set_Attrib(0x1E);
  Prt_Str("AB", 5, 3, 0, 4, -1);
  EXPECT_EQ(Text(5, 3, 4), "AB  ");
  EXPECT_EQ(At(8, 3), 0x1E);
  Prt_Str("ABCDEF", 5, 4, 0, 4, -1);
  EXPECT_EQ(Text(5, 4, 5), "ABCD ");  // exactly four written, column 9 untouched
  // No length or length 0: the whole text; a percent sign is a character.
  Prt_Str("50% done", 0, 5, 0x2F, 0, -1);
  EXPECT_EQ(Text(0, 5, 8), "50% done");
  EXPECT_EQ(Attrib, 0x2F);
  // A list that starts with -1 continues where the last output ended.
  Prt_Str("!", -1);
  EXPECT_EQ(Ch(8, 5), '!');
  // 0x100 changes characters, not colours.
  Put(0, 6, 'a', 0x4E);
  Put(1, 6, 'b', 0x31);
  Prt_Str("XY", 0, 6, 0x100, -1);
  EXPECT_EQ(Text(0, 6, 2), "XY");
  EXPECT_EQ(At(0, 6), 0x4E);
  EXPECT_EQ(At(1, 6), 0x31);
}

TEST_F(Video, PrtCharAndPrtNumItemOrders) {
  Prt_Char('#', 2, 7, 0x5A, -1);
  EXPECT_EQ(Ch(2, 7), '#');
  EXPECT_EQ(At(2, 7), 0x5A);
  Prt_Num("%4d", 7, 0x1F, 10, 2, -1);  // attribute first, then position
  EXPECT_EQ(Text(10, 2, 4), "   7");
  EXPECT_EQ(At(10, 2), 0x1F);
  EXPECT_EQ(At(13, 2), 0x1F);
  Prt_Num("%-4d|", 70000, 0, 0, 3, -1);  // a 16-bit number
  EXPECT_EQ(Text(0, 3, 5), "4464|");
}

TEST_F(Video, RepeatChar) {
  for (int c = 0; c < 12; ++c) Put(c, 24, static_cast<unsigned char>('a' + c), 0x07);
  Repeat_Char(0, 10, 0x1E, 0, 24, -1);  // recolour only
  EXPECT_EQ(Text(0, 24, 10), "abcdefghij");
  EXPECT_EQ(At(0, 24), 0x1E);
  EXPECT_EQ(At(9, 24), 0x1E);
  EXPECT_EQ(At(10, 24), 0x07);
  EXPECT_EQ(Attrib, 0x21E);

  Set_Attrib(0x07);
  Repeat_Char('-', 100, 0, 0, 0, -1);
  EXPECT_EQ(Text(0, 0, 80), std::string(80, '-'));

  EXPECT_EQ(Text(0, 1, 20), std::string(20, ' '));
  int C, R;
  Get_XY(&C, &R);
  EXPECT_EQ(C, 20);
  EXPECT_EQ(R, 1);

  std::string Before = Page();
  Repeat_Char('*', 0, 0x70, 3, 3, -1);
  EXPECT_EQ(Page(), Before);
}

TEST_F(Video, ClearScrFillsInclusiveRectangle) {
  Set_Attrib(0x123);
  Locate(1, 1);
  Clear_Scr(2, 3, 4, 5, 0x4E00);
  EXPECT_EQ(Ch(2, 3), ' ');
  EXPECT_EQ(At(4, 5), 0x4E);
  EXPECT_EQ(At(5, 5), 0x07);
  EXPECT_EQ(At(2, 6), 0x07);
  Clear_Scr(0, 0, 79, 24, 0x31B0);
  EXPECT_EQ(Ch(79, 24), 0xB0);
  EXPECT_EQ(At(79, 24), 0x31);
  EXPECT_EQ(Attrib, 0x123);
  EXPECT_EQ(Video_Ptr, Line_Start[1] + 2);
}

TEST_F(Video, CursorPositionAndShape) {
  Locate(33, 12);
  Video_Cursor(0x0607);
  EXPECT_EQ(plat::Bios_Cursor_Row(), 12);
  EXPECT_EQ(plat::Bios_Cursor_Col(), 33);
  EXPECT_EQ(plat::Bios_Cursor_Type(), 0x0607);
  plat::Bios_Video_Mode() = 7;
  struct {
    int In, Out;
  } Mono[] = {{0x0607, 0x0B0C}, {0x0007, 0x000C}, {0x2000, 0x2505}, {0x0707, 0x0C0C}};
  for (auto M : Mono) {
    Video_Cursor(M.In);
    EXPECT_EQ(plat::Bios_Cursor_Type(), M.Out) << std::hex << M.In;
  }
}

TEST_F(Video, ReadScrCharIsSigned) {
  Put(0, 0, 0xC4, 0x07);
  Locate(0, 0);
  EXPECT_EQ(Read_Scr_Char(), static_cast<signed char>(0xC4));
}

TEST_F(Video, SaveAndRestoreCoverShadowMarginUnclipped) {
  Pattern();
  std::string Before = Page();
  // Right edge of the last row: the two margin columns lie past the page.
  WIN W{70, 20, 79, 24, 0x1F, 0, 0, 0, nullptr};
  W.Mem_Ptr = new unsigned short[(W.End_Y - W.St_Y + 2) * (W.End_X - W.St_X + 3)];
  Save_Screen(&W);
  // The first margin cell of row 20 is column 0 of row 21.
  EXPECT_EQ(W.Mem_Ptr[10] & 0xFF, Ch(0, 21));
  Clear_Scr(0, 0, 79, 24, 0x0700);
  Restore_Screen(&W);
  for (int r = 20; r <= 24; ++r)
    for (int c = 70; c <= 79; ++c) ASSERT_EQ(Ch(c, r), static_cast<unsigned char>(Before[(r * 80 + c) * 2]));
  EXPECT_EQ(Ch(0, 21), static_cast<unsigned char>(Before[(21 * 80) * 2]));
  EXPECT_EQ(Ch(69, 22), ' ');  // outside the area: stays cleared
  delete[] W.Mem_Ptr;
}

TEST_F(Video, StandardOutputLandsAtTheCurrentPosition) {
  Locate(10, 8);
  Set_Attrib(0x4F);
  std::fprintf(Conout, "N=%d%%", 42);
  EXPECT_EQ(Text(10, 8, 5), "N=42%");
  EXPECT_EQ(At(14, 8), 0x4F);
}

TEST_F(Video, RunTimeStandardOutputCanBeRoutedToThePage) {
  FILE* Previous = Route_Standard_Output();
  Locate(2, 9);
  Set_Attrib(0x1E);
  std::printf("%s %d", "count", 12);
  std::fflush(stdout);
  Restore_Standard_Output(Previous);
  EXPECT_EQ(Text(2, 9, 8), "count 12");
  EXPECT_EQ(At(9, 9), 0x1E);
}

}  // namespace

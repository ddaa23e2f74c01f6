// The terminal renderer against a terminal emulator: after any sequence of
// page writes and flushes the emulator's screen equals the page, glyphs and
// colours, for every attribute byte; and small changes cost few bytes.
#if __has_include(<vterm.h>)
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/screen_render.h"
#include "platform/text_page.h"

namespace {

// Maps the three colour bits of an attribute to the terminal's palette order, in which red and
// blue trade places: 1 becomes 4, 3 becomes 6. The intensity bit is added separately, so attribute
// 0x1F expects background 4 and foreground 8 + 7 = 15.
const int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A libvterm terminal of 25 rows by 80 columns. Screen and State belong to Vt and go with it in
// the destructor. libvterm keeps the addresses of Cb and of this object, so an Emulator must stay
// where it was built and must not be copied.
struct Emulator {
  VTerm* Vt;
  VTermScreen* Screen;
  VTermState* State;
  bool Cursor_Visible = true;
  int Cursor_Shape = 0;
  // libvterm calls this from within Feed when a terminal property changes; the cursor tests read
  // what it stored. Returning 1 reports the property as handled.
  static int Prop(VTermProp P, VTermValue* V, void* User) {
    auto* E = static_cast<Emulator*>(User);
    if (P == VTERM_PROP_CURSORVISIBLE) E->Cursor_Visible = V->boolean;
    if (P == VTERM_PROP_CURSORSHAPE) E->Cursor_Shape = V->number;
    return 1;
  }
  VTermScreenCallbacks Cb{};
  Emulator() {
    Vt = vterm_new(25, 80);
    vterm_set_utf8(Vt, 1);
    Screen = vterm_obtain_screen(Vt);
    Cb.settermprop = &Prop;
    // Set before the reset, so the properties that the reset announces already reach Prop.
    vterm_screen_set_callbacks(Screen, &Cb, this);
    vterm_screen_reset(Screen, 1);
    State = vterm_obtain_state(Vt);
  }
  ~Emulator() { vterm_free(Vt); }
  void Feed(const std::string& S) { vterm_input_write(Vt, S.data(), S.size()); }
};

// Compares the emulator with the page; returns the first difference or "".
std::string Diff(Emulator& E, const unsigned char* Page, bool Eight = false) {
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      VTermScreenCell Cell;
      vterm_screen_get_cell(E.Screen, VTermPos{r, c}, &Cell);
      // Two bytes a cell, character then attribute, row by row: column 40 of row 12 is at offsets
      // 2000 and 2001.
      unsigned char Ch = Page[(r * 80 + c) * 2], At = Page[(r * 80 + c) * 2 + 1];
      char32_t Want = plat::Cp437_Unicode(Ch);
      uint32_t Got = Cell.chars[0];
      // An erased cell reads as 0 in libvterm, so a blank may be either 0 or a space; any other
      // glyph must match exactly.
      if (!(Got == Want || (Want == 0x20 && Got == 0))) {
        return "glyph at " + std::to_string(c) + "," + std::to_string(r) + ": " + std::to_string(Got) +
               " for " + std::to_string(Ch);
      }
      int Fg = At & 15, Bg = (At >> 4) & 15;
      // With eight colours the index loses the intensity bit, and a bright foreground must show as
      // bold instead. Attribute 0x9F wants 15 on 12 with sixteen colours, and bold 7 on 4 with
      // eight.
      int Want_Fg = Eight ? Ansi[Fg & 7] : (Fg & 8) + Ansi[Fg & 7];
      int Want_Bg = Eight ? Ansi[Bg & 7] : (Bg & 8) + Ansi[Bg & 7];
      // The index is only meaningful for an indexed colour, so the type is tested first. Blink
      // always counts as a difference, which limits Diff to pages rendered with blinking off.
      if (!VTERM_COLOR_IS_INDEXED(&Cell.fg) || !VTERM_COLOR_IS_INDEXED(&Cell.bg) ||
          Cell.fg.indexed.idx != Want_Fg || Cell.bg.indexed.idx != Want_Bg ||
          (Eight && (Cell.attrs.bold != 0) != ((Fg & 8) != 0)) || Cell.attrs.blink) {
        return "colour at " + std::to_string(c) + "," + std::to_string(r) + " for attribute " +
               std::to_string(At);
      }
    }
  }
  return "";
}

// One renderer and one emulator live through all rounds, so a cell missed in one round stays wrong
// and shows up in the comparison. The fixed seed makes a failing round repeatable.
TEST(Render_Vterm, RandomWritesAndFlushesKeepTheEmulatorEqualToThePage) {
  unsigned char Page[4096];
  std::mt19937 Rng(6814);
  // Every glyph and every attribute byte on the first screen.
  for (int i = 0; i < 2000; ++i) {
    // 37 is odd, so 256 consecutive cells run through all 256 byte values before the pattern
    // repeats.
    Page[2 * i] = static_cast<unsigned char>(i * 37);
    Page[2 * i + 1] = static_cast<unsigned char>(i);
  }
  Emulator E;
  plat::Screen_Renderer R;
  std::string Out;
  R.Render(Page, 3, 4, 0x0607, false, Out);
  E.Feed(Out);
  ASSERT_EQ(Diff(E, Page), "");
  for (int Round = 0; Round < 300; ++Round) {
    int Kind = Rng() % 3;
    if (Kind == 0) {  // a few cells
      for (int k = Rng() % 5 + 1; k > 0; --k) {
        int Cell = Rng() % 2000;
        Page[2 * Cell] = static_cast<unsigned char>(Rng());
        Page[2 * Cell + 1] = static_cast<unsigned char>(Rng());
      }
    } else if (Kind == 1) {  // a rectangle, like a window
      // The rectangle may reach past the right or bottom edge; the loops below clip it to the
      // page.
      int X = Rng() % 80, Y = Rng() % 25, W = Rng() % 30 + 1, H = Rng() % 8 + 1;
      unsigned char A = static_cast<unsigned char>(Rng());
      for (int r = Y; r < Y + H && r < 25; ++r)
        for (int c = X; c < X + W && c < 80; ++c) {
          Page[(r * 80 + c) * 2] = static_cast<unsigned char>(0xB0 + Rng() % 40);
          Page[(r * 80 + c) * 2 + 1] = A;
        }
    } else {  // recolour a stretch of a row, characters kept
      int Row = Rng() % 25, X = Rng() % 80;
      // Flips the three colour bits of both halves and keeps bits 3 and 7: 0x1F becomes 0x68.
      for (int c = X; c < 80 && c < X + 20; ++c) Page[(Row * 80 + c) * 2 + 1] ^= 0x77;
    }
    Out.clear();
    // Every fourth round hides the cursor, odd rounds ask for a block and the remaining ones for
    // an underline. The position is compared only while the cursor is visible.
    int Shape = (Round % 4 == 0) ? 0x2000 : (Round % 2 ? 0x0007 : 0x0607);
    int Cr = Rng() % 25, Cc = Rng() % 80;
    R.Render(Page, Cr, Cc, Shape, false, Out);
    E.Feed(Out);
    ASSERT_EQ(Diff(E, Page), "") << "round " << Round;
    VTermPos Pos;
    vterm_state_get_cursorpos(E.State, &Pos);
    if (Shape != 0x2000) {
      EXPECT_TRUE(E.Cursor_Visible);
      EXPECT_EQ(Pos.row, Cr);
      EXPECT_EQ(Pos.col, Cc);
      EXPECT_EQ(E.Cursor_Shape, Shape == 0x0007 ? VTERM_PROP_CURSORSHAPE_BLOCK : VTERM_PROP_CURSORSHAPE_UNDERLINE);
    } else {
      EXPECT_FALSE(E.Cursor_Visible);
    }
  }
}

TEST(Render_Vterm, EightColourTerminalsGetBoldForBrightForegrounds) {
  unsigned char Page[4096];
  for (int i = 0; i < 2000; ++i) {
    Page[2 * i] = 'a' + i % 26;
    Page[2 * i + 1] = static_cast<unsigned char>(i);
  }
  Emulator E;
  plat::Render_Caps Caps;
  Caps.Colors = 8;
  plat::Screen_Renderer R(Caps);
  std::string Out;
  R.Render(Page, 0, 0, 0x2000, false, Out);
  E.Feed(Out);
  EXPECT_EQ(Diff(E, Page, true), "");
}

TEST(Render_Vterm, WithBlinkingOnBit7BlinksInsteadOfBrighteningTheBackground) {
  unsigned char Page[4096];
  for (int i = 0; i < 2000; ++i) {
    Page[2 * i] = 'B';
    Page[2 * i + 1] = static_cast<unsigned char>(i);
  }
  Emulator E;
  plat::Screen_Renderer R;
  std::string Out;
  R.Render(Page, 0, 0, 0x2000, true, Out);
  E.Feed(Out);
  for (int A : {0x1F, 0x9F, 0xCE, 0x4E}) {
    VTermScreenCell Cell;
    // Cell i carries attribute i, so the attribute also locates its cell: 0x9F is 159, row 1,
    // column 79. Diff would reject the blinking cells, hence the direct checks.
    vterm_screen_get_cell(E.Screen, VTermPos{A / 80, A % 80}, &Cell);
    EXPECT_EQ(Cell.attrs.blink != 0, (A & 0x80) != 0) << A;
    EXPECT_EQ(Cell.bg.indexed.idx, Ansi[(A >> 4) & 7]) << A;
    EXPECT_EQ(Cell.fg.indexed.idx, (A & 8) + Ansi[A & 7]) << A;
  }
}

// Without UTF-8: lines, corners and shades from the DEC graphics set,
// everything else as its nearest ASCII glyph.
TEST(Render_Vterm, NonUtf8TerminalsGetLineDrawingAndAscii) {
  // A letter may be listed twice, as 'y' and 'z' are; either code point is then accepted.
  const struct {
    char Acs;
    char32_t Uni;
  } Dec[] = {{'y', 0x2A7D}, {'z', 0x2A7E},  // the slanted forms some emulators use
             {'q', 0x2500}, {'x', 0x2502}, {'l', 0x250C}, {'k', 0x2510}, {'m', 0x2514},
             {'j', 0x2518}, {'t', 0x251C}, {'u', 0x2524}, {'v', 0x2534}, {'w', 0x252C},
             {'n', 0x253C}, {'a', 0x2592}, {'f', 0x00B0}, {'g', 0x00B1}, {'~', 0x00B7},
             {'y', 0x2264}, {'z', 0x2265}, {'{', 0x03C0}, {'}', 0x00A3}};
  unsigned char Page[4096];
  for (int i = 0; i < 2000; ++i) {
    Page[2 * i] = static_cast<unsigned char>(i);
    Page[2 * i + 1] = 0x1F;
  }
  Emulator E;
  // Switched before any input, so the emulator reads the bytes through the selected character sets
  // and not as UTF-8.
  vterm_set_utf8(E.Vt, 0);
  plat::Render_Caps Caps;
  Caps.Utf8 = false;
  plat::Screen_Renderer R(Caps);
  std::string Out;
  R.Render(Page, 0, 0, 0x2000, false, Out);
  E.Feed(Out);
  for (int i = 0; i < 2000; ++i) {
    unsigned char Ch = Page[2 * i];
    char G = plat::Screen_Renderer::Acs_Of(Ch);
    VTermScreenCell Cell;
    vterm_screen_get_cell(E.Screen, VTermPos{i / 80, i % 80}, &Cell);
    char32_t Want = static_cast<unsigned char>(plat::Cp437_Ascii(Ch));
    bool Ok = Cell.chars[0] == Want || (Want == ' ' && Cell.chars[0] == 0);
    // A nonzero letter means the byte is drawn from the graphics set, so the ASCII result no
    // longer counts.
    if (G) {
      Ok = false;
      for (auto& D : Dec) Ok = Ok || (D.Acs == G && Cell.chars[0] == D.Uni);
    }
    ASSERT_TRUE(Ok) << "byte " << int(Ch) << " shown as " << Cell.chars[0];
  }
  // The hidden cursor's sequence is 6 bytes and the switch to the plain set 3, so the last switch
  // must start exactly 9 bytes before the end.
  EXPECT_EQ(Out.rfind("\x1b(B"), Out.size() - 3 - std::string("\x1b[?25l").size())
      << "back to the plain set at the end";
}

TEST(Render_Vterm, ChangesCostOnlyTheirCells) {
  unsigned char Page[4096];
  std::memset(Page, 0, sizeof Page);
  for (int i = 0; i < 2000; ++i) {
    Page[2 * i] = ' ';
    Page[2 * i + 1] = 0x17;
  }
  plat::Screen_Renderer R;
  std::string Out;
  R.Render(Page, 0, 0, 0x2000, false, Out);
  Out.clear();
  R.Render(Page, 0, 0, 0x2000, false, Out);
  EXPECT_EQ(Out, "") << "nothing changed, nothing sent";
  Page[(12 * 80 + 40) * 2] = 0xC4;
  Page[(12 * 80 + 40) * 2 + 1] = 0x4F;
  R.Render(Page, 0, 0, 0x2000, false, Out);
  EXPECT_LT(Out.size(), 32u) << ::testing::PrintToString(Out);
  // This emulator has seen none of the output so far, so the final comparison passes only if the
  // render after the enlargement repaints the whole page, not just the changed cells.
  Emulator E;
  // A terminal too small gets a notice, and the full screen once it is large enough.
  R.Set_Size(70, 20);
  Out.clear();
  R.Render(Page, 0, 0, 0x2000, false, Out);
  EXPECT_NE(Out.find("80 x 25"), std::string::npos);
  R.Set_Size(100, 30);
  Out.clear();
  R.Render(Page, 0, 0, 0x2000, false, Out);
  E.Feed(Out);
  EXPECT_EQ(Diff(E, Page), "");
}

}  // namespace
#endif

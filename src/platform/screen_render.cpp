/*
 * Compares a page of 25 rows by 80 cells, two bytes each, with the copy in Last_ and appends
 * escape sequences and glyphs for the runs that differ. Render finds the runs, Move places the
 * cursor and Sgr sets the colours; the latter two send nothing when the tracked terminal state
 * already fits. That state holds only while the caller sends the appended bytes in order and
 * nothing else moves the cursor or changes attributes; otherwise Invalidate must come before the
 * next Render.
 */
#include "platform/screen_render.h"

#include <cstdio>
#include <cstring>

#include "platform/text_page.h"

namespace plat {
namespace {
// PC colour number -> ANSI colour number.
const int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Digits come out last first into B and are then copied backwards. A negative N is written as 0,
// and the do loop gives zero its one digit.
void Append_Num(std::string& Out, int N) {
  char B[12];
  int L = 0;
  unsigned U = N < 0 ? 0u : static_cast<unsigned>(N);
  do {
    B[L++] = static_cast<char>('0' + U % 10);
    U /= 10;
  } while (U);
  while (L) Out += B[--L];
}
}  // namespace

Screen_Renderer::Screen_Renderer(Render_Caps Caps) : Caps_(Caps) { std::memset(Last_, 0, sizeof Last_); }

void Screen_Renderer::Set_Caps(Render_Caps Caps) {
  Caps_ = Caps;
  Invalidate();
}

void Screen_Renderer::Set_Size(int Cols, int Rows) {
  if (Cols == Cols_ && Rows == Rows_) return;
  Cols_ = Cols;
  Rows_ = Rows;
  Invalidate();
}

void Screen_Renderer::Invalidate() {
  Valid_ = false;
  Small_Shown_ = false;
  Sgr_Attr_ = -1;
  Row_ = Col_ = -1;
  Shape_ = -1;
  Visible_ = -1;
}

const char* Screen_Renderer::Reset_Sequence() { return "\x1b(B\x1b[0m\x1b[0 q\x1b[?25h"; }

// Single, double and mixed lines share one glyph, as the DEC set has only single ones: 0xC4 and
// 0xCD both give q.
char Screen_Renderer::Acs_Of(unsigned char Ch) {
  switch (Ch) {
    case 0xC4: case 0xCD: return 'q';
    case 0xB3: case 0xBA: return 'x';
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return 'k';
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return 'm';
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return 'j';
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return 'n';
    case 0xB0: case 0xB1: case 0xB2: return 'a';
    case 0xF8: return 'f';
    case 0xF1: return 'g';
    case 0xF9: case 0xFA: return '~';
    case 0xF3: return 'y';
    case 0xF2: return 'z';
    case 0xE3: return '{';
    case 0x9C: return '}';
    default: return 0;
  }
}

// Sends either the whole state after a reset or just the colours that changed. Attribute 0x1F
// without blink is foreground 15 on background 1, so 16 colours give 0;97;44 and 8 colours give
// 0;1;37;44.
void Screen_Renderer::Sgr(int Attr, bool Blink, std::string& Out) {
  if (Attr == Sgr_Attr_ && Blink == Sgr_Blink_) return;
  int Fg = Attr & 15;
  int Bg = Blink ? (Attr >> 4) & 7 : (Attr >> 4) & 15;
  bool Blinking = Blink && (Attr & 0x80);
  Out += "\x1b[";
  // Bold and blink are cleared only by a reset, so a blink change, and any change with 8 colours,
  // takes the full form. Past this test the foreground or background must differ, so the short
  // form cannot be an empty list, which would itself mean reset.
  if (Caps_.Colors < 16 || Sgr_Attr_ < 0 || Blink != Sgr_Blink_ ||
      Blinking != (Sgr_Blink_ && (Sgr_Attr_ & 0x80))) {
    // Full state: reset, then every part.
    Out += '0';
    if (Blinking) Out += ";5";
    if (Caps_.Colors < 16) {
      if (Fg & 8) Out += ";1";
      Out += ";3";
      Append_Num(Out, Ansi[Fg & 7]);
      Out += ";4";
      Append_Num(Out, Ansi[Bg & 7]);
    } else {
      Out += ';';
      Append_Num(Out, (Fg & 8 ? 90 : 30) + Ansi[Fg & 7]);
      Out += ';';
      Append_Num(Out, (Bg & 8 ? 100 : 40) + Ansi[Bg & 7]);
    }
  } else {
    int Old_Fg = Sgr_Attr_ & 15;
    int Old_Bg = Sgr_Blink_ ? (Sgr_Attr_ >> 4) & 7 : (Sgr_Attr_ >> 4) & 15;
    bool First = true;
    if (Fg != Old_Fg) {
      Append_Num(Out, (Fg & 8 ? 90 : 30) + Ansi[Fg & 7]);
      First = false;
    }
    if (Bg != Old_Bg) {
      if (!First) Out += ';';
      Append_Num(Out, (Bg & 8 ? 100 : 40) + Ansi[Bg & 7]);
    }
  }
  Out += 'm';
  Sgr_Attr_ = Attr;
  Sgr_Blink_ = Blink;
}

void Screen_Renderer::Move(int Row, int Col, std::string& Out) {
  if (Row == Row_ && Col == Col_) return;
  Out += "\x1b[";
  // Omitted parameters default to 1, so row 5, column 0 is sent as ESC[6H.
  if (Row != 0 || Col != 0) {
    Append_Num(Out, Row + 1);
    if (Col != 0) {
      Out += ';';
      Append_Num(Out, Col + 1);
    }
  }
  Out += 'H';
  Row_ = Row;
  Col_ = Col;
}

void Screen_Renderer::Render(const unsigned char* Page, int Cur_Row, int Cur_Col, int Cur_Type,
                             bool Blink, std::string& Out) {
  if (Cols_ < 80 || Rows_ < 25) {
    if (!Small_Shown_) {
      Out += "\x1b[0m\x1b[2J\x1b[H\x1b[?25l";
      Out += "Terminal too small: 80 x 25 needed.";
      // The message has replaced the page, so the next render at a usable size must be a full one.
      Valid_ = false;
      Small_Shown_ = true;
      Sgr_Attr_ = -1;
      Row_ = Col_ = -1;
      Visible_ = 0;
    }
    return;
  }
  Small_Shown_ = false;
  bool Full = !Valid_;
  if (Full) {
    Out += "\x1b[0m\x1b[2J";
    if (!Caps_.Utf8) Out += "\x1b(B";
    Graphics_ = false;
    Sgr_Attr_ = -1;
    Row_ = Col_ = -1;
  }
  if (Blink != Sgr_Blink_) Sgr_Attr_ = -1;
  const int Gap = 4;  // unchanged cells rewritten rather than moving over them
  for (int r = 0; r < 25; ++r) {
    const unsigned char* P = Page + r * 160;
    unsigned char* L = Last_ + r * 160;
    int c = 0;
    while (c < 80) {
      if (!Full && P[2 * c] == L[2 * c] && P[2 * c + 1] == L[2 * c + 1]) {
        ++c;
        continue;
      }
      // Damage run from c to e (inclusive), bridging short unchanged gaps.
      int e = c;
      // With Gap 4, changes at columns 10 and 15 join into one run, while 10 and 16 make two.
      for (int k = c + 1; k < 80 && k <= e + Gap + 1; ++k) {
        if (Full || P[2 * k] != L[2 * k] || P[2 * k + 1] != L[2 * k + 1]) e = k;
      }
      Move(r, c, Out);
      for (int k = c; k <= e; ++k) {
        Sgr(P[2 * k + 1], Blink, Out);
        unsigned char Ch = P[2 * k];
        if (Caps_.Utf8) {
          Out += Cp437_Utf8(Ch);
        } else {
          char G = Caps_.Acs ? Acs_Of(Ch) : 0;
          if ((G != 0) != Graphics_) {
            Out += G ? "\x1b(0" : "\x1b(B";
            Graphics_ = G != 0;
          }
          Out += G ? G : Cp437_Ascii(Ch);
        }
        L[2 * k] = Ch;
        L[2 * k + 1] = P[2 * k + 1];
      }
      // Row_ still holds r from Move, so a cursor wanted just after the run needs no sequence.
      Col_ = e + 1;
      if (Col_ >= 80) Row_ = Col_ = -1;  // at the margin the terminal's column is unsure
      c = e + 1;
    }
  }
  // Leaves the ASCII set selected, so that later text from elsewhere is not drawn as lines.
  if (Graphics_) {
    Out += "\x1b(B";
    Graphics_ = false;
  }
  Valid_ = true;
  bool Hidden = (Cur_Type & 0x2000) != 0 || Cur_Row < 0 || Cur_Row > 24 || Cur_Col < 0 || Cur_Col > 79;
  if (Hidden) {
    if (Visible_ != 0) Out += "\x1b[?25l";
    Visible_ = 0;
    return;
  }
  Move(Cur_Row, Cur_Col, Out);
  if (Caps_.Cursor_Shape) {
    // Bits 8 to 12 hold the start line: 0x0607 starts at 6 and gives the underline, 0x0007 starts
    // at 0 and gives the block.
    int Start = (Cur_Type >> 8) & 0x1F;
    int Shape = Start >= 5 ? 4 : 2;  // steady underline, steady block
    if (Shape != Shape_) {
      Out += "\x1b[";
      Append_Num(Out, Shape);
      Out += " q";
      Shape_ = Shape;
    }
  }
  if (Visible_ != 1) Out += "\x1b[?25h";
  Visible_ = 1;
}

}  // namespace plat

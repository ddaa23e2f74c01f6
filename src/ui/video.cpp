/*
 * Writes text straight into the page memory, two bytes a cell: character, then colour. Locate sets
 * Video_Ptr, Attrib holds the colour and the write operation, and Out_Char puts one character
 * there and moves on; the Prt_ routines read their optional items, set these two globals and then
 * go through Out_Char. Both globals outlast a call, so later output continues with them. The
 * hardware cursor does not follow until Move_Cursor or Video_Cursor is called.
 */
#include "ui/video.h"

#include <cstdarg>
#include <cstring>

#include "platform/state.h"
#include "platform/text_page.h"
#include "ui/speaker.h"

COLOR Tev;
char* Video_Seg;
char* Line_Start[25];
char* Video_Ptr;
int Attrib;
int Vmode;
char Db_Byte;
char Ins_Mode;

namespace {

constexpr long Visible_Bytes = plat::Page_Cols * plat::Page_Rows * 2;

void Build_Lines() {
  for (int r = 0; r < 25; ++r) Line_Start[r] = Video_Seg + 160 * r;
}

void Reset() {
  Tev = COLOR{};
  Video_Seg = reinterpret_cast<char*>(plat::Colour_Page());
  plat::Set_Shown_Page(plat::Colour_Page());
  Video_Ptr = Video_Seg;
  Build_Lines();
  Attrib = 0x07;
  Vmode = 3;
  Db_Byte = 0;
  Ins_Mode = 0;
}
const bool Registered = [] {
  // Run at start-up as well, so that Video_Seg points at a page before the first output.
  Reset();
  return plat::Register_Reset(&Reset, 10);
}();

long Offset() { return Video_Ptr - Video_Seg; }

unsigned char* Cell(long Off) { return reinterpret_cast<unsigned char*>(Video_Seg) + Off; }

// Reads one int item of a list; false once the list has ended.
struct Items {
  va_list* Ap;
  bool Ended = false;
  // After the -1 further calls fail without reading the argument list, whose end has been reached.
  // A caller can stop early but has to give the earlier items to reach a later one, and no item
  // can itself be -1.
  bool Next(int* Out) {
    if (Ended) return false;
    int V = va_arg(*Ap, int);
    if (V == -1) {
      Ended = true;
      return false;
    }
    *Out = V;
    return true;
  }
  void Position() {
    int C, R;
    if (Next(&C) && Next(&R)) Locate(C, R);
  }
  void Attribute() {
    int A;
    if (Next(&A) && A != 0) Attrib = A;
  }
};

void Out_Text(const char* S, int Len) {
  for (int i = 0; i < Len; ++i) Out_Char(S[i]);
}

}  // namespace

void Init_Display(int First, WIN* Frame, int Mono) {
  unsigned char Equip = plat::Bios_Equipment() & 0x30;
  // Any setting but monochrome gets the colour page.
  unsigned char* Page = (Equip == 0x30) ? plat::Mono_Page() : plat::Colour_Page();
  // The page has to be chosen before Save_Screen below, which copies from Video_Seg.
  Video_Seg = Video_Ptr = reinterpret_cast<char*>(Page);
  plat::Set_Shown_Page(Page);
  Build_Lines();
  if (First) {
    if (Frame) Save_Screen(Frame);
    Vmode = (Equip == 0x30 || Mono) ? 7 : 3;
    if (!Mono) plat::Bios_Set_Blink(false);
    Video_Cursor(CUR_HIDE);
  }
  Is_Chinese(1);
  Ins_Mode = 0;
}

// No resident double-byte extension exists here: the probe is never answered.
int Is_Chinese(int Init) {
  if (Init) Db_Byte = 0;
  return Db_Byte;
}

void Toggle_Chn_Eng() {}

void Set_Vmode(int Mode) { plat::Bios_Set_Mode(Mode & 0xFF); }
int Get_Vmode() { return Vmode; }

void Locate(int Col, int Row) { Video_Ptr = Video_Seg + 160L * Row + 2L * Col; }

void Get_XY(int* Col, int* Row) {
  long N = Offset() / 2;
  *Col = static_cast<int>(N % 80);
  *Row = static_cast<int>(N / 80);
}

void Set_Attrib(int Attr) { Attrib = Attr; }

int Read_Scr_Char() {
  long Off = Offset();
  if (Off < 0 || Off >= plat::Page_Bytes) return ' ';
  // Sign-extended, so a code above 127 comes back negative: 0xDB gives -37.
  return static_cast<signed char>(*Cell(Off));
}

void Move_Cursor() {
  long N = Offset() / 2;
  plat::Bios_Set_Cursor_Pos(static_cast<int>(N / 80), static_cast<int>(N % 80));
}

void Video_Cursor(int Cursor_Attr) {
  Move_Cursor();
  // On the monochrome screen CUR_UNDERLINE, 0x0607, becomes 0x0B0C; a start of 0 is kept, so
  // CUR_BLOCK still begins at the top of the cell.
  int Start = (Cursor_Attr >> 8) & 0xFF, End = Cursor_Attr & 0xFF;
  if (plat::Bios_Video_Mode() == 7) {
    // The monochrome cell is 14 scan lines high.
    if (Start != 0) Start += 5;
    End += 5;
  }
  plat::Bios_Set_Cursor_Type((Start << 8) | End);
}

void Fill_Char(char Text) {
  long Off = Offset();
  // Output past the last visible cell stops there.
  if (Off < 0 || Off + 1 >= Visible_Bytes) return;
  unsigned char* P = Cell(Off);
  int A = Attrib & 0xFF, C = P[1];
  // The high byte picks one operation; a combination of them matches no case and writes both
  // character and colour. With Attrib 0x2007 a cell coloured 0x1F becomes 0x17 and keeps its
  // character.
  switch ((Attrib >> 8) & 0xFF) {
    case 0x01: P[0] = static_cast<unsigned char>(Text); break;
    case 0x02: P[1] = static_cast<unsigned char>(A); break;
    case 0x04: P[1] = static_cast<unsigned char>(C ^ 0x77); break;
    case 0x08: P[1] = static_cast<unsigned char>(C | 0x08); break;
    case 0x10: P[1] = static_cast<unsigned char>(C & 0xF7); break;
    case 0x20: P[1] = static_cast<unsigned char>((C & 0xF0) | (A & 0x0F)); break;
    case 0x40: P[1] = static_cast<unsigned char>((C & 0x0F) | (A & 0xF0)); break;
    case 0x80: P[1] = static_cast<unsigned char>(Swap_Colors(C)); break;
    default:
      P[0] = static_cast<unsigned char>(Text);
      P[1] = static_cast<unsigned char>(A);
      break;
  }
}

void Out_Char(char Symbol) {
  switch (static_cast<unsigned char>(Symbol)) {
    case 7:
      Beep(1000, 10);
      return;
    case 8:
      if (Offset() >= 2) Video_Ptr -= 2;
      Fill_Char(' ');
      return;
    case 10:
      // The page does not scroll: on the last row a line feed just returns to column 0.
      if (Offset() + 160 < Visible_Bytes) Video_Ptr += 160;
      [[fallthrough]];
    case 13:
      Video_Ptr = Video_Seg + (Offset() / 160) * 160;
      return;
    default:
      Fill_Char(Symbol);
      Video_Ptr += 2;
      return;
  }
}

// Attr is packed differently from Attrib: the low byte is the character, with 0 meaning a space,
// and the high byte the colour, so 0x7000 fills with spaces in colour 0x70. The write position and
// Attrib stay as they are.
void Clear_Scr(int St_X, int St_Y, int End_X, int End_Y, int Attr) {
  unsigned char Ch = static_cast<unsigned char>(Attr & 0xFF);
  if (Ch == 0) Ch = ' ';
  unsigned char At = static_cast<unsigned char>((Attr >> 8) & 0xFF);
  for (int r = St_Y; r <= End_Y; ++r) {
    for (int c = St_X; c <= End_X; ++c) {
      long Off = 160L * r + 2L * c;
      if (Off < 0 || Off + 1 >= plat::Page_Bytes) continue;
      Cell(Off)[0] = Ch;
      Cell(Off)[1] = At;
    }
  }
}

void Repeat_Char(char Symbol, int Num, ...) {
  va_list Ap;
  va_start(Ap, Num);
  Items It{&Ap};
  int A;
  // Symbol 0 recolours the cells and leaves their characters in place.
  if (It.Next(&A) && A != 0) Attrib = (Symbol == 0) ? (A | W_ATTR_ONLY) : A;
  It.Position();
  va_end(Ap);
  char Ch = Symbol ? Symbol : ' ';
  for (int i = 0; i < Num; ++i) Out_Char(i < 80 ? Ch : ' ');
}

void Prt_Str(const char* Str, ...) {
  va_list Ap;
  va_start(Ap, Str);
  Items It{&Ap};
  It.Position();
  It.Attribute();
  int Len = 0;
  if (!It.Next(&Len)) Len = 0;
  va_end(Ap);
  if (!Str) Str = "";
  int N = static_cast<int>(std::strlen(Str));
  if (Len <= 0) return Out_Text(Str, N);
  // A positive length pads or cuts: "abc" prints as "abc  " with 5 and as "ab" with 2.
  for (int i = 0; i < Len; ++i) Out_Char(i < N ? Str[i] : ' ');
}

void Prt_Char(int Symbol, ...) {
  va_list Ap;
  va_start(Ap, Symbol);
  Items It{&Ap};
  It.Position();
  It.Attribute();
  va_end(Ap);
  Out_Char(static_cast<char>(Symbol));
}

void Prt_Num(const char* Fmt, int Num, ...) {
  va_list Ap;
  va_start(Ap, Num);
  Items It{&Ap};
  It.Attribute();
  It.Position();
  va_end(Ap);
  char Buf[64];
  // Num is cut to 16 bits first, so 70000 prints as 4464.
  int N = std::snprintf(Buf, sizeof Buf, Fmt, static_cast<int>(static_cast<short>(Num)));
  if (N < 0) return;
  Out_Text(Buf, N < static_cast<int>(sizeof Buf) ? N : static_cast<int>(sizeof Buf) - 1);
}

namespace {
// The walk shared by save and restore: rows St_Y..End_Y+1 (not past 24),
// End_X-St_X+3 cells from column St_X, unclipped on the right.
template <typename Copy>
void Walk_Save_Area(WIN* F, Copy Do) {
  // Two more columns and one more row take in the shadow: columns 10 to 20 give 20 - 10 + 3 = 13
  // cells.
  int Width = F->End_X - F->St_X + 3;
  if (Width <= 0) return;
  int Last = F->End_Y + 1 > 24 ? 24 : F->End_Y + 1;
  unsigned short* Buf = F->Mem_Ptr;
  for (int r = F->St_Y; r <= Last; ++r, Buf += Width) {
    long Off = 160L * r + 2L * F->St_X;
    long Bytes = 2L * Width;
    // A skipped row still moves Buf on, so save and restore pair the same rows with the same
    // cells. The rectangle must not change between the two.
    if (Off < 0 || Off + Bytes > plat::Page_Bytes) continue;
    Do(Cell(Off), Buf, static_cast<std::size_t>(Bytes));
  }
}
}  // namespace

void Save_Screen(WIN* Frame) {
  if (!Frame || !Frame->Mem_Ptr) return;
  Walk_Save_Area(Frame, [](unsigned char* Page, unsigned short* Buf, std::size_t N) {
    std::memcpy(Buf, Page, N);
  });
}

void Restore_Screen(WIN* Frame) {
  if (!Frame || !Frame->Mem_Ptr) return;
  Walk_Save_Area(Frame, [](unsigned char* Page, unsigned short* Buf, std::size_t N) {
    std::memcpy(Page, Buf, N);
  });
}

/*
 * Holds the emulated video memory and BIOS screen variables, and converts page bytes to Unicode,
 * UTF-8 and ASCII. Writers change a page through the returned pointer and then call Page_Flush,
 * which passes control to the hook given to Set_Page_Flush, if there is one. Shown points at the
 * page on display and is never null; the text dumps fall back on it when given no page. A cell is
 * two bytes, character then attribute.
 */
#include "platform/text_page.h"

#include <cstring>

#include "platform/state.h"

namespace plat {
namespace {

unsigned char Colour[Page_Bytes];
unsigned char Mono[Page_Bytes];
unsigned char* Shown = Colour;
unsigned char Equipment = 0x20;
unsigned char Video_Mode = 3;
int Cur_Row = 0, Cur_Col = 0, Cur_Type = 0x0607;
bool Blink = true;
Flush_Fn Flush = nullptr;

void Reset() {
  // A cleared text page: spaces in light grey on black.
  for (int i = 0; i < Page_Bytes; i += 2) {
    Colour[i] = Mono[i] = ' ';
    Colour[i + 1] = Mono[i + 1] = 0x07;
  }
  Shown = Colour;
  Equipment = 0x20;
  Video_Mode = 3;
  Cur_Row = Cur_Col = 0;
  Cur_Type = 0x0607;
  Blink = true;
  Flush = nullptr;
}
// The arrays start as zero bytes, so Reset also runs during static initialisation to fill them
// with spaces. A later reset drops the flush hook too, so a front end must set it again.
const bool Registered = [] {
  Reset();
  return Register_Reset(&Reset, 0);
}();

// Unicode of each code page 437 byte; the control range shows its glyphs.
const char32_t Uni[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020,
    '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/', '0', '1', '2',
    '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?', '@', 'A', 'B', 'C', 'D',
    'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V',
    'W', 'X', 'Y', 'Z', '[', '\\', ']', '^', '_', '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h',
    'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z',
    '{', '|', '}', '~', 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
static_assert(sizeof(Uni) / sizeof(Uni[0]) == 256);

// Built once, so that a lookup is a plain index. The code points in Uni are all below 0x10000, so
// three bytes and a null are enough: U+00FC becomes C3 BC and U+2500 becomes E2 94 80.
struct Utf8_Table {
  char Text[256][5];
  Utf8_Table() {
    for (int i = 0; i < 256; ++i) {
      char32_t c = Uni[i];
      char* p = Text[i];
      if (c < 0x80) {
        *p++ = static_cast<char>(c);
      } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
      } else {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
      }
      *p = 0;
    }
  }
};
const Utf8_Table Utf8;

char Ascii_Of(unsigned char Ch) {
  if (Ch >= 0x20 && Ch < 0x7F) return static_cast<char>(Ch);
  switch (Ch) {
    case 0xB3: case 0xBA: case 0xB4: case 0xB5: case 0xB6: case 0xB9:
    case 0xC3: case 0xC6: case 0xC7: case 0xCC:
      return (Ch == 0xB3 || Ch == 0xBA) ? '|' : '+';
    case 0xC4: case 0xCD: return '-';
    case 0xB0: case 0xB1: case 0xB2: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
      return '#';
    case 0x10: case 0x1A: return '>';
    case 0x11: case 0x1B: return '<';
    case 0x18: case 0x1E: return '^';
    case 0x19: case 0x1F: return 'v';
    case 0xAE: return '<';
    case 0xAF: return '>';
    case 0xE6: return 'u';
    case 0xEA: return 'O';
    case 0xF8: return 'o';
    case 0xF1: return '+';
    case 0xFA: case 0xF9: case 0x07: return '.';
    case 0x00: case 0xFF: return ' ';
    default:
      // Corners and junctions without a case of their own: 0xDA gives +, while 0x80 falls through
      // to a question mark and 0x01 to a space.
      if (Ch >= 0xB3 && Ch <= 0xDA) return '+';
      return (Ch < 0x20) ? ' ' : '?';
  }
}

}  // namespace

unsigned char* Colour_Page() { return Colour; }
unsigned char* Mono_Page() { return Mono; }
unsigned char* Shown_Page() { return Shown; }
void Set_Shown_Page(unsigned char* Page) { Shown = Page ? Page : Colour; }

// Returned by reference, so callers can write the byte as they would the BIOS variable.
unsigned char& Bios_Equipment() { return Equipment; }
unsigned char& Bios_Video_Mode() { return Video_Mode; }

// Takes any position unchecked; the renderer hides a cursor that lies outside the page.
void Bios_Set_Cursor_Pos(int Row, int Col) { Cur_Row = Row; Cur_Col = Col; }
void Bios_Set_Cursor_Type(int Cx) { Cur_Type = Cx & 0xFFFF; }
int Bios_Cursor_Row() { return Cur_Row; }
int Bios_Cursor_Col() { return Cur_Col; }
int Bios_Cursor_Type() { return Cur_Type; }
void Bios_Set_Blink(bool On) { Blink = On; }
bool Bios_Blink() { return Blink; }
// Only records the mode; the page contents stay as they are.
void Bios_Set_Mode(int Mode) { Video_Mode = static_cast<unsigned char>(Mode); }

const char* Cp437_Utf8(unsigned char Ch) { return Utf8.Text[Ch]; }
char32_t Cp437_Unicode(unsigned char Ch) { return Uni[Ch]; }
char Cp437_Ascii(unsigned char Ch) { return Ascii_Of(Ch); }

// Searches the upper half only: ASCII and the control glyphs give -1, so callers must handle those
// themselves.
int Unicode_Cp437(char32_t U) {
  for (int B = 0x80; B <= 0xFF; ++B)
    if (Uni[B] == U) return B;
  return -1;
}

// Decodes one sequence of 2 to 4 bytes and returns its length. P must lie before End. The result 0
// stands for an ASCII byte, a cut-off sequence and an invalid one alike, and leaves *U unchanged.
int Utf8_Sequence(const unsigned char* P, const unsigned char* End, char32_t* U) {
  const unsigned char B = *P;
  const int Len = B >= 0xF0 && B < 0xF5 ? 4 : B >= 0xE0 && B < 0xF0 ? 3 : B >= 0xC2 && B < 0xE0 ? 2 : 0;
  if (!Len || End - P < Len) return 0;
  // The mask keeps the lead byte's payload bits. For C3 BC it is 0x7F >> 2 = 0x1F, giving 3, and
  // the loop then makes 3 << 6 | 0x3C = 0xFC.
  char32_t C = B & (0x7F >> Len);
  for (int K = 1; K < Len; ++K) {
    if ((P[K] & 0xC0) != 0x80) return 0;
    C = (C << 6) | (P[K] & 0x3F);
  }
  // Rejects overlong forms, surrogates and values above 0x10FFFF. Overlong two-byte forms are
  // already out, as the lead byte must be at least 0xC2.
  if ((Len == 3 && C < 0x800) || (Len == 4 && (C < 0x10000 || C > 0x10FFFF)) || (C >= 0xD800 && C < 0xE000))
    return 0;
  *U = C;
  return Len;
}

// Row must be from 0 to Page_Rows - 1. Trailing spaces are kept, so the result has Page_Cols
// characters but may have more bytes.
std::string Row_Text(int Row, const unsigned char* Page) {
  const unsigned char* P = (Page ? Page : Shown) + Row * Page_Cols * 2;
  std::string Out;
  for (int c = 0; c < Page_Cols; ++c) Out += Utf8.Text[P[2 * c]];
  return Out;
}

std::string Page_Text(const unsigned char* Page) {
  std::string Out;
  for (int r = 0; r < Page_Rows; ++r) Out += Row_Text(r, Page) + '\n';
  return Out;
}

// Each cell takes two hex digits, so column c starts at 2 * c within its line; attribute 0x1F
// reads 1F.
std::string Page_Attrs(const unsigned char* Page) {
  const unsigned char* P = Page ? Page : Shown;
  static const char Hex[] = "0123456789ABCDEF";
  std::string Out;
  Out.reserve(Page_Rows * (Page_Cols * 2 + 1));
  for (int r = 0; r < Page_Rows; ++r) {
    for (int c = 0; c < Page_Cols; ++c) {
      unsigned char A = P[(r * Page_Cols + c) * 2 + 1];
      Out += Hex[A >> 4];
      Out += Hex[A & 15];
    }
    Out += '\n';
  }
  return Out;
}

void Set_Page_Flush(Flush_Fn Fn) { Flush = Fn; }
void Page_Flush(bool Force) {
  if (Flush) Flush(Force);
}

}  // namespace plat

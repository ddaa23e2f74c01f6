// The PC text page and the BIOS video state that the screen functions use.
// The page is plain memory; renderers (terminal, headless dumps) read it.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

constexpr int Page_Cols = 80;
constexpr int Page_Rows = 25;
constexpr int Page_Cells = Page_Cols * Page_Rows;
// The visible page is 4000 bytes; the memory behind it is longer so that the
// few cells a save or restore touches past the last cell are still page memory.
constexpr int Page_Bytes = 4096;

// Colour adapter page (0xB800) and monochrome page (0xB000). Both are kept so
// that either equipment setting finds memory of its own.
unsigned char* Colour_Page();
unsigned char* Mono_Page();
// The page the renderers show: the one the screen functions chose.
unsigned char* Shown_Page();
void Set_Shown_Page(unsigned char* Page);

// BIOS data area bytes: equipment (0040:0010) and current video mode (0040:0049).
unsigned char& Bios_Equipment();
unsigned char& Bios_Video_Mode();

// BIOS video services: cursor position of page 0, cursor type (CX of
// INT 10h AH=1), blink/bright-background select (AX=1003h).
void Bios_Set_Cursor_Pos(int Row, int Col);
void Bios_Set_Cursor_Type(int Cx);
int Bios_Cursor_Row();
int Bios_Cursor_Col();
int Bios_Cursor_Type();
void Bios_Set_Blink(bool On);
bool Bios_Blink();
void Bios_Set_Mode(int Mode);  // INT 10h AH=0; recorded, the page is kept

// Code page 437 at the terminal boundary.
const char* Cp437_Utf8(unsigned char Ch);  // UTF-8 of the glyph (0 shows as space)
char32_t Cp437_Unicode(unsigned char Ch);
char Cp437_Ascii(unsigned char Ch);        // closest plain ASCII glyph
// The code page 437 byte (0x80-0xFF) of a character, or -1 when it has none.
int Unicode_Cp437(char32_t U);
// Length of the well-formed UTF-8 sequence of 2 to 4 bytes at P (before
// End), with its character in *U; 0 when there is none (a stray or cut
// byte, an overlong form, a surrogate).
int Utf8_Sequence(const unsigned char* P, const unsigned char* End, char32_t* U);

// Dumps for assertions: 25 lines of 80 glyphs in UTF-8, and 25 lines of 80
// attribute bytes as two hex digits each. Each line ends with '\n'.
std::string Page_Text(const unsigned char* Page = nullptr);
std::string Page_Attrs(const unsigned char* Page = nullptr);
// One row's glyphs in UTF-8 (no line end), for short checks.
std::string Row_Text(int Row, const unsigned char* Page = nullptr);

// The front end's flush: Force = true whenever input is polled, false from
// long operations (the front end limits the rate). Null = headless.
using Flush_Fn = void (*)(bool Force);
void Set_Page_Flush(Flush_Fn Fn);
void Page_Flush(bool Force);

}  // namespace plat

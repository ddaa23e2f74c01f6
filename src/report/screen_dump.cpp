/*
 * Turns the graphics screen into printer bit-image bands: Prt_Scr_Dot frames each band with
 * control codes, Dot_Get_Bit_Ptr packs eight pixels into a byte and Black applies the colour rule.
 */
#include "report/screen_dump.h"

#include <cstdio>

#include "platform/graphics.h"
#include "ui/printer.h"

int B_W_Pixel = 0;

namespace {

// 1 prints a black dot.
int Black(int C, int Type) {
  if (Type == 1) return C >= 4 && C != 7;
  if (C == 12) {
    // Prints every other dot, giving a grey: eight such pixels starting from 0 make 0xAA. Any
    // other colour restarts the pattern.
    B_W_Pixel = !B_W_Pixel;
    return B_W_Pixel;
  }
  B_W_Pixel = 0;
  return C == 0 || C == 4 || C == 5 || C == 6 || C == 9;
}

// A sequence in one write (the printer device takes it unchanged).
void Send(const char* Bytes, unsigned N) { std::fwrite(Bytes, 1, N, Std_Prn()); }

}  // namespace

unsigned char Dot_Get_Bit_Ptr(int Line, int Dot, int Type) {
  unsigned char Byte = 0;
  for (int i = 0; i < 8; ++i) {
    const int C = plat::Gfx_Get_Pixel(8 * Line + i, Dot);
    if (Black(C, Type)) Byte |= static_cast<unsigned char>(0x80 >> i);
  }
  return Byte;
}

void Prt_Scr_Dot(int Type) {
  Send("\x1b@", 2);
  Send("\x1bG", 2);
  for (int Line = 0; Line < 80 && !Prt_Err; ++Line) {
    // The count is 0xE0 + 256 * 1 = 480, low byte first, and must equal the bytes sent by the
    // loop.
    Send("\x1bK\xe0\x01", 4);
    for (int Dot = 479; Dot >= 0 && !Prt_Err; --Dot) std::fputc(Dot_Get_Bit_Ptr(Line, Dot, Type), Std_Prn());
    if (!Prt_Err) Send("\r\x1bJ\x16", 4);
  }
  if (!Prt_Err) Send("\x1b@", 2);
}

void Prt_Scr(int Type) {
  if (Print_Status(0) == 0) Prt_Scr_Dot(Type);
}

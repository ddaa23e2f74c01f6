/*
 * Draws the map straight into text cells and keeps no copy of it, so the characters on the screen
 * are the only state. Disp_Map_Frame has to run before Disp_Os_Link at the same Col and Row,
 * because the latter reads cells back through Pin_Sign to find pins that already carry a letter.
 */
#include "report/pin_map.h"

#include "model/program.h"
#include "ui/video.h"

namespace {
// Pins count from 1: pin 64 ends the first row at Col + 70, pin 65 starts the next at Col + 7, Row
// + 4.
void Cell_Of(int Col, int Row, int Pin, int* X, int* Y) {
  *X = Col + 7 + (Pin - 1) % 64;
  *Y = Row + 3 + (Pin - 1) / 64;
}
}  // namespace

void Disp_Map_Frame(int Col, int Row) {
  Set_Attrib(W_CHAR_ONLY);
  for (int T = 1; T <= 6; ++T) Prt_Num("%d", T, W_CHAR_ONLY, Col + 6 + 10 * T, Row + 1, -1);
  Locate(Col + 7, Row + 2);
  for (int N = 1; N <= 64; ++N) Out_Char(static_cast<char>('0' + N % 10));
  for (int I = 1; I <= 16; ++I) Prt_Num("%04d ", 64 * (I - 1) + 1, W_CHAR_ONLY, Col + 2, Row + 2 + I, -1);
  for (int P = 1; P <= Setup.Brd.Points && P <= 1024; ++P) Pin_Sign(Col, Row, P, '.');
}

int Pin_Sign(int Col, int Row, int Pin, int Sign) {
  if (Pin <= 0 || Pin > Setup.Brd.Points || Pin > 1024) return 0;
  int X, Y;
  Cell_Of(Col, Row, Pin, &X, &Y);
  Locate(X, Y);
  if (Sign == -1) return Read_Scr_Char() & 0xFF;
  Out_Char(static_cast<char>(Sign));
  return Sign;
}

void Disp_Os_Link(int Col, int Row, const short* S_Tbl) {
  if (S_Tbl) {
    Set_Attrib(0x3F);
    char Letter = 'A', Last = 'A';
    bool Group_Start = false;
    for (const short* P = S_Tbl; *P != -1; ++P) {
      if (*P == 0) {
        Group_Start = true;
        continue;
      }
      if (Group_Start) {
        // A group whose first pin already carries a letter joins that letter.
        int Shown = Pin_Sign(Col, Row, *P, -1);
        // Pins before the first 0 take A; the next group on an untouched cell takes B. A pin off
        // the map reads as 0 and also starts a new letter.
        if (Shown == '.' || Shown == 0) {
          ++Last;
          if (Last == '.') ++Last;
          Letter = Last;
        } else {
          Letter = static_cast<char>(Shown);
        }
        Group_Start = false;
      }
      Pin_Sign(Col, Row, *P, Letter);
    }
  }
  Set_Attrib(0x34);
  // Masks come last, so that "*" covers a letter and is not read back as one by the loop above.
  for (int I = 0; I < MASK_PIN_SIZE && Mask_Pin[I] != -1 && Mask_Pin[I] != 0; ++I)
    Pin_Sign(Col, Row, Mask_Pin[I], '*');
}

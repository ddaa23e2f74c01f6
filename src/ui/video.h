// The text page: current write position and attribute word, standard output
// into the page, cursor, rectangles and the positioned output routines.
#pragma once
#include "ui/win.h"

// Colour scheme of the user interface (20 attribute bytes).
struct COLOR {
  unsigned char Start, Mu_Bar, Mu_Bar_Ht, Pu_Dn, Pu_Dn_Ht, Hp_Line, Inp_Line, E_Frame, E_Title,
      E_Name, E_Block, E_Blank, Learn, L_Title, Dialog, D_Title, Confirm, Messg, Diag, Diag_Bar;
};
static_assert(sizeof(COLOR) == 20);
extern COLOR Tev;

extern char* Video_Seg;       // start of the text page
extern char* Line_Start[25];  // first cell of each row
extern char* Video_Ptr;       // current write position
extern int Attrib;            // low byte colour, high byte write operation
extern int Vmode;             // 3 colour scheme, 7 monochrome scheme
extern char Db_Byte;          // 1 with the double-byte display extension
extern char Ins_Mode;         // insert mode of line input

// Write operations (high byte of Attrib).
constexpr int W_CHAR_ONLY = 0x100;
constexpr int W_ATTR_ONLY = 0x200;
constexpr int W_INVERT = 0x400;
constexpr int W_BRIGHT_ON = 0x800;
constexpr int W_BRIGHT_OFF = 0x1000;
constexpr int W_NEW_FORE = 0x2000;
constexpr int W_NEW_BACK = 0x4000;
constexpr int W_SWAP = 0x8000;

// Cursor shapes.
constexpr int CUR_HIDE = 0x2000;
constexpr int CUR_UNDERLINE = 0x0607;
constexpr int CUR_BLOCK = 0x0007;
constexpr int CUR_THIN = 0x0707;

void Init_Display(int First, WIN* Frame, int Mono);
int Is_Chinese(int Init);
void Toggle_Chn_Eng();
void Set_Vmode(int Mode);
int Get_Vmode();

void Locate(int Col, int Row);
void Get_XY(int* Col, int* Row);
void Set_Attrib(int Attr);
int Read_Scr_Char();
void Move_Cursor();
void Video_Cursor(int Cursor_Attr);

void Out_Char(char Symbol);
void Fill_Char(char Text);
void Clear_Scr(int St_X, int St_Y, int End_X, int End_Y, int Attr);
// Item lists: ints ended by -1 (see the routines for their order).
void Repeat_Char(char Symbol, int Num, ...);      // attribute, position
void Prt_Str(const char* Str, ...);               // position, attribute, length
void Prt_Char(int Symbol, ...);  // a character (int: it stands before the variable list), position, attribute
void Prt_Num(const char* Fmt, int Num, ...);      // attribute, position
void Save_Screen(WIN* Frame);
void Restore_Screen(WIN* Frame);

// The colour attribute with its 3-bit foreground and background swapped
// (intensity and bit 7 kept): write operation 0x8000 on one attribute.
inline int Swap_Colors(int C) { return ((C >> 4) & 7) | ((C << 4) & 0x70) | (C & 0x88); }

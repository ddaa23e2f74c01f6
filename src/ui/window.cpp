/*
 * Draws windows, menus, dialogs and confirmation boxes on the text page and runs their key loops.
 * Make_Window saves what the box will cover, then clears and frames it; the menu, dialog and
 * confirmation routines build on it, and Remove_Window puts the saved cells back. Much of the text
 * is written with W_CHAR_ONLY, so it takes the colours already on the page. Input loops push a
 * list of exit keys for the field readers and must pop it again before they return.
 */
#include "ui/window.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/letter_case.h"
#include "ui/video.h"

namespace {

// Border styles: top-left, top-right, bottom-right, bottom-left, horizontal,
// vertical. Code page 437 bytes, and Big5 codes (high byte first).
const unsigned char Border_Sb[4][6] = {{0xDA, 0xBF, 0xD9, 0xC0, 0xC4, 0xB3},
                                       {0xC9, 0xBB, 0xBC, 0xC8, 0xCD, 0xBA},
                                       {0xD6, 0xB7, 0xBD, 0xD3, 0xC4, 0xBA},
                                       {0xD5, 0xB8, 0xBE, 0xD4, 0xCD, 0xB3}};
const unsigned short Border_Db[4][6] = {{0xA27A, 0xA27B, 0xA27D, 0xA27C, 0xA277, 0xA278},
                                        {0xF9DD, 0xF9DF, 0xF9E5, 0xF9E3, 0xF9F9, 0xF9F8},
                                        {0xF9EF, 0xF9F1, 0xF9F7, 0xF9F5, 0xA277, 0xF9F8},
                                        {0xF9E6, 0xF9E8, 0xF9EE, 0xF9EC, 0xF9F9, 0xA278}};
// Line styles: left end, middle, right end.
const unsigned char Line_Sb[8][3] = {{0xDA, 0xC4, 0xBF}, {0xC3, 0xC4, 0xB4}, {0xC0, 0xC4, 0xD9},
                                     {0xC9, 0xCD, 0xBB}, {0xCC, 0xCD, 0xB9}, {0xC8, 0xCD, 0xBC},
                                     {0xC7, 0xC4, 0xB6}, {0xC6, 0xCD, 0xB5}};
const unsigned short Line_Db[8][3] = {
    {0xA27A, 0xA277, 0xA27B}, {0xA275, 0xA277, 0xA274}, {0xA27C, 0xA277, 0xA27D},
    {0xF9DD, 0xF9F9, 0xF9DF}, {0xF9E0, 0xF9F9, 0xF9E2}, {0xF9E3, 0xF9F9, 0xF9E5},
    {0xF9F2, 0xA277, 0xF9F4}, {0xF9E9, 0xF9F9, 0xF9EB}};

bool Is_None(int V) { return (V & 0xFF) == 0xFF; }
bool Mono() { return Get_Vmode() == 7; }

// Writes one frame glyph at the current position (two cells double-byte).
void Out_Glyph(int Sb, unsigned short Db) {
  if (Db_Byte) {
    Out_Char(static_cast<char>(Db >> 8));
    Out_Char(static_cast<char>(Db & 0xFF));
  } else {
    Out_Char(static_cast<char>(Sb));
  }
}

void Glyph_At(int Col, int Row, int Style, int Which) {
  Locate(Col, Row);
  Out_Glyph(Border_Sb[Style][Which], Border_Db[Style][Which]);
}

// A null S prints blanks, which is how Comment(nullptr) clears the message row.
void Out_Padded(const char* S, int Width) {
  int N = S ? static_cast<int>(std::strlen(S)) : 0;
  for (int i = 0; i < Width; ++i) Out_Char(i < N ? S[i] : ' ');
}

void Out_Text(const char* S) {
  if (!S) return;
  while (*S) Out_Char(*S++);
}

// Copies Src (at most Max characters) without its first '&'; returns the
// index of the hot letter in the copy, or -1.
int Strip_Hot(const char* Src, char* Dst, int Max, bool Cut_At_Marker, bool* Had_Marker) {
  // "E&xit" becomes "Exit" with Hot 1, and a second '&' is copied as text. Dst needs room for Max
  // + 1 bytes, hence the callers' 82 for a Max of 81.
  int Hot = -1, n = 0;
  bool Seen_Amp = false;
  if (Had_Marker) *Had_Marker = false;
  for (int i = 0; Src && Src[i] && n < Max; ++i) {
    char C = Src[i];
    // Character 0x10 ends the item text here; Display_Menu draws it again near the right edge of
    // the box.
    if (Cut_At_Marker && C == 0x10) {
      if (Had_Marker) *Had_Marker = true;
      break;
    }
    if (C == '&' && !Seen_Amp) {
      Seen_Amp = true;
      Hot = n;
      continue;
    }
    Dst[n++] = C;
  }
  Dst[n] = 0;
  if (Hot >= n) Hot = -1;  // '&' at the end marks nothing
  return Hot;
}

void Write_At(int Col, int Row, int Attr, const char* S) {
  Locate(Col, Row);
  Set_Attrib(Attr);
  Out_Text(S);
}

}  // namespace

// Mem_Ptr doubles as the open flag, so it must be null beforehand, and opening a window twice ends
// the program. The corners are inclusive and have to lie within columns 0 to 79 and rows 0 to 24.
void Make_Window(WIN* Frame) {
  if (Frame->Mem_Ptr) Exit_Code(3);
  if (Frame->St_X < 0 || Frame->End_X > 79 || Frame->St_Y < 0 || Frame->End_Y > 24) Exit_Code(2);
  // The extent that Walk_Save_Area copies: a window from (10, 5) to (20, 8) needs 5 rows of 13
  // cells, 65 in all.
  long Cells = static_cast<long>(Frame->End_Y - Frame->St_Y + 2) * (Frame->End_X - Frame->St_X + 3);
  if (Cells <= 0) Cells = 1;
  Frame->Mem_Ptr = static_cast<unsigned short*>(std::malloc(static_cast<std::size_t>(Cells) * 2));
  if (!Frame->Mem_Ptr) Exit_Code(1);
  // The save has to come before the clearing, border and shadow, which overwrite what it keeps.
  Save_Screen(Frame);
  Clear_Scr(Frame->St_X, Frame->St_Y, Frame->End_X, Frame->End_Y, (Frame->Color & 0xFF) * 256);
  if (!Is_None(Frame->Border)) Display_Border(Frame);
  if (!Is_None(Frame->Shadow)) Display_Shadow(Frame);
}

// Puts back what the page held when the window opened, so overlapping windows must be closed in
// the reverse order. A window that is not open is ignored.
void Remove_Window(WIN* Frame) {
  if (!Frame->Mem_Ptr) return;
  Restore_Screen(Frame);
  std::free(Frame->Mem_Ptr);
  Frame->Mem_Ptr = nullptr;
}

// Writes characters only, so the frame keeps the colours laid down by Clear_Scr. A double-byte
// glyph fills two cells, so the right edge then begins at End_X - 1 and the horizontal lines
// advance by 2.
void Display_Border(WIN* Frame) {
  int Style = (Frame->Border >= 0 && Frame->Border <= 3) ? Frame->Border : 0;
  int W = Db_Byte ? 2 : 1, D = Db_Byte ? 1 : 0;
  int L = Frame->St_X, R = Frame->End_X - D, T = Frame->St_Y, B = Frame->End_Y;
  Set_Attrib(W_CHAR_ONLY);
  Glyph_At(L, T, Style, 0);
  Glyph_At(R, T, Style, 1);
  Glyph_At(R, B, Style, 2);
  Glyph_At(L, B, Style, 3);
  for (int c = L + W; c < R; c += W) {
    Glyph_At(c, T, Style, 4);
    Glyph_At(c, B, Style, 4);
  }
  for (int r = T + 1; r < B; ++r) {
    Glyph_At(L, r, Style, 5);
    Glyph_At(R, r, Style, 5);
  }
}

// Recolours cells and keeps their characters, so the text beneath stays readable. For a window
// from (10, 5) to (20, 8) it covers columns 21 and 22 on rows 6 to 8, and columns 12 to 22 on row
// 9, which is within the saved area.
void Display_Shadow(WIN* Frame) {
  if (Mono()) Set_Attrib(0x2007);
  else Set_Attrib(W_ATTR_ONLY | ((Frame->Shadow & 0xFF) ? (Frame->Shadow & 0xFF) : 0x08));
  auto Shade = [](int Col, int Row) {
    if (Col > 79 || Row > 24 || Col < 0 || Row < 0) return;
    Locate(Col, Row);
    Fill_Char(' ');
  };
  for (int r = Frame->St_Y + 1; r <= Frame->End_Y; ++r) {
    Shade(Frame->End_X + 1, r);
    Shade(Frame->End_X + 2, r);
  }
  for (int c = Frame->St_X + 2; c <= Frame->End_X + 2; ++c) Shade(c, Frame->End_Y + 1);
}

// Centres by the raw length, '&' included: a frame from 10 to 40 and 8 characters give 10 + 22 / 2
// = 21, made even as 22. The position is stored in Title, so Prt_Title can redraw it later.
void Make_Title(TITLE* Title, WIN* Frame) {
  if (!Title->Messg) return;
  int Len = static_cast<int>(std::strlen(Title->Messg));
  int Col = Frame->St_X + (Frame->End_X - Frame->St_X - Len) / 2;
  if (Col & 1) ++Col;  // titles start on even columns
  Title->Col = Col;
  Title->Row = Frame->St_Y;
  Prt_Title(Title, 0);
}

void Prt_Title(TITLE* Data, int Type) {
  if (!Data->Messg) return;
  char Text[82];
  int Hot = Strip_Hot(Data->Messg, Text, 81, false, nullptr);
  int Attr = Type ? Highlight_Color(Data->Color & 0xFF) : (Data->Color & 0xFF);
  Write_At(Data->Col, Data->Row, Attr, Text);
  if (Type == 0 && Hot >= 0) {
    Locate(Data->Col + Hot, Data->Row);
    Set_Attrib(Data->Hot_Color & 0xFF);
    Out_Char(Text[Hot]);
  }
}

// Prepares a menu for Make_Menu by counting its items and sizing its frame. With single-byte
// frames, Col 10, Row 0 and three names of at most 8 characters give columns 8 to 19 and rows 1 to
// 5. The limits 74 - Len and 21 - N hold End_X to 77 and End_Y to 22, which leaves room for the
// shadow.
void Cal_Menu_Loc(MENU* Menu, int Col, int Row) {
  Menu->Title.Col = Col;
  Menu->Title.Row = Row;
  int N = 0, Len = 0;
  const char* const* Name = Menu->Body.Name;
  while (Name && N < 21 && Name[N]) {
    int L = static_cast<int>(std::strlen(Name[N]));
    if (L > Len) Len = L;
    ++N;
  }
  Menu->Body.Item_No = N;
  WIN& F = Menu->Frame;
  F.St_X = (Col - 2 < 74 - Len) ? Col - 2 : 74 - Len;
  if (Db_Byte) {
    if (F.St_X & 1) ++F.St_X;
    F.End_X = F.St_X + Len + 5;
    if (!(F.End_X & 1)) ++F.End_X;
  } else {
    F.End_X = F.St_X + Len + 3;
  }
  F.St_Y = (Row + 1 < 21 - N) ? Row + 1 : 21 - N;
  F.End_Y = F.St_Y + N + 1;
  if (!Menu->Title.Color) Menu->Title.Color = 0x70;
  if (!Menu->Title.Hot_Color) Menu->Title.Hot_Color = Mono() ? 0x70 : 0x74;
  if (!F.Color) F.Color = 0x70;
  if (!F.Hot_Color) F.Hot_Color = Mono() ? 0x70 : 0x74;
}

void Make_Menu(MENU* Data) {
  Make_Window(&Data->Frame);
  if (Data->Title.Messg) Prt_Title(&Data->Title, 1);
  Display_Menu(&Data->Frame, Data->Body.Name);
}

void Display_Menu(WIN* Frame, const char* const* Name) {
  int D = Db_Byte ? 1 : 0;
  int Width = Db_Byte ? Frame->End_X - Frame->St_X - 5 : Frame->End_X - Frame->St_X - 2;
  int r = Frame->St_Y + 1;
  for (int i = 0; Name && Name[i] && Name[i][0] && r < Frame->End_Y; ++i, ++r) {
    char Text[82];
    bool Marker = false;
    int Hot = Strip_Hot(Name[i], Text, 81, true, &Marker);
    Locate(Frame->St_X + 2, r);
    Set_Attrib(W_CHAR_ONLY);
    Out_Padded(Text, Width);
    if (Hot >= 0) {
      Locate(Frame->St_X + 2 + Hot, r);
      Set_Attrib(Frame->Hot_Color & 0xFF);
      Out_Char(Text[Hot]);
    }
    if (Marker) {
      Locate(Db_Byte ? Frame->End_X - 3 : Frame->End_X - 1, r);
      Set_Attrib(W_CHAR_ONLY);
      Out_Char(0x10);
    }
  }
  for (; r < Frame->End_Y; ++r) {
    Locate(Frame->St_X + 1 + D, r);
    Set_Attrib(W_CHAR_ONLY);
    Out_Padded("", Frame->End_X - Frame->St_X - 3);
  }
}

// Changes colours and leaves the text drawn by Display_Menu. This also paints over the hot
// letter's own colour, so Type 0 writes that letter again afterwards.
void Prt_Menu_Item(MENU* Menu, int Item, int Type) {
  WIN& F = Menu->Frame;
  int r = F.St_Y + Item + 1;
  int Col = Db_Byte ? F.St_X + 2 : F.St_X + 1;
  int Span = Db_Byte ? F.End_X - F.St_X - 3 : F.End_X - F.St_X - 1;
  int Color = Type ? Highlight_Color(F.Color & 0xFF) : (F.Color & 0xFF);
  Locate(Col, r);
  Set_Attrib(W_ATTR_ONLY | Color);
  for (int i = 0; i < Span; ++i) Out_Char(' ');
  if (Type == 0 && Menu->Body.Name && Item >= 0 && Item < Menu->Body.Item_No) {
    char Text[82];
    int Hot = Strip_Hot(Menu->Body.Name[Item], Text, 81, true, nullptr);
    if (Hot >= 0) {
      Locate(F.St_X + 2 + Hot, r);
      Set_Attrib(F.Hot_Color & 0xFF);
      Out_Char(Text[Hot]);
    }
  }
}

// Start has to be a valid item index, and Help, if given, needs an entry for each item. A hot key
// moves the bar but does not leave the loop; Enter does. The result K_ESC, 27, cannot be mistaken
// for an index, since Cal_Menu_Loc counts at most 21 items.
int Menu_Select(MENU* Data, int Start) {
  int N = Data->Body.Item_No;
  int i = Start, Ch;
  Prt_Menu_Item(Data, i, 1);
  do {
    if (Data->Body.Help) Comment(Data->Body.Help[i]);
    Ch = Get_Char();
    int Prev = i;
    if (Ch == K_DOWN) i = (i + 1 >= N) ? 0 : i + 1;
    else if (Ch == K_UP) i = (i - 1 < 0) ? N - 1 : i - 1;
    // The result counts from 1, with 0 for no match.
    int n = Is_Hot_Key(Data->Body.Hot, Upper(Ch));
    // A hot text longer than the item list must not move the bar off the box.
    if (n != 0 && n <= N) i = n - 1;
    if (i != Prev) {
      Prt_Menu_Item(Data, Prev, 0);
      Prt_Menu_Item(Data, i, 1);
    }
  } while (Ch != K_ESC && Ch != K_ENTER);
  return Ch == K_ENTER ? i : K_ESC;
}

// Unlike Remove_Window, this ends the program if the menu is not open. The title goes back to its
// normal colour, which Make_Menu had replaced by the highlight.
void Remove_Menu(MENU* Data) {
  if (!Data->Frame.Mem_Ptr) Exit_Code(4);
  if (Data->Title.Messg) Prt_Title(&Data->Title, 0);
  Remove_Window(&Data->Frame);
}

void Make_Dialog(DIALOG* Data) {
  Make_Window(&Data->Frame);
  if (Data->Title.Messg) Make_Title(&Data->Title, &Data->Frame);
  Disp_Dialog(Data);
}

void Disp_Dialog(DIALOG* Data) {
  Set_Attrib(W_CHAR_ONLY);
  for (int i = 0; i < Data->Count; ++i)
    Disp_One_Dialog(&Data->Inp_Data[i], Data->Frame.St_X, Data->Frame.St_Y, W_CHAR_ONLY);
}

void Disp_One_Dialog(INP_DATA* Inp, int Col, int Row, int Attr) {
  Locate(Col + Inp->Col, Row + Inp->Row);
  Set_Attrib(W_CHAR_ONLY);
  Out_Text(Inp->Text);
  Set_Attrib(Attr);
  switch (Inp->Inp_Type) {
    case 0: {
      char Fmt[16], Buf[48];
      // Builds a left-aligned format, "%-5d" for Len 5, whose trailing spaces wipe the rest of a
      // longer old number.
      std::snprintf(Fmt, sizeof Fmt, "%%-%dd", Inp->Len);
      std::snprintf(Buf, sizeof Buf, Fmt, *Inp->Input.No);
      Out_Text(Buf);
      break;
    }
    case 1:
      Out_Padded(Inp->Input.Str, Inp->Len);
      break;
    case 2:
    case 3: {
      // A choice index outside the list (a damaged setting) shows nothing.
      int No = *Inp->Input.No;
      if (Inp->Item && No >= 0 && No < Inp->Len) Out_Text(Inp->Item[No]);
      break;
    }
    default:
      break;
  }
}

namespace {
const int Dialog_Key[] = {K_ESC, K_ENTER, K_TAB, K_UP, K_DOWN, 0};
}

// Goes round the fields, wrapping at both ends, until Esc; a dialog without fields returns at
// once. Values go straight into the caller's variables, and Esc does not take back those already
// stored.
int Input_Dialog(DIALOG* Data) {
  Help(Data->Help);
  // These keys end the input of a field. The pop after the loop matches this push, and the loop
  // has no other way out.
  Check_Exit_Key(-1001, Dialog_Key);
  int i = 0, Ch = 0;
  int N = Data->Count;
  while (Ch != K_ESC && N > 0) {
    INP_DATA* F = &Data->Inp_Data[i];
    Disp_One_Dialog(F, Data->Frame.St_X, Data->Frame.St_Y, Data->Color & 0xFF);
    Comment(F->Comment);
    int Col = Data->Frame.St_X + F->Col + static_cast<int>(F->Text ? std::strlen(F->Text) : 0);
    int Row = Data->Frame.St_Y + F->Row;
    switch (F->Inp_Type) {
      case 0: {
        // Edited in a copy: a number above Max is dropped, and the redraw shows the old value
        // again.
        int V = *F->Input.No;
        Ch = Get_Len_No(Col, Row, &V, F->Len);
        if (V <= F->Max) *F->Input.No = V;
        break;
      }
      case 1:
        Ch = Input_Str(Col, Row, F->Input.Str, F->Len, 0);
        break;
      case 2:
        Ch = Get_Func_Key(Col, Row, F->Input.No, F->Len);
        break;
      case 3:
        Ch = Get_Dir_Key(F, Col, Row);
        break;
      default:
        Ch = Get_Char();
        break;
    }
    Disp_One_Dialog(F, Data->Frame.St_X, Data->Frame.St_Y, Data->Frame.Color & 0xFF);
    if (Ch == K_DOWN || Ch == K_TAB || Ch == K_ENTER) i = (i + 1 >= N) ? 0 : i + 1;
    else if (Ch == K_UP) i = (i - 1 < 0) ? N - 1 : i - 1;
  }
  Check_Exit_Key(-1002, nullptr);
  return K_ESC;
}

void Remove_Dialog(DIALOG* Data) {
  if (!Data->Frame.Mem_Ptr) Exit_Code(4);
  Remove_Window(&Data->Frame);
}

namespace {
const char Default_Prompt[] = "Are you sure ? ";
const char Default_Keys[] = {27, 'Y', 'N', 0};
}  // namespace

// Fields left zero or null are filled in and stay so in Data. With Op set it waits for one of the
// keys and returns that character: with the default keys 'y' is raised to 'Y', found at position 2
// and returned as Key[1]. With Op 0 the next key closes the box and the result is 0.
int Get_Confirm(CONFIRM* Data, int Op) {
  if (!Data->Prompt) Data->Prompt = Default_Prompt;
  if (!Data->Key) Data->Key = Default_Keys;
  WIN& F = Data->Frame;
  if (F.St_X == 0) F.St_X = 10;
  if (F.St_Y == 0) F.St_Y = 10;
  F.End_X = F.St_X + 4 + static_cast<int>(std::strlen(Data->Prompt));
  if (!(F.End_X & 1)) ++F.End_X;
  if (F.End_Y == 0) F.End_Y = F.St_Y + 2;
  if (F.Color == 0) F.Color = Mono() ? 0x70 : 0x4F;
  if (Data->Col == 0) Data->Col = F.St_X + 2;
  if (Data->Row == 0) Data->Row = F.St_Y + 1;
  Make_Window(&F);
  Write_At(Data->Col, Data->Row, W_CHAR_ONLY, Data->Prompt);
  // Moves the cursor to the write position, which stands just after the prompt, so no output may
  // come in between.
  Video_Cursor(CUR_UNDERLINE);
  int n = 0;
  if (Op) {
    while ((n = Is_Hot_Key(Data->Key, Upper(Get_Char()))) == 0) {
    }
  } else {
    Get_Char();
  }
  Remove_Window(&F);
  Video_Cursor(CUR_HIDE);
  if (!Data->Key || n == 0) return 0;
  return static_cast<unsigned char>(Data->Key[n - 1]);
}

void Comment(const char* Str) {
  Locate(0, 24);
  Set_Attrib(W_CHAR_ONLY);
  Out_Padded(Str, 80);
}

void Help(const char* Str) {
  Locate(0, 23);
  Set_Attrib(Mono() ? 0x70 : 0x71);
  Out_Padded(Str, 80);
}

void Func_Help(FUNC* Func, int Func_Color, int Msg_Color, int Row) {
  // The items here run attribute, column, row. Clearing the row first also lays down the colour
  // that the messages keep, since they write characters only.
  Repeat_Char(' ', 80, Msg_Color, 0, Row, -1);
  for (FUNC* E = Func; E && E->Messg; ++E) {
    Locate(E->Col, Row);
    Set_Attrib(Mono() ? W_CHAR_ONLY : (Func_Color & 0xFF));
    Out_Text(E->Func_Key);
    Set_Attrib(W_CHAR_ONLY);
    Out_Text(E->Messg);
  }
}

void Prt_Len_Mark(int Frame, int Len, ...) {
  va_list Ap;
  va_start(Ap, Len);
  int C, R, A;
  bool More = true;
  C = va_arg(Ap, int);
  if (C == -1) More = false;
  if (More) {
    R = va_arg(Ap, int);
    if (R == -1) More = false;
    else Locate(C, R);
  }
  if (More) {
    A = va_arg(Ap, int);
    if (A != -1 && A != 0) Set_Attrib(A);
  }
  va_end(Ap);
  int S = (Frame >= 0 && Frame < 8) ? Frame : 0;
  Out_Glyph(Line_Sb[S][0], Line_Db[S][0]);
  // Both branches fill Len + 2 cells for an even Len: with 10, ten single glyphs or four double
  // ones, plus the two ends.
  if (Db_Byte) {
    for (int Cells = 0; Cells < Len - 2; Cells += 2) Out_Glyph(0, Line_Db[S][1]);
  } else {
    for (int i = 0; i < Len; ++i) Out_Glyph(Line_Sb[S][1], 0);
  }
  Out_Glyph(Line_Sb[S][2], Line_Db[S][2]);
}

void Prt_Multi_Str(MULTI_STR* Messg) {
  for (MULTI_STR* E = Messg; E && E->Str; ++E) Prt_Str(E->Str, E->Col, E->Row, -1);
}

int Get_Input_Str(const char* Prompt, char* Str, int Len, int Save_Cur, int Hidden) {
  int X = 0, Y = 0;
  bool Mono = Get_Vmode() != 3;
  if (Save_Cur) {
    Get_XY(&X, &Y);
    // In colour, W_SWAP marks the old cursor cell and a second swap undoes it: 0x1F becomes 0x79,
    // then 0x1F again. The mark is set before the bar opens and cleared after it closes, so it
    // also comes off a cell on row 23, which the bar saves with the mark on.
    Prt_Char(' ', X, Y, Mono ? 0x70 : W_SWAP, -1);
  }
  WIN Bar{0, 23, 79, 23, Mono ? 0x70 : 0x2F, 0, -1, -1, nullptr};
  Make_Window(&Bar);
  static const int Enter_Esc[] = {K_ENTER, K_ESC, 0};
  Check_Exit_Key(-1001, Enter_Esc);
  Prt_Str(Prompt, 0, 23, 0x2E, -1);
  Video_Cursor(CUR_THIN);
  int Col = Prompt ? static_cast<int>(std::strlen(Prompt)) : 0;
  int Ch = Hidden ? Input_Hidden_Str(Col, 23, Str, Len, 0) : Input_Str(Col, 23, Str, Len, 0);
  Check_Exit_Key(-1002, nullptr);
  Remove_Window(&Bar);
  if (Save_Cur) Prt_Char(' ', X, Y, Mono ? 0x0F : W_SWAP, -1);
  return Ch;
}

// Changes *Index in place until a key from the top exit-key list is pressed, and returns that key.
// The caller pushes the list, as Input_Dialog does; with no items the arrows do nothing but the
// exit keys still work.
int Get_Dir_Key(INP_DATA* Inp, int Col, int Row) {
  int* Index = Inp->Input.No;
  int N = Inp->Len;
  int Ch = 0;
  while (Check_Exit_Key(Ch, nullptr) == 0) {
    Locate(Col, Row);
    Video_Cursor(CUR_UNDERLINE);
    Ch = Get_Char();
    if (N <= 0) continue;
    // With 3 items Right goes from 2 to 0 and Left from 0 to 2; an index outside the list lands on
    // 0 or N - 1.
    if (Ch == K_RIGHT || Ch == K_SPACE) *Index = (*Index + 1 >= N || *Index < 0) ? 0 : *Index + 1;
    else if (Ch == K_LEFT) *Index = (*Index - 1 < 0 || *Index > N) ? N - 1 : *Index - 1;
    if (*Index >= 0 && *Index < N && Inp->Item) {
      Locate(Col, Row);
      Set_Attrib(W_CHAR_ONLY);
      for (const char* p = Inp->Item[*Index]; p && *p; ++p) Out_Char(*p);
    }
  }
  Video_Cursor(CUR_HIDE);
  return Ch;
}

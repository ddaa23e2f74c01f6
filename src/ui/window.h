// Windows with borders and shadows, titles with hot letters, pull-down
// menus, dialogs, the confirmation box, and the help, comment and
// function-key lines. Windows nest strictly: each saves what it covers.
#pragma once
#include "ui/win.h"

struct TITLE {
  int Col, Row;
  const char* Messg;  // may hold one '&' before the hot letter; null = none
  int Color, Hot_Color;
};

struct MENU;
using PULL_FUNC = int (*)(MENU* Menu, int Item);

struct BODY {
  const char* Hot;            // hot letters, upper case
  const char* const* Name;    // item texts, ended by null
  const char* const* Help;    // one help text per item, or null
  const PULL_FUNC* Func;      // item commands (called by the menu bar)
  int Item_No;
};

struct MENU {
  TITLE Title;
  WIN Frame;
  BODY Body;
};

union INP_PTR {
  int* No;
  char* Str;
};

struct INP_DATA {
  int Col, Row;
  int Inp_Type;  // 0 number, 1 text, 2 function-key choice, 3 cycling choice
  const char* Text;
  const char* Comment;
  const char* const* Item;
  int Len;
  int Max;
  INP_PTR Input;
};

struct DIALOG {
  TITLE Title;
  WIN Frame;
  INP_DATA* Inp_Data;
  const char* Help;
  int Count;
  int Color;
};

struct CONFIRM {
  WIN Frame;
  int Col, Row;
  const char* Prompt;
  const char* Key;
  int Color;
};

struct MULTI_STR {
  int Col, Row;
  const char* Str;
};

struct FUNC {
  int Col;
  const char* Func_Key;
  const char* Messg;
};

struct SELECT {
  TITLE Title;
  WIN Frame;
  const char* const* Text;
  int Cur, Start, No;
};

struct MESSG {
  int Col, Row;
  const char* Messg;
};

void Make_Window(WIN* Frame);
void Remove_Window(WIN* Frame);
void Display_Border(WIN* Frame);
void Display_Shadow(WIN* Frame);

void Make_Title(TITLE* Title, WIN* Frame);
void Prt_Title(TITLE* Data, int Type);

void Cal_Menu_Loc(MENU* Menu, int Col, int Row);
void Make_Menu(MENU* Data);
void Display_Menu(WIN* Frame, const char* const* Name);
void Prt_Menu_Item(MENU* Menu, int Item, int Type);
int Menu_Select(MENU* Data, int Start);
void Remove_Menu(MENU* Data);

void Make_Dialog(DIALOG* Data);
void Disp_Dialog(DIALOG* Data);
void Disp_One_Dialog(INP_DATA* Inp_Data, int Col, int Row, int Attr);
int Input_Dialog(DIALOG* Data);
void Remove_Dialog(DIALOG* Data);

int Get_Confirm(CONFIRM* Data, int Op);
// Line input in a bar window on row 23 after Prompt (Hidden: shown as X).
int Get_Input_Str(const char* Prompt, char* Str, int Len, int Save_Cur, int Hidden);
// A choice field: the arrow keys and space step Inp's index through its items.
int Get_Dir_Key(INP_DATA* Inp, int Col, int Row);
void Comment(const char* Str);
void Help(const char* Str);
void Func_Help(FUNC* Func, int Func_Color, int Msg_Color, int Row);
void Prt_Len_Mark(int Frame, int Len, ...);  // position, attribute
void Prt_Multi_Str(MULTI_STR* Messg);

// The attribute of a highlighted title or menu item: colours swapped,
// intensity on.
inline int Highlight_Color(int C) { return (((C >> 4) & 7) | ((C << 4) & 0x70) | (C & 0x88)) | 0x08; }

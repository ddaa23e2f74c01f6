// Keys, the exit-key stack, line input and the small readers of dialogs,
// and the fatal exit. The lowest of the kernel's readers: it uses the page
// (video) only; line input in its own bar and choice fields are in window.
#pragma once

int Get_Char();
int Scan_Char();
// Key_Type: -1000 reset, -1001 push, -1002 pop (Key = the list), or a key
// to look up in the top list and then in Key.
int Check_Exit_Key(int Key_Type, const int* Key);
int Is_Menu_Key(const int* Menu, int Key);
int Is_Fun_Key(int Ch, int Cnt);
int Is_Hot_Key(const char* Hot_Key, int Key);

int Input_Str(int Col, int Row, char* Str, int Len, int Digit);
int Input_Hidden_Str(int Col, int Row, char* Str, int Len, int Digit);
int Get_Len_No(int Col, int Row, int* No, int Len);
int Get_Func_Key(int Col, int Row, int* Value, int No);
int Get_Edit_Char(int Col, int Row, int* Value, const char* Key);

[[noreturn]] void Exit_Code(int Idx);

// Run by Exit_Code before the program ends (the shell restores its
// interrupt vectors, the front end its terminal). Later hooks run first.
void Add_Exit_Hook(void (*Fn)());
// Installs Exit_Code as the platform's fatal handler.
void Install_Exit_Code();
// The depth of the exit-key stack (slot in use), for checks.
int Exit_Key_Depth();

/*
 * Reads keys, edits text fields and numbers on the text screen, and ends the program on fatal
 * errors. Get_Char folds two-part keys into one negative code, and the editors build on it. Their
 * loops end on a key from the list on top of the stack St, so a caller pushes its exit list
 * through Check_Exit_Key before editing and pops it afterwards. Exit_Code shows the message, runs
 * the registered hooks and exits.
 */
#include "ui/keyboard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bios_ticks.h"
#include "platform/console_out.h"
#include "platform/fatal.h"
#include "platform/kbd_buffer.h"
#include "platform/state.h"
#include "platform/text_page.h"
#include "ui/keys.h"
#include "ui/letter_case.h"
#include "ui/video.h"

namespace {

// Slot 0 is never filled and stays null, so a lookup on an empty stack finds nothing; lists use
// slots 1 to 9. Only pointers are stored, so a list must outlive its entry.
struct EXIT_STACK {
  const int* Item[10];
  int Top;  // slot in use; 0 = empty
};
EXIT_STACK St;

const char* const Exit_Msg[6] = {"Memory Allocation Fail", "Window frame size error",
                                 "Menu aleady exist",      "Remove menu error",
                                 "Exit_Key Stack is Full", "Exit_Key Stack is Empty"};

std::vector<void (*)()> Exit_Hooks;

void Reset() {
  St = EXIT_STACK{};
  Exit_Hooks.clear();
}
const bool Registered = plat::Register_Reset(&Reset, 10);

// A list ends with 0, so 0 cannot be a member; a null list counts as empty.
bool In_List(const int* List, int Key) {
  for (; List && *List; ++List)
    if (*List == Key) return true;
  return false;
}

bool Is_Exit(int Ch) { return Check_Exit_Key(Ch, nullptr) != 0; }

void Show_Cursor_At(int Col, int Row) {
  Locate(Col, Row);
  Video_Cursor(Ins_Mode ? CUR_BLOCK : CUR_UNDERLINE);
}

bool Admitted(int Ch, int Digit) {
  // The lower bound also rejects the negative codes of extended keys.
  if (Ch < 0x20 || Ch > 0x7E) return false;
  return !Digit || (Ch >= '0' && Ch <= '9') || Ch == ' ';
}

void Trim_Right(char* Str) {
  int N = static_cast<int>(std::strlen(Str));
  while (N > 0 && Str[N - 1] == ' ') Str[--N] = 0;
}

}  // namespace

int Get_Char() {
  int C = plat::Kbd_Getch();
  // An extended key arrives as 0 or 0xE0 followed by a second code. Both are read here, or the
  // second would later pass for a typed character. The minus sign keeps F and arrow keys apart
  // from ASCII.
  if (C == 0 || C == 0xE0) return -plat::Kbd_Getch();
  return C;
}

int Scan_Char() { return plat::Kbd_Hit() ? Get_Char() : 0; }

// Key_Type is either a command or a key. -1000 empties the stack and pushes Key, -1001 pushes it
// and -1002 pops. Any other value is looked up in the top list and then in Key, and is returned if
// found, otherwise 0.
int Check_Exit_Key(int Key_Type, const int* Key) {
  switch (Key_Type) {
    case -1000:
      St.Top = 0;
      [[fallthrough]];
    case -1001:
      // Item has ten slots and slot 0 stays free, so nine lists fill it. Exit_Code does not
      // return, which keeps the push inside the array.
      if (St.Top == 9) Exit_Code(5);
      St.Item[++St.Top] = Key;
      return 0;
    case -1002:
      if (St.Top == 0) Exit_Code(6);
      St.Item[St.Top--] = nullptr;
      return 0;
    default:
      if (Key_Type == 0) return 0;
      if (In_List(St.Item[St.Top], Key_Type)) return Key_Type;
      if (Key && In_List(Key, Key_Type)) return Key_Type;
      return 0;
  }
}

int Is_Menu_Key(const int* Menu, int Key) {
  if (Key == 0) return 0;
  for (int i = 0; Menu && Menu[i]; ++i) {
    // The result is the position counted from 1, except that a listed F10 gives 1 wherever it
    // stands.
    if (Menu[i] == Key) return Key == K_F10 ? 1 : i + 1;
  }
  return 0;
}

int Is_Fun_Key(int Ch, int Cnt) {
  if (Ch > K_F1 || Ch < K_F10) return 0;
  // Codes fall from F1 to F10, so K_F1 - Ch is 0 for F1 and 2 for F3; a Cnt of 3 accepts F1 to F3.
  return (K_F1 - Ch) < Cnt ? 1 : 0;
}

int Is_Hot_Key(const char* Hot_Key, int Key) {
  // Without a list every key matches, even 0, so this test comes before the one on Key.
  if (!Hot_Key) return 1;
  if (Key == 0) return 0;
  char C = static_cast<char>(Key & 0xFF);
  for (int i = 0; Hot_Key[i]; ++i)
    if (Hot_Key[i] == C) return i + 1;
  return 0;
}

// Edits Str in place and returns the key that ended the input. Str needs room for Len characters
// and the terminating zero. There is no undo: changes remain whichever exit key is pressed.
int Input_Str(int Col, int Row, char* Str, int Len, int Digit) {
  int P = 0, Ch = 0;
  while (!Is_Exit(Ch)) {
    Prt_Str(Str, Col, Row, W_CHAR_ONLY, Len, -1);
    Show_Cursor_At(Col + P, Row);
    Ch = Get_Char();
    if (Is_Exit(Ch)) break;
    int N = static_cast<int>(std::strlen(Str));
    switch (Ch) {
      case K_HOME: P = 0; break;
      case K_END: P = N; break;
      case K_LEFT:
        if (P > 0) --P;
        else Ch = K_SHIFT_TAB;
        break;
      case K_RIGHT:
        if (P < N && P < Len - 1) ++P;
        else Ch = K_TAB;
        break;
      case K_INS: Ins_Mode = !Ins_Mode; break;
      case K_DEL:
        // N - P bytes take the terminating zero along.
        if (P < N) std::memmove(Str + P, Str + P + 1, N - P);
        break;
      case K_BKSP:
        if (P > 0) {
          std::memmove(Str + P - 1, Str + P, N - P + 1);
          --P;
        }
        break;
      case K_CTRL_F5: Str[0] = 0; P = 0; break;
      case K_CTRL_F6: Str[P] = 0; break;
      default:
        if (!Admitted(Ch, Digit) || P >= Len) break;
        if (P == N) {
          Str[P] = static_cast<char>(Ch);
          Str[P + 1] = 0;
        } else if (!Ins_Mode) {
          Str[P] = static_cast<char>(Ch);
        } else {
          // With Len 5, typing X at position 1 of "ABCDE" gives Keep 4; three characters move and
          // the result is "AXBCD". For "ABC", Keep is 3 and the text grows to "AXBC".
          int Keep = N < Len ? N : Len - 1;  // the last character falls off at Len
          std::memmove(Str + P + 1, Str + P, Keep - P);
          Str[P] = static_cast<char>(Ch);
          Str[Keep + 1] = 0;
        }
        ++P;
        break;
    }
  }
  Trim_Right(Str);
  Video_Cursor(CUR_HIDE);
  return Ch;
}

int Input_Hidden_Str(int Col, int Row, char* Str, int Len, int Digit) {
  // Mask holds one X for each character of Str. Any edit that changes the length of Str must
  // change Mask too, or the display no longer matches the text.
  std::string Mask(std::strlen(Str), 'X');
  int P = 0, Ch = 0;
  while (!Is_Exit(Ch)) {
    Prt_Str(Mask.c_str(), Col, Row, W_CHAR_ONLY, Len, -1);
    Show_Cursor_At(Col + P, Row);
    Ch = Get_Char();
    if (Is_Exit(Ch)) break;
    int N = static_cast<int>(std::strlen(Str));
    switch (Ch) {
      case K_LEFT:
        if (P > 0) --P;
        break;
      case K_RIGHT:
        if (P < N && P < Len - 1) ++P;
        break;
      case K_DEL:
        if (P < N) {
          std::memmove(Str + P, Str + P + 1, N - P);
          Mask.erase(P, 1);
        }
        break;
      case K_BKSP:
        if (P > 0) {
          std::memmove(Str + P - 1, Str + P, N - P + 1);
          Mask.erase(P - 1, 1);
          --P;
        }
        break;
      default:
        if (!Admitted(Ch, Digit) || P >= Len) break;
        // There is no insert mode here: a character typed inside the text replaces the old one,
        // and Mask stays as it is.
        Str[P] = static_cast<char>(Ch);
        if (P == N) {
          Str[P + 1] = 0;
          Mask += 'X';
        }
        ++P;
        break;
    }
  }
  Trim_Right(Str);
  Video_Cursor(CUR_HIDE);
  return Ch;
}

int Get_Len_No(int Col, int Row, int* No, int Len) {
  // The text of the number plus room for Len digits.
  std::vector<char> Text(static_cast<std::size_t>(Len > 20 ? Len + 1 : 21), 0);
  std::snprintf(Text.data(), 21, "%d", *No);
  int Ch = Input_Str(Col, Row, Text.data(), Len, 1);
  long V = 0;
  // Reading stops at the first character that is no digit: "12 34" gives 12, and an empty field
  // gives 0.
  for (const char* p = Text.data(); *p >= '0' && *p <= '9'; ++p) {
    V = V * 10 + (*p - '0');
    if (V > 0x7FFFFFFFL / 10) break;
  }
  *No = static_cast<int>(V);
  return Ch;
}

// Returns 0 with the key's index in Value, F1 being 0. An exit or arrow key is returned itself and
// leaves Value alone; other keys are ignored.
int Get_Func_Key(int Col, int Row, int* Value, int No) {
  Locate(Col, Row);
  Video_Cursor(CUR_UNDERLINE);
  for (;;) {
    int Ch = Get_Char();
    if (Is_Fun_Key(Ch, No)) {
      *Value = K_F1 - Ch;
      Video_Cursor(CUR_HIDE);
      return 0;
    }
    if (Is_Exit(Ch) || Ch == K_LEFT || Ch == K_RIGHT) {
      Video_Cursor(CUR_HIDE);
      return Ch;
    }
  }
}

// A hot key returns its position from 1 and stores that position less one: the second letter
// returns 2 and stores 1. Exit keys are tested first, so they win over an equal hot key.
int Get_Edit_Char(int Col, int Row, int* Value, const char* Key) {
  Locate(Col, Row);
  Video_Cursor(CUR_UNDERLINE);
  for (;;) {
    int Ch = Get_Char();
    if (Is_Exit(Ch) || Ch == K_LEFT || Ch == K_RIGHT) {
      Video_Cursor(CUR_HIDE);
      return Ch;
    }
    if (Ch == K_DEL || Ch == K_SPACE) {
      *Value = 0;
      Video_Cursor(CUR_HIDE);
      return Ch;
    }
    int n = Is_Hot_Key(Key, Upper(Ch));
    if (n != 0) {
      *Value = n - 1;
      Video_Cursor(CUR_HIDE);
      return n;
    }
  }
}

void Exit_Code(int Idx) {
  const char* Msg = (Idx >= 1 && Idx <= 6) ? Exit_Msg[Idx - 1] : plat::Fatal_Message(Idx);
  // On the screen as the standard output would put it.
  for (const char* P = Msg; *P; ++P) Out_Char(*P);
  plat::Page_Flush(true);
  std::vector<void (*)()> Hooks;
  // The list is emptied before the hooks run, so a hook that ends up in Exit_Code again does not
  // start them a second time.
  Hooks.swap(Exit_Hooks);
  // The hook added last runs first, so what was set up later is undone before what it was built
  // on.
  for (auto It = Hooks.rbegin(); It != Hooks.rend(); ++It) (*It)();
  // Also on standard error: the terminal screen is gone once it is restored.
  std::fprintf(stderr, "%s\n", Msg);
  std::exit(Idx);
}

void Add_Exit_Hook(void (*Fn)()) { Exit_Hooks.push_back(Fn); }

// Sends fatal errors of the platform layer through Exit_Code, so that the exit hooks run for them
// as well.
void Install_Exit_Code() { plat::Set_Fatal_Handler([](int Idx) { Exit_Code(Idx); }); }

int Exit_Key_Depth() { return St.Top; }

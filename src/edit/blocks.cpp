/*
 * Edits the step program in blocks and by typed commands. Step_Head is an array of step pointers,
 * while Cur, Start, Tail and the two marks point at its slots, so a change of order moves pointers
 * and then has to correct whichever of these slots shifted. Tail is the last used slot, not the
 * one after it. Check_Mark_Ch turns keys into marking, copying, moving and deleting; Command_Line
 * sends its text to Goto_Step, Search_Item or Change_Item, and the latter two act on the field
 * chosen by Idx.
 */
#include "edit/blocks.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "edit/step_editor.h"
#include "edit/step_fields.h"
#include "model/program.h"
#include "model/ranges.h"
#include "platform/messages.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/text_source.h"
#include "ui/window.h"

namespace edit {
int Chg_Block = 0;
// Keeps the last command typed, so that Command_Line can run it again when Redo is set.
char Str[31] = "";
}  // namespace edit

using namespace edit;

namespace {

S_DATA** First() { return &Step_Head[0]; }

void Unmark() {
  Mark_Flag = 0;
  Mark_Step[0] = Mark_Step[1] = nullptr;
}

// Both marks belong to the block, hence the 1: marks on slots 4 and 6 make 3 steps.
int Block_Len() { return static_cast<int>(Mark_Step[1] - Mark_Step[0]) + 1; }

// Blank-delimited first word of Text, upper case, cut to Width characters.
bool Word_Of(const char* Text, char* Word, int Width) {
  char Buf[31] = "";
  if (std::sscanf(Text, "%30s", Buf) != 1) {
    Word[0] = 0;
    return false;
  }
  for (char* P = Buf; *P; ++P) *P = static_cast<char>(std::toupper(static_cast<unsigned char>(*P)));
  // Width must stay within 30, the last index of Buf.
  Buf[Width] = 0;
  std::strcpy(Word, Buf);
  return true;
}

// The location code of a word "1A".."5H", with these fixed characters; 0 refused.
int Cmd_Loc(const char* W) {
  if (W[0] < '1' || W[0] > '5' || W[1] < 'A' || W[1] > 'H') return 0;
  // Eight letters to a digit, counted from 1 so that 0 can mean refused: \"2C\" is 8 + 2 + 1 = 11
  // and \"5H\" is 40.
  return (W[0] - '1') * 8 + (W[1] - 'A') + 1;
}

void Error_Wait(const char* Text) {
  plat::Msg_Comment_Text(Text);
  Get_Char();
}

// Highest value each numeric field takes; the lowest is 0 for a search.
int Field_Max(int F) {
  switch (F) {
    case 3:
    case 4: return 1024;
    case 8: return 9999;
    case 9: return 200;
    case 10: return 99;
    case 13: return 8;
    default: return 0;
  }
}

int Numeric_Of(const S_DATA* S, int F) {
  switch (F) {
    case 3: return S->Pin1;
    case 4: return S->Pin2;
    case 8: return S->Delay;
    case 9: return S->Tol_Hi;
    case 10: return S->Tol_Low;
    default: return S->Attr.Scale;
  }
}

void Set_Numeric(S_DATA* S, int F, int V) {
  switch (F) {
    case 3: S->Pin1 = static_cast<int16_t>(V); break;
    case 4: S->Pin2 = static_cast<int16_t>(V); break;
    case 8: S->Delay = static_cast<int16_t>(V); break;
    case 9: S->Tol_Hi = static_cast<uint8_t>(V); break;
    case 10: S->Tol_Low = static_cast<uint8_t>(V); break;
    default: S->Attr.Scale = static_cast<int8_t>(V); break;
  }
}

}  // namespace

// Pulls marks that lie beyond the last step back onto it, for use after the list has become
// shorter.
void Keep_Mark_In_Tail() {
  if (!Mark_Flag) return;
  if (Mark_Step[1] > Tail) Mark_Step[1] = Tail;
  if (Mark_Step[0] > Tail) Mark_Step[0] = Tail;
}

int Check_Mark_Ch(int Ch) {
  switch (Ch) {
    case K_ALT_L:
      if (!Mark_Flag) {
        Mark_Step[0] = Mark_Step[1] = Cur;
      } else if (Cur < Mark_Step[0]) {
        Mark_Step[1] = Mark_Step[0];
        Mark_Step[0] = Cur;
      } else {
        Mark_Step[1] = Cur;
      }
      Mark_Flag = 1;
      return 1;
    case K_ALT_U:
      if (Mark_Flag) {
        Unmark();
        File_Be_Saved = 0;
      }
      return 1;
    case K_ALT_Z: {
      if (!Mark_Flag) return 0;
      // The marks survive a copy, so the block can be copied again; a move or a delete drops them.
      int Done = Copy_Mark_Step();
      File_Be_Saved = 0;
      return Done;
    }
    case K_ALT_M:
      if (Mark_Flag) {
        Move_Mark_Step();
        File_Be_Saved = 0;
        Unmark();
      }
      return 1;
    case K_ALT_D:
      if (Mark_Flag) {
        Cur = Del_Mark_Step();
        File_Be_Saved = 0;
        Unmark();
      }
      return 1;
    case K_CTRL_BKSP:
      // Only the marks change here: the block gives up one slot at its end, or is unmarked if it
      // had just one. No step is freed.
      if (Mark_Flag && Cur >= Mark_Step[0] && Cur <= Mark_Step[1]) {
        if (Mark_Step[0] == Mark_Step[1]) Unmark();
        else --Mark_Step[1];
        File_Be_Saved = 0;
        return 1;
      }
      return 0;
    default: return 0;
  }
}

int Copy_Mark_Step() {
  const int N = Block_Len();
  // The copy goes in behind Cur, so a Cur inside the block would split it; on the block's last
  // step it is allowed. The total must also fit MAX_STEP.
  if ((Cur >= Mark_Step[0] && Cur < Mark_Step[1]) || N + Setup.Brd.Steps > MAX_STEP) {
    plat::Msg_Comment(26);
    Get_Char();
    return 0;
  }
  const int C = Pos(Cur), T = Pos(Tail);
  // Runs from the top down so that no pointer is overwritten before it has moved. With T = 9, C =
  // 4 and N = 3, slots 9 to 5 go to 12 to 8 and leave 5 to 7 free.
  for (int i = T; i > C; --i) Step_Head[i + N] = Step_Head[i];
  // A block behind Cur has just been shifted itself, so its marks follow before F is taken.
  if (Cur < Mark_Step[0]) {
    Mark_Step[0] += N;
    Mark_Step[1] += N;
  }
  const int F = Pos(Mark_Step[0]);
  for (int k = 0; k < N; ++k) {
    // Each copy gets a record of its own; a shared pointer would be freed twice when both steps
    // are deleted.
    S_DATA* New = Alloc_Step();
    std::memcpy(New, Step_Head[F + k], sizeof(S_DATA));
    Step_Head[C + 1 + k] = New;
  }
  Step_Head[T + N + 1] = nullptr;
  // An emptied program still holds one blank step while Steps is 0, so that step is counted before
  // the copies are added.
  if (Setup.Brd.Steps == 0) Setup.Brd.Steps = 1;
  Setup.Brd.Steps += N;
  Tail += N;
  return 1;
}

int Move_Mark_Step() {
  const int F = Pos(Mark_Step[0]), L = Pos(Mark_Step[1]), C = Pos(Cur), T = Pos(Tail);
  // The block already follows Cur, or Cur lies inside it: nothing to move.
  if (C == F - 1 || (C >= F && C <= L)) return 0;
  const int N = L - F + 1;
  std::vector<S_DATA*> Block(Step_Head + F, Step_Head + L + 1);
  for (int i = L + 1; i <= T; ++i) Step_Head[i - N] = Step_Head[i];
  // With F = 2, L = 3, C = 6 and T = 8, closing the gap puts Cur's step in slot 4, and the block
  // lands in 5 and 6. Cur itself stays on slot 6, now the block's last step.
  const int After = C > L ? C - N : C;  // where the step that was current now lies
  for (int i = T - N; i > After; --i) Step_Head[i + N] = Step_Head[i];
  for (int k = 0; k < N; ++k) Step_Head[After + 1 + k] = Block[k];
  Step_Head[T + 1] = nullptr;
  return 1;
}

// Frees the marked steps, closes the gap and returns the slot that is to become Cur. The marks are
// still read here, so the caller drops them afterwards.
S_DATA** Del_Mark_Step() {
  if (Setup.Brd.Steps == 0) return Cur;
  const int F = Pos(Mark_Step[0]), L = Pos(Mark_Step[1]), T = Pos(Tail);
  const int N = L - F + 1;
  const bool Whole = F == 0 && L == T;
  for (int i = F; i <= L; ++i) {
    --Setup.Brd.Steps;
    // When the whole program goes, the first record is reset instead of freed, so slot 0 keeps a
    // valid step.
    if (i == 0 && Whole) {
      Init_One_Step(Step_Head[0]);
      Tail = Start = Cur = First();
    } else {
      Free_Step(Step_Head[i]);
      Step_Head[i] = nullptr;
    }
  }
  if (Setup.Brd.Steps <= 0) {
    Setup.Brd.Steps = 0;
    return Cur;
  }
  // With F = 2, L = 4 and T = 9, slots 5 to 9 move to 2 to 6, slots 7 to 9 become null and Tail is
  // 6.
  for (int i = L + 1; i <= T; ++i) Step_Head[i - N] = Step_Head[i];
  for (int i = T - N + 1; i <= T; ++i) Step_Head[i] = nullptr;
  Tail = T - N < 0 ? First() : &Step_Head[T - N];
  // A Start at or behind the block's first slot moves back by the block's length, but not past the
  // first step; the result is then held to Tail.
  if (Start >= Mark_Step[0]) Start = Pos(Start) - N < 0 ? First() : Start - N;
  S_DATA** P = Start + Offset;
  return P < Tail ? P : Tail;
}

void Del_Rep_Avg_Stray() {
  for (S_DATA** P = First(); P <= Tail && *P; ++P) {
    (*P)->Rep = 0;
    (*P)->Avg = 0;
    (*P)->Stray_Val = 0;
  }
}

int Is_Dig_Fmt(int F) {
  static const int Dig[] = {3, 4, 8, 9, 10, 13};
  for (int i = 0; i < 6; ++i)
    if (Dig[i] == F) return i + 1;
  return 0;
}

int Is_Test_Flag(int Letter) {
  // A zero letter is kept away from strchr, which would find the string's closing zero and report
  // a match.
  const char* P = Letter ? std::strchr("VNP", Letter) : nullptr;
  return P ? static_cast<int>(P - "VNP") + 1 : 0;
}

void Command_Line(int Redo) {
  plat::Msg_Comment(20);
  if (!Redo) {
    int Ch = Get_Input_Str(Cmt_Text(21), Str, 30, 1, 0);
    for (char* P = Str; *P; ++P) *P = static_cast<char>(std::toupper(static_cast<unsigned char>(*P)));
    if (Ch != K_ENTER) return;
  }
  switch (Str[0]) {
    case 'L': Goto_Step(Str + 1); break;
    case 'S': Search_Item(Str + 1); break;
    case 'C': Change_Item(Str + 1); break;
    default: Error_Wait("Error Command !\a"); break;
  }
}

void Goto_Step(const char* Text) {
  int N = 0;
  if (std::sscanf(Text, "%d", &N) != 1 || N < 1 || N > Setup.Brd.Steps) return;
  // Steps are numbered from 1 and slots from 0, so \"L12\" leads to slot 11.
  Cur = &Step_Head[N - 1];
  Show_Cur();
}

int Search_Item(const char* Text) {
  if (Idx == 1 || Idx == 6 || Idx == 7 || Idx == 12) return 0;
  int Num = 0;
  char W[31] = "";
  bool Ok;
  if (Is_Dig_Fmt(Idx)) {
    Ok = std::sscanf(Text, "%d", &Num) == 1 && Num >= 0 && Num <= Field_Max(Idx);
  } else {
    Ok = Word_Of(Text, W, Idx == 0 ? 8 : 30);
    if (Ok && Idx == 2) Ok = (Num = Cmd_Loc(W)) != 0;
    if (Ok && Idx == 5) Ok = Is_Test_Mode(W, &Num) != 0;
    if (Ok && Idx == 11) Ok = std::strcmp(W, "M") == 0;
    if (Ok && Idx == 14) Ok = std::strcmp(W, "G") == 0;
  }
  if (Ok) {
    // Starts behind Cur, wraps from Tail to the first slot and stops on reaching Cur, so the
    // current step is not compared and a one-step program finds nothing.
    for (S_DATA** P = Cur == Tail ? First() : Cur + 1; P != Cur; P = P == Tail ? First() : P + 1) {
      const S_DATA* S = *P;
      bool Hit;
      switch (Idx) {
        case 0: Hit = std::strncmp(S->Part_No, W, sizeof S->Part_No) == 0; break;
        case 2: Hit = S->Sts.Loc == Num; break;
        case 5: Hit = S->Sts.Mode == Num; break;
        case 11: Hit = S->Sts.Mask != 0; break;
        case 14: Hit = S->Guard[0] != 0; break;
        default: Hit = Numeric_Of(S, Idx) == Num; break;
      }
      if (Hit) {
        Cur = P;
        Show_Cur();
        return 1;
      }
    }
  }
  Error_Wait("Not found !\a");
  return 0;
}

int Change_Item(const char* Text) {
  if (Idx == 1 || Idx == 6 || Idx == 7 || Idx == 14) return 0;
  int A = 0, B = 0, Num = 0;
  char Rest[31] = "";
  const bool Dig = Is_Dig_Fmt(Idx) != 0;
  // \"C3 7 100\" sets steps 3 to 7 to 100. In a text field the third part may be missing: a name
  // is then cleared, a mask or test flag reset, and a location or mode refused.
  const int Got = Dig ? std::sscanf(Text, "%d%d%d", &A, &B, &Num) : std::sscanf(Text, "%d%d%30s", &A, &B, Rest);
  if (Got < 2) return 0;
  if (A > B) std::swap(A, B);
  if (A < 1 || B > Setup.Brd.Steps) return 0;
  char W[31] = "";
  Word_Of(Rest, W, Idx == 0 ? 8 : 30);
  bool Ok;
  int Code = 0;
  switch (Idx) {
    case 0: Ok = true; break;
    case 2: Ok = (Code = Cmd_Loc(W)) != 0; break;
    case 5: Ok = Is_Test_Mode(W, &Code) != 0; break;
    case 11: Ok = !W[0] || std::strcmp(W, "M") == 0; break;
    case 12: Ok = !W[0] || (Code = Is_Test_Flag(W[0])) != 0; break;
    default: {
      const int Low = Idx == 3 || Idx == 4 || Idx == 13 ? 1 : 0;  // a pin or a scale is never 0
      Ok = Got == 3 && Num >= Low && Num <= Field_Max(Idx);
      break;
    }
  }
  if (Ok) {
    for (int i = A - 1; i < B; ++i) {
      S_DATA* S = Step_Head[i];
      switch (Idx) {
        case 0:
          // Cleared first so that a shorter name leaves nothing of the old one behind.
          std::memset(S->Part_No, 0, sizeof S->Part_No);
          std::memcpy(S->Part_No, W, std::strlen(W));
          break;
        case 2: S->Sts.Loc = static_cast<uint16_t>(Code); break;
        case 5:
          S->Sts.Mode = static_cast<uint16_t>(Code);
          Std_To_Mode_Range(S);
          break;
        case 11: S->Sts.Mask = W[0] ? 1 : 0; break;
        case 12: S->Sts.Flag = static_cast<uint16_t>(Code); break;
        default: Set_Numeric(S, Idx, Num); break;
      }
    }
  }
  Chg_Block = 1;
  File_Be_Saved = 0;
  return Ok ? 1 : 0;
}

/*
 * Puts the steps in a new order by moving pointers within Step_Head, so the step records stay
 * where they are. Sorting asks for the password, shows the sub-menu and passes the chosen item
 * number to BinInsert_Sort. That sorts with Compare, then runs a grouping pass for types 5 to 7.
 * Both stages place a step through Move_To, which shifts the steps in between.
 */
#include "edit/sorting.h"

#include <cctype>
#include <cstring>

#include "edit/password.h"
#include "model/program.h"
#include "platform/messages.h"
#include "ui/keys.h"
#include "ui/video.h"

namespace {

const char* const* Sort_Names = nullptr;
const char* const* Sort_Help = nullptr;

int Count() {
  int N = Setup.Brd.Steps;
  if (N > MAX_STEP) N = MAX_STEP;
  while (N > 0 && !Step_Head[N - 1]) --N;
  return N;
}

// Moves the element at From to position To (To < From); those between move down one place.
void Move_To(int From, int To) {
  S_DATA* E = Step_Head[From];
  for (int i = From; i > To; --i) Step_Head[i] = Step_Head[i - 1];
  Step_Head[To] = E;
}

int16_t Wrap(long V) { return static_cast<int16_t>(static_cast<uint16_t>(V & 0xFFFF)); }

// A decimal number as a 16-bit atoi reads it.
int16_t Number_At(const char* P) {
  // Kept to 16 bits at each digit: 70000 is read as 4464.
  long V = 0;
  while (std::isdigit(static_cast<unsigned char>(*P))) V = (V * 10 + (*P++ - '0')) & 0xFFFF;
  return Wrap(V);
}

bool Same_Pins(const S_DATA* A, const S_DATA* B) { return A->Pin1 == B->Pin1 && A->Pin2 == B->Pin2; }
bool Swapped_Pins(const S_DATA* A, const S_DATA* B) { return A->Pin1 == B->Pin2 && A->Pin2 == B->Pin1; }

}  // namespace

// Walks the common prefix and, once both sides show a digit after it, lets the numbers decide: R2
// against R10 gives -8, where plain text order would put R10 first. Text after the numbers is not
// compared.
int Comp_Part(const char* Part1, const char* Part2) {
  char A[9], B[9];
  std::strncpy(A, Part1, 8);
  A[8] = '\0';
  std::strncpy(B, Part2, 8);
  B[8] = '\0';
  const signed char* P = reinterpret_cast<const signed char*>(A);
  const signed char* Q = reinterpret_cast<const signed char*>(B);
  while (*P && *Q) {
    int D = *P++ - *Q++;
    if (D != 0) return D;
    if (std::isdigit(static_cast<unsigned char>(*P)) && std::isdigit(static_cast<unsigned char>(*Q)))
      return Number_At(reinterpret_cast<const char*>(P)) - Number_At(reinterpret_cast<const char*>(Q));
  }
  return *P - *Q;
}

int Compare(const S_DATA* A, const S_DATA* B, int Sort_Type) {
  long D = 1;
  switch (Sort_Type) {
    case 0: D = Comp_Part(A->Part_No, B->Part_No); break;
    case 1: D = static_cast<long>(A->Sts.Mode) - B->Sts.Mode; break;
    case 2:
    case 5: D = A->Pin1 != B->Pin1 ? A->Pin1 - B->Pin1 : A->Pin2 - B->Pin2; break;
    case 3: D = A->Pin2 != B->Pin2 ? A->Pin2 - B->Pin2 : A->Pin1 - B->Pin1; break;
    case 4: D = static_cast<long>(A->Sts.Loc) - B->Sts.Loc; break;
    // B minus A, so the step with the most failures comes first.
    case 8: D = (static_cast<long>(B->Hi_Err) + B->Low_Err) - (static_cast<long>(A->Hi_Err) + A->Low_Err); break;
    case 9:
      D = (static_cast<long>(B->Today_Hi_Err) + B->Today_Lo_Err) -
          (static_cast<long>(A->Today_Hi_Err) + A->Today_Lo_Err);
      break;
    default: D = 1; break;  // the IC groupings keep the program order
  }
  return Wrap(D);
}

int BinInsert_Sort(int Sort_Type) {
  plat::Msg_Comment_Text("Sorting...");
  const int N = Count();
  for (int i = 1; i < N; ++i) {
    const S_DATA* A = Step_Head[i];
    if (Compare(A, Step_Head[0], Sort_Type) < 0) {
      Move_To(i, 0);
    } else if (Compare(A, Step_Head[i - 1], Sort_Type) <= 0) {
      // Step_Head[Low] is not after A and Step_Head[High] is not before it, so A goes to Low + 1.
      // A step equal to its predecessor lands just before it: 3a 5b 5c becomes 3a 5c 5b.
      int Low = 0, High = i - 1;
      while (High - Low > 1) {
        int Mid = Low + (High - Low) / 2;
        if (Compare(A, Step_Head[Mid], Sort_Type) >= 0) Low = Mid; else High = Mid;
      }
      Move_To(i, Low + 1);
    }
  }
  if (Sort_Type == 5) Sort_Comp_Para();
  if (Sort_Type == 6) Sort_IC_Para(0);
  if (Sort_Type == 7) Sort_IC_Para(1);
  return 27;
}

// Draws later steps on the same two pins, in either order, up behind P. The scan starts at P + 2
// because the direct neighbour needs no move.
void Sort_Comp_Para() {
  const int N = Count();
  for (int P = 0; P < N; ++P) {
    for (int C = P + 2; C < N; ++C) {
      if (Same_Pins(Step_Head[P], Step_Head[C]) || Swapped_Pins(Step_Head[P], Step_Head[C])) {
        Move_To(C, P + 1);
        ++P;
      }
    }
  }
}

// Starts a group at a type 7 step and pulls up behind it the steps on the same pins, plus type 7
// steps with the pins swapped. With Mask set, a group of two or more keeps its first step unmasked
// and the rest masked.
void Sort_IC_Para(int Mask) {
  const int N = Count();
  for (int P = 0; P < N; ++P) {
    S_DATA* Head = Step_Head[P];
    if (Head->Sts.Mode != 7) continue;
    bool First = true;
    for (int C = P + 1; C < N; ++C) {
      const S_DATA* S = Step_Head[C];
      bool Member = Same_Pins(S, Head) || (Swapped_Pins(S, Head) && S->Sts.Mode == 7);
      if (!Member) continue;
      if (Mask) {
        if (First) Head->Sts.Mask = 0;
        Step_Head[C]->Sts.Mask = 1;
      }
      First = false;
      if (C != P + 1) Move_To(C, P + 1);
      ++P;
    }
  }
}

void Set_Sort_Texts(const char* const* Names, const char* const* Help) {
  Sort_Names = Names;
  Sort_Help = Help;
}

int Sorting(MENU* Menu, int Item) {
  if (!Check_Password()) return 0;
  static const PULL_FUNC No_Func[12] = {};
  MENU Sub{};
  // The letters stand in sort-type order, as the item number is passed on as the sort type.
  Sub.Body.Hot = "PT+-LAIC";
  Sub.Body.Name = Sort_Names;
  Sub.Body.Help = Sort_Help;
  Sub.Body.Func = No_Func;
  Sub.Frame.Color = Tev.Pu_Dn;
  Sub.Frame.Hot_Color = Tev.Pu_Dn_Ht;
  if (!Sort_Names) return 0;
  const int Left = Menu ? Menu->Frame.St_X : 0, Top = Menu ? Menu->Frame.St_Y : 1;
  Cal_Menu_Loc(&Sub, Left + 11, Top + Item + 1);
  if (Sub.Body.Item_No == 0) return 0;  // a text file without the sorting items
  Make_Menu(&Sub);
  const int R = Menu_Select(&Sub, 0);
  int Done = 0;
  if (R != K_ESC && R >= 0 && R < 8) Done = BinInsert_Sort(R);
  Remove_Menu(&Sub);
  return Done;
}

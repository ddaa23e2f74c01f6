/*
 * Turns the program's two-pin steps into a pin graph and picks a step's guard pins from it.
 * Create_Guard_Link fills the lists in G_List that Get_G_Point walks, so it has to run before a
 * search. Search_Guard_Point weighs both pin orders on its first call and leaves rows and counts
 * in the globals, which a later call uses to switch sides.
 */
#include "learn/guard_points.h"

#include <new>
#include <utility>
#include <vector>

#include "model/program.h"
#include "platform/fatal.h"
#include "platform/state.h"

G_PIN Guard_Step[2][GUARD_ROW];
int P_Cnt = 0, N_Cnt = 0, R_Cnt = 0;

namespace {

constexpr int MAX_PIN = 1024;
constexpr int WORK = 100;

void Reset() {
  for (auto& Row : Guard_Step)
    for (auto& G : Row) G = G_PIN{0, 0};
  P_Cnt = N_Cnt = R_Cnt = 0;
}
const bool Registered = plat::Register_Reset(&Reset, 40);

const S_DATA* Step_Of(int Number) {
  if (Number < 1 || Number > Setup.Brd.Steps || Number > MAX_STEP) return nullptr;
  return Step_Head[Number - 1];
}

bool No_Links(int Type) { return Type >= 3 && Type <= 7; }  // D, ZEN, TR, FET, IC

const POINT* Head_Of(int Pin) { return (Pin >= 1 && Pin <= MAX_PIN) ? &G_List[Pin - 1] : nullptr; }

// Copies a candidate row into the step's guard list (at most ten pins).
void Store(S_DATA* Cur, const G_PIN* Row) {
  int K = 0;
  for (; K < 10 && Row[K].Point != 0; ++K) Cur->Guard[K] = Row[K].Point;
  // Ten pins fill the list without a closing 0; fewer get one.
  if (K < 10) Cur->Guard[K] = 0;
}

}  // namespace

int Put_G_Point(POINT* List, int Pin, int Step) {
  const S_DATA* S = Step_Of(Step);
  if (!S || No_Links(S->Sts.Mode)) return 0;
  POINT** Tail = &List->Next;
  for (POINT* N = List->Next; N; N = N->Next) {
    if (N->Pin == Pin) return 0;  // the earlier step's link stays
    Tail = &N->Next;
  }
  POINT* Node = new (std::nothrow) POINT{static_cast<int16_t>(Pin), static_cast<int16_t>(Step), nullptr};
  if (!Node) plat::Fatal(1);
  *Tail = Node;
  // In a list head Pin counts the links; it is not a pin number.
  ++List->Pin;
  return 1;
}

void Del_Guard_Link() { Free_G_List(); }

void Create_Guard_Link() {
  Del_Guard_Link();
  // The walk ends at the first empty entry, so steps behind a gap get no links.
  for (int N = 1; N <= Setup.Brd.Steps && N <= MAX_STEP && Step_Head[N - 1]; ++N) {
    const S_DATA* S = Step_Head[N - 1];
    if (S->Pin1 < 1 || S->Pin1 > MAX_PIN || S->Pin2 < 1 || S->Pin2 > MAX_PIN || S->Pin1 == S->Pin2) continue;
    Put_G_Point(&G_List[S->Pin2 - 1], S->Pin1, N);
    Put_G_Point(&G_List[S->Pin1 - 1], S->Pin2, N);
  }
}

int Exist_G_Pin(const G_PIN* Guard_List, int Pin) {
  for (const G_PIN* G = Guard_List; G->Point != 0; ++G)
    if (G->Point == Pin) return 1;
  return 0;
}

int Is_Guard_Point(const S_DATA* Cur, int Step, int Learn) {
  const S_DATA* S = Step == 0 ? Cur : Step_Of(Step);
  if (!S) return 0;
  int Type = S->Sts.Mode;
  if (Learn) {
    if (Type >= 3 && Type <= 8) return 0;
    if (Type == 0 && !(Cur->Std.Val >= 10)) return 0;
    return 1;
  }
  return No_Links(Type) ? 0 : 1;
}

int Get_G_Point(const S_DATA* Cur, G_PIN* Guard, int Learn) {
  std::vector<G_PIN> Work;
  try {
    // Reserved up front: both loops stop at 100 entries, so no push_back reallocates outside the
    // try.
    Work.reserve(WORK + 1);
  } catch (const std::bad_alloc&) {
    plat::Fatal(1);
  }
  const POINT* H1 = Head_Of(Cur->Pin1);
  const POINT* H2 = Head_Of(Cur->Pin2);
  if (!H1 || !H2 || Cur->Pin1 == Cur->Pin2) {  // such a step has no neighbours
    Guard[0] = G_PIN{0, 0};
    return 0;
  }
  auto In_Work = [&Work](int Pin) {
    for (const auto& G : Work)
      if (G.Point == Pin) return true;
    return false;
  };
  {
    // Pins joined to both of Cur's pins go first, because at most 20 candidates are kept. The step
    // recorded is the one on the Pin2 side.
    for (const POINT* A = H1->Next; A && Work.size() < WORK; A = A->Next) {
      if (A->Pin == Cur->Pin2) continue;
      for (const POINT* B = H2->Next; B; B = B->Next) {
        if (B->Pin != A->Pin) continue;
        if (Is_Guard_Point(Cur, B->Step, Learn)) Work.push_back({B->Pin, B->Step});
        break;
      }
    }
  }
  {
    for (const POINT* B = H2->Next; B && Work.size() < WORK; B = B->Next) {
      if (B->Pin == Cur->Pin1 || In_Work(B->Pin)) continue;
      if (Is_Guard_Point(Cur, B->Step, Learn)) Work.push_back({B->Pin, B->Step});
    }
  }
  int N = 0;
  for (; N < 20 && N < static_cast<int>(Work.size()); ++N) Guard[N] = Work[static_cast<std::size_t>(N)];
  Guard[N] = G_PIN{0, 0};
  return N;
}

void Search_Guard_Point(int First, S_DATA* Cur) {
  if (First) {
    R_Cnt = 0;
    P_Cnt = Get_G_Point(Cur, Guard_Step[0], 1);
    std::swap(Cur->Pin1, Cur->Pin2);
    N_Cnt = Get_G_Point(Cur, Guard_Step[1], 1);
    auto Usable = [](int C) { return C >= 1 && C <= 4; };
    if (!Usable(P_Cnt) && !Usable(N_Cnt)) return;
    // The smaller non-zero count wins and a tie goes to the exchanged order: counts 2 and 3 take
    // row 0 and swap the pins back, 3 and 3 or 0 and 3 keep row 1. As one count is 1 to 4, the
    // winner is too.
    if (N_Cnt == 0 || (P_Cnt != 0 && P_Cnt < N_Cnt)) {
      std::swap(Cur->Pin1, Cur->Pin2);
      R_Cnt = 0;
    } else {
      R_Cnt = 1;
    }
    Store(Cur, Guard_Step[R_Cnt]);
    return;
  }
  // Flips to the other row without a new search and leaves the pins alone. A count of 0 empties
  // the guard list; 5 or more keeps the old one.
  R_Cnt = R_Cnt == 0 ? 1 : 0;
  int Count = R_Cnt == 0 ? P_Cnt : N_Cnt;
  if (Count < 5) Store(Cur, Guard_Step[R_Cnt]);
}

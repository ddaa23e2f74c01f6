/*
 * Collects the pin pairs of the program's jumper steps into Jump_Table, which a pair of -1 closes.
 */
#include "edit/jumpers.h"

#include "model/program.h"

int Is_New_Jump(const S_DATA* S) {
  if (S->Sts.Mode != 8 || S->Sts.Mask || S->Pin1 == 0 || S->Pin2 == 0 || S->Pin1 == S->Pin2) return 0;
  for (int i = 0; i < JUMP_TABLE_SIZE && Jump_Table[i].Pin1 != -1; ++i) {
    const J_PIN& J = Jump_Table[i];
    if ((J.Pin1 == S->Pin1 && J.Pin2 == S->Pin2) || (J.Pin1 == S->Pin2 && J.Pin2 == S->Pin1)) return 0;
  }
  return 1;
}

void Create_Jump() {
  Jump_Table[0] = J_PIN{-1, -1};
  int N = 0;
  for (int i = 0; i < Setup.Brd.Steps && i < MAX_STEP && Step_Head[i] && N < MAX_JUMP_PAIRS; ++i) {
    if (!Is_New_Jump(Step_Head[i])) continue;
    Jump_Table[N++] = J_PIN{Step_Head[i]->Pin1, Step_Head[i]->Pin2};
    // The end mark must follow at once, because Is_New_Jump scans up to it for the next step.
    Jump_Table[N] = J_PIN{-1, -1};
  }
}

// Guard pins from the program itself: a link graph of the pins that the
// steps join, the guard candidates of a step, and the choice made in learning.
#pragma once
#include <cstdint>

#include "model/records.h"

struct G_PIN {
  int16_t Point;  // candidate pin, 0 ends a list
  int16_t Step;   // 1-based number of the step that joins it
};

constexpr int GUARD_ROW = 22;
extern G_PIN Guard_Step[2][GUARD_ROW];  // row 0 as the pins are, row 1 with them exchanged
extern int P_Cnt, N_Cnt, R_Cnt;

void Create_Guard_Link();
void Del_Guard_Link();
int Put_G_Point(POINT* List, int Pin, int Step);

// Candidates on Cur's Pin2 side (at most 20, then {0, 0}); Guard holds 21 entries.
int Get_G_Point(const S_DATA* Cur, G_PIN* Guard, int Learn);
int Exist_G_Pin(const G_PIN* Guard_List, int Pin);
// Step number Step (or Cur itself for 0) may carry a guard path.
int Is_Guard_Point(const S_DATA* Cur, int Step, int Learn);
void Search_Guard_Point(int First, S_DATA* Cur);

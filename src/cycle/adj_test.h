// The adjustment window of a variable part that failed its tolerance: the
// part is measured over and over while the operator turns it, a bar shows
// where the reading lies against the tolerance band, and a high or low beep
// tells in or out after every reading. A key (or the fixture opening) ends
// it; the last judgement is the step's outcome.
#pragma once
#include "model/records.h"

struct WIN;

// Returns the step's final Sts.Err (0: in tolerance).
int Vrc_Adj_Test(S_DATA* Cur);
// The measuring loop in the window Frame; returns Sts.Err.
int Adj_Test_Cursor(WIN* Frame, S_DATA* Cur);

// The bar cell (-10 to +20) of reading Mea against standard Std; each cell
// is 10 % of the standard. Readings beyond the bar's ends sit on its end cells.
int Adj_Position(float Mea, float Std);
// The tolerance band's cells: -A to +B, A = ceil(Tol_Low / 10) limited to
// 10, B = ceil(Tol_Hi / 10) limited to 20 (a band wider than the bar fills
// it to that end).
void Adj_Band(int Tol_Low, int Tol_Hi, int* A, int* B);

// What the operator sees of a finished test: the pass/fail banner, the
// failure listing (open/short section and component section) and the
// location map. The listing writes through Conout, so the printed failure
// report reuses it.
#pragma once
#include <cstdint>

// Banner at (Col, Row), lamps and sound, then the failure view; returns the
// key that closed the view, or 0.
int Disp_Result(int Col, int Row);
// Type 0: the view after a test; otherwise switch views (F5). Returns the
// closing key or event, 0 when nothing was shown.
int Show_Err(int Type);
int Show_Os_Err();
// One section of Os_Err_Tbl from Err_Ptr; returns the entries of the whole
// section (pins and group ends, not its -1), also where the screen had no room.
int Prt_Pin_Err(int* Col, int* Row, const int16_t* Err_Ptr, int St_X, int End_X, int End_Y);
// The first step using each of the Err_Cnt pins of the group ending at Pin,
// last pin first; on the screen nothing at or below Row_Limit.
void Pin_Map_Comp(int* Col, int* Row, const int16_t* Pin, int Row_Limit, int Err_Cnt);
int Prt_Cmp_Err();
int Show_Cmp_Err();
void Disp_Loc_Frame(int Col, int Row);

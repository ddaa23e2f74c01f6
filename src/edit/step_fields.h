// Reading one field of the current step in the editor: the text in place,
// checked and converted, stored in the step; each reader returns the key
// that ended its input.
#pragma once
#include "model/records.h"

// Reads field edit::Idx of Cur in its row (edit::Offset + 4); Pre_Ch is the
// key that ended the previous input (Alt-G opens the guard entry).
int Input_Step_Data(S_DATA* Cur, int Pre_Ch);

int Input_Part_No(S_DATA* Cur);
int Input_Comp_Val(VALUE* Val, int Type);
int Inp_Normal_Val(float* Val, int Type);
int Inp_ZEN_Val(ZEN* Zen);
int Inp_TR_Val(TR* Tr);
int Input_Loc(S_STATUS* Sts);
int Input_Point(int16_t* Pin);
int Edit_Pin_Find(int16_t* Pin, int* Key);
int Input_Tmode(S_STATUS* Sts);
int Is_Test_Mode(const char* Str, int* Mode);
int Get_Mea_Val(S_DATA* Cur);
// One reading of a step as the editor takes it (the live value, the page
// test): at least the repeats its delay calls for, and with automatic scaling
// an R, L or C step ranged afresh; the step's own repeat count is kept.
void Editor_Reading(S_DATA* S);
int Input_Delay(int16_t* Delay);
int Input_Tolerance(uint8_t* Tol, int Max);
int Input_Mask(S_STATUS* Sts);
int Input_Test_Flag(S_STATUS* Sts);
int Input_Scale(S_DATA* Cur);
int Input_Guard(S_DATA* Cur, int Auto);
int Inp_Stray_Val_Col_Row(float* Val, int Type, int Col, int Row);
int Input_Rep_Avg(S_DATA* Cur, int Offset);
int Input_Offset(S_DATA* Cur, int Offset);

// The typed value text (as typed, any case) of type Mode: the value, or a
// negative number when it is refused. As_Shown: the text is the one the field
// showed, read with its own prefix (a lower-case m is milli for every type),
// so that a value passed through unchanged keeps its size.
double Typed_Value(const char* Text, int Mode, bool As_Shown);

// The location code of a two-character text, 0 for none, -1 refused.
int Loc_Code(const char* Text);

// Type code of a part number's first letter, or -1 when it has none.
int Part_Type(const char* Part_No);

// "R   L   C ..." in 4-character slots, and the names by type code.
extern const char* const Mode_Str;
extern const char* const Err_Sts;  // " +-*"

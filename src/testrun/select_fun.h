// One poll of the operator's events at the main level and on the result
// screens: a typed key, or a command from the operator panel (the fixture
// closing while armed: F1; Release: F5; Print: F7).
#pragma once

extern int Redo;  // the Redo button was held when the last start was seen

// Polls once; returns a key, a panel command, Pre_Result, or 0.
int Select_Fun(int Pre_Result);
int Check_Start();
int Check_Other();
// Start-up state of the panel flags.
void Select_Fun_Reset();

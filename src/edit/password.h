// The program password that guards every command changing a test program.
#pragma once

// 1 when the caller may go on: the program has no password, it was accepted
// before, or the operator types it now (hidden, 4 characters). 0 when the
// entry was refused (the entry is discarded and a key awaited).
int Check_Password();

// Ctrl-F2 in the editor: a new password typed twice (hidden, 4 characters);
// the entries must agree ignoring case, and the first becomes My_Pass. An
// empty entry clears it; ESC at either prompt changes nothing.
void Input_Password();

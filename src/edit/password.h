// The program password that guards every command changing a test program.
#pragma once

// 1 when the caller may go on: the program has no password, it was accepted
// before, or the operator types it now (hidden, 4 characters). 0 when the
// entry was refused (the entry is discarded and a key awaited).
int Check_Password();

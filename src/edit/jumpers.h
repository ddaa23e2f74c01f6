// The jumper table from the program's J steps.
#pragma once
#include "model/records.h"

constexpr int MAX_JUMP_PAIRS = 200;

// 1 when the step adds a pair that the table does not hold yet (either order).
int Is_New_Jump(const S_DATA* Step);

// Rebuilds Jump_Table from the unmasked J steps, in program order.
void Create_Jump();

// The relay switch matrix: connecting fixture points to the tester buses.
#pragma once
#include "hw/control_words.h"

// The switch-card registers SW_* are in hw/control_words.h.

extern int All_On_Flag;  // the user relays were last switched all on

void Set_SW(int SW_Type, int Op, int Points);
void Set_1SW_Type(int SW_Type, int Op);
void Reset_SW(int Op);
void Dischg_On();
void Dischg_Off();

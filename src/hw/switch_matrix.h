// The relay switch matrix: connecting fixture points to the tester buses.
#pragma once
#include "hw/control_words.h"

// Bus codes (tester-bus register numbers with the write flags).
constexpr int SW_F0 = 0xF0, SW_G = 0xF1, SW_F2 = 0xF2, SW_DISCHG_ON = 0xF3, SW_S = 0xF4, SW_I = 0xF6;

extern int All_On_Flag;  // the user relays were last switched all on

void Set_SW(int SW_Type, int Op, int Points);
void Set_1SW_Type(int SW_Type, int Op);
void Reset_SW(int Op);
void Dischg_On();
void Dischg_Off();

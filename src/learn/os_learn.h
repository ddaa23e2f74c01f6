// Open/short learning of a known-good board's nets, and the two checks of
// the open/short test against what was learnt: new shorts and broken nets.
// Pins are 1-based fixture points of the board; Base_Pin is added when
// switching, so one table serves every group of the panel.
#pragma once
#include <cstdint>

#include "model/records.h"

// Purpose codes.
constexpr int OS_LEARN = 1;           // learning: O_Table and S_Table
constexpr int OS_ALL_OPEN_SHORT = 2;  // the diagnostics' all-open/all-short scan
constexpr int OS_SHOW = 3;            // show the learnt groups only
constexpr int OS_TEST = 4;            // grouping at test time

// Cleared by open/short learning; automatic learning reads it.
extern int Cofm_Learn;

// With Partner 0: the pin is one of the two pins of a jumper pair; otherwise
// (Pin, Partner) is a jumper pair in either order.
int Jump_Pin(int Pin, int Partner);
int Is_Mask_Pin(int Pin);
// Appends the pair's pins that are neither masked nor yet in the list (ended
// by -1) and moves *End to the new end.
void Fill_Black_Pin(const J_PIN* Pair, int16_t* Black_Tbl, int16_t** End);

// Prepares the matrix for an isolation scan (every unmasked pin on the I
// bus) and returns the isolation threshold Judge_R + 37.
float Get_Open_R(float Judge_R, H_ATTR* Attr, int* Pre_S, int Type);
// 1 when the pin on the S bus reads at or above Judge_R (isolated); the last
// reading goes to *Meas_R (may be null).
int Greater_Than(int Type, float Judge_R, H_ATTR Attr, float* Meas_R);

// Builds short groups from the work list Blacklist (ended by -1) into S_Tbl;
// O_Ptr, when given, receives the pins that linked to nothing. Each written
// pin takes one unit of *Max_Short. Writing stops at the end of the global
// table written (in Os_Err_Tbl leaving room for both sections' -1); the
// diagnostic's own table holds the capacity and two entries more.
void Find_Short_Link(int Type, int16_t* O_Ptr, int16_t* S_Tbl, int16_t* Blacklist, int* Max_Short,
                     float Open_R, float Short_R);
// The scan and grouping of learning (into O_Table and S_Tbl) or of the
// all-open/all-short diagnostic (into S_Tbl only, over every group's pins).
void Learn_Os(int Type, int16_t* S_Tbl, int* Max_Short);

// Test time: pins learnt apart that are now joined, as short groups in
// Err_Tbl; each written pin takes one unit of *Max_Err.
void Open_Find_Short(const int16_t* O_Tbl, const int16_t* S_Tbl, int16_t* Err_Tbl, int* Max_Err);
// Test time: learnt groups that fell apart, as reference pin plus one pin of
// each lost part; sets or clears Fail.Abort by the fixture switch.
void Short_Find_Open(const int16_t* S_Tbl, int16_t* Open_Tbl, int Max_Err, float Hi_R);

// The open/short test of one board group against the learnt tables, the
// retry lists that narrow a retry pass to the failed pins, and the pass
// over the discharge steps made before it when user relays are fitted.
#pragma once
#include <cstdint>

struct WIN;

// Retry non-zero: a retry pass; Retry_Time 0: the last pass. Writes
// Os_Err_Tbl and sets Group_Fail[Group].Os.
void Test_Os(WIN* Frame, int Retry_Time, int Retry, int Group);
// From Os_Err_Tbl: Re_Open, every pin of the short section without the 0
// separators; Re_Short, the open section as it is. Both ended by -1 and
// OS_ERR_TBL_SIZE entries long.
void Setup_Retry_Table(int16_t* Re_Open, int16_t* Re_Short);
// The DCH steps of the program (on a retry pass those in Cmp_Err_Tbl),
// measured in testing purpose; nothing is judged.
void Test_DCH_Mode(WIN* Frame, int Retry_Time, int Retry, int Group);

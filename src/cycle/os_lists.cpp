/*
 * Cuts the failure table at its first -1 into the two pin lists a retry pass tests.
 */
#include "cycle/os_test.h"
#include "model/program.h"

void Setup_Retry_Table(int16_t* Re_Open, int16_t* Re_Short) {
  int I = 0, O = 0, S = 0;
  for (; I < OS_ERR_TBL_SIZE && Os_Err_Tbl[I] != -1; ++I)
    if (Os_Err_Tbl[I] != 0) Re_Open[O++] = Os_Err_Tbl[I];
  Re_Open[O] = -1;
  // Steps over the -1 that closes the short section.
  for (++I; I < OS_ERR_TBL_SIZE && Os_Err_Tbl[I] != -1; ++I) Re_Short[S++] = Os_Err_Tbl[I];
  Re_Short[S] = -1;
}

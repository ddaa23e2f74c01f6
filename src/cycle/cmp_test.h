// The component pass of one board group: every unmasked step measured and
// judged, failures listed in Cmp_Err_Tbl; a retry pass measures only the
// steps the previous pass listed.
#pragma once

struct WIN;

// Retry non-zero: a retry pass; Retry_Time 0: the last pass of the group.
// Sets Group_Fail[Group].Cmp (not on an abort) and Fail.Abort.
void Test_Cmp(WIN* Frame, int Retry_Time, int Retry, int Group);

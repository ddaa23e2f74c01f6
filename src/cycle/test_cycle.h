// The test screen and one complete test run over every group of the panel:
// discharge steps, open/short test and component test per group, retries,
// re-press, counters, group marks, press release, then the result display.
#pragma once

struct WIN;
struct MULTI_STR;
struct FUNC;

extern int Fixture_Flag;  // with two I/O cards: the card of the run in progress

// The test screen opened by F1 or F5 of the main screen; returns 0 on Esc.
int Test(int No);
// 0 once the fixture is closed, or the key typed while waiting.
int Check_Test_In();
// One run; returns what the result display returns, or 0.
int Start_Test(WIN* Frame);
// Counts one tested group (nothing while Redo is set).
void Step_Statis(int Group);
// 'X' or 'O' for the group on the result grid.
void Show_Group_Result(int Col, int Row, int Group);
// The timer tick during a run: advances the elapsed time and shows it.
void Clock();

// Called after each group of a run is judged, counted and marked (Group
// from 0), while the open/short table and the failed list are still that
// group's own; null: none.
using Group_Done_Fn = void (*)(int Group);
void Set_Group_Done(Group_Done_Fn Fn);
// The elapsed time of the run in milliseconds (wrapping after 65.535 s), and
// its start at 0.
unsigned Clock_Count();
void Clock_Reset();

// The fixed labels and the function-key line of the test screen, from the
// text resource file (the shell binds them; until then none are drawn).
void Set_Test_Screen_Texts(MULTI_STR* Labels, FUNC* Keys);

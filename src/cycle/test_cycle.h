// The test screen and one complete test run over every group of the panel:
// discharge steps, open/short test and component test per group, retries,
// re-press, counters, group marks, press release, then the result display.
#pragma once

struct WIN;

extern int Fixture_Flag;  // with two I/O cards: the card of the run in progress

// The test screen opened by F1 or F5 of the main screen; returns on Esc.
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

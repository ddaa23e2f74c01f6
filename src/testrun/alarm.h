// The sound signals of test results and readings, on the PC speaker or the
// tester's beeper as the setup chooses.
#pragma once

// 0 pass, 1 fail, 2 abort, 3 two-tone on the PC speaker, 4 value in
// tolerance, 5 value out of tolerance; other values make no sound.
void Alarm(int Alarm_Type);

// The tester's start-up: the mains frequency, the I/O card check and, when
// learning, the measurement card's diagnosis and self-calibration.
#pragma once

// 0 when the cards answered (and, with Learn, passed their diagnosis).
int Init_Hard(int Learn, int Freq);

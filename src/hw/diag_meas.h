// The measurement-card self-test (start-up detection and calibration, and the
// diagnostics menu).
#pragma once

// Op -1: detection mode (start-up); any other value: menu mode. 0 = passed.
int Diag_Meas(int Op);
int Chk_Meas_8255(int X, int Y);
int Test_Meas_Timer(int X, int Y);

// The I/O-card self-test (start-up detection and the diagnostics menu).
#pragma once

// Op -1: detection mode (start-up); any other value: menu mode. 0 = passed.
int Diag_IO(int Op);
int Chk_8255(int X, int Y, int Op, int Addr, int Port_No);
int Test_IO_Timer(int X, int Y);

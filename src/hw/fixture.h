// The fixture press, the micro-switch and the operator panel.
#pragma once

// Owned here because the fixture functions write them; the test cycle and the
// discharge measurement read them.
extern int Test_Enable;  // armed for a fixture-started test
extern int Disc_Flag;    // cleared when the fixture is found open

// Panel input bits.
constexpr int FIX_USW = 0x01, FIX_RELEASE = 0x02, FIX_START = 0x04, FIX_PRINT = 0x10, FIX_REDO = 0x20;
// Panel lamp bytes.
constexpr int LAMP_IDLE = 0x10, LAMP_TESTING = 0x40, LAMP_PASS = 0x14, LAMP_FAIL = 0x11;

void Set_Fix(int Op);
void Set_Fix_Off();
// The wait for the fixture's contacts to settle: Setup.Sys.Delay tenths of a second.
void Settling_Wait();
int Check_Fix(int Fix);
int Check_Fix_2nd(int Fix);

// Measurements that act on the relays themselves: the pin finder, the relay
// test of one fixture point, the discharge step and the user relays.
#pragma once
#include "model/records.h"

// Scans the fixture points from St_Pin (cyclically, position 0 = no pin) for
// points with a path of less than Pin_R ohm to the probe. Writes up to Find_No
// points into Pin_Tbl and then -1 (Find_No + 1 entries). Returns 0 when the
// scan came back to St_Pin, else the last point found (the table is full).
int Find_Pin(int St_Pin, int Find_No, int* Pin_Tbl, int Pin_R);

// Relay test of fixture point Pin (1-1024): 0 = sound, else the failed checks:
// 1 S and G relays do not both close, 2 G relay does not open, 4 S and I
// relays do not both close, 8 S relay does not open.
int Test_SW(int Pin);

// A discharge step on the high-voltage card; 1 when the voltage was still
// above 3.00 V at the end of the wait, else 0. Type 3 (testing) warns of a
// voltage above 5 V on the screen.
int Meas_Discharge(S_DATA* Cur, int Type);

// Every user relay of the user-relay cards from Setup.Sys.Slot on, on or off.
// Nothing is sent without such cards (Slot 0). The callers keep All_On_Flag.
void Meas_Spst_All_On(int Type);
void Meas_Spst_All_Off(int Type);

// The user relays as a step of type Step_Type needs them (on for ordinary
// steps, off for HV and DCH), switched only when All_On_Flag says otherwise.
void User_Relays_For(int Step_Type);

// The discharge walk: in step order, skipping masked steps, every DCH step
// measured in checking purpose; stops as soon as the fixture is found open.
// Sets Disc_Flag, also when stopped.
void Discharge_Walk();

// Printer output on the parallel port, and the low-level write that routes
// every stream of the program: the screen, the operating system's standard
// output, the printer port and the printer device.
#pragma once
#include <cstdio>

struct PRT_ADDR {
  int Out, Sts, Ctrl;
};
extern PRT_ADDR Prt_Addr[4];
extern char Prt_Err;

struct CTRL_PORT {
  unsigned Strobe : 1;
  unsigned Autofd : 1;
  unsigned Init : 1;
  unsigned Slctin : 1;
  unsigned Space : 12;
};
union CENT_CTRL {
  unsigned short Cent_Ctrl;
  CTRL_PORT Ctrl_Port;
};

void Init_Print(int Port);
int Print_Status(int Port);
int Prt_Out_Ch(int Port, int Symbol);
int Prt_Out_Char(int Port, char Symbol);
int Prt_Retry();
int Test_Print();

// Handles: 1 standard output (screen), 3 standard auxiliary (the operating
// system's standard output), 4 standard printer; others are files.
int _write(int Handle, const char* Buffer, unsigned Count);
int prite(int Handle, const char* Buffer, unsigned Count);

// The run time's streams over _write: the screen, the auxiliary stream and
// the printer. Unbuffered, so each formatted print is one write.
FILE* Std_Out();
FILE* Std_Aux();
FILE* Std_Prn();
// The console stream of report code: the screen, or the printer while a
// report prints.
extern FILE* Conout;

// Makes the run time's own standard output (printf, puts) the screen stream,
// so that every formatted print lands at Video_Ptr; returns the stream it
// replaced (to put back with Restore_Standard_Output).
FILE* Route_Standard_Output();
void Restore_Standard_Output(FILE* Previous);

/*
 * Tests the ports and the timer of one or two I/O cards and shows the progress on a diagnostic
 * screen. Diag_IO goes on to the second card only when the first has passed, and IO_2nd directs
 * the shared routines to it, so it must be 0 again afterwards. IO_Flag is left at -1 for no card,
 * 0 for the first and 1 when a second was found. Results are nonzero on failure.
 */
#include "hw/diag_io.h"

#include <cstdio>

#include "hw/diag_screen.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "platform/key_poll.h"
#include "platform/messages.h"
#include "platform/port_io.h"
#include "platform/vclock.h"

namespace {
void Print(int X, int Y, const char* Text) { Diag_Print(X, Y, Text); }

// One card's checks (the ports of the card IO_2nd selects).
int Test_Card(int X, int Y, int Op, int Ctrl, int Data, int Fix) {
  Set_Fix(1);
  Print(X + 3, Y + 3, "Test ICT 8255 : ");
  plat::Outp(Ctrl, 0xFF);
  int R = Chk_8255(X + 19, Y + 3, Op, Data, 1);
  Print(X + 3, Y + 5, "Test FIX 8255 : ");
  Init_IO_8254(0, 3, 10000);
  R |= Chk_8255(X + 19, Y + 5, Op, Fix, 2);
  bool Skip = false;
  // With Op -1 a port failure or a missing timer ends the card's checks here; other values go on
  // to the timer test regardless.
  if (Op == -1) {
    R |= Exist_Timer(-1) == 0;
    if (R) {
      Print(X + 3, Y + 7, "I/O Timer is not found !");
      Skip = true;
    }
  }
  if (!Skip) {
    Print(X + 3, Y + 7, "Test I/O 8254 : ");
    R |= Test_IO_Timer(X + 19, Y + 7);
  }
  Set_Fix(0);
  Set_Fix(3);
  return R;
}
}  // namespace

int Diag_IO(int Op) {
  const int X = 22, Y = 8;
  IO_2nd = 0;
  Diag_Open(X, Y, 53, 17);
  int Result = 0;
  if (Op == -1 && !Exist_IO_Card(-1)) {
    Print(X + 3, Y + 1, "I/O Card is not found !");
    IO_Flag = -1;
    Result = 1;
  } else {
    Print(X + 3, Y + 1, "Test 1st I/O Card .");
    Result = Test_Card(X, Y, Op, Ict_Ctrl, Ict_Data_L, Io_8255);
    IO_Flag = 0;
    if (Result == 0) {
      IO_2nd = 1;
      if (Exist_IO_Card_2nd(Op)) {
        Diag_Clear();
        IO_Flag = 1;
        Print(X + 3, Y + 1, "Test 2nd I/O Card .");
        Result = Test_Card(X, Y, Op, Io2_Ctrl, Io2_Data_L, Io2_8255);
      }
      IO_2nd = 0;
    }
  }
  // Only a passing run with Op -1 closes without waiting for a key.
  if (Op != -1 || Result) {
    plat::Msg_Comment(7);
    plat::Key_Wait();
  }
  Diag_Close();
  return Result;
}

// Port_No is the index of the last port, at most 2 because Saved holds three bytes. The ports are
// put back as they were after the test.
int Chk_8255(int X, int Y, int Op, int Addr, int Port_No) {
  if (Port_No > 2) Port_No = 2;
  uint8_t Saved[3];
  for (int I = 0; I <= Port_No; ++I) Saved[I] = plat::Inp(Addr + I);
  bool Fail = false;
  char Buf[16];
  // Walks a single set bit from 1 to 128, so each bit is seen both set and clear.
  for (int P = 1; P <= 128; P <<= 1) {
    std::snprintf(Buf, sizeof Buf, "%5d", P);
    Print(X, Y, Buf);
    if (Op != -1) Hard_Delay(240000);
    for (int I = 0; I <= Port_No; ++I) plat::Outp(Addr + I, static_cast<uint8_t>(P));
    for (int I = 0; I <= Port_No; ++I)
      if (plat::Inp(Addr + I) != P) Fail = true;
  }
  for (int I = 0; I <= Port_No; ++I) plat::Outp(Addr + I, Saved[I]);
  Print(X, Y, Fail ? "Fail !" : "Pass !");
  return Fail ? 1 : 0;
}

int Test_IO_Timer(int X, int Y) {
  if (!Exist_Timer(0)) {
    Print(X, Y, "No timer");
    return 1;
  }
  plat::Outp(Io_Ctrl, 0);
  // Waits for a tick to begin, since starting within one could make the measured time up to a tick
  // wrong.
  uint32_t T = plat::Bios_Ticks();
  while (plat::Bios_Ticks() == T) {
  }
  Init_IO_8254(1, 3, 8000);
  Init_IO_8254(2, 0, 1000);
  // With its top bit clear, this 8255 control byte sets bit 5 of port C alone.
  plat::Outp(Io_8255 + 3, 0x0B);
  uint32_t T0 = plat::Bios_Ticks();
  uint32_t D;
  char Buf[16];
  for (;;) {
    D = plat::Ticks_Between(T0, plat::Bios_Ticks());
    // The limit of 20 ticks ends the wait for a timer that never signals, which then reports as
    // too slow. Passing takes 17 to 19 ticks, about 0.93 to 1.04 seconds.
    if (D >= 20 || (plat::Inp(Ict_Ctrl) & 0x40)) break;
    std::snprintf(Buf, sizeof Buf, "%5.3f", D / 18.2);
    Print(X, Y, Buf);
  }
  if (D >= 17 && D <= 19) {
    Print(X, Y, "Pass !");
    return 0;
  }
  Print(X, Y, D > 18 ? "Too Slow" : "Too Fast");
  return 1;
}

/*
 * Runs the measurement card's self-test as a chain of stages: register read-back, gate timer, A/D
 * references, meter calibration, then the DC and AC current paths. Diag_Meas owns the window and
 * the order. A failed stage ends the chain, except that the AC rows still run after a DC failure.
 * The two test functions print at the place they are given and return 0 for a pass.
 * Exist_Meas_Card(0) reports a stored result, so a detection with -1 must come first.
 */
#include "hw/diag_meas.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "hw/adc.h"
#include "hw/calibration.h"
#include "hw/card_regs.h"
#include "hw/diag_screen.h"
#include "hw/ict_bus.h"
#include "hw/meter_cal.h"
#include "hw/rest_state.h"
#include "platform/key_poll.h"
#include "platform/messages.h"
#include "platform/port_io.h"
#include "platform/vclock.h"

namespace {
void Print(int X, int Y, const char* Text) { Diag_Print(X, Y, Text); }

// A gate that never ends is given this many BIOS ticks (about 0.5 s).
constexpr uint32_t Gate_Timeout_Ticks = 10;
}  // namespace

int Chk_Meas_8255(int X, int Y) {
  if (!Exist_Meas_Card(0)) {
    Print(X, Y, "Fail !");
    return 1;
  }
  int Saved[3];
  for (int R = 0; R < 3; ++R) Saved[R] = ICT_Inp(BUS_WORD | (REG_SRC + R), Ict_Data_L);
  bool Fail = false;
  char Buf[16];
  // A single 1 bit walks from bit 0 to bit 15, which shows stuck and shorted lines. At 264000
  // counts (33 ms) a pattern, the 16 patterns take about half a second.
  for (unsigned P = 1; P <= 0x8000; P <<= 1) {
    std::snprintf(Buf, sizeof Buf, "%5d", P);
    Print(X, Y, Buf);
    Hard_Delay(264000);
    for (int R = 0; R < 3; ++R) ICT_Outp(REG_SRC + R, static_cast<int>(P));
    // All ones replace P on the data port, or a missing register could seem to return P from the
    // port itself.
    plat::Outpw(Ict_Data_L, 0xFFFF);
    for (int R = 0; R < 3; ++R)
      if ((ICT_Inp(BUS_WORD | (REG_SRC + R), Ict_Data_L) & 0xFFFF) != P) Fail = true;
  }
  for (int R = 0; R < 3; ++R) ICT_Outp(REG_SRC + R, Saved[R]);
  Print(X, Y, Fail ? "Fail !" : "Pass !");
  return Fail ? 1 : 0;
}

int Test_Meas_Timer(int X, int Y) {
  if (!Exist_Meas_Card(0)) {
    Print(X, Y, "No timer");
    return 0;
  }
  Set_Std_Freq(-1);
  Sync_Work_Cnt(1.0f / 30);
  // Counter 1 divides 8 MHz by 8000 into 1 ms steps, and counter 2 counts them down from 2000.
  // Hard_Delay reloads both counters, so it must not be called before the count is latched.
  Init_IO_8254(1, 3, 8000);
  Init_IO_8254(2, 0, 2000);
  plat::Outp(Active_Fix_Ctrl(), 3);
  plat::Outp(Io_8255 + 3, 0x0B);
  bool Stuck = false;
  char Buf[16];
  for (int Cycle = 1; Cycle <= 30 && !Stuck; ++Cycle) {
    Src.Func.Sinout = 1;
    ICT_Outp(REG_SRC_LO, Src.Wfunc);
    Src.Func.SynStart = 1;
    ICT_Outp(REG_SRC_HI, Src.Wfunc);
    // The status bit of the previous gate must drop first, or the wait below would end at once;
    // the poll limit keeps a stuck bit from hanging the test.
    for (int Poll = 0; Poll < 100; ++Poll)
      if (!(Sync_Gate_Status() & 0x80)) break;
    std::snprintf(Buf, sizeof Buf, "%5.3f", Cycle / 30.0);
    Print(X, Y, Buf);
    uint32_t T0 = plat::Bios_Ticks();
    while (!(Sync_Gate_Status() & 0x80)) {
      if (plat::Ticks_Between(T0, plat::Bios_Ticks()) > Gate_Timeout_Ticks) {
        Stuck = true;
        break;
      }
    }
    Src.Func.Sinout = 0;
    ICT_Outp(REG_SRC_LO, Src.Wfunc);
    Src.Func.SynStart = 0;
    ICT_Outp(REG_SRC_HI, Src.Wfunc);
  }
  // Latches counter 2, so that its low and high bytes belong to one count.
  plat::Outp(Io_8254 + 3, 0x80);
  int Lo = plat::Inp(Io_8254 + 2);
  int Hi = plat::Inp(Io_8254 + 2);
  // S is the elapsed time less 1000 ms. Past zero the counter wraps, and the 16-bit cast turns a
  // count of 65535 into 1001. Integer division makes 1100, about 2.1 s, the first failing value.
  int16_t S = static_cast<int16_t>(1000 - (Lo | Hi << 8));
  bool Fail = Stuck || std::abs(S) / 100 > 10;
  Print(X, Y, Fail ? "Too slow" : "Pass !");
  Src.Func.Sinout = 0;
  ICT_Outp(REG_SRC_LO, Src.Wfunc);
  Src.Func.SynStart = 0;
  ICT_Outp(REG_SRC_HI, Src.Wfunc);
  return Fail ? 1 : 0;
}

int Diag_Meas(int Op) {
  const int X = 34, Y = 5;
  Diag_Open(X, Y, 75, 20);
  int Result = 0;
  auto Pass_Fail = [&](int Row) { Print(X + 26, Row, Result ? "Fail !" : "Pass !"); };
  if (Op == -1 && !Exist_Meas_Card(-1)) {
    Print(X + 3, Y + 1, "Measure card is not found !");
    Result = 1;
  } else {
    Print(X + 3, Y + 1, "Test Parallel I/O  :");
    Result = Chk_Meas_8255(X + 26, Y + 1);
    if (Result == 0) {
      if (Op == -1) Result |= Exist_Sync_Timer(-1) == 0;
      if (Result) {
        Print(X + 3, Y + 3, "Measure timer is not found !");
      } else {
        Print(X + 3, Y + 3, "Test Measure Timer :");
        Result |= Test_Meas_Timer(X + 26, Y + 3);
      }
    }
    if (Result == 0) {
      Print(X + 3, Y + 5, "Test A/D Convert   :");
      Rd_Channel(7, -1);
      int Offset = Rd_Channel(7, -1);
      Rd_Channel(6, -1);
      int Gain = Rd_Channel(6, -1);
      char Buf[48];
      std::snprintf(Buf, sizeof Buf, "Offset : %4x,  Gain : %4x", Offset & 0xFFFF, Gain & 0xFFFF);
      Print(X + 5, Y + 6, Buf);
      // Accepts an offset of up to 32 counts either way and a gain reading of 15675 to 17325, 5 %
      // around 16500.
      if (std::abs(Offset) > 32 || std::abs(Gain - 16500) > 825) Result = 1;
      Pass_Fail(Y + 5);
    }
    if (Op == -1 && Result == 0) Hard_Default_Sts();
    if (Result == 0) {
      Print(X + 3, Y + 8, "Test Measure Meter :   Wait");
      Result |= RdStd_GainOffset(Op);
      Print(X + 23, Y + 8, Result ? "Src Fail !" : "   Pass !");
    }
    if (Result == 0) {
      Print(X + 3, Y + 10, "Test DC  Method    :   Wait");
      Result |= Rd_Im_DCR(Op);
      Pass_Fail(Y + 10);
      static const char* const Ac_Label[4] = {"Test AC  100 Hz    :   Wait", "Test AC  1 KHz     :   Wait",
                                              "Test AC  10 KHz    :   Wait", "Test AC  100 KHz   :   Wait"};
      for (int F = 0; F < 4; ++F) {
        Print(X + 3, Y + 11 + F, Ac_Label[F]);
        Result |= Rd_Im_ACR(F);
        Pass_Fail(Y + 11 + F);
      }
    }
  }
  if (Op != -1 || Result) {
    plat::Msg_Comment(7);
    plat::Key_Wait();
  }
  Diag_Close();
  return Result;
}

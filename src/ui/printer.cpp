/*
 * Sends program output to a place chosen by handle number. The streams opened here pass their
 * bytes to _write, which draws on the text page through Out_Char, strobes characters out on the
 * printer port, or hands the buffer to prite for the platform. Port output waits for the printer
 * to be ready and asks the operator about a retry on a timeout. Init_Print must fill Prt_Addr
 * first, because the port routines take their register addresses from it.
 */
#include "ui/printer.h"

#include <cstring>

#include "platform/console_out.h"
#include "platform/pc_ports.h"
#include "platform/printer_port.h"
#include "platform/process.h"
#include "platform/state.h"
#include "ui/keyboard.h"
#include "ui/speaker.h"
#include "ui/video.h"
#include "ui/window.h"

PRT_ADDR Prt_Addr[4];
char Prt_Err;
FILE* Conout;

namespace {
int Prt_Port;
CENT_CTRL Cent;

void Reset() {
  for (auto& A : Prt_Addr) A = PRT_ADDR{};
  Prt_Err = 0;
  Prt_Port = 0;
  Cent.Cent_Ctrl = 0;
  Conout = Std_Out();
}
const bool Registered = [] {
  Conout = Std_Out();
  return plat::Register_Reset(&Reset, 10);
}();

// Cent keeps the last control bits, so pulsing the strobe leaves the other lines as they were:
// after Init_Print the port sees 0x0D, then 0x0C.
void Write_Cent(int Port) { plat::Pc_Outp(Prt_Addr[Port].Ctrl, Cent.Cent_Ctrl); }

FILE* Open_Stream(int Handle) {
  cookie_io_functions_t Io{};
  Io.write = [](void* Cookie, const char* Buf, size_t Size) -> ssize_t {
    int H = static_cast<int>(reinterpret_cast<intptr_t>(Cookie));
    // A failed write has dropped its data (a printer error sets Prt_Err): it
    // is reported as taken, since the stream would otherwise send the same
    // bytes again one by one, asking the operator again for each.
    _write(H, Buf, static_cast<unsigned>(Size));
    return static_cast<ssize_t>(Size);
  };
  FILE* F = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(Handle)), "w", Io);
  if (F) setvbuf(F, nullptr, _IONBF, 0);
  return F;
}
}  // namespace

void Init_Print(int Port) {
  Prt_Err = 0;
  for (int n = 0; n < 4; ++n) {
    int Base = plat::Bios_Lpt_Base(n);
    Prt_Addr[n] = PRT_ADDR{Base, Base + 1, Base + 2};
  }
  Prt_Port = 0;
  if (Port < 0 || Port > 3) return;
  Cent.Cent_Ctrl = 0;
  Cent.Ctrl_Port.Slctin = 1;  // selected, reset line held (Init = 0)
  for (int i = 0; i < 1000; ++i) Write_Cent(Port);
  Cent.Ctrl_Port.Init = 1;
  Write_Cent(Port);
}

// Returns 0 once bit 7 of the status register reads 1, which means not busy, or 1 after some
// 800,000 reads without it.
int Print_Status(int Port) {
  long Busy = 0;
  for (;;) {
    if (plat::Pc_Inp(Prt_Addr[Port].Sts) & 0x80) return 0;
    if (Busy > 800000) return 1;
    ++Busy;
  }
}

int Prt_Out_Ch(int Port, int Symbol) {
  plat::Pc_Outp(Prt_Addr[Port].Out, Symbol & 0xFF);
  // A timeout returns before the strobe, so the printer has not taken the byte and a retry does
  // not print it twice.
  if (Print_Status(Port)) return 1;
  Cent.Ctrl_Port.Strobe = 1;
  Write_Cent(Port);
  volatile int Width = 0;  // the strobe width is a count of loop iterations
  for (int i = 0; i < 1000; ++i) Width = i;
  (void)Width;
  Cent.Ctrl_Port.Strobe = 0;
  Write_Cent(Port);
  return 0;
}

int Prt_Out_Char(int Port, char Symbol) {
  int R;
  do {
    R = Prt_Out_Ch(Port, static_cast<unsigned char>(Symbol));
  } while (R != 0 && Prt_Retry() == 1);
  return R;
}

int Prt_Retry() {
  Comment("Printer error ! Retry again ? (Y/N) ");
  Beep(1000, 10);
  Beep(500, 10);
  int Ch;
  do {
    Ch = Get_Char();
    if (Ch >= 'a' && Ch <= 'z') Ch -= 'a' - 'A';
  } while (Ch != 'Y' && Ch != 'N');
  Comment(nullptr);
  return Ch == 'Y' ? 1 : 0;
}

int Test_Print() {
  Prt_Err = 0;
  int S;
  do {
    S = Print_Status(Prt_Port);
  } while (S != 0 && Prt_Retry() == 1);
  return S != 0 ? 1 : 0;
}

int prite(int Handle, const char* Buffer, unsigned Count) {
  if (Handle == 1 || Handle == 3) return plat::Console_Write(Buffer, Count);
  if (Handle == 4) return plat::Printer_Device_Write(Buffer, Count) ? static_cast<int>(Count) : -1;
  return plat::Write_All(Handle, Buffer, Count) ? static_cast<int>(Count) : -1;
}

// For the screen and the printer, a buffer that starts with Esc goes whole to prite, so that a
// control sequence is not drawn or strobed character by character. When the operator gives up on
// the printer, the rest of the buffer is dropped and Prt_Err stays set until Test_Print,
// Init_Print or a reset clears it.
int _write(int Handle, const char* Buffer, unsigned Count) {
  bool Esc = Count > 0 && Buffer[0] == 27;
  switch (Handle) {
    case 1:
      if (Esc) return prite(1, Buffer, Count);
      for (unsigned i = 0; i < Count; ++i) Out_Char(Buffer[i]);
      return static_cast<int>(Count);
    case 3:
      return prite(1, Buffer, Count);
    case 4:
      if (Esc) return prite(4, Buffer, Count);
      for (unsigned i = 0; i < Count; ++i) {
        if (Prt_Out_Char(Prt_Port, Buffer[i]) != 0) {
          Prt_Err = 1;
          return -1;
        }
      }
      return static_cast<int>(Count);
    default:
      return prite(Handle, Buffer, Count);
  }
}

FILE* Std_Out() {
  static FILE* F = Open_Stream(1);
  return F;
}
FILE* Std_Aux() {
  static FILE* F = Open_Stream(3);
  return F;
}
FILE* Std_Prn() {
  static FILE* F = Open_Stream(4);
  return F;
}

FILE* Route_Standard_Output() {
  FILE* Previous = stdout;
  stdout = Std_Out();
  return Previous;
}

// Flushes before the switch, so pending text goes to the stream it was printed on; a null Previous
// leaves the current stream in place.
void Restore_Standard_Output(FILE* Previous) {
  std::fflush(stdout);
  if (Previous) stdout = Previous;
}

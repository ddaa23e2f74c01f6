/*
 * Finds the tester's cards, moves words over the register bus and times waits with the card's
 * 8254. Exist_IO_Card(-1) loads the port variables of a jumper setting that answers, so it must
 * precede the bus calls; with other arguments the Exist_ functions return the stored result.
 * ICT_Outp and ICT_Inp address the first card, whereas the Active_ functions follow IO_2nd.
 * Hard_Delay and Exist_Timer both reprogram counters 1 and 2.
 */
#include "hw/ict_bus.h"

#include "platform/port_io.h"
#include "platform/state.h"
#include "platform/vclock.h"

int Ict_Data_L, Ict_Data_H, Ict_Ctrl, Fix_In, Ict_Bus_Ctrl, Ict_Bus_Sts;
int Io_8255, Io_Data_L, Io_Ctrl, Io_8254;
int IO_2nd, IO_Flag;
float Power_Freq, Std_Sync_Time, AC_Freq[4];

const IO_ADDR Io_Addr_Tbl[3] = {
    {0x100, 0x101, 0x102, 0x173, 0x163, 0x110, 0x112, 0x120},
    {0x210, 0x211, 0x212, 0x283, 0x293, 0x220, 0x222, 0x2A0},
    {0x300, 0x301, 0x302, 0x383, 0x393, 0x310, 0x312, 0x3A0},
};

namespace {
int Io_Found, Io2_Found, Timer_Found, Meas_Found;

void Load_Ports(const IO_ADDR& A) {
  Ict_Data_L = A.Ict_Data_L;
  Ict_Data_H = A.Ict_Data_H;
  // One port serves both: writes select a bus register, reads return the panel and timer bits.
  Ict_Ctrl = Fix_In = A.Ict_Ctrl;
  Ict_Bus_Ctrl = A.Ict_Bus_Ctrl;
  Ict_Bus_Sts = A.Ict_Bus_Sts;
  Io_8255 = Io_Data_L = A.Io_8255;
  Io_Ctrl = A.Io_Ctrl;
  Io_8254 = A.Io_8254;
}

void Reset() {
  Load_Ports(Io_Addr_Tbl[0]);
  IO_2nd = 0;
  IO_Flag = 0;
  Power_Freq = 60;
  Std_Sync_Time = 1 / Power_Freq;
  // The 60 Hz table until the start-up sets the mains frequency.
  AC_Freq[0] = 120;
  AC_Freq[1] = 1020;
  AC_Freq[2] = 10000;
  AC_Freq[3] = 100000;
  Io_Found = Io2_Found = Timer_Found = Meas_Found = 0;
}
const bool Registered = plat::Register_Reset(&Reset, 30);

// Writes Pattern to both data ports and checks what they read back.
bool Pattern_Check(int Bus_Port, int Fix_Port, uint16_t Pattern) {
  plat::Outpw(Bus_Port, Pattern);
  plat::Outpw(Fix_Port, Pattern);
  uint16_t A = plat::Inpw(Fix_Port);
  uint16_t B = plat::Inpw(Bus_Port);
  // Empty ports that both read 0xFFFF give 0xFFFF, not the pattern, and so fail.
  return (A & B) == Pattern;
}

bool Card_Answers(int Bus_Port, int Fix_Port) {
  return Pattern_Check(Bus_Port, Fix_Port, 0x5555) && Pattern_Check(Bus_Port, Fix_Port, 0xAAAA);
}
}  // namespace

void Write_Mode_Words() {
  // On an 8255, 0x80 makes the three ports outputs and 0x9B makes them inputs; a mode word also
  // clears the output latches.
  plat::Outp(Active_Bus_Ctrl(), 0x80);
  plat::Outp(Active_Bus_Sts(), 0x9B);
  plat::Outp(Active_Fix_Ctrl(), 0x80);
}

void Wait_Tick_Edge() {
  uint32_t T = plat::Bios_Ticks();
  while (plat::Bios_Ticks() == T) {
  }
}

int Active_Bus_Ctrl() { return IO_2nd ? Io2_Bus_Ctrl : Ict_Bus_Ctrl; }
int Active_Bus_Sts() { return IO_2nd ? Io2_Bus_Sts : Ict_Bus_Sts; }
int Active_Fix_Ctrl() { return IO_2nd ? Io2_8255 + 3 : Io_8255 + 3; }
int Active_Lamps() { return IO_2nd ? Io2_8255 : Io_Data_L; }
int Active_Fix_In() { return IO_2nd ? Io2_Ctrl : Fix_In; }

void ICT_Outp(int Port, int Data) {
  // A write sets bits 7 and 6 of the register number, a read sets bit 7. Data and number must be
  // in place before 0x0E and 0x0F pulse port C bit 7 low and high.
  Port |= 0xC0;
  if ((Port & 0xFF00) != BUS_CMD) plat::Outpw(Ict_Data_L, static_cast<uint16_t>(Data));
  plat::Outp(Ict_Ctrl, Port & 0xFF);
  plat::Outp(Ict_Bus_Ctrl, 0x0E);
  plat::Outp(Ict_Bus_Ctrl, 0x0F);
}

int ICT_Inp(int ICT_Port, int Data_Port) {
  plat::Outp(Ict_Ctrl, (ICT_Port | 0x80) & 0xFF);
  plat::Outp(Ict_Bus_Ctrl, 0x0E);
  int W = plat::Inpw(Data_Port);
  plat::Outp(Ict_Bus_Ctrl, 0x0F);
  int B;
  switch (ICT_Port & 0xFF00) {
    case BUS_RD_PAIR:
      plat::Outp(Ict_Ctrl, ((ICT_Port + 1) | 0x80) & 0xFF);
      plat::Outp(Ict_Bus_Ctrl, 0x0E);
      B = plat::Inp(Data_Port);
      plat::Outp(Ict_Bus_Ctrl, 0x0F);
      // 0x12 at n and 0x34 at n + 1 give 0x1234.
      return (W & 0xFF) * 256 + B;
    case BUS_RD_TWICE:
      plat::Outp(Ict_Bus_Ctrl, 0x0E);
      B = plat::Inp(Data_Port);
      plat::Outp(Ict_Bus_Ctrl, 0x0F);
      return B * 256 + (W & 0xFF);
    case BUS_CMD:
      return W & 0xFF;
    default:
      return W;
  }
}

int ICT_Inp(int ICT_Port) { return ICT_Inp(ICT_Port, Ict_Data_L); }

int Exist_IO_Card(int Op) {
  if (Op != -1) return Io_Found;
  Io_Found = 0;
  for (const IO_ADDR& A : Io_Addr_Tbl) {
    Load_Ports(A);
    Write_Mode_Words();
    plat::Outp(Ict_Ctrl, 0xFF);
    if (Card_Answers(Ict_Data_L, Io_Data_L)) {
      Io_Found = 1;
      break;
    }
  }
  return Io_Found;
}

int Exist_IO_Card_2nd(int Op) {
  if (Op != -1) return Io2_Found;
  // Acts on the card IO_2nd selects, so IO_2nd must be nonzero here for the second card's 8255s to
  // get their mode words.
  Write_Mode_Words();
  plat::Outp(Io2_Ctrl, 0xFF);
  Io2_Found = Card_Answers(Io2_Data_L, Io2_8255) ? 1 : 0;
  return Io2_Found;
}

int Exist_Timer(int Op) {
  if (Op != -1) return Timer_Found;
  Timer_Found = 0;
  // Starting on a tick edge leaves the timer at least one whole tick of 55 ms; it needs 80 * 1000
  // counts at 8 MHz, which is 10 ms.
  Wait_Tick_Edge();
  plat::Outp(Io_Ctrl, plat::Inp(Io_Ctrl) | 0x22);
  Init_IO_8254(1, 3, 80);
  Init_IO_8254(2, 0, 1000);
  uint32_t T0 = plat::Bios_Ticks();
  while (plat::Ticks_Between(T0, plat::Bios_Ticks()) <= 1 && !Timer_Found) Timer_Found = plat::Inp(Ict_Ctrl) & 0x40;
  return Timer_Found;
}

int Exist_Meas_Card(int Op) {
  if (Op != -1) return Meas_Found;
  Meas_Found = 0;
  if (!Exist_IO_Card(0)) return 0;
  ICT_Outp(REG_CW_MODE, 0x8080);
  ICT_Outp(REG_SRC, 0x5555);
  if (ICT_Inp(REG_SRC) == 0x5555) {
    ICT_Outp(REG_METER, 0xAAAA);
    plat::Outpw(Ict_Data_L, 0xFFFF);
    Meas_Found = ICT_Inp(REG_METER) == 0xAAAA ? 1 : 0;
  }
  return Meas_Found;
}

void Init_IO_8254(unsigned char Counter, unsigned char Mode, unsigned int Rate) {
  // Counter 1 in mode 3 gives 0x40 | 0x06 | 0x30 = 0x76, which announces the low byte, then the
  // high byte. A Rate of 0 counts as 65536.
  plat::Outp(Io_8254 + 3, static_cast<uint8_t>((Counter << 6) | (Mode << 1) | 0x30));
  plat::Outp(Io_8254 + Counter, Rate & 0xFF);
  plat::Outp(Io_8254 + Counter, (Rate >> 8) & 0xFF);
}

void Init_Src_8254(unsigned char Counter, unsigned char Mode, unsigned int Rate) {
  ICT_Outp(REG_CNT_CTRL, (Counter << 6) | (Mode << 1) | 0x30);
  ICT_Outp(REG_CNT0 + Counter, Rate & 0xFFFF);
  ICT_Outp(REG_CNT0 + Counter, (Rate >> 8) & 0xFF);
}

void Hard_Delay(unsigned long Time) {
  Time &= 0xFFFFFFFFul;
  if (Time == 0) return;
  // Unit is chosen so that the quotient fits 16 bits: 4000000 counts (8000 per ms) give Unit 62
  // and 64516 periods.
  unsigned long Unit = (Time >> 16) + 1;
  if (Unit < 8) Unit = 8;
  // Below one unit the quotient is 0, which the 8254 takes as 65 536 periods:
  // a wait of a few counts would last 65 ms. Such a wait is below the
  // timer's resolution and is skipped.
  if (Time / Unit == 0) return;
  plat::Outp(Io_Ctrl, plat::Inp(Io_Ctrl) | 0x22);
  Init_IO_8254(1, 3, static_cast<unsigned>(Unit));
  Init_IO_8254(2, 0, static_cast<unsigned>((Time / Unit) & 0xFFFF));
  while (!(plat::Inp(Ict_Ctrl) & 0x40)) {
  }
}

void Amp_Beep(int Freq, int Times) {
  // Freq must be above 122: lower values need a divisor of more than 16 bits, and 0 divides by
  // zero. Times is in units of 10 ms.
  Init_IO_8254(0, 3, static_cast<unsigned>(8000000L / Freq));
  plat::Outp(Io_8255 + 3, 0x0D);
  Hard_Delay(static_cast<unsigned long>(Times) * 10 * 8000);
  plat::Outp(Io_8255 + 3, 0x0C);
}


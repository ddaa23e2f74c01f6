// Tester bus, card detection and busy waits.
#pragma once
#include <cstdint>

#include "hw/control_words.h"  // the register names

// Port numbers of the first I/O card (set by Exist_IO_Card).
extern int Ict_Data_L, Ict_Data_H, Ict_Ctrl, Fix_In, Ict_Bus_Ctrl, Ict_Bus_Sts;
extern int Io_8255, Io_Data_L, Io_Ctrl, Io_8254;

// The three jumper settings of the I/O card, in the order tried.
struct IO_ADDR {
  int Ict_Data_L, Ict_Data_H, Ict_Ctrl, Ict_Bus_Ctrl, Ict_Bus_Sts, Io_8255, Io_Ctrl, Io_8254;
};
extern const IO_ADDR Io_Addr_Tbl[3];

// Fixed ports of the second I/O card.
constexpr int Io2_Data_L = 0x180, Io2_Ctrl = 0x182, Io2_8255 = 0x190, Io2_Bus_Ctrl = 0x1C3, Io2_Bus_Sts = 0x1B3;

extern int IO_2nd;   // 0: the first card is addressed, else the second
extern int IO_Flag;  // -1 no I/O card, 0 one, 1 two

// Ports of the card IO_2nd selects.
int Active_Bus_Ctrl();
int Active_Bus_Sts();
int Active_Fix_Ctrl();  // fixture 8255 control register
int Active_Lamps();     // fixture 8255 port A
int Active_Fix_In();    // panel input

// Line frequency.
extern float Power_Freq;     // Hz, 50 or 60
extern float Std_Sync_Time;  // s, 1 / Power_Freq
extern float AC_Freq[4];     // the standard AC frequencies

// Transfer forms in the high byte of a register number.
constexpr int BUS_CMD = 0xFF00;       // write: no data word; read: the low byte only
constexpr int BUS_RD_PAIR = 0xFC00;   // read the high byte at n, the low byte at n + 1
constexpr int BUS_RD_TWICE = 0xFD00;  // read the same register twice, low byte first
constexpr int BUS_WORD = 0xFE00;      // the whole word, as with no form

void ICT_Outp(int Port, int Data);
int ICT_Inp(int ICT_Port, int Data_Port);
int ICT_Inp(int ICT_Port);  // Data_Port = Ict_Data_L

int Exist_IO_Card(int Op);
int Exist_IO_Card_2nd(int Op);
int Exist_Timer(int Op);
int Exist_Meas_Card(int Op);

void Init_IO_8254(unsigned char Counter, unsigned char Mode, unsigned int Rate);
void Init_Src_8254(unsigned char Counter, unsigned char Mode, unsigned int Rate);
void Hard_Delay(unsigned long Time);
void Amp_Beep(int Freq, int Times);

// The 8255 mode words of the bus, its status port and the fixture port.
void Write_Mode_Words();
// Waits for the next change of the BIOS tick count.
void Wait_Tick_Edge();

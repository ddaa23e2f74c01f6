/*
 * Simulates a printer on a parallel port: a write to the base port latches a byte, and a rising
 * strobe in the control port sends it to the sink, which is opened on first use. Status reads
 * combine the on-line flag with a busy countdown restarted by each strobed byte. Device writes
 * share the sink but ignore all port state.
 */
#include "platform/printer_port.h"

#include <cstdio>

#include "platform/state.h"

namespace plat {
namespace {
bool Online = true;
int Busy_Reads = 0;
int Busy_Left = 0;
int Data = 0;
int Control = 0;
std::string File_Name = "PRINTER.OUT";
std::string Command;
FILE* Sink = nullptr;
bool Sink_Is_Pipe = false;
long Taken = 0;
long Paper = -1;  // bytes until the paper runs out; negative: endless

void Close_Sink() {
  if (!Sink) return;
  // A stream from popen must be closed with pclose, which also waits for the command to end.
  if (Sink_Is_Pipe) pclose(Sink);
  else std::fclose(Sink);
  Sink = nullptr;
}

void Reset() {
  Close_Sink();
  Online = true;
  Busy_Reads = Busy_Left = 0;
  Data = Control = 0;
  File_Name = "PRINTER.OUT";
  Command.clear();
  Taken = 0;
  Paper = -1;
}
const bool Registered = Register_Reset(&Reset, 0);

bool Open_Sink() {
  // An open sink is kept whatever the names say, so the setters close it to make a change take
  // effect.
  if (Sink) return true;
  if (!Command.empty()) {
    Sink = popen(Command.c_str(), "w");
    Sink_Is_Pipe = true;
  } else {
    // Append mode keeps earlier output when the sink is reopened after a close.
    Sink = std::fopen(File_Name.c_str(), "ab");
    Sink_Is_Pipe = false;
  }
  return Sink != nullptr;
}

bool Sink_Write(const void* P, unsigned N) {
  if (!Open_Sink()) return false;
  if (std::fwrite(P, 1, N, Sink) != N) return false;
  std::fflush(Sink);
  Taken += N;
  return true;
}
}  // namespace

int Bios_Lpt_Base(int N) { return N == 0 ? Lpt1_Base : 0; }

void Lpt_Outp(int Port, int Value) {
  Value &= 0xFF;
  if (Port == Lpt1_Base) {
    Data = Value;
  } else if (Port == Lpt1_Base + 2) {
    // Compare with the old Control before it is overwritten: the writes 0x04, 0x05, 0x05, 0x04
    // send one byte, not two.
    bool Rising = (Value & 1) && !(Control & 1);
    Control = Value;
    // Strobe edge: an on-line printer out of reset (bit 2 high) takes the byte.
    if (Rising && Online && (Control & 0x04)) {
      unsigned char B = static_cast<unsigned char>(Data);
      Sink_Write(&B, 1);
      Busy_Left = Busy_Reads;
      // With Paper at 2, the second byte is still taken and then the printer goes off line.
      if (Paper > 0 && --Paper == 0) Online = false;
    }
  }
}

int Lpt_Inp(int Port) {
  if (Port == Lpt1_Base) return Data;
  if (Port == Lpt1_Base + 2) return Control;
  if (Port == Lpt1_Base + 1) {
    if (!Online) return 0x07;  // busy, not selected, error
    // Reading the status uses up the countdown: with Busy_Reads 2, two reads after a byte give
    // 0x1F and the third 0x9F.
    if (Busy_Left > 0) {
      --Busy_Left;
      return 0x1F;             // selected, no error, busy
    }
    return 0x9F;               // not busy
  }
  return 0xFF;
}

void Set_Printer_Online(bool On) { Online = On; }
bool Printer_Online() { return Online; }
void Set_Printer_Paper(long Bytes) { Paper = Bytes; }
void Set_Printer_Busy_Reads(int Reads) { Busy_Reads = Reads < 0 ? 0 : Reads; }

void Set_Printer_File(const std::string& Path) {
  Close_Sink();
  File_Name = Path;
  Command.clear();
}
void Set_Printer_Command(const std::string& Cmd) {
  Close_Sink();
  // File_Name is left alone, so an empty Cmd returns to the last file set.
  Command = Cmd;
}
bool Printer_Device_Write(const void* Data_, unsigned Count) { return Sink_Write(Data_, Count); }
void Printer_Close() { Close_Sink(); }
long Printer_Bytes() { return Taken; }

}  // namespace plat

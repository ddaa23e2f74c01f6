// The simulated parallel port (LPT1 at 0x378: data, status, control) and the
// printer sink. Bytes strobed into an on-line printer, and the bytes written
// to the operating system's printer device, go unchanged to the sink: by
// default a file in the working directory, or a command (a raw print queue).
#pragma once
#include <string>

namespace plat {

constexpr int Lpt1_Base = 0x378;

// BIOS parallel port table (0040:0008 + 2n): base of LPT n+1, 0 when absent.
int Bios_Lpt_Base(int N);

void Lpt_Outp(int Port, int Value);
int Lpt_Inp(int Port);

// Printer state for tests and the front end.
void Set_Printer_Online(bool On);
bool Printer_Online();
// After each strobed byte the next Reads status reads show busy.
void Set_Printer_Busy_Reads(int Reads);
// The paper runs out (the printer goes off line) after Bytes more strobed
// bytes; negative: never.
void Set_Printer_Paper(long Bytes);

// Sink. Default file name "PRINTER.OUT" in the working directory.
void Set_Printer_File(const std::string& Path);
void Set_Printer_Command(const std::string& Command);  // "" = back to the file
// The operating system's printer device (bytes unchanged); false on failure.
bool Printer_Device_Write(const void* Data, unsigned Count);
void Printer_Close();  // flush and close the sink (end of run, tests)
long Printer_Bytes();  // bytes taken by the sink since start-up

}  // namespace plat

/*
 * Passes accesses to the inner backend and records each with the virtual time read beforehand, so
 * the stamp holds even if the backend moves the clock. With no inner backend reads give all ones
 * and writes are only recorded.
 */
#include "platform/port_trace.h"

namespace plat {

Port_Trace::~Port_Trace() { Close_File(); }

uint8_t Port_Trace::In8(uint16_t Port) {
  VTime T = V_Now();
  uint8_t V = Inner_ ? Inner_->In8(Port) : 0xFF;
  Add({T, false, 8, Port, V});
  return V;
}

uint8_t Port_Trace::In8_Once(uint16_t Port) {
  VTime T = V_Now();
  uint8_t V = Inner_ ? Inner_->In8_Once(Port) : 0xFF;
  // The record equals that of In8, so the trace does not tell the two reads apart.
  Add({T, false, 8, Port, V});
  return V;
}

uint16_t Port_Trace::In16(uint16_t Port) {
  VTime T = V_Now();
  uint16_t V = Inner_ ? Inner_->In16(Port) : 0xFFFF;
  Add({T, false, 16, Port, V});
  return V;
}

void Port_Trace::Out8(uint16_t Port, uint8_t Value) {
  Add({V_Now(), true, 8, Port, Value});
  if (Inner_) Inner_->Out8(Port, Value);
}

void Port_Trace::Out16(uint16_t Port, uint16_t Value) {
  Add({V_Now(), true, 16, Port, Value});
  if (Inner_) Inner_->Out16(Port, Value);
}

bool Port_Trace::Open_File(const std::string& Path) {
  // The old file is closed first, so a failed open leaves file output off.
  Close_File();
  File_ = std::fopen(Path.c_str(), "w");
  return File_ != nullptr;
}

void Port_Trace::Close_File() {
  if (File_) std::fclose(File_);
  File_ = nullptr;
}

namespace {
// One line of the trace, without its line feed, into Buf.
void Format_Line(const Port_Access& A, char (&Buf)[64]) {
  // Time is divided down and truncated: a byte read of 0xFF from port 0x300 at Time 2500 gives "2
  // R8 0x300 0xFF".
  std::snprintf(Buf, sizeof Buf, "%llu %c%u 0x%03X 0x%0*X", static_cast<unsigned long long>(A.Time / 1000),
                A.Write ? 'W' : 'R', A.Width, A.Port, A.Width == 8 ? 2 : 4, A.Value);
}
}  // namespace

std::string Port_Trace::Format(const Port_Access& A) {
  char Buf[64];
  Format_Line(A, Buf);
  return Buf;
}

void Port_Trace::Add(const Port_Access& A) {
  // At the limit the earliest accesses stay and new ones are not kept in memory.
  if (Log_.size() < Limit_) Log_.push_back(A);
  if (!File_) return;
  // No string per access: the line goes from the stack to the file.
  char Buf[64];
  Format_Line(A, Buf);
  std::fputs(Buf, File_);
  std::fputc('\n', File_);
}

}  // namespace plat

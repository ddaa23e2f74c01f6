// Formatted output of the printed reports on Conout. After a printer error
// nothing more goes out, so that the operator is asked once per report.
#pragma once
#include <cstdarg>
#include <cstdio>

#include "ui/printer.h"

namespace report {

void Out(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));
inline void Out(const char* Fmt, ...) {
  if (Prt_Err) return;
  va_list Ap;
  va_start(Ap, Fmt);
  std::vfprintf(Conout, Fmt, Ap);
  va_end(Ap);
}

// A printer control sequence (ESC and one letter): its own write, so that it
// goes to the printer device unchanged.
inline void Esc(char Code) { Out("\x1B%c", Code); }

// The board name of the program, however its record ends.
inline const char* Board_Name(char (&Buf)[18], const char* Name) {
  std::snprintf(Buf, sizeof Buf, "%.17s", Name);
  return Buf;
}

}  // namespace report

#include "report/end_prt.h"

#include <cstdio>

#include "model/program.h"
#include "ui/printer.h"
#include "ui/video.h"

void End_Prt() {
  // A negative setting would make a width and precision the run time cannot
  // take; it feeds no lines.
  int N = Setup.Sys.Feed_No < 0 ? 0 : Setup.Sys.Feed_No;
  char Fmt[32];
  std::snprintf(Fmt, sizeof Fmt, "%%-%d.%ds", N, N);
  std::fprintf(Conout, Fmt, "\n\n\n\n\n\n\n\n\n\n\n\n");
  std::fflush(nullptr);
}

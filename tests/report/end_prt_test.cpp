// The report trailer: the configured number of line feeds, at most twelve.
#include "report/end_prt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <string>

#include "model/program.h"
#include "ui/printer.h"
#include "ui/video.h"

namespace {

TEST(End_Prt, Feeds_The_Configured_Lines_At_Most_Twelve_And_Pads_Beyond) {
  struct Case {
    int Feed_No;
    std::string Out;
  } const Cases[] = {
      {0, ""},
      {1, "\n"},
      {5, std::string(5, '\n')},
      {12, std::string(12, '\n')},
      {15, std::string(12, '\n') + "   "},  // the width pads with blanks
      {-3, ""},                            // a negative setting feeds nothing
  };
  FILE* const Saved = Conout;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Feed_No);
    FILE* F = std::tmpfile();
    ASSERT_NE(F, nullptr);
    setvbuf(F, nullptr, _IOFBF, 4096);
    Conout = F;
    ::Setup.Sys.Feed_No = static_cast<int16_t>(C.Feed_No);
    End_Prt();
    // Read through the descriptor: what End_Prt flushed, nothing more.
    char Buf[64];
    ssize_t N = pread(fileno(F), Buf, sizeof Buf, 0);
    ASSERT_GE(N, 0);
    EXPECT_EQ(std::string(Buf, static_cast<size_t>(N)), C.Out);
    std::fclose(F);
  }
  Conout = Saved;
}

}  // namespace

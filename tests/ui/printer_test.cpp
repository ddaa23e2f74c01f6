// Printer port output, operator retries and the routing of the low-level write.
#include "platform/console_out.h"
#include "platform/printer_port.h"
#include "platform/sound.h"
#include "support/test_env.h"
#include "ui/printer.h"
#include "ui_fixture.h"

namespace {
using ui_test::Ui;
using Printer = Ui;

std::string Sink() {
  plat::Printer_Close();
  return tev_test::Read_File("PRINTER.OUT");
}

TEST_F(Printer, JobReachesTheSinkByteForByte) {
  Init_Print(0);
  EXPECT_EQ(Prt_Addr[0].Out, 0x378);
  EXPECT_EQ(Prt_Addr[0].Sts, 0x379);
  EXPECT_EQ(Prt_Addr[0].Ctrl, 0x37A);
  plat::Set_Printer_Busy_Reads(3);  // busy for a while after each byte
  EXPECT_EQ(Test_Print(), 0);
  std::string Job = "Line 1\r\n\x0C\xB0\xFF text";
  std::string Bin(Job);
  Bin += '\0';
  Bin += "end";
  EXPECT_EQ(std::fprintf(Std_Prn(), "%s", Job.c_str()), static_cast<int>(Job.size()));
  EXPECT_EQ(_write(4, "\0end", 4), 4);
  EXPECT_EQ(Prt_Err, 0);
  EXPECT_EQ(Sink(), Bin);
}

TEST_F(Printer, InitPrintResetsAndSelects) {
  // Held in reset (control bit 2 low) the printer takes nothing.
  plat::Lpt_Outp(0x378, 'x');
  plat::Lpt_Outp(0x37A, 0x09);
  plat::Lpt_Outp(0x37A, 0x08);
  Prt_Err = 1;
  Init_Print(0);
  EXPECT_EQ(Prt_Err, 0);
  EXPECT_EQ(plat::Lpt_Inp(0x37A), 0x0C) << "out of reset, selected";
  EXPECT_EQ(Prt_Out_Ch(0, 'y'), 0);
  EXPECT_EQ(plat::Lpt_Inp(0x37A), 0x0C) << "strobe back to inactive";
  EXPECT_EQ(Sink(), "y");
}

TEST_F(Printer, OffLineGivesUpAfterTheCountedReads) {
  // The status wait gives up at the busy read that has more than 800 000 busy
  // reads before it: the 800 002nd. A printer that is busy for a given number
  // of reads after a byte shows where that edge is, call after call.
  struct Case {
    int Busy_Reads;  // status reads that show busy after the strobe
    int Status[3];   // three Print_Status calls in a row
  } const Cases[] = {
      {800001, {0, 0, 0}},   // ready on the 800 002nd read
      {800002, {1, 0, 0}},   // gives up on the last busy read, the next read is ready
      {800003, {1, 0, 0}},   // one busy read left over for the second call
      {1600003, {1, 0, 0}},  // 800 001 left: the second call still sees ready
      {1600004, {1, 1, 0}},  // two full waits
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Busy_Reads);
    Init_Print(0);
    plat::Set_Printer_Busy_Reads(C.Busy_Reads);
    ASSERT_EQ(Prt_Out_Ch(0, 'a'), 0);
    for (int K = 0; K < 3; ++K) EXPECT_EQ(Print_Status(0), C.Status[K]) << "call " << K;
  }
  // A byte whose wait gives up is not strobed.
  Init_Print(0);
  plat::Set_Printer_Busy_Reads(800002);
  EXPECT_EQ(Prt_Out_Ch(0, 'b'), 0);
  EXPECT_EQ(Prt_Out_Ch(0, 'c'), 1);
  EXPECT_EQ(Prt_Out_Ch(0, 'd'), 0) << "the busy reads were used up by the wait";
  plat::Set_Printer_Online(false);
  EXPECT_EQ(Print_Status(0), 1);
  EXPECT_EQ(Prt_Out_Ch(0, 'A'), 1);
  EXPECT_EQ(Sink(), std::string(5, 'a') + "bd") << "no strobe for a byte that was not taken";
}

TEST_F(Printer, OperatorDeclinesInTheMiddleOfAJob) {
  Init_Print(0);
  plat::Set_Printer_Busy_Reads(0);
  EXPECT_EQ(_write(4, "AB", 2), 2);
  plat::Set_Printer_Online(false);
  static std::string Prompt;
  plat::Kbd_Put_Action([] { Prompt = Ui::Text(0, 24, 36); });
  Keys({'x', 'n'});  // other keys are ignored; lower case is accepted
  EXPECT_EQ(_write(4, "CDE", 3), -1);
  EXPECT_EQ(Prt_Err, 1);
  EXPECT_EQ(Prompt, "Printer error ! Retry again ? (Y/N) ");
  EXPECT_EQ(Text(0, 24, 36), std::string(36, ' ')) << "comment line cleared";
  ASSERT_EQ(plat::Tones().size(), 2u);
  EXPECT_EQ(plat::Tones()[0].Hz, 1193180u / 1193u);
  EXPECT_EQ(plat::Tones()[1].Hz, 1193180u / 2386u);
  EXPECT_EQ(Sink(), "AB") << "the rest of the write is dropped";
}

TEST_F(Printer, RetryAfterGoingOnLineFinishesTheJob) {
  Init_Print(0);
  plat::Set_Printer_Online(false);
  plat::Kbd_Put_Action([] { plat::Set_Printer_Online(true); });
  Keys({'Y'});
  EXPECT_EQ(std::fprintf(Std_Prn(), "PQ"), 2);
  EXPECT_EQ(Prt_Err, 0);
  EXPECT_EQ(Sink(), "PQ");
}

TEST_F(Printer, TestPrintAnswers) {
  Init_Print(0);
  EXPECT_EQ(Test_Print(), 0);
  EXPECT_EQ(plat::Tones().size(), 0u) << "a ready printer: no prompt";

  plat::Set_Printer_Online(false);
  Prt_Err = 1;
  Keys({'N'});
  EXPECT_EQ(Test_Print(), 1);
  EXPECT_EQ(Prt_Err, 0);

  plat::Kbd_Put_Action([] { plat::Set_Printer_Online(true); });
  Keys({'y'});
  EXPECT_EQ(Test_Print(), 0);
}

TEST_F(Printer, WriteRouting) {
  Init_Print(0);
  plat::Set_Printer_Online(false);  // an escape sequence must not wait for it
  // Escape first: straight to the printer device, no busy test, no prompt.
  EXPECT_EQ(_write(4, "\x1B@\x1B" "E", 4), 4);
  EXPECT_EQ(Sink(), "\x1B@\x1B" "E");

  static std::string Console;
  plat::Set_Console_Sink([](const char* B, unsigned N) {
    Console.append(B, N);
    return static_cast<int>(N);
  });
  std::string Before = Page();
  EXPECT_EQ(_write(3, "usage\n", 6), 6);
  EXPECT_EQ(_write(1, "\x1B[0m", 4), 4);
  EXPECT_EQ(Console, "usage\n\x1B[0m");
  EXPECT_EQ(Page(), Before) << "neither reached the direct-video screen";

  Locate(0, 2);
  EXPECT_EQ(_write(1, "ok\x1B", 3), 3) << "an escape later in the buffer goes byte by byte";
  EXPECT_EQ(Text(0, 2, 3), "ok\x1B");
  EXPECT_EQ(plat::Printer_Bytes(), 4) << "standard output never touches the printer";
}

}  // namespace

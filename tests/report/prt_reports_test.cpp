// The printed reports byte for byte on the printer sink: the failure report
// with one and two fixtures, the program listing with its guard points, the
// short links, the pin-to-component list, the failures by location, the
// statistics summary, the trailer of every report, and a printer that goes
// off line in the middle of a report. The expected bytes are written from
// the reports' own formats and escape sequences.
#include "report/prt_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hw/ict_bus.h"
#include "model/program.h"
#include "platform/kbd_buffer.h"
#include "platform/printer_port.h"
#include "report/prt_fail.h"
#include "support/test_env.h"
#include "ui/printer.h"
#include "ui/ui_fixture.h"

namespace {

const std::string ESC4 = "\x1B" "4", ESC5 = "\x1B" "5";
const std::string OHM = "\xD5";  // the printer's ohm sign
// The date every test runs on, as the reports print it.
const std::string STAMP = "(12-22-2026 12:00)";

// Feed_No line feeds, at most twelve; a larger setting pads with blanks.
std::string Trailer(int N) { return N <= 12 ? std::string(N, '\n') : std::string(12, '\n') + std::string(N - 12, ' '); }

class Reports : public ui_test::Ui {
 protected:
  void SetUp() override {
    Ui::SetUp();
    std::snprintf(::Setup.Brd.Name, sizeof ::Setup.Brd.Name, "SMALL BOARD");
    ::Setup.Brd.Points = 24;
    ::Setup.Brd.Groups = 1;
    ::Setup.Sys.Feed_No = 0;
    ::Setup.Sys.Err_Limit = 20;
    Os_Err_Tbl[0] = Os_Err_Tbl[1] = -1;
    IO_Flag = 0;
    Fail = ERR_TYPE{};
    for (auto& G : Group_Fail) G = ERR_TYPE{};
  }
  void TearDown() override { Set_Fixture_Query(nullptr); }

  S_DATA* Add_Step(const char* Part, int Mode, int Pin1, int Pin2, int Loc = 1) {
    if (!Step_Head[Steps_]) Step_Head[Steps_] = Alloc_Step();
    S_DATA* S = Init_One_Step(Step_Head[Steps_++]);
    ::Setup.Brd.Steps = static_cast<uint16_t>(Steps_);
    std::snprintf(S->Part_No, sizeof S->Part_No, "%s", Part);
    S->Sts.Mode = static_cast<uint16_t>(Mode) & 31;
    S->Sts.Loc = static_cast<uint16_t>(Loc) & 63;
    S->Pin1 = static_cast<int16_t>(Pin1);
    S->Pin2 = static_cast<int16_t>(Pin2);
    return S;
  }
  // What the printer sink took while Fn ran (the printer on line, ready).
  static std::string Printed(const std::function<void()>& Fn) {
    std::remove("PRINTER.OUT");
    Init_Print(0);
    Fn();
    plat::Printer_Close();
    return tev_test::File_Exists("PRINTER.OUT") ? tev_test::Read_File("PRINTER.OUT") : "";
  }
  int Steps_ = 0;
};

// ---- the failure report ----

// One failed resistor R3 on pins 5-6 and the short group <5, 6>, as the
// failure listing prints them.
std::string Failure_Listing() {
  return ESC4 + ESC4 + "Short Points :\n" + "<5, 6>\n" + "6    : LOC: 1A  R3\n" + "5    : LOC: 1A  R3\n" + "\n" +
         "\n" + ESC5 + "Component Error\n\n" + ESC4 + "Part_No:R3      " + ESC5 + "  P0005-0006   Loc:1A \n" +
         "STD:1.000K" + OHM + "    MEA:1.500K" + OHM + "   Tol:High\n" + "\n" + "Total have 1  error(s)\n";
}

TEST_F(Reports, Failure_Report_With_One_And_Two_Fixtures) {
  struct Case {
    int Io_Flag, Fixture;
    const char* First_Line;
  } const Cases[] = {{0, 0, ""}, {0, 1, ""}, {1, 0, "Fixture:A\n"}, {1, 1, "Fixture:B\n"}};
  S_DATA* R3 = Add_Step("R3", 0, 5, 6, 1);
  R3->Std.Val = 1000.0f;
  R3->Mea.Val = 1500.0f;
  R3->Sts.Err = 1;
  Cmp_Err_Tbl[0] = R3;
  Cmp_Err_Tbl[1] = nullptr;
  const int16_t Os[] = {5, 6, 0, -1, -1};
  std::copy(std::begin(Os), std::end(Os), Os_Err_Tbl);
  Fail.Os = Fail.Cmp = 1;
  Group_Fail[0] = Fail;
  ::Setup.Sys.Feed_No = 2;
  static int Fixture;
  Set_Fixture_Query([] { return Fixture; });
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Io_Flag) + "/" + std::to_string(C.Fixture));
    IO_Flag = C.Io_Flag;
    Fixture = C.Fixture;
    int R = 0;
    const std::string P = Printed([&] { R = Prt_Fail(nullptr, 0); });
    EXPECT_EQ(R, 27);
    EXPECT_EQ(P, std::string(C.First_Line) + "Board:SMALL BOARD  " + STAMP + "\n" + "Group : 1\n" + Failure_Listing() +
                     Trailer(2));
    EXPECT_EQ(Conout, Std_Out()) << "the screen stream again";
  }
}

TEST_F(Reports, Failure_Report_Of_A_Later_Group_And_Of_A_Group_That_Passed) {
  S_DATA* R3 = Add_Step("R3", 0, 5, 6, 1);
  R3->Sts.Err = 2;
  Cmp_Err_Tbl[0] = R3;
  Cmp_Err_Tbl[1] = nullptr;
  ::Setup.Brd.Groups = 3;
  Group_Fail[2].Cmp = 1;
  Fail.Cmp = 1;
  EXPECT_EQ(Printed([] { EXPECT_EQ(Prt_Fail(nullptr, 1), 27); }), "") << "group 2 passed";
  const std::string P = Printed([] { Prt_Fail(nullptr, 2); });
  EXPECT_EQ(P.substr(0, P.find("Component")), "Board:SMALL BOARD  " + STAMP + "\nGroup : 3\n");
  EXPECT_NE(P.find("Tol:Low\n"), std::string::npos);
}

// ---- the program listing ----

TEST_F(Reports, Listing_With_Ten_Guard_Points) {
  S_DATA* R1 = Add_Step("R1", 0, 1, 2, 1);
  R1->Act.Val = R1->Std.Val = 1000.0f;
  R1->Tol_Hi = 10;
  R1->Tol_Low = 5;
  R1->Delay = 3;
  for (int G = 0; G < 10; ++G) R1->Guard[G] = static_cast<int16_t>(101 + G);
  S_DATA* C1 = Add_Step("C1", 2, 5, 6, 9);
  C1->Act.Val = C1->Std.Val = 1e-6f;
  C1->Mea.Val = 1.1e-6f;
  C1->Sts.Mask = 1;
  C1->Sts.Err = 1;
  C1->Guard[0] = 0;
  C1->Guard[1] = 7;  // after a first guard pin of 0 nothing is listed
  ::Setup.Sys.Feed_No = 3;
  // The step line: "%c%04d %-8s %s %s%-4d %-4d " then
  // "%s%s %s %-4d %-3d %-3d %c %c %-1d %c".
  const std::string Line1 = std::string(" 0001 R1       1.000K") + OHM + " 1A 1    2    " + "  R 1.000K" + OHM +
                            "       0 3    10  5       1 G";
  const std::string Line2 = "+0002 C1       1.000uF 2A 5    6      C 1.000uF 1.100uF 0    0   0   M   1  ";
  const std::string Want = "Board Name : SMALL BOARD\n\n" + std::string("\n") + Line1 +
                           "\n  Guard Point : 0101 0102 0103 0104 0105 0106 0107 0108 0109 0110 " + "\n" + Line2 +
                           Trailer(3);
  int R = 0;
  EXPECT_EQ(Printed([&] { R = Prt_All(nullptr, 6); }), Want);
  EXPECT_EQ(R, 27);
  EXPECT_EQ(Prt_Err, 0);
}

TEST_F(Reports, Listing_Stops_At_Esc_And_Still_Ends_With_The_Trailer) {
  for (int I = 0; I < 5; ++I) Add_Step(("R" + std::to_string(I + 1)).c_str(), 0, I + 1, I + 2);
  ::Setup.Sys.Feed_No = 1;
  plat::Kbd_Script({'x', K_ESC});  // polled after the first and the second step
  const std::string P = Printed([] { Prt_All(nullptr, 6); });
  EXPECT_NE(P.find("0002 R2"), std::string::npos);
  EXPECT_EQ(P.find("0003 R3"), std::string::npos);
  EXPECT_EQ(P.back(), '\n');
}

TEST_F(Reports, Listing_Of_A_Program_Without_Steps_Prints_Nothing) {
  ::Setup.Brd.Steps = 0;
  EXPECT_EQ(Printed([] { EXPECT_EQ(Prt_All(nullptr, 6), 27); }), "");
}

// ---- short links, pins to components ----

TEST_F(Reports, Short_Links) {
  const int16_t T[] = {3, 4, 0, 7, 8, 9, 0, -1};
  std::copy(std::begin(T), std::end(T), S_Table);
  ::Setup.Sys.Feed_No = 3;
  EXPECT_EQ(Printed([] { EXPECT_EQ(Prt_Link(nullptr, 1), 27); }),
            "Board Name : SMALL BOARD\n\n" + ESC4 + "Link 1: " + ESC5 + "P3, P4, \n" + ESC4 + "Link 2: " + ESC5 +
                "P7, P8, P9, \n" + "\nThere are 2 short link(s).\n" + Trailer(3));
  S_Table[0] = -1;
  EXPECT_EQ(Printed([] { EXPECT_EQ(Prt_Link(nullptr, 1), 27); }), "") << "no links, no report";
}

TEST_F(Reports, A_Point_Shared_By_Nine_Parts) {
  ::Setup.Brd.Points = 3;
  ::Setup.Sys.Feed_No = 5;  // this report has no trailer
  for (int I = 1; I <= 9; ++I) Add_Step(("R" + std::to_string(I)).c_str(), 0, I % 2 ? 2 : 3, I % 2 ? 3 : 2);
  Add_Step("LONGNAME", 0, 1, 3);
  const std::string Parts = "R1      , R2      , R3      , R4      , R5      , R6      , R7      , \n" +
                            std::string(9, ' ') + "R8      , R9      , ";
  EXPECT_EQ(Printed([] { EXPECT_EQ(Pin_To_Comp(nullptr, 3), 27); }),
            "\nPin1   : LONGNAME, " + std::string("\nPin2   : ") + Parts + "\nPin3   : " + Parts + "LONGNAME, ");
}

TEST_F(Reports, Pins_To_Components_Stop_At_Esc_After_The_Point) {
  ::Setup.Brd.Points = 5;
  for (int I = 1; I <= 4; ++I) Add_Step(("R" + std::to_string(I)).c_str(), 0, I, I + 1);
  plat::Kbd_Script({'x', K_ESC});  // read after points 1 and 2
  EXPECT_EQ(Printed([] { Pin_To_Comp(nullptr, 3); }), "\nPin1   : R1      , \nPin2   : R1      , R2      , ");
  EXPECT_EQ(plat::Kbd_Pending(), 0u);
}

// ---- failures by location, statistics summary ----

TEST_F(Reports, Failures_By_Location) {
  ::Setup.Sys.Feed_No = 0;
  const std::string Head = "Board Name : SMALL BOARD\n" + std::string("LC   Fail    %\n") + "------------------\n" + ESC4;
  // No failing step: the heading, the rule, no rows, totals of 0 and 0.
  Add_Step("R1", 0, 1, 2, 1);
  EXPECT_EQ(Printed([] { EXPECT_EQ(Prt_Statis_Loc(nullptr, 4), 27); }),
            Head + ESC5 + "\nTotal errors: 0    \nUndefined LC: 0    \n");

  Step_Head[0]->Hi_Err = 4;
  Add_Step("R2", 0, 1, 2, 1)->Low_Err = 1;   // 1A
  Add_Step("R3", 0, 1, 2, 12)->Hi_Err = 2;   // 2D
  Add_Step("R4", 0, 1, 2, 0)->Low_Err = 7;   // no location
  Add_Step("R5", 0, 1, 2, 20);               // no failures
  ::Setup.Sys.Feed_No = 3;
  // 4 failing steps: 1A 2 (50.0%), 2D 1 (25.0%), one undefined.
  EXPECT_EQ(Printed([] { Prt_Statis_Loc(nullptr, 4); }), Head + "1A      2   50.0\n" + "2D      1   25.0\n" + ESC5 +
                                                              "\nTotal errors: 4    \nUndefined LC: 1    \n" +
                                                              Trailer(3));
}

TEST_F(Reports, Statistics_Summary) {
  Board = STATIS{4 * 50, 4, 200, 6, 200, 10};  // Os_Test, Os_Fail, Cmp_Test, Cmp_Fail, Test, Fail
  Today = STATIS{};
  ::Setup.Sys.Feed_No = 3;
  EXPECT_EQ(Printed([] { EXPECT_EQ(Report(nullptr, 5), 27); }),
            "Board Name : SMALL BOARD\n\n" + ESC4 + "Board Statistic\n" + "Total :    10/200   (  5.00%)\n" +
                "O/S   :     4/200   (  2.00%)\n" + "Comp  :     6/200   (  3.00%)\n" + "\n" + "Today Statistic " +
                STAMP + "\n" + "Total :     0/0     (  0.00%)\n" + "O/S   :     0/0     (  0.00%)\n" +
                "Comp  :     0/0     (  0.00%)\n" + "\n\n" + ESC5 + Trailer(3));
}

// ---- the trailer of every report ----

TEST_F(Reports, Every_Report_Ends_With_Feed_No_Line_Feeds) {
  Add_Step("R1", 0, 1, 2, 1)->Hi_Err = 1;
  const int16_t T[] = {3, 4, 0, -1};
  std::copy(std::begin(T), std::end(T), S_Table);
  Cmp_Err_Tbl[0] = Step_Head[0];
  Cmp_Err_Tbl[1] = nullptr;
  Group_Fail[0].Cmp = Fail.Cmp = 1;
  const struct {
    const char* Name;
    int (*Run)(MENU*, int);
  } Reports_[] = {{"Prt_Fail", Prt_Fail}, {"Prt_All", Prt_All}, {"Prt_Link", Prt_Link},
                  {"Prt_Statis_Loc", Prt_Statis_Loc}, {"Report", Report}};
  for (const auto& Rep : Reports_) {
    ::Setup.Sys.Feed_No = 0;
    const std::string Body = Printed([&] { Rep.Run(nullptr, 0); });
    ASSERT_FALSE(Body.empty()) << Rep.Name;
    for (int N : {3, 15}) {
      SCOPED_TRACE(std::string(Rep.Name) + " Feed_No " + std::to_string(N));
      ::Setup.Sys.Feed_No = static_cast<int16_t>(N);
      EXPECT_EQ(Printed([&] { Rep.Run(nullptr, 0); }), Body + Trailer(N));
    }
  }
}

// ---- the printer going off line ----

// The first Strobed bytes of Full that go through the port (the escape
// sequences go to the printer device and are not counted).
std::string Up_To_Strobed(const std::string& Full, int Strobed) {
  std::string Out;
  for (size_t I = 0; I < Full.size(); ++I) {
    if (Full[I] == '\x1B' && I + 1 < Full.size()) {
      Out += Full.substr(I, 2);
      ++I;
      continue;
    }
    if (Strobed-- == 0) break;
    Out += Full[I];
  }
  return Out;
}

TEST_F(Reports, A_Printer_Going_Off_Line_Stops_The_Report) {
  S_DATA* R3 = Add_Step("R3", 0, 5, 6, 1);
  R3->Std.Val = 1000.0f;
  R3->Mea.Val = 1500.0f;
  R3->Sts.Err = 1;
  Cmp_Err_Tbl[0] = R3;
  Cmp_Err_Tbl[1] = nullptr;
  const int16_t Os[] = {5, 6, 0, -1, -1};
  std::copy(std::begin(Os), std::end(Os), Os_Err_Tbl);
  Fail.Os = Fail.Cmp = 1;
  Group_Fail[0] = Fail;
  ::Setup.Sys.Feed_No = 4;
  const std::string Full = "Board:SMALL BOARD  " + STAMP + "\n" + "Group : 1\n" + Failure_Listing() + Trailer(4);
  // Paper out in the heading, in the open/short section (before its
  // italics-off code), in the component section, and in the trailer.
  // Five escape sequences of two bytes go past the port.
  for (int Paper : {10, 50, 120, static_cast<int>(Full.size()) - 10 - 2}) {
    SCOPED_TRACE(Paper);
    plat::Kbd_Script({'N'});  // the one retry question: no
    const std::string P = Printed([&] {
      plat::Set_Printer_Paper(Paper);
      EXPECT_EQ(Prt_Fail(nullptr, 0), 27);
    });
    EXPECT_EQ(P, Up_To_Strobed(Full, Paper));
    EXPECT_EQ(Prt_Err, 1);
    EXPECT_EQ(plat::Kbd_Pending(), 0u);
    EXPECT_EQ(Conout, Std_Out());
    plat::Set_Printer_Online(true);
    plat::Set_Printer_Paper(-1);
  }

  // The listing stops at once too, and clears the error at its end.
  Add_Step("R4", 0, 7, 8, 2);
  Add_Step("R5", 0, 9, 10, 3);
  plat::Kbd_Script({'N'});
  const std::string P = Printed([] {
    plat::Set_Printer_Paper(40);
    Prt_All(nullptr, 6);
  });
  EXPECT_EQ(P.size(), 40u);
  EXPECT_EQ(Prt_Err, 0);
  EXPECT_EQ(plat::Kbd_Pending(), 0u);
  plat::Set_Printer_Online(true);
  plat::Set_Printer_Paper(-1);
}

TEST_F(Reports, A_Printer_That_Is_Not_Ready_Prints_Nothing) {
  Add_Step("R1", 0, 1, 2, 1)->Hi_Err = 1;
  const int16_t T[] = {3, 4, 0, -1};
  std::copy(std::begin(T), std::end(T), S_Table);
  Cmp_Err_Tbl[0] = Step_Head[0];
  Cmp_Err_Tbl[1] = nullptr;
  Group_Fail[0].Cmp = Fail.Cmp = 1;
  for (auto Run : {Prt_Fail, Prt_All, Prt_Link, Pin_To_Comp, Prt_Statis_Loc, Report}) {
    plat::Kbd_Script({'N'});
    const std::string P = Printed([&] {
      plat::Set_Printer_Online(false);
      EXPECT_EQ(Run(nullptr, 0), 27);
    });
    EXPECT_EQ(P, "");
    EXPECT_EQ(plat::Kbd_Pending(), 0u);
    plat::Set_Printer_Online(true);
  }
}

}  // namespace

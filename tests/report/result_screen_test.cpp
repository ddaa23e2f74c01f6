// The result screen: the banner with lamps and the choice of view, the
// failure listing on the screen and on the printer stream, the component
// pages and the location map with its layers.
#include "report/result_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hw/ict_bus.h"
#include "model/program.h"
#include "model/step_file.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/printer_port.h"
#include "report/frames.h"
#include "sim/tester.h"
#include "support/test_env.h"
#include "ui/printer.h"
#include "ui/ui_fixture.h"

namespace {

// Frames of the text file as the tests draw them: banners of six lines (only
// five are shown), the 5 x 8 and 2 x 3 location grids with blank cells.
std::vector<std::string> Grid_Lines(int Rows, int Cols, int Cell_W, int Cell_H) {
  std::vector<std::string> L;
  std::string Rule = "+", Blank = "|";
  for (int C = 0; C < Cols; ++C) {
    Rule += std::string(Cell_W, '-') + "+";
    Blank += std::string(Cell_W, ' ') + "|";
  }
  L.push_back(Rule);
  for (int R = 0; R < Rows; ++R) {
    for (int I = 0; I < Cell_H; ++I) L.push_back(Blank);
    L.push_back(Rule);
  }
  return L;
}

const char* const* Fake_Frame(int N) {
  static const char* const Pass[] = {"PASS-0", "PASS-1", "PASS-2", "PASS-3", "PASS-4", "PASS-5", nullptr};
  static const char* const Fail[] = {"FAIL-0", "FAIL-1", "FAIL-2", "FAIL-3", "FAIL-4", "FAIL-5", nullptr};
  static const char* const Abort[] = {"ABRT-0", "ABRT-1", "ABRT-2", "ABRT-3", "ABRT-4", "ABRT-5", nullptr};
  static const std::vector<std::string> Big = Grid_Lines(5, 8, 8, 2), Small = Grid_Lines(2, 3, 17, 5);
  static std::vector<const char*> Big_P, Small_P;
  if (Big_P.empty()) {
    for (const auto& S : Big) Big_P.push_back(S.c_str());
    Big_P.push_back(nullptr);
    for (const auto& S : Small) Small_P.push_back(S.c_str());
    Small_P.push_back(nullptr);
  }
  switch (N) {
    case 2:
      return Pass;
    case 3:
      return Fail;
    case 4:
      return Abort;
    case 5:
      return Big_P.data();
    case 6:
      return Small_P.data();
    default:
      return nullptr;
  }
}

// Looks at the screen each time the view reads an event (a script step before each key).
std::function<std::string()> Probe;
std::vector<std::string> Seen;
void Look() { Seen.push_back(Probe ? Probe() : ""); }

// A view that waits for an event that never comes fails the test instead of
// spinning: the keyboard poll gives up after many empty polls in a row.
int Empty_Polls = 0;
void Guard_Poll(bool) {
  if (plat::Kbd_Pending() > 0) {
    Empty_Polls = 0;
    return;
  }
  if (++Empty_Polls > 20000) throw std::runtime_error("the view waits for an event that never comes");
}

class Result_Screen : public ui_test::Ui {
 protected:
  void SetUp() override {
    Ui::SetUp();
    plat::Set_Kbd_Poll(&Guard_Poll);
    Empty_Polls = 0;
    Set_Frame_Lookup(&Fake_Frame);
    Seen.clear();
    Probe = nullptr;
    ::Setup.Brd.Points = 1024;
    ::Setup.Brd.Groups = 1;
    ::Setup.Sys.Sound = 0;
    Os_Err_Tbl[0] = Os_Err_Tbl[1] = -1;
    Clear_Scr(0, 0, 79, 24, 0x0700);
  }
  void TearDown() override { Probe = nullptr; }

  // A step of the program, in program order.
  // Back to the one blank step, no failed step.
  void Clear_Steps() {
    for (int I = 1; I < STEP_HEAD_SIZE && Step_Head[I]; ++I) {
      Free_Step(Step_Head[I]);
      Step_Head[I] = nullptr;
    }
    Cmp_Err_Tbl[0] = nullptr;
    Steps_ = 0;
  }
  S_DATA* Add_Step(const char* Part, int Mode, int Pin1, int Pin2, int Loc, int Guard = 0) {
    if (!Step_Head[Steps_]) Step_Head[Steps_] = Alloc_Step();
    S_DATA* S = Step_Head[Steps_];
    ++Steps_;
    ::Setup.Brd.Steps = static_cast<uint16_t>(Steps_);
    Init_One_Step(S);
    std::memset(S->Part_No, 0, sizeof S->Part_No);
    std::memcpy(S->Part_No, Part, std::min(std::strlen(Part), sizeof S->Part_No - 1));
    S->Sts.Mode = static_cast<uint16_t>(Mode) & 31;
    S->Sts.Loc = static_cast<uint16_t>(Loc) & 63;
    S->Pin1 = static_cast<int16_t>(Pin1);
    S->Pin2 = static_cast<int16_t>(Pin2);
    S->Guard[0] = static_cast<int16_t>(Guard);
    return S;
  }
  // Failed steps named P0, P1, ... at the given location codes.
  void Failed_At(const std::vector<int>& Locs, int Mode = 0) {
    int N = 0;
    for (int L : Locs) {
      char Name[12];
      std::snprintf(Name, sizeof Name, "P%d", Steps_);
      S_DATA* S = Add_Step(Name, Mode, 2 * Steps_ + 1, 2 * Steps_ + 2, L);
      S->Sts.Err = 1;
      Cmp_Err_Tbl[N++] = S;
    }
    Cmp_Err_Tbl[N] = nullptr;
  }
  static void Os_Table(const std::vector<int>& T) {
    ASSERT_LE(T.size(), static_cast<size_t>(OS_ERR_TBL_SIZE));
    for (size_t I = 0; I < T.size(); ++I) Os_Err_Tbl[I] = static_cast<int16_t>(T[I]);
  }
  // Each key preceded by a look at the screen.
  static void Looking_Keys(const std::vector<int>& K) {
    for (int Key : K) {
      plat::Kbd_Put_Action(&Look);
      plat::Kbd_Put_Code(Key);
    }
  }
  static bool Screen_Has(const std::string& S) {
    for (int R = 0; R < 25; ++R)
      if (Text(0, R, 80).find(S) != std::string::npos) return true;
    return false;
  }
  // What the printer stream received while Fn ran.
  static std::string Printed(const std::function<void()>& Fn) {
    std::remove("PRINTER.OUT");
    Init_Print(0);
    FILE* const Saved = Conout;
    Conout = Std_Prn();
    Fn();
    Conout = Saved;
    plat::Printer_Close();
    return tev_test::Read_File("PRINTER.OUT");
  }

  int Steps_ = 0;
};

// ---- the banner, the lamps and the choice of what follows ----

TEST_F(Result_Screen, Banner_Lamp_And_Then_The_View_Or_The_Backup) {
  struct Case {
    int Os, Cmp, Abort, Show;
    const char* Banner;
    int Color, Lamp;
    bool Listing, Backup;
  } const Cases[] = {
      {0, 0, 0, 0, "PASS-", 0x1A, 0x14, false, true},
      {0, 0, 0, 1, "PASS-", 0x1A, 0x14, false, false},  // the view is asked for, and has nothing to show
      {1, 0, 0, 1, "FAIL-", 0x1C, 0x11, true, false},
      {0, 1, 0, 0, "FAIL-", 0x1C, 0x11, false, true},
      {1, 1, 1, 1, "ABRT-", 0x1C, 0x11, false, true},  // aborted: no view
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Banner) + " show " + std::to_string(C.Show));
    sim::Tester T;
    T.Install();
    ASSERT_EQ(Exist_IO_Card(-1), 1);
    Clear_Scr(0, 0, 79, 24, 0x0700);
    std::strcpy(::Setup.Sys.Filename, "WORK.ICT");
    ::Setup.Sys.Backup = 1;
    Start_Time = plat::Now() - 120;  // a backup is due
    ::Setup.Sys.Show = static_cast<int16_t>(C.Show);
    Fail = ERR_TYPE{};
    Fail.Os = C.Os & 1;
    Fail.Cmp = C.Cmp & 1;
    Fail.Abort = C.Abort & 1;
    Group_Fail[0] = Fail;
    if (C.Os) Os_Table({3, 4, 0, -1, -1});
    if (C.Listing) plat::Kbd_Put_Code(K_ESC);
    const int R = Disp_Result(4, 4);
    EXPECT_EQ(R, C.Listing ? K_ESC : 0);
    for (int I = 0; I < 5; ++I) EXPECT_EQ(Text(4, 4 + I, 6), C.Banner + std::to_string(I));
    EXPECT_EQ(Text(4, 9, 6), "      ") << "five lines only";
    EXPECT_EQ(At(4, 4), C.Color);
    EXPECT_EQ(T.Panel(0).Lamps(), C.Lamp);
    EXPECT_EQ(Screen_Has("Short Points :"), C.Listing);
    EXPECT_EQ(tev_test::File_Exists("WORK.$$$"), C.Backup);
    EXPECT_EQ(Start_Time == plat::Now(), C.Backup);
    std::remove("WORK.$$$");
    T.Uninstall();
  }
}

TEST_F(Result_Screen, The_Lamps_Of_The_Second_Station) {
  sim::Tester_Config Cfg;
  Cfg.Second_Io = true;
  sim::Tester T(Cfg);
  T.Install();
  ASSERT_EQ(Exist_IO_Card(-1), 1);
  const uint8_t First = T.Panel(0).Lamps();
  IO_2nd = 1;  // the second card is the one addressed
  ASSERT_EQ(Exist_IO_Card_2nd(-1), 1);
  Fail = ERR_TYPE{};
  Fail.Cmp = 1;
  EXPECT_EQ(Disp_Result(4, 4), 0);
  EXPECT_EQ(T.Panel(1).Lamps(), 0x11);
  EXPECT_EQ(T.Panel(0).Lamps(), First) << "the first station keeps its lamps";
  Fail = ERR_TYPE{};
  EXPECT_EQ(Disp_Result(4, 4), 0);
  EXPECT_EQ(T.Panel(1).Lamps(), 0x14);
  IO_2nd = 0;
  T.Uninstall();
}

// ---- the choice of view and F5 ----

TEST_F(Result_Screen, F5_Alternates_Between_The_Listing_And_The_Map) {
  // 'L' the failure listing, 'M' the location map, as each key is read.
  Probe = [] {
    if (Text(3, 20, 13) == "Total errors:") return std::string("M");
    if (Text(7, 4, 15) == "Component Error" || Text(50, 5, 14) == "Short Points :") return std::string("L");
    return std::string("?");
  };
  struct Call {
    int Type;
    std::vector<int> Keys;
    std::string Views;
    int Result;
  };
  struct Case {
    const char* Name;
    int Show, Os, Cmp;
    std::vector<Call> Calls;
  } const Cases[] = {
      {"both failures, LOC_COMP",
       2,
       1,
       1,
       {{0, {K_F5}, "L", K_F5},
        {1, {K_F5, K_ESC}, "ML", K_ESC},  // the map closed by F5 opens the listing at once
        {1, {K_ESC}, "M", K_ESC},
        {1, {K_F1}, "L", K_F1}}},
      {"components only, LOC_COMP", 2, 0, 1, {{0, {K_F7}, "M", K_ESC}, {1, {K_ESC}, "L", K_ESC}}},
      {"components only, O/S_COMP", 1, 0, 1, {{0, {K_ESC}, "L", K_ESC}, {1, {K_F5, K_ESC}, "ML", K_ESC}}},
      {"open/short only", 2, 1, 0, {{0, {K_ESC}, "L", K_ESC}, {1, {K_F5}, "L", K_F5}}},
      {"no failure view", 0, 1, 1, {{0, {}, "", 0}, {1, {}, "", 0}}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Clear_Steps();
    ::Setup.Sys.Show = static_cast<int16_t>(C.Show);
    Fail = ERR_TYPE{};
    Fail.Os = C.Os & 1;
    Fail.Cmp = C.Cmp & 1;
    Group_Fail[0] = Fail;
    if (C.Os) Os_Table({3, 4, 0, -1, -1});
    else Os_Table({-1, -1});
    if (C.Cmp) Failed_At({1});
    for (const auto& K : C.Calls) {
      Seen.clear();
      Clear_Scr(0, 0, 79, 24, 0x0700);
      std::vector<int> Keys = K.Keys;
      // F7 on the map prints the failure report and the map stays.
      if (!Keys.empty() && Keys[0] == K_F7) Keys.push_back(K_ESC);
      Looking_Keys(Keys);
      EXPECT_EQ(Show_Err(K.Type), K.Result);
      std::string Views;
      for (const auto& V : Seen) Views += V;
      if (Keys.size() > K.Keys.size()) Views.pop_back();
      EXPECT_EQ(Views, K.Views) << "call of type " << K.Type;
      EXPECT_EQ(plat::Kbd_Pending(), 0u);
    }
  }
}

TEST_F(Result_Screen, Nothing_Shown_Unless_The_Last_Group_Failed) {
  ::Setup.Sys.Show = 1;
  ::Setup.Brd.Groups = 3;
  Fail = ERR_TYPE{};
  Fail.Cmp = 1;
  Group_Fail[0].Cmp = 1;  // an earlier group failed, the last passed
  Failed_At({1});
  EXPECT_EQ(Show_Err(0), 0);
  Group_Fail[2].Cmp = 1;
  plat::Kbd_Put_Code(K_ESC);
  EXPECT_EQ(Show_Err(0), K_ESC);
}

// ---- the open/short section ----

TEST_F(Result_Screen, A_Long_Group_Wraps_Within_The_Window) {
  struct Case {
    std::vector<int> Pins;
    std::vector<std::string> Lines;  // from row 5, column 50
  } const Cases[] = {
      {{100, 101, 102, 103, 104}, {"<100, 101, 102, 103, 104>"}},
      {{100, 101, 102, 103, 104, 105}, {"<100, 101, 102, 103, 104", ", 105>"}},
      {{100, 101, 102, 103, 1004}, {"<100, 101, 102, 103, 1004", ">"}},  // 25 long: the ">" goes down
      {{7}, {"<7>"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Lines[0]);
    Clear_Scr(0, 0, 79, 24, 0x0700);
    std::vector<int> T = C.Pins;
    T.push_back(0);
    T.push_back(-1);
    Os_Table(T);
    int Col = 50, Row = 4;
    EXPECT_EQ(Prt_Pin_Err(&Col, &Row, Os_Err_Tbl, 48, 77, 21), static_cast<int>(C.Pins.size()) + 1);
    for (size_t I = 0; I < C.Lines.size(); ++I) {
      EXPECT_EQ(Text(50, 5 + static_cast<int>(I), 27), C.Lines[I] + std::string(27 - C.Lines[I].size(), ' '));
    }
    // Then one line per pin, the last pin first, and a blank line.
    const int First_Pin_Row = 5 + static_cast<int>(C.Lines.size());
    EXPECT_EQ(Text(50, First_Pin_Row, 7), std::to_string(C.Pins.back()) +
                                              std::string(4 - std::to_string(C.Pins.back()).size(), ' ') + " : ");
    EXPECT_EQ(Row, First_Pin_Row + static_cast<int>(C.Pins.size()));
  }
}

TEST_F(Result_Screen, More_Short_Groups_Than_Fit) {
  Add_Step("R1", 0, 1, 2, 1);
  ::Setup.Sys.Show = 1;
  Fail = ERR_TYPE{};
  Fail.Os = 1;
  Group_Fail[0] = Fail;
  // Six short groups, then the open section.
  const std::vector<int> T = {1, 2, 0, 3, 4, 0, 5, 6, 0, 7, 8, 0, 9, 10, 0, 11, 12, 0, -1, 20, 21, 0, -1};
  Os_Table(T);

  // The screen: what fits above row 21, four groups of three rows and a blank.
  plat::Kbd_Put_Code(K_ESC);
  EXPECT_EQ(Show_Os_Err(), K_ESC);
  EXPECT_EQ(Text(50, 5, 14), "Short Points :");
  EXPECT_EQ(Text(50, 6, 7), "<1, 2> ");
  EXPECT_EQ(Text(50, 7, 18), "2    : LOC: 1A  R1");
  EXPECT_EQ(Text(50, 8, 18), "1    : LOC: 1A  R1");
  EXPECT_EQ(Text(50, 10, 6), "<3, 4>");
  EXPECT_EQ(Text(50, 11, 7), "4    : ");
  EXPECT_EQ(Text(50, 11, 20), "4    :              ") << "a pin no step uses shows its number only";
  EXPECT_EQ(Text(50, 18, 6), "<7, 8>");
  EXPECT_EQ(Text(50, 20, 7), "7    : ");
  EXPECT_FALSE(Screen_Has("<9, 10>"));
  EXPECT_FALSE(Screen_Has("Open Points"));
  EXPECT_EQ(At(50, 21), 0x1F) << "the window's border row";
  EXPECT_NE(Ch(48, 21), ' ');

  // The count covers the whole section, so the open section is found after it.
  int Col = 50, Row = 4;
  Clear_Scr(0, 0, 79, 24, 0x0700);
  EXPECT_EQ(Prt_Pin_Err(&Col, &Row, Os_Err_Tbl, 48, 77, 21), 18);
  EXPECT_EQ(Os_Err_Tbl[18], -1);

  // The printer takes every group and the open section.
  const std::string P = Printed([] { EXPECT_EQ(Show_Os_Err(), 0); });
  for (const char* G : {"<1, 2>\n", "<3, 4>\n", "<5, 6>\n", "<7, 8>\n", "<9, 10>\n", "<11, 12>\n", "<20, 21>\n"})
    EXPECT_NE(P.find(G), std::string::npos) << G;
  ASSERT_NE(P.find("Open Points :\n"), std::string::npos);
  EXPECT_LT(P.find("<11, 12>"), P.find("Open Points :"));
  EXPECT_LT(P.find("Open Points :"), P.find("<20, 21>"));
  EXPECT_NE(P.find("21   : \n20   : \n"), std::string::npos);
}

TEST_F(Result_Screen, The_Printed_Open_Short_Section_Byte_By_Byte) {
  Add_Step("D1", 3, 5, 6, 1);
  Add_Step("R3", 0, 12, 13, 10);
  Fail = ERR_TYPE{};
  Fail.Os = 1;
  Os_Table({5, 6, 0, -1, 9, 12, 0, -1});
  const std::string Want =
      "\x1B"
      "4\x1B"
      "4Short Points :\n"
      "<5, 6>\n"
      "6    : LOC: 1A  D1-N\n"
      "5    : LOC: 1A  D1-P\n"
      "\n"
      "\n"
      "Open Points :\n"
      "<9, 12>\n"
      "12   : LOC: 2B  R3\n"
      "9    : \n"
      "\n"
      "\x1B"
      "5";
  EXPECT_EQ(Printed([] { EXPECT_EQ(Show_Os_Err(), 0); }), Want);
  // An empty short section: only the open section, with its line feed before.
  Os_Table({-1, 9, 0, -1});
  EXPECT_EQ(Printed([] { EXPECT_EQ(Show_Os_Err(), 0); }), "\x1B" "4\nOpen Points :\n<9>\n9    : \n\n\x1B" "5");
}

TEST_F(Result_Screen, Pin_Owners_With_Their_Roles) {
  struct Case {
    int Mode, Pin;  // the step has pins 5 (first) and 6 (second), first guard pin 7
    const char* Want;
  } const Cases[] = {
      {3, 5, "X1-P"},  {3, 6, "X1-N"},  {24, 5, "X1-P"}, {24, 6, "X1-N"}, {4, 5, "X1-N"},
      {4, 6, "X1-P"},  {5, 5, "X1-C"},  {5, 6, "X1-E"},  {5, 7, "X1-B"},  {23, 5, "X1-C"},
      {23, 6, "X1-E"}, {23, 7, ""},     {0, 5, "X1"},    {2, 6, "X1"},    {6, 7, ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Mode) + " pin " + std::to_string(C.Pin));
    Clear_Steps();
    Add_Step("X1", C.Mode, 5, 6, 3, 7);
    Add_Step("LATER", 0, C.Pin, 99, 4);  // only the first step that uses the pin is named
    Clear_Scr(0, 0, 79, 24, 0x0700);
    const int16_t Group[] = {static_cast<int16_t>(C.Pin)};
    int Col = 50, Row = 4;
    Pin_Map_Comp(&Col, &Row, Group, 21, 1);
    const std::string Pin = std::to_string(C.Pin);
    const std::string Owner = *C.Want ? std::string("LOC: 1C  ") + C.Want : std::string("LOC: 1D  LATER");
    EXPECT_EQ(Text(50, 5, 25), Pin + std::string(4 - Pin.size(), ' ') + " : " + Owner +
                                   std::string(25 - 7 - Owner.size(), ' '));
    EXPECT_EQ(Row, 6) << "the pin's row and the blank row after the group";
  }
}

TEST_F(Result_Screen, Pin_Lines_At_The_Row_Limit_Are_Not_Shown) {
  const int16_t Group[] = {1, 2, 3};
  int Col = 50, Row = 4;
  Pin_Map_Comp(&Col, &Row, Group + 2, 7, 3);
  EXPECT_EQ(Text(50, 5, 7), "3    : ");
  EXPECT_EQ(Text(50, 6, 7), "2    : ");
  EXPECT_EQ(Text(50, 7, 7), "       ");
  EXPECT_EQ(Row, 8);
}

// ---- the component section ----

TEST_F(Result_Screen, Component_Entries) {
  S_DATA* R = Add_Step("R12", 0, 3, 4, 1);
  R->Std.Val = 4700;
  R->Mea.Val = 5200;
  R->Sts.Err = 1;
  S_DATA* C = Add_Step("C7", 2, 1023, 1, 50);  // an invalid location code
  C->Std.Val = 1e-7f;
  C->Mea.Val = 2e-8f;
  C->Stray_Val = 5e-12f;
  C->Sts.Err = 2;
  Cmp_Err_Tbl[0] = R;
  Cmp_Err_Tbl[1] = C;
  Cmp_Err_Tbl[2] = nullptr;
  plat::Kbd_Put_Code('x');  // any other event: the same page again
  plat::Kbd_Put_Code(K_ESC);
  EXPECT_EQ(Prt_Cmp_Err(), K_ESC);
  EXPECT_EQ(Text(7, 4, 15), "Component Error");
  EXPECT_EQ(Text(7, 5, 38), "Part_No:R12       P0003-0004   Loc:1A ");
  EXPECT_EQ(Text(7, 6, 37), "STD:4.700K\xEA    MEA:5.200K\xEA   Tol:High");
  EXPECT_EQ(Text(7, 8, 38), "Part_No:C7        P1023-0001   Loc:   ");
  EXPECT_EQ(Text(7, 9, 36), "STD:100.0nF    MEA:20.00nF   Tol:Low");
  EXPECT_EQ(Text(7, 10, 15), "Stray C:5.000pF");
  EXPECT_EQ(Text(7, 20, 24), "Total have 2  error(s)  ");
  EXPECT_EQ(At(7, 5), 0x1F);
  EXPECT_EQ(At(4, 3), 0x1F);
  EXPECT_NE(Ch(4, 3), ' ') << "bordered";

  // On the printer: the part number in italics, the printer's ohm sign, no wait.
  ::Setup.Sys.Err_Limit = 1;
  const std::string P = Printed([] { EXPECT_EQ(Prt_Cmp_Err(), 0); });
  EXPECT_EQ(P,
            "Component Error\n\n"
            "\x1B"
            "4Part_No:R12     \x1B"
            "5  P0003-0004   Loc:1A \n"
            "STD:4.700K\xD5    MEA:5.200K\xD5   Tol:High\n\n"
            "Total have 2  error(s)\n");
}

TEST_F(Result_Screen, Component_Pages) {
  // The first part number of the page as each key is read.
  Probe = [] { return Text(15, 5, 3); };
  struct Case {
    int Entries, Mode;
    std::vector<int> Keys;
    std::vector<std::string> Pages;
  } const Cases[] = {
      {3, 0, {K_END, K_PGUP, K_PGDN, K_HOME, K_ESC}, {"P0 ", "P0 ", "P0 ", "P0 ", "P0 "}},
      {12,
       0,
       {K_PGDN, K_PGDN, K_PGDN, K_PGUP, K_END, K_HOME, K_UP, K_F7},
       {"P0 ", "P4 ", "P8 ", "P8 ", "P4 ", "P7 ", "P0 ", "P0 "}},
      // Capacitors take four rows: four to a page.
      {6, 2, {K_PGDN, K_PGDN, K_F1}, {"P0 ", "P3 ", "P3 "}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Entries);
    Clear_Steps();
    std::vector<int> Locs(static_cast<size_t>(C.Entries), 1);
    Failed_At(Locs, C.Mode);
    Seen.clear();
    Looking_Keys(C.Keys);
    EXPECT_EQ(Prt_Cmp_Err(), C.Keys.back());
    EXPECT_EQ(Seen, C.Pages);
  }
  // No failed step: nothing written and no wait.
  Cmp_Err_Tbl[0] = nullptr;
  Clear_Scr(0, 0, 79, 24, 0x0700);
  EXPECT_EQ(Prt_Cmp_Err(), 0);
  EXPECT_FALSE(Screen_Has("Component Error"));
}

TEST_F(Result_Screen, A_Page_Holds_Five_Entries) {
  Failed_At({1, 1, 1, 1, 1, 1, 1});
  plat::Kbd_Put_Code(K_ESC);
  Prt_Cmp_Err();
  EXPECT_EQ(Text(7, 17, 11), "Part_No:P4 ");
  EXPECT_EQ(Text(7, 20, 24), "Total have 7  error(s)  ");
  EXPECT_FALSE(Screen_Has("P5 "));
}

// ---- the location map ----

TEST_F(Result_Screen, Location_Map_Layers) {
  // Five failed steps in cell 1A, one in 2D (code 12), one without a valid location.
  Failed_At({1, 1, 12, 1, 0, 1, 1});
  // P0 P1 P3 P5 P6 are the five of cell 1A: layer 1 P0/P1, layer 2 P3/P5, layer 3 P6.
  Probe = [] {
    return Text(55, 20, 4) + "|" + Text(5, 5, 8) + "|" + Text(5, 6, 8) + "|" + Text(32, 8, 8);
  };
  Looking_Keys({K_PGUP, K_END, K_PGDN, K_PGUP, 'x', K_HOME, K_ESC});
  EXPECT_EQ(Show_Cmp_Err(), K_ESC);
  const std::vector<std::string> Want = {
      "1   |P0      |P1      |P2      ",  // first layer
      "1   |P0      |P1      |P2      ",  // PgUp stays on it
      "3   |P6      |        |        ",  // End: the third layer, only the fifth
      "3   |P6      |        |        ",  // PgDn stays on the last
      "2   |P3      |P5      |        ",
      "2   |P3      |P5      |        ",  // another event draws the layer again
      "1   |P0      |P1      |P2      ",
  };
  EXPECT_EQ(Seen, Want);
  EXPECT_EQ(Text(3, 20, 13), "             ") << "Esc clears the map";
  EXPECT_EQ(At(3, 20), 0x1F);
}

TEST_F(Result_Screen, Location_Map_Totals_Labels_And_Print) {
  Failed_At({1, 0, 45, 12});  // two codes that are not on the board
  Probe = [] { return Text(3, 20, 56); };
  Looking_Keys({K_F7, K_F5});
  Group_Fail[0].Cmp = 1;
  std::remove("PRINTER.OUT");
  Init_Print(0);
  EXPECT_EQ(Show_Cmp_Err(), K_F5);
  plat::Printer_Close();
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0], "Total errors:4     Total layers:1     Current Layer:1   ");
  EXPECT_EQ(Seen[1], Seen[0]) << "F7 prints and the map stays";
  // F7 printed the failure report of the first group.
  const std::string P = tev_test::Read_File("PRINTER.OUT");
  EXPECT_NE(P.find("\nGroup : 1\n"), std::string::npos) << P;
  EXPECT_NE(P.find("Total have 4  error(s)\n"), std::string::npos) << P;
  EXPECT_EQ(Conout, Std_Out());
}

TEST_F(Result_Screen, Location_Grids_And_Their_Labels) {
  struct Label {
    int Col, Row;
    char Ch;
  };
  struct Case {
    int Loc_No;
    std::vector<Label> Labels;
    std::vector<Label> Empty;  // no label here
  } const Cases[] = {
      {0,
       {{2, 5, '1'}, {2, 8, '2'}, {2, 17, '5'}, {8, 3, 'A'}, {17, 3, 'B'}, {71, 3, 'H'}},
       {{2, 20, ' '}, {80 - 1, 3, ' '}}},
      {1, {{2, 5, '1'}, {2, 11, '2'}, {8, 3, 'A'}, {26, 3, 'B'}, {44, 3, 'C'}}, {{2, 8, ' '}, {17, 3, ' '}, {62, 3, ' '}}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Loc_No);
    ::Setup.Brd.Loc_No = static_cast<int16_t>(C.Loc_No);
    Clear_Scr(0, 0, 79, 24, 0x1F00);
    Disp_Loc_Frame(4, 4);
    EXPECT_EQ(Ch(4, 4), '+');
    EXPECT_EQ(At(4, 4), 0x1F) << "characters only";
    for (const auto& L : C.Labels) EXPECT_EQ(Ch(L.Col, L.Row), L.Ch) << L.Col << "," << L.Row;
    for (const auto& L : C.Empty) EXPECT_EQ(Ch(L.Col, L.Row), ' ') << L.Col << "," << L.Row;
  }
}

TEST_F(Result_Screen, The_Two_By_Three_Grid) {
  ::Setup.Brd.Loc_No = 1;
  // Nine in cell 2A (code 9), one in 1C (code 3), one at code 12 (not on a 2 x 3 board).
  Failed_At({9, 9, 9, 9, 9, 3, 9, 9, 9, 12, 9});
  Probe = [] {
    std::string S = Text(55, 20, 2);
    const int Cells[][2] = {{5, 11}, {14, 11}, {5, 12}, {14, 12}, {5, 13}, {14, 13}, {5, 14}, {14, 14}, {41, 5}};
    for (const auto& C : Cells) S += "|" + Text(C[0], C[1], 3);
    return S;
  };
  Looking_Keys({K_PGDN, K_ESC});
  EXPECT_EQ(Show_Cmp_Err(), K_ESC);
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0], "1 |P0 |P1 |P2 |P3 |P4 |P6 |P7 |P8 |P5 ");
  EXPECT_EQ(Seen[1], "2 |P10|   |   |   |   |   |   |   |   ");
  EXPECT_EQ(Text(3, 20, 13), "             ");
}

}  // namespace

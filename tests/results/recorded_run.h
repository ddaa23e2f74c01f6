// A small board on the simulated tester whose test runs are recorded: four
// resistors and a trace, learnt tables, and a table of faults per run.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cycle/cycle_fixture.h"
#include "cycle/test_cycle.h"
#include "model/program.h"
#include "platform/clock.h"
#include "ui/window.h"
#include "results/recorder.h"
#include "support/test_env.h"

namespace results_test {

// One kind of run: the faults on the board (or the fixture open), the
// verdict and the parts that fail.
struct Run_Kind {
  std::vector<std::string> Faults;
  bool Fixture_Open;
  const char* Verdict;
  std::vector<std::string> Failed;
  bool Os_Fail;
};

inline const std::vector<Run_Kind>& Kinds() {
  static const std::vector<Run_Kind> K = {
      {{}, false, "PASS", {}, false},
      {{"value:R2=20k"}, false, "FAIL", {"R2"}, false},
      {{"open:R3"}, false, "FAIL", {"R3"}, false},
      {{"short:2,3"}, false, "FAIL", {}, true},
      {{}, true, "ABORT", {}, false},
  };
  return K;
}

class Recorded_Run : public cycle_test::Cycle_Test {
 protected:
  void SetUp() override {
    Cycle_Test::SetUp();
    Tr_->Set_Memory_Limit(0);  // no port trace kept: a thousand runs
    Fit("R1 1 2 1k\nR2 3 4 10k\nR3 5 6 470\nR4 7 8 2.2k\nW1 9 10", 16);
    std::snprintf(::Setup.Brd.Name, sizeof ::Setup.Brd.Name, "%s", "PANEL A");
    ::Setup.Brd.Type = 2;
    ::Setup.Sys.Delay = 1;
    ::Setup.Sys.Show = 0;
    ::Setup.Sys.Prt = 0;
    ::Setup.Sys.Press = 1;  // the press stays closed
    ::Setup.Sys.Retry = 0;
    ::Setup.Sys.Os_Break = 1;  // no component test after an open/short failure
    int N = 0;
    for (int P : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16}) O_Table[N++] = static_cast<int16_t>(P);
    O_Table[N] = -1;
    const int16_t S[] = {9, 10, 0, -1};
    std::copy(std::begin(S), std::end(S), S_Table);
    Add("R1", 0, 1000, 1, 2);
    Add("R2", 0, 10000, 3, 4);
    Add("R3", 0, 470, 5, 6);
    Add("R4", 0, 2200, 7, 8);
    plat::Set_Kbd_Starved([] { plat::Kbd_Put_Code(27); });
    Make_Window(&Frame_);
  }
  void TearDown() override {
    Remove_Window(&Frame_);
    plat::Set_Kbd_Starved(nullptr);
    results::Close();
    Cycle_Test::TearDown();
  }
  // The recorder on, writing to Url with every reading.
  void Record_To(const std::string& Url, bool All_Readings = true) {
    results::Settings S;
    S.Station = "LINE1-ICT2";
    S.All_Readings = All_Readings;
    S.Db = Url;
    results::Configure(S);
    results::Set_Program_Name("PANEL.ICT");
    results::Set_Retry_Seconds(0);
  }
  // One test run of the board with the faults of K, serial Serial.
  void Run(const Run_Kind& K, const std::string& Serial) {
    for (const std::string& F : K.Faults) Fault(F);
    if (K.Fixture_Open) T_.Open_Fixture();
    else T_.Close_Fixture();
    results::Set_Serial(Serial);
    Cmp_Err_Tbl[0] = nullptr;
    Start_Test(&Frame_);
    for (const std::string& F : K.Faults) T_.Remove_Fault(F);
    T_.Close_Fixture();
  }
  WIN Frame_ = cycle_test::Test_Window();
};

}  // namespace results_test

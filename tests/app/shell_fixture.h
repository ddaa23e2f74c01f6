// The program brought up headless on the simulated tester: scripted keys,
// a tick count that advances with every read, the data files of the source
// tree, and helpers to read the page.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/shell.h"
#include "platform/bios_ticks.h"
#include "platform/data_dir.h"
#include "platform/dos_files.h"
#include "platform/kbd_buffer.h"
#include "platform/state.h"
#include "platform/text_page.h"
#include "backend/hw_setup.h"
#include "support/test_env.h"
#include "ui/keys.h"

namespace app_test {

// Checks run while the program waits for a key (a box is open).
inline std::vector<std::function<void()>>& Pending_Checks() {
  static std::vector<std::function<void()>> C;
  return C;
}
inline void Run_Check() {
  auto F = Pending_Checks().front();
  Pending_Checks().erase(Pending_Checks().begin());
  F();
}

class Shell : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // Start-up state of everything, as a new run of the program finds it.
  void Fresh() {
    Hw_.reset();
    plat::Reset_All_State();
    char Cwd[4096];
    ASSERT_NE(getcwd(Cwd, sizeof Cwd), nullptr);
    plat::Set_Drive('C', Cwd);
    plat::Set_Current_Drive(3);
    Pending_Checks().clear();
    plat::Set_Kbd_Starved([] { throw std::runtime_error("the test ran out of keys"); });
    plat::Set_Data_Dir(std::string(TEV_SOURCE_DIR) + "/data");
    std::string Err;
    Hw_ = backend::Open_Hardware(backend::Hw_Options{}, &Err);
    ASSERT_TRUE(Hw_) << Err;
  }
  void TearDown() override {
    EXPECT_TRUE(Pending_Checks().empty()) << "a check of the script was never reached";
    Hw_.reset();
  }

  // Start-up with these arguments (after the program name).
  void Start(std::vector<std::string> Args = {}) {
    Args.insert(Args.begin(), "tev32");
    Initial_System(Parse_Command_Line(Args, backend::Is_Sim_Option));
  }
  static void Keys(const std::vector<int>& K) { plat::Kbd_Script(K); }
  static void Text_Keys(const std::string& S) {
    for (char C : S) plat::Kbd_Put_Code(static_cast<unsigned char>(C));
  }
  // Runs Check when the reader reaches this point of the script.
  static void Then(std::function<void()> Check) {
    Pending_Checks().push_back(std::move(Check));
    plat::Kbd_Put_Action(Run_Check);
  }
  static unsigned char Ch(int Col, int Row) { return plat::Shown_Page()[(Row * 80 + Col) * 2]; }
  static unsigned char At(int Col, int Row) { return plat::Shown_Page()[(Row * 80 + Col) * 2 + 1]; }
  static std::string Text(int Col, int Row, int Len) {
    std::string S;
    for (int I = 0; I < Len; ++I) S += static_cast<char>(Ch(Col + I, Row));
    return S;
  }
  static std::string Row_Text(int Row) { return Text(0, Row, 80); }
  static bool Screen_Has(const std::string& S) {
    for (int R = 0; R < 25; ++R)
      if (Row_Text(R).find(S) != std::string::npos) return true;
    return false;
  }
  sim::Tester* Sim() { return Hw_->Sim(); }

  std::unique_ptr<backend::Hw_Session> Hw_;
};

}  // namespace app_test

// Every test starts from the program's start-up state, inside a temporary
// directory that is the C: drive, so no test sees another's files or globals.
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/messages.h"
#include "platform/state.h"

namespace tev_test {

Temp_Dir::Temp_Dir() {
  std::string Tmpl = (std::filesystem::temp_directory_path() / "tevXXXXXX").string();
  char* P = mkdtemp(Tmpl.data());
  if (!P) std::abort();
  Path_ = P;
}

Temp_Dir::~Temp_Dir() {
  std::error_code Ec;
  std::filesystem::remove_all(Path_, Ec);
}

void Write_File(const std::string& Path, const std::string& Bytes) {
  std::ofstream F(Path, std::ios::binary | std::ios::trunc);
  F.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

std::string Read_File(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  std::ostringstream S;
  S << F.rdbuf();
  return S.str();
}

bool File_Exists(const std::string& Path) { return std::filesystem::exists(Path); }

std::time_t Test_Time() {
  std::time_t T = 0;
  if (!plat::Parse_Date(TEST_DATE, &T)) std::abort();
  return T;
}

namespace {

// After the clock's own reset (order 0) and before every module that reads the
// date at reset (order 10 and up), so that no test sees the system's date.
void Fix_Test_Date() { plat::Set_Fixed_Time(Test_Time()); }
const bool Date_Fixed = plat::Register_Reset(&Fix_Test_Date, 1);

// Per test: a new working directory as C:, fixed time, all globals reset.
class State_Listener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    Dir_ = new Temp_Dir();
    if (chdir(Dir_->Path().c_str()) != 0) std::abort();
    plat::Reset_All_State();
    plat::Set_Drive('C', Dir_->Path());
    plat::Set_Current_Drive(3);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (chdir("/") != 0) std::abort();
    delete Dir_;
    Dir_ = nullptr;
  }

 private:
  Temp_Dir* Dir_ = nullptr;
};

const bool Installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new State_Listener());
  return true;
}();

}  // namespace
}  // namespace tev_test

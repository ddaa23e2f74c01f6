// Test helpers shared by every suite.
#pragma once
#include <ctime>
#include <string>

namespace tev_test {

// A fresh temporary directory, removed with its contents when the object goes.
class Temp_Dir {
 public:
  Temp_Dir();
  ~Temp_Dir();
  Temp_Dir(const Temp_Dir&) = delete;
  Temp_Dir& operator=(const Temp_Dir&) = delete;
  const std::string& Path() const { return Path_; }
  std::string File(const std::string& Name) const { return Path_ + "/" + Name; }

 private:
  std::string Path_;
};

// The calendar of every test: the clock stands at noon of this day after every
// plat::Reset_All_State() of a test binary. It is the day of the demo program's
// day counters, so a loaded data/DEMO.ICT saves unchanged; a test that needs
// another day sets it itself (plat::Set_Fixed_Time).
constexpr const char* TEST_DATE = "2026-12-22";
std::time_t Test_Time();

// Writes or reads a whole host file.
void Write_File(const std::string& Path, const std::string& Bytes);
std::string Read_File(const std::string& Path);
bool File_Exists(const std::string& Path);

}  // namespace tev_test

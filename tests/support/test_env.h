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

// While it lives, the permission bits bind root as they bind any user: the
// capabilities that override them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) are
// out of this thread's effective set, and put back when it goes.
class Permission_Bits_Bind {
 public:
  Permission_Bits_Bind();
  ~Permission_Bits_Bind();
  Permission_Bits_Bind(const Permission_Bits_Bind&) = delete;
  Permission_Bits_Bind& operator=(const Permission_Bits_Bind&) = delete;
  bool Ok() const { return Ok_; }  // false: they could not be taken out (skip)

 private:
  bool Ok_ = false;
  bool Dropped_ = false;
  unsigned Saved_Effective_ = 0;
};

// An existing directory made unwritable, for root too, until the object goes
// (also when a check failed before): as a user by its mode bits; as root by
// the immutable flag, else by a read-only tmpfs mounted on it, else by its
// mode bits with Permission_Bits_Bind.
class Unwritable_Dir {
 public:
  explicit Unwritable_Dir(const std::string& Path);
  ~Unwritable_Dir();
  Unwritable_Dir(const Unwritable_Dir&) = delete;
  Unwritable_Dir& operator=(const Unwritable_Dir&) = delete;
  bool Ok() const { return !How_.empty(); }  // false: no way here (skip)
  const std::string& How() const { return How_; }

 private:
  std::string Path_, How_;
  bool Immutable_ = false, Mounted_ = false, Mode_ = false;
  Permission_Bits_Bind* Bind_ = nullptr;
};

// Writes or reads a whole host file.
void Write_File(const std::string& Path, const std::string& Bytes);
std::string Read_File(const std::string& Path);
bool File_Exists(const std::string& Path);

}  // namespace tev_test

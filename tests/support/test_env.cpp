// Every test starts from the program's start-up state, inside a temporary
// directory that is the C: drive, so no test sees another's files or globals.
#include "support/test_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

namespace {

constexpr unsigned DAC_CAPS = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool Caps(bool Set, __user_cap_data_struct (&D)[_LINUX_CAPABILITY_U32S_3]) {
  __user_cap_header_struct H{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(Set ? SYS_capset : SYS_capget, &H, D) == 0;
}

// The inode flags of a directory: read, or set to Flags.
bool Dir_Flags(const std::string& Path, int* Flags, bool Set) {
  int Fd = open(Path.c_str(), O_RDONLY | O_DIRECTORY);
  if (Fd < 0) return false;
  bool Ok = ioctl(Fd, Set ? FS_IOC_SETFLAGS : FS_IOC_GETFLAGS, Flags) == 0;
  close(Fd);
  return Ok;
}

// True when a file can be made in Path (the lock did not hold).
bool Writable(const std::string& Path) {
  std::string Probe = Path + "/.probe";
  int Fd = open(Probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (Fd < 0) return false;
  close(Fd);
  unlink(Probe.c_str());
  return true;
}

}  // namespace

Permission_Bits_Bind::Permission_Bits_Bind() {
  __user_cap_data_struct D[_LINUX_CAPABILITY_U32S_3] = {};
  if (!Caps(false, D)) return;
  Saved_Effective_ = D[0].effective;
  if (!(D[0].effective & DAC_CAPS)) {
    Ok_ = true;  // they bind already (not root)
    return;
  }
  D[0].effective &= ~DAC_CAPS;
  Ok_ = Dropped_ = Caps(true, D);
}

Permission_Bits_Bind::~Permission_Bits_Bind() {
  if (!Dropped_) return;
  __user_cap_data_struct D[_LINUX_CAPABILITY_U32S_3] = {};
  if (!Caps(false, D)) std::abort();
  D[0].effective = Saved_Effective_;
  if (!Caps(true, D)) std::abort();
}

Unwritable_Dir::Unwritable_Dir(const std::string& Path) : Path_(Path) {
  if (geteuid() == 0) {
    int Flags = 0;
    if (Dir_Flags(Path_, &Flags, false)) {
      Flags |= FS_IMMUTABLE_FL;
      Immutable_ = Dir_Flags(Path_, &Flags, true);
      if (Immutable_ && !Writable(Path_)) {
        How_ = "immutable flag";
        return;
      }
    }
    if (mount("tev-ro", Path_.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=1m") == 0) {
      Mounted_ = true;
      if (!Writable(Path_)) {
        How_ = "read-only tmpfs";
        return;
      }
    }
    Bind_ = new Permission_Bits_Bind();
    if (!Bind_->Ok()) return;
  }
  Mode_ = chmod(Path_.c_str(), 0555) == 0;
  if (Mode_ && !Writable(Path_)) How_ = geteuid() == 0 ? "mode 0555, root held to it" : "mode 0555";
}

Unwritable_Dir::~Unwritable_Dir() {
  if (Mode_) chmod(Path_.c_str(), 0755);
  delete Bind_;
  if (Mounted_ && umount2(Path_.c_str(), MNT_DETACH) != 0) ADD_FAILURE() << "cannot unmount " << Path_;
  int Flags = 0;
  if (Immutable_ && !(Dir_Flags(Path_, &Flags, false) && (Flags &= ~FS_IMMUTABLE_FL, Dir_Flags(Path_, &Flags, true))))
    ADD_FAILURE() << "cannot clear the immutable flag of " << Path_;
}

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

/*
 * Finds data files by trying the name as given first, then a case-blind match in one configured
 * directory. Installed_Data_Dir() only works out a candidate path, which lookups use once it is
 * passed to Set_Data_Dir().
 */
#include "platform/data_dir.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/dos_files.h"
#include "platform/file_read.h"
#include "platform/state.h"

namespace plat {
namespace {
std::string Dir;
void Reset() { Dir.clear(); }
const bool Registered = Register_Reset(&Reset, 0);
}  // namespace

void Set_Data_Dir(const std::string& Host_Dir) { Dir = Host_Dir; }
const std::string& Data_Dir() { return Dir; }

std::string Installed_Data_Dir() {
  char Exe[4096];
  // readlink adds no terminator, so the string below is built from the returned length N.
  ssize_t N = readlink("/proc/self/exe", Exe, sizeof Exe - 1);
  if (N <= 0) return {};
  std::string Path(Exe, static_cast<size_t>(N));
  size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return {};
  std::string Share = Path.substr(0, Slash) + "/../share/tev6814";
  // Without "bin/..": the program keeps the names it loads, in 50 characters.
  char Real[4096];
  struct stat St;
  if (!realpath(Share.c_str(), Real) || stat(Real, &St) != 0 || !S_ISDIR(St.st_mode)) return {};
  return Real;
}

std::string Find_Data_File(const char* Name) {
  if (!Name || !*Name) return {};
  // Only regular files count: a FIFO or device of that name is never opened.
  if (Is_Regular_File(Host_Path(Name))) return Name;
  if (Dir.empty() || std::strpbrk(Name, "\\/:")) return {};
  DIR* D = opendir(Dir.c_str());
  if (!D) return {};
  std::string Found;
  while (dirent* E = readdir(D))
    if (strcasecmp(E->d_name, Name) == 0) {
      // The first match in directory order wins; if it is not a regular file, the lookup fails
      // without trying another spelling.
      Found = Dir + "/" + E->d_name;
      break;
    }
  closedir(D);
  if (Found.empty()) return {};
  return Is_Regular_File(Found) ? Found : std::string();
}

FILE* Open_Data_File(const char* Name) {
  std::string P = Find_Data_File(Name);
  if (P.empty()) return nullptr;
  // An unchanged name still needs the drive and case mapping of Dos_Fopen; a data directory hit is
  // already a host path.
  if (P == Name) return Dos_Fopen(Name, "rb");
  return std::fopen(P.c_str(), "rb");
}

}  // namespace plat

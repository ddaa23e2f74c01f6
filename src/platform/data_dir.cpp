#include "platform/data_dir.h"

#include <dirent.h>
#include <strings.h>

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
  if (P == Name) return Dos_Fopen(Name, "rb");
  return std::fopen(P.c_str(), "rb");
}

}  // namespace plat

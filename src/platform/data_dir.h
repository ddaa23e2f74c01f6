// The program's data directory (USA.FON, demo programs and boards): data
// files are looked up in the current directory first, then there.
#pragma once
#include <cstdio>
#include <string>

namespace plat {

// Empty: no data directory.
void Set_Data_Dir(const std::string& Host_Dir);
const std::string& Data_Dir();

// The data directory of an installed tree: share/tev6814 beside the bin/ of
// the running program (/proc/self/exe), so that a tree installed under any
// prefix, or unpacked anywhere, finds its own files; "" when that directory
// does not exist (a program run from the build tree).
std::string Installed_Data_Dir();

// Where Name opens for reading: Name itself when it opens from the current
// directory, else the file of that name (case-insensitive) in the data
// directory as a host path; "" when neither exists as a regular file. Only a
// name without a directory part is looked up in the data directory.
std::string Find_Data_File(const char* Name);

// fopen of Find_Data_File (binary); null when not found.
FILE* Open_Data_File(const char* Name);

}  // namespace plat

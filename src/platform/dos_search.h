// Directory search with DOS wildcards over the drive table: the entries of a
// directory that match a pattern such as "C:\ICT\*.ICT", case-insensitive,
// sorted by name (a Linux directory has no meaningful order).
#pragma once
#include <string>
#include <vector>

namespace plat {

struct Dos_Entry {
  std::string Name;  // the host name as it is on disk
  bool Dir = false;
  bool Hidden = false;  // a name starting with '.' (the host's hidden files)
};

// True when Name matches the DOS pattern ('*' and '?' in the name and in the
// extension; "*.*" matches names without an extension too). Case-insensitive.
bool Dos_Wild_Match(const char* Pattern, const char* Name);

// The entries of the directory part of Dos_Pattern whose names match its last
// component ("." and ".." never). Returns false with Err set (errno) when the
// directory cannot be read; an empty result is true.
bool Dos_Find(const char* Dos_Pattern, std::vector<Dos_Entry>* Out, int* Err = nullptr);

// The directory part of a pattern or path ("C:\ICT\*.ICT" -> "C:\ICT\").
std::string Dos_Dir_Part(const std::string& Path);

}  // namespace plat

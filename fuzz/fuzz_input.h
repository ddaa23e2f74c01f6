// The fuzz input as a file on a C: drive of its own, for loaders that open files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_dir.h"
#include "platform/dos_files.h"
#include "platform/state.h"

// Resets the program, makes C: a private directory and writes the input
// there as Name; returns the name to open.
inline const char* Fuzz_Input_File(const uint8_t* Data, size_t Size, const char* Name) {
  const std::string& Dir = Fuzz_Dir();
  plat::Reset_All_State();
  plat::Set_Drive('C', Dir);
  const std::string Path = Dir + "/" + Name;
  FILE* F = std::fopen(Path.c_str(), "wb");
  if (!F) std::abort();
  std::fwrite(Data, 1, Size, F);
  std::fclose(F);
  return Name;
}

// A private temporary directory for a fuzz target's files, removed with
// everything in it when the run ends.
#pragma once
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline int Fuzz_Remove(const char* Path, const struct stat*, int, struct FTW*) {
  std::remove(Path);
  return 0;
}

inline const std::string& Fuzz_Dir() {
  static const std::string Dir = [] {
    char T[] = "/tmp/tevfuzzXXXXXX";
    if (!mkdtemp(T)) std::abort();
    return std::string(T);
  }();
  // Registered once the name is made, so it runs while the name still exists.
  static const bool Cleanup = (std::atexit([] { nftw(Dir.c_str(), Fuzz_Remove, 16, FTW_DEPTH | FTW_PHYS); }), true);
  (void)Cleanup;
  return Dir;
}

// Copies a file into the directory under Name.
inline void Fuzz_Copy(const std::string& From, const char* Name) {
  FILE* In = std::fopen(From.c_str(), "rb");
  FILE* Out = std::fopen((Fuzz_Dir() + "/" + Name).c_str(), "wb");
  if (!In || !Out) std::abort();
  char Buf[4096];
  for (size_t N; (N = std::fread(Buf, 1, sizeof Buf, In)) > 0;) std::fwrite(Buf, 1, N, Out);
  std::fclose(In);
  std::fclose(Out);
}

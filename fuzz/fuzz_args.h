// A command line from fuzz bytes: arguments separated by NUL bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Appends the arguments of Data to Args (none for empty input).
inline void Fuzz_Args(const uint8_t* Data, size_t Size, std::vector<std::string>* Args) {
  if (!Size) return;
  std::string Arg;
  for (size_t I = 0; I < Size; ++I) {
    if (Data[I] == 0) {
      Args->push_back(Arg);
      Arg.clear();
    } else {
      Arg += static_cast<char>(Data[I]);
    }
  }
  Args->push_back(Arg);
}

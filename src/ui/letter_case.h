// ASCII upper case, for hot keys and DOS file names: letters of code page
// 437 beyond ASCII keep their case, whatever the host's locale.
#pragma once
#include <string>

inline int Upper(int Ch) { return (Ch >= 'a' && Ch <= 'z') ? Ch - 'a' + 'A' : Ch; }

inline std::string Upper(std::string S) {
  for (char& C : S) C = static_cast<char>(Upper(static_cast<unsigned char>(C)));
  return S;
}

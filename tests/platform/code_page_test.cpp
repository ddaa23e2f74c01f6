// Code page 437 at the host boundary: UTF-8 sequences and the byte of a character.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_page.h"

namespace {

TEST(Code_Page, Utf8_Sequences_Are_Taken_Only_When_Well_Formed) {
  struct Case {
    const char* Bytes;
    int Len;
    char32_t U;
  } const Cases[] = {
      {"\xC3\xBC", 2, 0xFC},            // u umlaut
      {"\xCE\xA9x", 2, 0x3A9},          // omega, then more text
      {"\xE2\x94\x80", 3, 0x2500},      // box line
      {"\xF0\x9F\x98\x80", 4, 0x1F600}, // outside the BMP
      {"\xC3", 0, 0},                   // cut short
      {"\xE2\x94", 0, 0},
      {"\xC0\xAF", 0, 0},               // overlong '/'
      {"\xE0\x80\xAF", 0, 0},
      {"\xED\xA0\x80", 0, 0},           // surrogate
      {"\xF5\x80\x80\x80", 0, 0},       // beyond U+10FFFF
      {"\x80", 0, 0},                   // a continuation byte alone
      {"\xE9.ICT", 0, 0},               // Latin-1, not UTF-8
  };
  for (const auto& C : Cases) {
    const std::string S = C.Bytes;
    const auto* P = reinterpret_cast<const unsigned char*>(S.data());
    char32_t U = 0;
    EXPECT_EQ(plat::Utf8_Sequence(P, P + S.size(), &U), C.Len) << S;
    if (C.Len) {
      EXPECT_EQ(U, C.U) << S;
    }
  }
}

TEST(Code_Page, The_Byte_Of_A_Character) {
  EXPECT_EQ(plat::Unicode_Cp437(0xFC), 0x81);   // u umlaut
  EXPECT_EQ(plat::Unicode_Cp437(0x3A9), 0xEA);  // ohm sign shown as omega
  EXPECT_EQ(plat::Unicode_Cp437(0xB5), 0xE6);   // micro
  EXPECT_EQ(plat::Unicode_Cp437(0x2550), 0xCD); // double box line
  EXPECT_EQ(plat::Unicode_Cp437(0x6570), -1);   // a CJK character
}

}  // namespace

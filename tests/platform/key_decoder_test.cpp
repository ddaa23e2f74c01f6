// Terminal byte sequences to BIOS keys, whole and split across reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"

namespace {

using plat::Bios_Key;
using plat::Key_Decoder;

// The key in the program's convention with the shift byte.
struct Key {
  int Code;
  int Shift;
  bool operator==(const Key& O) const { return Code == O.Code && Shift == O.Shift; }
};
std::ostream& operator<<(std::ostream& S, const Key& K) { return S << K.Code << "/" << K.Shift; }

std::vector<Key> Codes(const std::vector<Bios_Key>& Ks) {
  std::vector<Key> R;
  for (auto& K : Ks) R.push_back({K.Ascii == 0 ? -K.Scan : K.Ascii, K.Shift});
  return R;
}

// Decodes Bytes fed in pieces of at most Piece bytes, all within the ESC
// timeout, then lets the timeout pass.
std::vector<Key> Decode(const std::string& Bytes, std::size_t Piece = 1000) {
  Key_Decoder D;
  for (std::size_t i = 0; i < Bytes.size(); i += Piece) D.Feed(Bytes.data() + i, std::min(Piece, Bytes.size() - i), 1000);
  D.Tick(5000);
  return Codes(D.Take());
}

constexpr int S = 0x02, C = 0x04, A = 0x08;

struct Case {
  const char* Bytes;
  Key Want;
};

const Case Cases[] = {
    // Plain keys and control bytes.
    {"a", {97, 0}}, {"A", {65, S}}, {"\r", {13, 0}}, {"\t", {9, 0}}, {"\x7f", {8, 0}},
    {"\x08", {127, C}}, {"\x01", {1, C}}, {"\x06", {6, C}}, {"\n", {10, C}}, {"\x1b", {27, 0}},
    // Cursor keys, normal and application mode, and the editing keys.
    {"\x1b[A", {-72, 0}}, {"\x1bOB", {-80, 0}}, {"\x1b[D", {-75, 0}}, {"\x1b[C", {-77, 0}},
    {"\x1b[H", {-71, 0}}, {"\x1b[F", {-79, 0}}, {"\x1bOH", {-71, 0}}, {"\x1b[1~", {-71, 0}},
    {"\x1b[4~", {-79, 0}}, {"\x1b[5~", {-73, 0}}, {"\x1b[6~", {-81, 0}}, {"\x1b[2~", {-82, 0}},
    {"\x1b[3~", {-83, 0}}, {"\x1b[Z", {-15, S}},
    // Ctrl with the cursor keys.
    {"\x1b[1;5H", {-119, C}}, {"\x1b[1;5F", {-117, C}}, {"\x1b[5;5~", {-132, C}},
    {"\x1b[6;5~", {-118, C}}, {"\x1b[1;5D", {-115, C}}, {"\x1b[1;5C", {-116, C}},
    {"\x1bOd", {-115, C}}, {"\x1b[7^", {-119, C}},
    // Function keys: xterm, rxvt, Linux console; Shift, Ctrl, Alt, Ctrl+Alt.
    {"\x1bOP", {-59, 0}}, {"\x1bOS", {-62, 0}}, {"\x1b[15~", {-63, 0}}, {"\x1b[21~", {-68, 0}},
    {"\x1b[23~", {-133, 0}}, {"\x1b[24~", {-134, 0}}, {"\x1b[11~", {-59, 0}}, {"\x1b[[A", {-59, 0}},
    {"\x1b[[E", {-63, 0}}, {"\x1b[1;2P", {-84, S}}, {"\x1b[21;2~", {-93, S}},
    {"\x1b[1;5P", {-94, C}}, {"\x1b[15;5~", {-98, C}}, {"\x1b[21;5~", {-103, C}},
    {"\x1b[1;3S", {-107, A}}, {"\x1b[1;7S", {-107, C | A}}, {"\x1b[24;2~", {-136, S}},
    {"\x1b[25~", {-86, S}}, {"\x1bO5P", {-94, C}},
    // Alt letters: ESC prefix, eighth bit (UTF-8), modifyOtherKeys, kitty.
    {"\x1bx", {-45, A}}, {"\x1b/", {-53, A}}, {"\x1b" "a", {-30, A}}, {"\xc3\xa1", {-30, A}},
    {"\x1b[27;3;118~", {-47, A}}, {"\x1b[109;3u", {-50, A}}, {"\x1bX", {-45, S | A}},
    // Ctrl letters and Ctrl-Backspace through the protocols.
    {"\x1b[27;5;97~", {1, C}}, {"\x1b[102;5u", {6, C}}, {"\x1b[27;5;127~", {127, C}},
    {"\x1b[127;5u", {127, C}}, {"\x1b[27u", {27, 0}}, {"\x1b[13;5u", {10, C}},
    // ESC and a digit: F1-F10 where the terminal keeps the function keys.
    {"\x1b" "1", {-59, 0}}, {"\x1b" "0", {-68, 0}},
    // ESC before a key sequence or a shifted digit: the Ctrl form.
    {"\x1b\x1b[A", {-141, C}}, {"\x1b\x1b[[A", {-94, C}}, {"\x1b\x1b[1~", {-119, C}},
    {"\x1b\x1bOP", {-94, C}}, {"\x1b!", {-94, C}}, {"\x1b%", {-98, C}}, {"\x1b)", {-103, C}},
};

TEST(Key_Decoder, SequencesToBiosKeys) {
  for (const Case& K : Cases) {
    auto Got = Decode(K.Bytes);
    ASSERT_EQ(Got.size(), 1u) << "bytes " << ::testing::PrintToString(std::string(K.Bytes));
    EXPECT_EQ(Got[0], K.Want) << ::testing::PrintToString(std::string(K.Bytes));
  }
}

TEST(Key_Decoder, SequencesSplitAcrossReads) {
  std::string All;
  std::vector<Key> Want;
  for (const Case& K : Cases) {
    if (std::string(K.Bytes) == "\x1b") continue;  // a lone ESC needs the timeout
    All += K.Bytes;
    Want.push_back(K.Want);
  }
  for (std::size_t Piece : {1u, 2u, 3u, 7u}) EXPECT_EQ(Decode(All, Piece), Want) << "pieces of " << Piece;
}

TEST(Key_Decoder, LoneEscapeByTimeout) {
  Key_Decoder D;
  D.Feed("\x1b", 1, 1000);
  EXPECT_TRUE(D.Take().empty()) << "still waiting for the rest";
  EXPECT_EQ(D.Wait_Ms(1010), 30);
  D.Tick(1020);
  EXPECT_TRUE(D.Take().empty());
  D.Tick(1040);
  EXPECT_EQ(Codes(D.Take()), (std::vector<Key>{{27, 0}}));
  EXPECT_EQ(D.Wait_Ms(1040), -1);
  // Within the timeout, ESC and a letter are one Alt key.
  D.Feed("\x1b", 1, 2000);
  D.Feed("x", 1, 2010);
  EXPECT_EQ(Codes(D.Take()), (std::vector<Key>{{-45, A}}));
  // The pause counts from the last byte: a sequence that arrives in slow
  // pieces is still one key.
  D.Feed("\x1b[1", 3, 2500);
  D.Tick(2530);
  D.Feed(";5", 2, 2535);
  D.Tick(2570);
  D.Feed("H", 1, 2572);
  EXPECT_EQ(Codes(D.Take()), (std::vector<Key>{{-119, C}}));
  // ESC ESC: Alt-Esc.
  D.Feed("\x1b\x1b", 2, 3000);
  D.Tick(3100);
  EXPECT_EQ(Codes(D.Take()), (std::vector<Key>{{-1, A}}));
}

TEST(Key_Decoder, CtrlCIsTheBreakAndCtrlAltDigitsAreSwallowed) {
  Key_Decoder D;
  std::string In = "a\x03" "b\x1b[99;5u\x1b[27;7;49~\x1b[48;7u\x1b[49;5u" "c";
  D.Feed(In.data(), In.size(), 0);
  EXPECT_EQ(D.Take_Breaks(), 2);
  EXPECT_EQ(Codes(D.Take()), (std::vector<Key>{{97, 0}, {98, 0}, {99, 0}}))
      << "Ctrl+Alt+1 and +0 dropped, Ctrl+1 has no code";
  // Alt with a digit still arrives (as the BIOS's Alt-digit code).
  D.Feed("\x1b[50;3u", 7, 0);
  EXPECT_EQ(Codes(D.Take()), (std::vector<Key>{{-121, A}}));
}

TEST(Key_Decoder, RepliesAndUnknownSequencesAreNoKeys) {
  EXPECT_TRUE(Decode("\x1b[?1;2c").empty());
  EXPECT_TRUE(Decode("\x1b[12;40R").empty()) << "a cursor report is not F3";
  EXPECT_TRUE(Decode("\x1b[>1;2;3c").empty());
  EXPECT_TRUE(Decode("\x1b[99~").empty());
  EXPECT_EQ(Decode("\x1b[1;5R"), (std::vector<Key>{{-96, C}})) << "Ctrl-F3";
}

// A modifier of any length is read without overflow, and the SS3 form of a
// key means what its CSI form means.
TEST(Key_Decoder, LongModifierNumbersAreClampedAlikeInSs3AndCsi) {
  for (const char* Digits : {"5", "999999", "1000001", "2147483647", "99999999999", "4294967301",
                             "123456789012345678901234567890"}) {
    for (char Final : {'P', 'S', 'A', 'H'}) {
      const std::string Ss3 = std::string("\x1bO") + Digits + Final;
      const std::string Csi = std::string("\x1b[1;") + Digits + Final;
      auto Got = Decode(Ss3);
      EXPECT_EQ(Got.size(), 1u) << ::testing::PrintToString(Ss3);
      EXPECT_EQ(Got, Decode(Csi)) << ::testing::PrintToString(Ss3) << " against its CSI form";
    }
  }
}

}  // namespace

/*
 * Checks reading a whole file into memory, replaying such bytes as a C stream, and collecting
 * notes about loading. The read cases share one table run against real files, a FIFO, a directory
 * and devices, comparing the result code, the bytes and the regular-file check. The notes are
 * state kept between calls, which taking them empties.
 */
#include "platform/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "support/test_env.h"

namespace {
std::string Here(const char* Name) { return std::filesystem::current_path().string() + "/" + Name; }
}  // namespace

// What the loaders may read: regular files whole, up to the bound. A
// directory, a device and a FIFO are refused without blocking on them (the
// FIFO has no writer, so a blocking open would never return).
TEST(Read_Regular_File, Regular_Files_Only_And_Bounded) {
  tev_test::Write_File(Here("TEXT"), "four");
  tev_test::Write_File(Here("EMPTY"), "");
  ASSERT_EQ(mkfifo(Here("FIFO").c_str(), 0600), 0);
  std::filesystem::create_directory(Here("DIR"));
  struct Case {
    std::string Path;
    std::size_t Max;
    // Zero for success, a READ_ code for a refusal, or the errno of a failed call.
    int Want;
    std::string Bytes;
  };
  const Case Cases[] = {
      {Here("TEXT"), plat::MAX_READ_BYTES, 0, "four"},
      {Here("TEXT"), 4, 0, "four"},
      {Here("TEXT"), 3, plat::READ_TOO_LARGE, ""},
      {Here("EMPTY"), plat::MAX_READ_BYTES, 0, ""},
      {Here("FIFO"), plat::MAX_READ_BYTES, plat::READ_NOT_REGULAR, ""},
      {Here("DIR"), plat::MAX_READ_BYTES, plat::READ_NOT_REGULAR, ""},
      {"/dev/zero", plat::MAX_READ_BYTES, plat::READ_NOT_REGULAR, ""},
      {"/dev/null", plat::MAX_READ_BYTES, plat::READ_NOT_REGULAR, ""},
      {Here("MISSING"), plat::MAX_READ_BYTES, ENOENT, ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Path + " max " + std::to_string(C.Max));
    // The buffer starts with a stray byte, so an empty result proves that the read cleared it, on
    // failure too.
    std::vector<unsigned char> Out{'x'};
    EXPECT_EQ(plat::Read_Regular_File(C.Path, &Out, C.Max), C.Want);
    EXPECT_EQ(std::string(Out.begin(), Out.end()), C.Bytes);
    // Size does not matter to this check: TEXT with a bound of 3 is too large to read but still a
    // regular file.
    EXPECT_EQ(plat::Is_Regular_File(C.Path), C.Want == 0 || C.Want == plat::READ_TOO_LARGE);
  }
  EXPECT_EQ(plat::Read_Error_Text(plat::READ_NOT_REGULAR), "not a regular file");
  EXPECT_EQ(plat::Read_Error_Text(plat::READ_TOO_LARGE), "larger than 16777216 bytes");
  EXPECT_EQ(plat::Read_Error_Text(ENOENT), std::strerror(ENOENT));
}

TEST(Read_Regular_File, A_Stream_Over_The_Bytes_Reads_Them_Then_Ends) {
  for (std::string Text : {std::string("4.00\n"), std::string()}) {
    std::vector<unsigned char> Bytes(Text.begin(), Text.end());
    FILE* F = plat::Open_Bytes(Bytes);
    ASSERT_NE(F, nullptr);
    std::string Got;
    // An int holds the result so that a byte 0xFF stays distinct from EOF.
    for (int C; (C = std::fgetc(F)) != EOF;) Got += static_cast<char>(C);
    EXPECT_EQ(Got, Text);
    EXPECT_TRUE(std::feof(F));
    std::fclose(F);
  }
}

TEST(Load_Note, Notes_Are_Joined_And_Taken_Once) {
  EXPECT_EQ(plat::Take_Load_Note(), "");
  plat::Add_Load_Note("ICT.CNF: not a regular file");
  // An empty note adds neither text nor a second separator to the joined line.
  plat::Add_Load_Note("");
  plat::Add_Load_Note("The file ends early: 1 of 2 steps read");
  EXPECT_EQ(plat::Take_Load_Note(), "ICT.CNF: not a regular file; The file ends early: 1 of 2 steps read");
  EXPECT_EQ(plat::Take_Load_Note(), "");
}

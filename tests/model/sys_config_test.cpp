#include "model/sys_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "model/ict_bytes.h"
#include "model/program.h"
#include "model/step_file.h"
#include "platform/messages.h"
#include "support/test_env.h"

using tev_test::Read_File;
using tev_test::Write_File;

namespace {
std::string Cnf() { return std::filesystem::current_path().string() + "/ICT.CNF"; }

std::string Defaults_Bytes() {
  return std::string(reinterpret_cast<const char*>(&SYS_VAL), sizeof SYS_VAL);
}
}  // namespace

TEST(Sys_Config, Built_In_Defaults) {
  EXPECT_EQ(::Setup.Sys.Show, 1);
  EXPECT_EQ(::Setup.Sys.Sound, 1);
  EXPECT_EQ(::Setup.Sys.Feed_No, 6);
  EXPECT_EQ(::Setup.Sys.Err_Limit, 6);
  EXPECT_EQ(::Setup.Sys.Delay, 10);
  EXPECT_EQ(::Setup.Sys.Tol_Low[5], 90);
  EXPECT_EQ(::Setup.Sys.Tol_Hi[5], 50);
  EXPECT_EQ(::Setup.Sys.Tol_Hi[8], 100);
  EXPECT_STREQ(::Setup.Sys.Font, "");
}

TEST(Sys_Config, Read_Missing_Short_Exact_And_Long_Files) {
  EXPECT_EQ(Read_Config(), 0);
  EXPECT_EQ(std::memcmp(&::Setup.Sys, &SYS_VAL, sizeof SYS_VAL), 0);
  Write_File(Cnf(), "");  // empty: nothing is taken (and nothing copied from no bytes)
  EXPECT_EQ(Read_Config(), 0);
  EXPECT_EQ(std::memcmp(&::Setup.Sys, &SYS_VAL, sizeof SYS_VAL), 0);

  // 53 bytes: a file name and Press only; Show and everything after keep their defaults.
  std::string Short(53, '\0');
  std::memcpy(Short.data(), "C:\\A.ICT", 8);
  Short[51] = 2;
  Write_File(Cnf(), Short);
  EXPECT_EQ(Read_Config(), 53);
  EXPECT_STREQ(::Setup.Sys.Filename, "C:\\A.ICT");
  EXPECT_EQ(::Setup.Sys.Press, 2);
  EXPECT_EQ(::Setup.Sys.Show, 1);
  EXPECT_EQ(::Setup.Sys.Tol_Hi[8], 100);

  std::string Exact = Defaults_Bytes();
  Exact[73] = 5;  // Loc_Type
  Write_File(Cnf(), Exact);
  EXPECT_EQ(Read_Config(), SYS_SIZE);
  EXPECT_EQ(::Setup.Sys.Loc_Type, 5);

  Write_File(Cnf(), Exact + std::string(40, '\x7F'));
  ::Setup.Sys = SYS_VAL;
  EXPECT_EQ(Read_Config(), SYS_SIZE);
  EXPECT_EQ(::Setup.Sys.Loc_Type, 5);
  EXPECT_EQ(::Setup.Sys.Tol_Hi[8], 100);
}

TEST(Sys_Config, Write_Then_Read_Back) {
  ::Setup.Sys.Retry = 3;
  std::strcpy(::Setup.Sys.Font, "USA.FON");
  ASSERT_TRUE(Write_Config());
  std::string B = Read_File(Cnf());
  ASSERT_EQ(B.size(), 165u);
  EXPECT_EQ(B[59], 3);
  EXPECT_EQ(B.substr(75, 8), std::string("USA.FON\0", 8));
  ::Setup.Sys = SYS_VAL;
  EXPECT_EQ(Read_Config(), SYS_SIZE);
  EXPECT_EQ(::Setup.Sys.Retry, 3);
}

namespace {
// Leaves junk where the next calls keep their locals.
[[gnu::noinline]] void Paint_Stack() {
  volatile unsigned char Junk[32768];
  for (auto& B : Junk) B = 0x5A;
}

bool Zeros(const std::string& S) { return S.find_first_not_of('\0') == std::string::npos; }
}  // namespace

TEST(Sys_Config, Names_Are_Written_With_Zeros_After_Them) {
  // What a longer name, or a buffer's junk, left behind the terminator.
  std::memset(::Setup.Sys.Filename, 'x', sizeof ::Setup.Sys.Filename);
  std::strcpy(::Setup.Sys.Filename, "NONAME.ICT");
  std::memset(::Setup.Sys.Font, 'y', sizeof ::Setup.Sys.Font);
  std::strcpy(::Setup.Sys.Font, "USA.FON");
  ASSERT_TRUE(Write_Config());
  std::string B = Read_File(Cnf());
  ASSERT_EQ(B.size(), 165u);
  EXPECT_EQ(B.substr(0, 11), std::string("NONAME.ICT\0", 11));
  EXPECT_TRUE(Zeros(B.substr(11, 51 - 11)));
  EXPECT_EQ(B.substr(75, 8), std::string("USA.FON\0", 8));
  EXPECT_TRUE(Zeros(B.substr(83, 125 - 83)));
  // The settings in memory stay as they were.
  EXPECT_EQ(::Setup.Sys.Filename[11], 'x');

  // The name a load stores: the same file from one run to the next.
  Write_File(std::filesystem::current_path().string() + "/A.ICT", ict_bytes::File(ict_bytes::Program{}));
  ::Setup.Sys = SYS_VAL;
  Paint_Stack();
  ASSERT_EQ(Load_File("A.ICT"), 1);
  EXPECT_TRUE(Zeros(std::string(::Setup.Sys.Filename + 5, 51 - 5)));
  ASSERT_TRUE(Write_Config());
  EXPECT_EQ(Read_File(Cnf()).substr(0, 51), std::string("A.ICT") + std::string(46, '\0'));
}

// ICT.CNF that is a directory, device or FIFO is not read (a FIFO would block
// start-up): the defaults stay and the comment line says why.
TEST(Sys_Config, A_Configuration_That_Is_No_Regular_File_Is_Not_Read) {
  for (int Kind = 0; Kind < 2; ++Kind) {
    std::filesystem::remove_all(Cnf());
    if (Kind == 0) {
      ASSERT_EQ(mkfifo(Cnf().c_str(), 0600), 0);
    } else {
      std::filesystem::create_directory(Cnf());
    }
    ::Setup.Sys.Retry = 3;
    plat::Clear_Recorded_Msgs();
    EXPECT_EQ(Read_Config(), 0) << Kind;
    EXPECT_EQ(::Setup.Sys.Retry, 3) << Kind;
    bool Said = false;
    for (const auto& M : plat::Recorded_Msgs())
      Said |= M.Kind == plat::Msg_Kind::Comment && M.Text == "ICT.CNF: not a regular file";
    EXPECT_TRUE(Said) << Kind;
  }
}

TEST(Locations, Labels_For_Every_Order) {
  // Codes 1 (first row, first column), 8 (first row, last column), 33 (last row, first column).
  const char* Want[8][3] = {
      {"1A ", "1H ", "5A "}, {"1H ", "1A ", "5H "}, {"5A ", "5H ", "1A "}, {"5H ", "5A ", "1H "},
      {"A1 ", "A8 ", "E1 "}, {"A8 ", "A1 ", "E8 "}, {"E1 ", "E8 ", "A1 "}, {"E8 ", "E1 ", "A8 "},
  };
  char Buf[8];
  for (int T = 0; T < 8; ++T) {
    ::Setup.Sys.Loc_Type = static_cast<int16_t>(T);
    Init_Loc_Sign();
    int I = 0;
    for (int Code : {1, 8, 33}) {
      Disp_Location(Buf, Code);
      EXPECT_STREQ(Buf, Want[T][I++]) << "order " << T << " code " << Code;
    }
  }
  ::Setup.Sys.Loc_Type = 99;  // from a foreign ICT.CNF
  Init_Loc_Sign();
  EXPECT_EQ(Loc_Lmt[0], '1');
  EXPECT_EQ(Loc_Lmt[3], 'H');
}

TEST(Locations, Validity_By_Grid) {
  char Buf[8];
  struct Case {
    int Loc_No, Code, Err;
  };
  const Case Cases[] = {{0, 0, 1}, {0, 1, 0}, {0, 40, 0}, {0, 41, 1}, {0, -1, 1}, {1, 3, 0},
                        {1, 4, 1}, {1, 8, 1}, {1, 9, 0}, {1, 11, 0}, {1, 12, 1}, {1, 40, 1}};
  for (const auto& C : Cases) {
    ::Setup.Brd.Loc_No = static_cast<int16_t>(C.Loc_No);
    EXPECT_EQ(Check_Loc_Err(C.Code), C.Err) << C.Loc_No << "/" << C.Code;
    Disp_Location(Buf, C.Code);
    if (C.Err) {
      EXPECT_STREQ(Buf, "   ");
    }
  }
}

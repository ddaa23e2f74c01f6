#include "platform/dos_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/clock.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

TEST(Dos_Files, Translates_Drive_Paths_Case_Insensitively) {
  const std::string Root = fs::current_path().string();
  fs::create_directories(Root + "/Ict/Old");
  tev_test::Write_File(Root + "/Ict/Demo.ict", "x");
  struct Case {
    const char* Dos;
    std::string Host;
  };
  const Case Cases[] = {
      {"C:\\ICT\\DEMO.ICT", Root + "/Ict/Demo.ict"},
      {"c:\\ict\\demo.ict", Root + "/Ict/Demo.ict"},
      {"ict\\demo.ict", Root + "/Ict/Demo.ict"},
      {"C:\\ICT\\NEW.ICT", Root + "/Ict/NEW.ICT"},  // a new name keeps its spelling
      {"C:\\ICT\\OLD\\..\\DEMO.ICT", Root + "/Ict/Demo.ict"},
      {"C:\\..\\..\\X", Root + "/X"},  // never above the drive's root
      {"Z:\\TMP", "/tmp"},
      {"Q:\\X", ""},  // no such drive
  };
  for (const auto& C : Cases) EXPECT_EQ(plat::Host_Path(C.Dos), C.Host) << C.Dos;

  ASSERT_TRUE(plat::Change_Dir("\\ict\\old"));
  EXPECT_EQ(plat::Current_Dos_Dir(), "C:\\Ict\\Old");
  EXPECT_EQ(plat::Host_Path("..\\DEMO.ICT"), Root + "/Ict/Demo.ict");
  EXPECT_FALSE(plat::Change_Dir("\\NOPE"));
  EXPECT_EQ(plat::Current_Dos_Dir(), "C:\\Ict\\Old");
}

TEST(Dos_Files, Names_That_Fit_Their_Field) {
  const std::string Root = fs::current_path().string();
  char Field[51] = "unchanged";
  ASSERT_TRUE(plat::Dos_Name((Root + "/Ict/DEMO.ICT").c_str(), Field, sizeof Field));
  EXPECT_STREQ(Field, "C:\\Ict\\DEMO.ICT");
  ASSERT_TRUE(plat::Dos_Name("/etc/x.ict", Field, sizeof Field));
  EXPECT_STREQ(Field, "Z:\\etc\\x.ict");
  std::string Long = "C:\\" + std::string(60, 'A') + ".ICT";
  std::strcpy(Field, "unchanged");
  EXPECT_FALSE(plat::Dos_Name(Long.c_str(), Field, sizeof Field));
  EXPECT_STREQ(Field, "unchanged");
  plat::Clear_Drive('Z');
  EXPECT_FALSE(plat::Dos_Name("/etc/x.ict", Field, sizeof Field));
}

TEST(Dos_Files, A_Name_Leaves_Zeros_After_It_In_Its_Field) {
  // The field of a reused buffer: what stood there must not reach a file.
  const std::string Root = fs::current_path().string();
  for (const std::string& Name : {std::string("A.ICT"), Root + "/B.ICT"}) {
    SCOPED_TRACE(Name);
    char Field[51];
    std::memset(Field, 'x', sizeof Field);
    ASSERT_TRUE(plat::Dos_Name(Name.c_str(), Field, sizeof Field));
    const std::size_t Len = std::strlen(Field);
    ASSERT_LT(Len, sizeof Field);
    EXPECT_EQ(std::string(Field + Len, sizeof Field - Len), std::string(sizeof Field - Len, '\0'));
  }
}

TEST(Dos_Files, Replace_File_Is_All_Or_Nothing) {
  tev_test::Write_File(fs::current_path().string() + "/a.txt", "old contents");
  plat::Inject_Write_Failure(3);
  EXPECT_EQ(plat::Replace_File("A.TXT", "new contents", 12), ENOSPC);
  EXPECT_EQ(tev_test::Read_File(fs::current_path().string() + "/a.txt"), "old contents");
  EXPECT_EQ(plat::Replace_File("A.TXT", "new contents", 12), 0);
  EXPECT_EQ(tev_test::Read_File(fs::current_path().string() + "/a.txt"), "new contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::current_path()), fs::directory_iterator()), 1);
}

TEST(Clock, Fixed_Dates_And_Bad_Dates) {
  std::time_t T;
  ASSERT_TRUE(plat::Parse_Date("2026-02-28", &T));
  plat::Set_Fixed_Time(T);
  EXPECT_EQ(plat::Day_Of_Month(), 28);
  for (const char* Bad : {"2026-02-31", "2026-13-01", "26-1-1", "2026-01-01x", ""})
    EXPECT_FALSE(plat::Parse_Date(Bad, &T)) << Bad;
}

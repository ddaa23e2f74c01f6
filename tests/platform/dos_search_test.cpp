// Directory search with DOS wildcards over the drive table, and the data
// directory lookup.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/data_dir.h"
#include "platform/dos_search.h"
#include "support/test_env.h"

namespace {

using tev_test::Temp_Dir;
using tev_test::Write_File;

// Name and extension are compared apart, and a question mark at the end of either part also
// accepts a missing character: DEMO? takes DEMO, and .IC? takes .IC. A pattern without an
// extension wants a name without one, so DEMO refuses DEMO.ICT, yet *.* takes README.
TEST(Dos_Wild_Match, Name_And_Extension_Match_Separately_Ignoring_Case) {
  struct Case {
    const char* Pattern;
    const char* Name;
    bool Match;
  } const Cases[] = {
      {"*.ICT", "demo.ict", true},   {"*.ICT", "DEMO.ICTX", false}, {"*.*", "README", true},
      {"*.*", "a.b.c", true},        {"D?MO.ICT", "DEMO.ICT", true}, {"DEMO?.ICT", "DEMO.ICT", true},
      {"DEMO", "demo", true},        {"DEMO", "DEMO.ICT", false},   {"*.IC?", "X.IC", true},
      {"A*.ICT", "B.ICT", false},    {"*", ".hidden", true},        {"*.ICT", "ICT", false},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(plat::Dos_Wild_Match(C.Pattern, C.Name), C.Match) << C.Pattern << " " << C.Name;
}

TEST(Dos_Find, Lists_Matches_Sorted_By_Name_With_Directories_Marked) {
  Write_File("b.ict", "");
  Write_File("A.ICT", "");
  Write_File("c.txt", "");
  std::filesystem::create_directory("SUB.ICT");
  std::vector<plat::Dos_Entry> E;
  ASSERT_TRUE(plat::Dos_Find("C:\\*.ict", &E));
  ASSERT_EQ(E.size(), 3u);
  // The order ignores case: by byte value SUB.ICT would precede b.ict, since 'S' is 0x53 and 'b'
  // is 0x62. The directory is last only through its name.
  EXPECT_EQ(E[0].Name, "A.ICT");
  EXPECT_EQ(E[1].Name, "b.ict");
  EXPECT_EQ(E[2].Name, "SUB.ICT");
  EXPECT_TRUE(E[2].Dir);
  EXPECT_FALSE(E[0].Dir);
}

TEST(Dos_Find, A_Missing_Directory_Or_Drive_Fails) {
  std::vector<plat::Dos_Entry> E;
  int Err = 0;
  EXPECT_FALSE(plat::Dos_Find("C:\\NOWHERE\\*.*", &E, &Err));
  EXPECT_NE(Err, 0);
  EXPECT_FALSE(plat::Dos_Find("Q:\\*.*", &E, &Err));
}

TEST(Data_Dir, The_Current_Directory_Comes_First_Then_The_Data_Directory) {
  Temp_Dir Data;
  Write_File(Data.File("USA.FON"), "data");
  plat::Set_Data_Dir(Data.Path());
  // The lookup ignores case and returns the name as spelled on disk, here usa.fon giving USA.FON
  // under the data directory.
  EXPECT_EQ(plat::Find_Data_File("usa.fon"), Data.File("USA.FON"));
  Write_File("USA.FON", "here");
  EXPECT_EQ(plat::Find_Data_File("USA.FON"), "USA.FON");
  EXPECT_EQ(plat::Find_Data_File("C:\\SUB\\USA.FON"), "") << "a path is not looked up elsewhere";
  EXPECT_EQ(plat::Find_Data_File("NONE.FON"), "");
  // Both places are emptied, the setting and the local copy, so the last lookup has nowhere left
  // to succeed.
  plat::Set_Data_Dir("");
  std::filesystem::remove("USA.FON");
  EXPECT_EQ(plat::Find_Data_File("USA.FON"), "");
}

}  // namespace

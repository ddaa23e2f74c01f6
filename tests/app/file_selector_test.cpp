// The file selector and the Load, Save, Merge and New commands, with real
// files in the test's own C: drive.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/commands.h"
#include "app/file_selector.h"
#include "app/menu_bar.h"
#include "app/screen_text.h"
#include "model/program.h"
#include "model/step_file.h"
#include "platform/dos_files.h"
#include "platform/sound.h"
#include "platform/text_page.h"
#include "shell_fixture.h"

namespace app_test {
namespace {

using tev_test::File_Exists;
using tev_test::Read_File;
using tev_test::Write_File;

// The sample program shipped with the sources, read afresh at each call so that a test can compare
// against it or write it under other names.
std::string Demo_Bytes() { return Read_File(std::string(TEV_SOURCE_DIR) + "/data/DEMO.ICT"); }

// Load, Save and Merge keep control until the selector closes, so a test queues its keys and
// checks first and calls the command last. A Then check runs once the keys queued before it have
// been taken, while the selector is still open, and may queue more keys itself.
class Selector : public Shell {
 protected:
  // DEMO.ICT must exist before Start so that every list has at least this entry. Start gets no
  // file name, so each test begins with an empty program called NONAME.ICT.
  void SetUp() override {
    Shell::SetUp();
    Write_File("DEMO.ICT", Demo_Bytes());
    Start();
  }
  MENU* File_Menu() { return &Menu_Bar[0]; }
  // The entries the lists show.
  static std::vector<std::string> Files() {
    // File_Data is shared with the running selector and holds the entries as displayed, that is
    // shortened and in code page 437, not the host file names.
    std::vector<std::string> R;
    for (int I = 0; I < File_Data.F_List.No; ++I) R.push_back(File_Data.F_List.Text[I]);
    return R;
  }
  static std::vector<std::string> Dirs() {
    std::vector<std::string> R;
    for (int I = 0; I < File_Data.D_List.No; ++I) R.push_back(File_Data.D_List.Text[I]);
    return R;
  }
  // Serves Load, which opens with the file list active. Save opens in the name field, so its tests
  // send Ctrl-F5 and the text without the two tabs.
  static void Name_Field(const char* Name) {
    Keys({K_TAB, K_TAB, K_CTRL_F5});  // file list -> directories -> name field
    Text_Keys(Name);
    Keys({K_ENTER});
  }
};

// The order ignores case: by byte value B.ICT would come before a.ict. NOTES.TXT is left out by
// the selector's initial pattern, and one Down from a.ict reaches B.ICT.
TEST_F(Selector, Load_From_The_File_List_Sorted_By_Name) {
  Write_File("B.ICT", Demo_Bytes());
  Write_File("a.ict", Demo_Bytes());
  Write_File("NOTES.TXT", "x");
  Keys({});
  Then([] { EXPECT_EQ(Files(), (std::vector<std::string>{"a.ict", "B.ICT", "DEMO.ICT"})); });
  Keys({K_DOWN, K_ENTER});
  EXPECT_EQ(Load(File_Menu(), 0), K_ESC);
  EXPECT_NE(std::strstr(::Setup.Sys.Filename, "B.ICT"), nullptr) << ::Setup.Sys.Filename;
  EXPECT_GT(::Setup.Brd.Steps, 0);
  // A fresh load counts as saved, while Merge sets the flag to 0.
  EXPECT_EQ(File_Be_Saved, 1);
}

// Both the missing extension and the lower case are resolved: "demo" ends up as DEMO.ICT. The test
// searches within Filename because a path may stand before the name.
TEST_F(Selector, A_Bare_Name_Is_Looked_Up_In_The_Directory_With_Ict_Added) {
  Name_Field("demo");
  EXPECT_EQ(Load(File_Menu(), 0), K_ESC);
  EXPECT_NE(std::strstr(::Setup.Sys.Filename, "DEMO.ICT"), nullptr);
}

// Space only dismisses the message; the selector is still there afterwards and needs its own Esc.
// The failed attempt must leave the program's name untouched.
TEST_F(Selector, Loading_A_Missing_Name_Shows_Entry_31_And_Stays_Open) {
  Name_Field("NOPE");
  Then([] { EXPECT_TRUE(Screen_Has(Cmt_Msg(31))); });
  Keys({K_SPACE});
  Then([] { EXPECT_TRUE(Screen_Has("File Name")); });
  Keys({K_ESC});
  Load(File_Menu(), 0);
  EXPECT_STREQ(::Setup.Sys.Filename, "NONAME.ICT");
}

// Wildcards in the name field refill the file list instead of opening anything, so NOTES.TXT now
// appears beside DEMO.ICT.
TEST_F(Selector, A_Pattern_Lists_Its_Files_And_Moves_To_The_List) {
  Write_File("NOTES.TXT", "x");
  Name_Field("*.*");
  Then([] {
    EXPECT_EQ(Files(), (std::vector<std::string>{"DEMO.ICT", "NOTES.TXT"}));
    EXPECT_EQ(File_Data.Name, "*.*");
  });
  Keys({K_ESC});
  Load(File_Menu(), 0);
}

TEST_F(Selector, Browsing_Into_A_Directory_And_Back_And_Esc_Restores_The_Directory) {
  std::filesystem::create_directory("SUB");
  Write_File("SUB/X.ICT", Demo_Bytes());
  // One Tab moves from the file list to the directory list, where SUB is the first entry and the
  // drive is the last.
  Keys({K_TAB});
  Then([] {
    EXPECT_EQ(Dirs().front(), "SUB") << "no \"..\" in the root";
    EXPECT_EQ(Dirs().back(), "[-C-]");
  });
  Keys({K_ENTER});
  Then([] {
    EXPECT_EQ(File_Data.Path, "C:\\SUB\\");
    EXPECT_EQ(Files(), std::vector<std::string>{"X.ICT"});
    // With ".." in first place, the next Enter goes back up without any cursor key.
    EXPECT_EQ(Dirs().front(), "..");
    // Browsing changes the real current directory, which is why leaving with Esc has to put the
    // old one back.
    EXPECT_EQ(plat::Current_Dos_Dir(), "C:\\SUB");
  });
  Keys({K_ENTER});  // ".."
  Then([] { EXPECT_EQ(File_Data.Path, "C:\\"); });
  Keys({K_ENTER, K_ESC});  // into SUB again, then leave
  Load(File_Menu(), 0);
  EXPECT_EQ(plat::Current_Dos_Dir(), "C:\\");
}

TEST_F(Selector, Long_Names_Are_Shortened_And_Still_Open_The_Right_File) {
  // Leaves the long name as the only entry, so Enter alone picks it.
  std::filesystem::remove("DEMO.ICT");
  Write_File("A_VERY_LONG_PROGRAM_NAME.ICT", Demo_Bytes());
  // The entry is 14 characters wide: the first 13 of the name and a tilde. Opening by this text
  // would find no file, so the steps checked after the load show that the full name was used.
  Then([] { EXPECT_EQ(Files(), std::vector<std::string>{"A_VERY_LONG_P~"}); });
  Keys({K_ENTER});
  Load(File_Menu(), 0);
  EXPECT_GT(::Setup.Brd.Steps, 0);
}

// A name from the root without a drive is taken from the current drive's root.
TEST_F(Selector, A_Name_Starting_With_A_Backslash_Is_Taken_From_The_Drive_Root) {
  std::filesystem::create_directory("SUB");
  // A decoy in the current directory: taking the name relative to SUB would find this file, which
  // cannot be loaded.
  Write_File("SUB/DEMO.ICT", "not a program");
  ASSERT_TRUE(plat::Change_Dir("C:\\SUB"));
  Name_Field("\\demo");
  EXPECT_EQ(Load(File_Menu(), 0), K_ESC);
  EXPECT_STREQ(::Setup.Sys.Filename, "C:\\DEMO.ICT");
  EXPECT_GT(::Setup.Brd.Steps, 0) << "the program of the root, not SUB's file";
}

TEST_F(Selector, A_Long_Directory_Shows_Its_First_35_Characters) {
  const std::string Deep = "PROGRAMS_OF_THE_LINE/BOARD_NUMBER_ONE/REVISION_B";
  std::filesystem::create_directories(Deep);
  ASSERT_TRUE(plat::Change_Dir("C:\\PROGRAMS_OF_THE_LINE\\BOARD_NUMBER_ONE\\REVISION_B"));
  Then([] {
    EXPECT_EQ(File_Data.Path, "C:\\PROGRAMS_OF_THE_LINE\\BOARD_NUMBER_ONE\\REVISION_B\\");
    // The path has 52 characters and stays whole in File_Data. Its field covers columns 18 to 52,
    // so column 53 is the first that must stay blank.
    EXPECT_EQ(Text(18, 8, 35), File_Data.Path.substr(0, 35));
    EXPECT_EQ(Ch(53, 8), ' ') << "nothing past the field";
  });
  Keys({K_ESC});
  Load(File_Menu(), 0);
}

// A failed load runs the selector again with the lists unchanged since it
// opened: the file list starts again from its first entry.
TEST_F(Selector, After_A_Failed_Load_The_File_List_Starts_From_Its_First_Entry) {
  Write_File("A.ICT", "not a program");
  Write_File("B.ICT", "not a program");
  // Down puts the cursor on B.ICT, entry 1 of the list, so a cursor kept from the first run would
  // show as 1 instead of 0.
  Keys({K_DOWN, K_ENTER});
  Then([] { EXPECT_TRUE(Screen_Has(Cmt_Msg(36))) << "B.ICT is refused"; });
  Keys({K_SPACE});
  Then([] {
    EXPECT_TRUE(Screen_Has("File Name"));
    EXPECT_EQ(File_Data.F_List.Cur, 0);
    EXPECT_EQ(At(13, 11), 0x4F) << "the first entry highlighted";
  });
  Keys({K_ESC});
  Load(File_Menu(), 0);
}

// Each character takes one cell whatever its length in UTF-8, and one without a code page 437
// equivalent becomes 0xFE, as does a byte that is not valid UTF-8. The literals are split before
// "fung" because the f would otherwise be read as another hex digit of the escape.
TEST(Host_Names, Show_In_Code_Page_437_With_The_Rest_Marked) {
  struct Case {
    const char* Host;
    const char* Shown;
  } const Cases[] = {
      {"DEMO.ICT", "DEMO.ICT"},
      {"Pr\xC3\xBC" "fung.ICT", "Pr\x81" "fung.ICT"},   // u umlaut
      {"\xCE\xA9\xC2\xB5.ICT", "\xEA\xE6.ICT"},           // ohm, micro
      {"\xE2\x94\x80\xE2\x95\x90", "\xC4\xCD"},           // box lines
      {"\xE6\x95\xB0\xE6\x8D\xAE.ICT", "\xFE\xFE.ICT"},   // two CJK characters
      {"\xF0\x9F\x98\x80x", "\xFEx"},                     // outside the BMP
      {"caf\xE9.ICT", "caf\xFE.ICT"},                     // Latin-1, not UTF-8
      {"x\xC3", "x\xFE"},                                 // cut short
  };
  for (const auto& C : Cases) EXPECT_EQ(Host_To_Cp437(C.Host), C.Shown) << C.Host;
  // Only a name without the mark is turned back here, since 0xFE no longer tells which character
  // it replaced.
  EXPECT_EQ(Cp437_To_Host("Pr\x81" "fung"), "Pr\xC3\xBC" "fung");
}

// UTF-8 names show translated; the list and the name field still open the host file.
TEST_F(Selector, Host_Names_In_Utf8_Show_In_Code_Page_437_And_Open_Their_Files) {
  std::filesystem::remove("DEMO.ICT");
  const std::string Cjk = "\xE6\x95\xB0\xE6\x8D\xAE.ICT", Umlaut = "Pr\xC3\xBC" "fung.ICT";
  Write_File(Cjk, Demo_Bytes());
  Write_File(Umlaut, Demo_Bytes());
  int Cjk_At = -1;
  // The test does not assume which of the two names is listed first: the check looks up the row of
  // the CJK name and queues the matching keys itself.
  Then([&] {
    const auto F = Files();
    ASSERT_EQ(F.size(), 2u);
    EXPECT_NE(std::find(F.begin(), F.end(), "Pr\x81" "fung.ICT"), F.end());
    EXPECT_NE(std::find(F.begin(), F.end(), "\xFE\xFE.ICT"), F.end());
    EXPECT_TRUE(Screen_Has("Pr\x81" "fung.ICT"));
    Cjk_At = static_cast<int>(std::find(F.begin(), F.end(), "\xFE\xFE.ICT") - F.begin());
    if (Cjk_At == 1) Keys({K_DOWN});
    Keys({K_ENTER});
  });
  Load(File_Menu(), 0);
  // The program keeps the host's UTF-8 name, not the displayed one, so that a later save can reach
  // the same file.
  EXPECT_NE(std::strstr(::Setup.Sys.Filename, Cjk.c_str()), nullptr) << ::Setup.Sys.Filename;
  EXPECT_GT(::Setup.Brd.Steps, 0);
  // Save proposes the program's name as shown; Enter on it is the host file
  // (entry 33 asks, nothing new is written beside it).
  Keys({K_ENTER});
  Then([] {
    EXPECT_TRUE(Screen_Has("\xFE\xFE.ICT"));
    EXPECT_TRUE(Screen_Has(Cmt_Msg(33)));
  });
  Keys({'Y'});
  EXPECT_EQ(Save(File_Menu(), 0), K_ESC);
  std::vector<std::string> On_Disk;
  // A save under the displayed name would leave a third file here. The sort makes the order fixed:
  // P is 0x50 and comes before the first CJK byte, 0xE6.
  for (const auto& E : std::filesystem::directory_iterator(".")) On_Disk.push_back(E.path().filename().string());
  std::sort(On_Disk.begin(), On_Disk.end());
  EXPECT_EQ(On_Disk, (std::vector<std::string>{Umlaut, Cjk})) << "saved over the file it was shown for";
}

TEST_F(Selector, Control_Bytes_Of_A_Name_Are_Glyphs_In_Their_Cells) {
  std::filesystem::remove("DEMO.ICT");
  Write_File("A\aB\bC\nD.ICT", Demo_Bytes());
  // Drops tones recorded earlier, so that any tone found below comes from drawing the list.
  plat::Clear_Tones();
  Then([] {
    const WIN& F = File_Data.F_List.Frame;
    const std::string Row = plat::Row_Text(F.St_Y + 1);
    EXPECT_NE(Row.find("A\u2022B\u25d8C\u25d9D.ICT"), std::string::npos) << Row;
    // A line feed carried out instead of drawn would put the rest of the name on the following
    // row.
    EXPECT_EQ(plat::Row_Text(F.St_Y + 2).find("D.ICT"), std::string::npos) << "no line feed";
    EXPECT_TRUE(plat::Tones().empty()) << "no bell";
  });
  Keys({K_ESC});
  Load(File_Menu(), 0);
}

TEST_F(Selector, A_Directory_That_Cannot_Be_Read_Is_Not_Entered) {
  // Root normally passes over permission bits, so without this the directory could be entered and
  // the test would prove nothing.
  tev_test::Permission_Bits_Bind As_User;  // root too
  if (!As_User.Ok()) GTEST_SKIP() << "root cannot be held to the permission bits here";
  std::filesystem::create_directory("LOCKED");
  chmod("LOCKED", 0);
  Keys({K_TAB, K_ENTER});
  Then([] { EXPECT_EQ(File_Data.Path, "C:\\"); });
  Keys({K_ESC});
  Load(File_Menu(), 0);
  chmod("LOCKED", 0700);
}

// There are 56 files: DEMO.ICT and P100 to P154. The 50 kept are DEMO.ICT and the 49 from P100 to
// P148.
TEST_F(Selector, The_First_Fifty_Files_By_Name_Are_Listed) {
  for (int I = 0; I < 55; ++I) Write_File("P" + std::to_string(100 + I) + ".ICT", "x");
  Then([] {
    ASSERT_EQ(File_Data.F_List.No, 50);
    EXPECT_EQ(Files().front(), "DEMO.ICT");
    EXPECT_EQ(Files().back(), "P148.ICT");
  });
  Keys({K_ESC});
  Load(File_Menu(), 0);
}

TEST_F(Selector, Saving_Over_A_File_Asks_Entry_33_From_The_Name_And_32_From_The_List) {
  ASSERT_EQ(Load_File("DEMO.ICT"), 1);
  Write_File("OTHER.ICT", "old");
  // The name field proposes the program's own name; another existing name asks 33.
  Keys({K_CTRL_F5});
  Text_Keys("OTHER");
  Keys({K_ENTER});
  Then([] { EXPECT_TRUE(Screen_Has(Cmt_Msg(33))); });
  Keys({'N'});  // stays in the name field
  // The tab order wraps from the name field to the file list, where OTHER.ICT follows DEMO.ICT.
  Keys({K_TAB, K_DOWN, K_ENTER});  // the file list: OTHER.ICT
  Then([] { EXPECT_TRUE(Screen_Has(Cmt_Msg(32))); });
  Keys({'Y'});
  EXPECT_EQ(Save(File_Menu(), 0), K_ESC);
  // Equal bytes show that the old content was replaced and that loading and saving DEMO.ICT
  // changes nothing in it.
  EXPECT_EQ(Read_File("OTHER.ICT"), Read_File("DEMO.ICT"));
  EXPECT_NE(std::strstr(::Setup.Sys.Filename, "DEMO.ICT"), nullptr) << "a named program keeps its name";
}

// Start left no steps in memory, so the first save is refused with entry 35 and must not create a
// file.
TEST_F(Selector, An_Unnamed_Program_Takes_Its_New_Name_And_An_Empty_One_Is_Refused) {
  Keys({K_CTRL_F5});
  Text_Keys("EMPTY");
  Keys({K_ENTER});
  Then([] { EXPECT_TRUE(Screen_Has(Cmt_Msg(35))); });
  Keys({K_SPACE, K_ESC});
  Save(File_Menu(), 0);
  EXPECT_FALSE(File_Exists("EMPTY.ICT"));

  ASSERT_EQ(Load_File("DEMO.ICT"), 1);
  // NONAME.ICT marks a program as unnamed. Setting it after the load gives a program that has
  // steps but no name of its own.
  std::strcpy(::Setup.Sys.Filename, "NONAME.ICT");
  Keys({K_CTRL_F5});
  Text_Keys("NEWPROG");
  Keys({K_ENTER});
  Save(File_Menu(), 0);
  EXPECT_TRUE(File_Exists("NEWPROG.ICT"));
  EXPECT_NE(std::strstr(::Setup.Sys.Filename, "NEWPROG.ICT"), nullptr);
}

TEST_F(Selector, Merge_Appends_The_Steps_And_New_Clears_The_Program) {
  ASSERT_EQ(Load_File("DEMO.ICT"), 1);
  const int Steps = ::Setup.Brd.Steps;
  // Enter takes the first entry, DEMO.ICT, so the program is merged with itself and its step count
  // doubles.
  Keys({K_ENTER});
  EXPECT_EQ(Merge(File_Menu(), 3), K_ESC);
  EXPECT_EQ(::Setup.Brd.Steps, 2 * Steps);
  EXPECT_EQ(File_Be_Saved, 0);

  // The merge left unsaved changes, so New asks first: N keeps all the steps, and Y clears them
  // along with the name.
  Keys({'N'});
  New_File(File_Menu(), 2);
  EXPECT_EQ(::Setup.Brd.Steps, 2 * Steps);
  Keys({'Y'});
  New_File(File_Menu(), 2);
  EXPECT_EQ(::Setup.Brd.Steps, 0);
  EXPECT_STREQ(::Setup.Sys.Filename, "NONAME.ICT");
}

TEST_F(Selector, About_Box_Shows_The_Version_And_Stays_In_The_Menu) {
  Keys({});
  Then([] {
    EXPECT_TRUE(Screen_Has("4.20"));
    EXPECT_TRUE(Screen_Has("Oct  4 1999"));
  });
  Keys({K_SPACE});
  // A return of 0 keeps the menu open, where the commands that close it return K_ESC.
  EXPECT_EQ(About_ICT(File_Menu(), 4), 0);
  EXPECT_FALSE(Screen_Has("Oct  4 1999"));
}

}  // namespace
}  // namespace app_test

// Start-up, the main loop, the exit command and Ctrl-Break, run headless on
// the simulated tester with scripted keys.
#include <cstdio>
#include <cstring>

#include "app/font_file.h"
#include "app/menu_bar.h"
#include "app/screen_text.h"
#include "model/program.h"
#include "model/step_file.h"
#include "model/sys_config.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "shell_fixture.h"
#include "ui/video.h"

namespace app_test {
namespace {

using tev_test::File_Exists;
using tev_test::Read_File;
using tev_test::Write_File;

std::string Demo() { return std::string(TEV_SOURCE_DIR) + "/data/DEMO.ICT"; }

TEST_F(Shell, Start_Up_Without_Config_Shows_The_Main_Screen_On_An_Unnamed_Program) {
  Start();
  EXPECT_STREQ(::Setup.Sys.Filename, "NONAME.ICT");
  EXPECT_EQ(Text(72, 0, 6), " V4.20");
  EXPECT_EQ(At(72, 0), Tev.Mu_Bar) << "the version keeps the bar's colour";
  EXPECT_EQ(Ch(0, 1), 0xB0);
  EXPECT_EQ(At(0, 1), 0x31);
  EXPECT_NE(Text(3, 0, 6).find("File"), std::string::npos);
  EXPECT_EQ(Row_Text(24).substr(0, 40), std::string(Cmt_Msg(2)).substr(0, 40));
  // One pass of the main loop draws the status frame and the key line; then exit.
  Keys({K_ALT_X, 'Y'});
  Main_Loop();
  EXPECT_EQ(Text(54, 3, 1), "\xC9") << "frame 0 at (54, 3)";
  EXPECT_EQ(Text(67, 6, 4), "0000") << "points at column + 13, row + 3";
  EXPECT_EQ(Text(1, 23, 3), "F1 ");
  EXPECT_EQ(At(1, 23), 0x74);
  EXPECT_TRUE(File_Exists("ICT.CNF"));
  EXPECT_EQ(Read_File("ICT.CNF").size(), 165u);
}

TEST_F(Shell, The_Backup_Interval_Starts_At_Start_Up_On_The_Programs_Clock) {
  const std::time_t T = tev_test::Test_Time() + 12345;  // not the system's time
  plat::Set_Fixed_Time(T);
  Start();
  EXPECT_EQ(Start_Time, T);
  EXPECT_EQ(Cur_Time, T);
}

TEST_F(Shell, Start_Up_Loads_The_Program_Named_In_The_Config_Or_On_The_Command_Line) {
  Write_File("DEMO.ICT", Read_File(Demo()));
  SYS S = SYS_VAL;
  std::strcpy(S.Filename, "DEMO.ICT");
  Write_File("ICT.CNF", std::string(reinterpret_cast<const char*>(&S), sizeof S));
  Start();
  EXPECT_GT(::Setup.Brd.Steps, 0);
  EXPECT_STREQ(::Setup.Sys.Filename, "DEMO.ICT");
}

TEST_F(Shell, A_Program_Argument_That_Does_Not_Exist_Leaves_The_Configured_Name) {
  SYS S = SYS_VAL;
  std::strcpy(S.Filename, "OLD.ICT");
  Write_File("ICT.CNF", std::string(reinterpret_cast<const char*>(&S), sizeof S));
  Start({"MISSING.ICT"});
  EXPECT_STREQ(::Setup.Sys.Filename, "OLD.ICT");
  EXPECT_EQ(::Setup.Brd.Steps, 0);
}

TEST_F(Shell, A_Damaged_Config_Neither_Overruns_Its_Names_Nor_Breaks_The_Screen) {
  Write_File("ICT.CNF", std::string(165, '\x7F'));
  Start();
  EXPECT_LT(std::strlen(::Setup.Sys.Filename), sizeof ::Setup.Sys.Filename);
  Keys({K_ALT_X, 'Y'});
  Main_Loop();  // the status frame shows settings outside their lists as blanks
  EXPECT_EQ(Text(67, 18, 8), "        ");
}

TEST_F(Shell, Monochrome_Option_Selects_The_Monochrome_Colours) {
  Start({"/m"});
  EXPECT_EQ(Get_Vmode(), 7);
  EXPECT_EQ(Tev.Start, 0x0F);
  EXPECT_EQ(Tev.Inp_Line, 0x70);
  EXPECT_EQ(At(0, 1), 0x0F);
}

TEST_F(Shell, The_Last_Fon_Argument_Is_Loaded_And_A_Missing_One_Falls_Back_To_Usa_Fon) {
  Write_File("ONE.FON", "[MAIN_MENU_BAR]\n\"One\"\n\"Two\"\nNULL\n[END]\n");
  Write_File("TWO.FON", "[MAIN_MENU_BAR]\n\"Alpha\"\n\"Beta\"\n\"Gamma\"\nNULL\n[END]\n");
  Start({"ONE.FON", "TWO.FON"});
  EXPECT_EQ(Menu_Bar_Count(Menu_Bar), 3);
  EXPECT_STREQ(Menu_Bar[0].Title.Messg, "Alpha");
}

TEST_F(Shell, Without_Any_Text_File_The_Screen_Says_Font_Not_Found_And_Still_Works) {
  plat::Set_Data_Dir("");
  Start({"NOSUCH.FON"});
  EXPECT_EQ(Text(0, 24, 14), "Font not found");
  EXPECT_EQ(Menu_Bar_Count(Menu_Bar), 0);
  // Menu keys find no menu; the exit question still comes (its text is absent).
  Keys({K_F10, K_ALT_C, 'a', K_ALT_X, 'Y'});
  Main_Loop();
  EXPECT_TRUE(File_Exists("ICT.CNF"));
}

TEST_F(Shell, Malformed_Text_Files_Give_A_Working_Screen) {
  const std::string Long(200, 'x');
  const std::string Shapes[] = {
      std::string("\x00\x01\xFF\x1A binary", 12),
      "[MAIN_MENU_BAR]\n\"" + Long + "\"\n\"Two\"\nNULL\n[END]\n",
      "[MAIN_MENU_ITEM]\n\"a\"\n\"b\"",  // ends inside a section
      "[COMMENT_STR]\n" + [] {
        std::string S;
        for (int I = 0; I < 150; ++I) S += "\"c" + std::to_string(I) + "\"\n";
        return S;
      }(),
      "[FUNC_KEY]\n" + [] {
        std::string S;
        for (int G = 0; G < 14; ++G) S += "\"F1 \"\n\"x\"\nNULL\n";
        return S + "NULL\n[END]\n";
      }(),
  };
  for (const auto& F : Shapes) {
    Fresh();
    Write_File("BAD.FON", F);
    Start({"BAD.FON"});
    Keys({K_F10, K_ESC, K_ALT_X, 'Y'});
    Main_Loop();
    EXPECT_TRUE(File_Exists("ICT.CNF"));
    std::remove("ICT.CNF");
  }
}

TEST_F(Shell, A_Device_Error_Shows_Entry_1_And_Waits_For_A_Key) {
  Start();
  Then([] { EXPECT_EQ(Row_Text(24).substr(0, 20), std::string(Cmt_Msg(1)).substr(0, 20)); });
  Keys({K_SPACE});
  Device_Error(5);
  EXPECT_EQ(Row_Text(24), std::string(80, ' '));
}

TEST_F(Shell, Exit_Answered_No_Writes_Nothing_And_Goes_On) {
  Start();
  Keys({K_ALT_X, 'N'});
  Then([] { EXPECT_FALSE(File_Exists("ICT.CNF")); });
  Keys({K_ALT_X, 'Y'});
  Main_Loop();
  EXPECT_TRUE(File_Exists("ICT.CNF"));
  EXPECT_EQ(Step_Head[0], nullptr) << "the steps are freed at exit";
}

TEST_F(Shell, Exit_With_Unsaved_Changes_Offers_To_Save_First) {
  Start();
  File_Be_Saved = 0;
  bool Asked = false;
  Keys({K_ALT_X});
  Then([&] { Asked = Screen_Has(Cmt_Msg(34)); });
  Keys({'N', 'Y'});
  Main_Loop();
  EXPECT_TRUE(Asked);
}

TEST_F(Shell, Keys_Outside_The_Hot_Keys_Do_Nothing_At_The_Main_Level) {
  Start();
  Keys({'a', K_F3, K_ENTER, K_ALT_X, 'Y'});
  Main_Loop();
  EXPECT_EQ(plat::Kbd_Pending(), 0u);
}

TEST_F(Shell, Unbuilt_Hot_Keys_Say_So_In_A_Box) {
  Start();
  struct Case {
    int Key;
    const char* Text;
  } const Cases[] = {{K_F1, "The test: not available yet"},
                     {K_F5, "The failure view: not available yet"},
                     {K_F2, "Quick edit: not available yet"},
                     {K_F7, "Printing the failures: not available yet"}};
  for (const auto& C : Cases) {
    Keys({C.Key});
    Then([&C] { EXPECT_TRUE(Screen_Has(C.Text)) << C.Text; });
    Keys({K_SPACE});
  }
  Keys({K_ALT_X, 'Y'});
  Main_Loop();
}

TEST_F(Shell, Ctrl_Break_Answered_No_Goes_On_Where_It_Was) {
  Start();
  Keys({K_ALT_C});
  plat::Kbd_Put_Action([] { plat::Raise_Break(); });
  Keys({'x'});  // the break is acted on at the poll after this key
  Then([] { EXPECT_TRUE(Screen_Has(Cmt_Msg(4))); });
  Keys({'N'});
  Then([] { EXPECT_TRUE(Screen_Has("Program setup")) << "the setup menu is still open"; });
  Keys({K_ESC, K_ALT_X, 'Y'});
  Main_Loop();
}

TEST_F(Shell, Ctrl_Break_Answered_Yes_Ends_With_Status_1_Without_Writing_The_Config) {
  EXPECT_EXIT(
      {
        Start();
        plat::Kbd_Put_Action([] { plat::Raise_Break(); });
        Keys({'Y'});
        Main_Loop();
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(File_Exists("ICT.CNF"));
}

}  // namespace
}  // namespace app_test

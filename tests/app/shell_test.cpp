// Start-up, the main loop, the exit command and Ctrl-Break, run headless on
// the simulated tester with scripted keys.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "app/font_file.h"
#include "app/menu_bar.h"
#include "app/screen_text.h"
#include "model/program.h"
#include "model/step_file.h"
#include "model/sys_config.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/printer_port.h"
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

TEST_F(Shell, An_Unwritable_Config_At_Exit_Asks_To_Try_Again_Leave_Or_Stay) {
  // A directory where ICT.CNF should be: no file can replace it.
  auto Block = [] { ASSERT_EQ(mkdir("ICT.CNF", 0755), 0); };
  auto Asked = [] { return Screen_Has(std::string(CONFIG_WRITE_FAIL_MSG).substr(0, 40)); };
  struct Case {
    const char* What;
    std::vector<int> Answers;  // to the question, once ICT.CNF was found unwritable
    bool Written;              // ICT.CNF written in the end
  };
  const Case Cases[] = {
      {"try again once it can be written", {'Y'}, true},
      {"leave without the settings", {'N'}, false},
      {"back to the program, then leave", {K_ESC, K_ALT_X, 'Y', 'N'}, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    Fresh();
    Start();
    Block();
    Keys({K_ALT_X, 'Y'});
    Then([&] {
      EXPECT_TRUE(Asked());
      if (C.Written) rmdir("ICT.CNF");
    });
    Keys(C.Answers);
    Main_Loop();
    EXPECT_EQ(Step_Head[0], nullptr) << "the program has ended";
    if (C.Written) {
      EXPECT_EQ(Read_File("ICT.CNF").size(), 165u);
      std::remove("ICT.CNF");
    } else {
      struct stat St;
      EXPECT_TRUE(stat("ICT.CNF", &St) == 0 && S_ISDIR(St.st_mode));
      rmdir("ICT.CNF");
    }
  }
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

TEST_F(Shell, F7_Prints_The_Failures_Of_The_Last_Test) {
  Start();
  std::remove("PRINTER.OUT");
  // Nothing failed yet: nothing to print.
  Keys({K_F7});
  Then([] { EXPECT_FALSE(tev_test::File_Exists("PRINTER.OUT")); });
  Keys({K_ENTER});
  Then([] {
    Fail.Cmp = Group_Fail[0].Cmp = 1;
    std::snprintf(Step_Head[0]->Part_No, sizeof Step_Head[0]->Part_No, "R7");
    Cmp_Err_Tbl[0] = Step_Head[0];
    Cmp_Err_Tbl[1] = nullptr;
  });
  Keys({K_ENTER, K_F7, K_ALT_X, 'Y'});
  Main_Loop();
  plat::Printer_Close();
  const std::string P = tev_test::File_Exists("PRINTER.OUT") ? Read_File("PRINTER.OUT") : "";
  EXPECT_NE(P.find("\nGroup : 1\n"), std::string::npos) << P;
  EXPECT_NE(P.find("Part_No:R7      "), std::string::npos) << P;
  std::remove("PRINTER.OUT");
}

// F2 opens the editor: Quick mode for a new program, Debug mode for a loaded one.
TEST_F(Shell, F2_Opens_The_Editor) {
  Start();
  Keys({K_F2});
  Then([] {
    EXPECT_TRUE(Screen_Has(" Step Part No  Act_Val Lc Pin+ Pin- "));
    EXPECT_FALSE(Screen_Has("Tm  Std_Val"));
    EXPECT_TRUE(Screen_Has("NONAME.ICT"));
  });
  Keys({K_F4});
  Then([] { EXPECT_FALSE(Screen_Has(" Step Part No")); });
  Keys({K_ALT_X, 'Y'});
  Main_Loop();
  Fresh();
  Start({"DEMO.ICT"});
  Keys({K_F2});
  Then([] { EXPECT_TRUE(Screen_Has("Tm  Std_Val Mea_Val Dly  T+  T-  M T S G")); });
  Keys({K_F4, K_ALT_X, 'Y'});
  Main_Loop();
}

// F5 and F1 open the test screen; F1 with the fixture open waits for it to
// close, a key cancels that, and Esc leaves the screen.
TEST_F(Shell, F1_And_F5_Open_The_Test_Screen_And_Esc_Leaves_It) {
  Start();
  Keys({K_F5});
  Then([] {
    EXPECT_TRUE(Screen_Has("TEVRON-6814 TEST"));
    EXPECT_TRUE(Screen_Has(Cmt_Msg(16)));
  });
  Keys({K_ESC});
  Then([] { EXPECT_FALSE(Screen_Has("TEVRON-6814 TEST")); });
  Keys({K_F1});
  Then([] {
    EXPECT_TRUE(Screen_Has("TEVRON-6814 TEST"));
    EXPECT_TRUE(Screen_Has(Cmt_Msg(12)));
  });
  Keys({K_ESC, K_ESC});  // the first cancels the wait, the second leaves
  Then([] { EXPECT_FALSE(Screen_Has("TEVRON-6814 TEST")); });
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

// Runs the prepared shell with Input on its standard input; its standard
// output and error together, and its exit status.
std::string Run_Shell(const SHELL_START& St, const std::string& Input, int* Status) {
  int In[2], Out[2];
  EXPECT_EQ(pipe(In), 0);
  EXPECT_EQ(pipe(Out), 0);
  posix_spawn_file_actions_t Fa;
  posix_spawn_file_actions_init(&Fa);
  posix_spawn_file_actions_adddup2(&Fa, In[0], 0);
  posix_spawn_file_actions_adddup2(&Fa, Out[1], 1);
  posix_spawn_file_actions_adddup2(&Fa, Out[1], 2);
  posix_spawn_file_actions_addclose(&Fa, In[1]);
  posix_spawn_file_actions_addclose(&Fa, Out[0]);
  std::vector<std::string> A = St.Argv, E = St.Env;
  std::vector<char*> Argv, Envp;
  for (auto& S : A) Argv.push_back(S.data());
  Argv.push_back(nullptr);
  for (auto& S : E) Envp.push_back(S.data());
  Envp.push_back(nullptr);
  pid_t Pid = 0;
  EXPECT_EQ(posix_spawn(&Pid, Argv[0], &Fa, nullptr, Argv.data(), Envp.data()), 0);
  posix_spawn_file_actions_destroy(&Fa);
  close(In[0]);
  close(Out[1]);
  EXPECT_EQ(write(In[1], Input.data(), Input.size()), static_cast<ssize_t>(Input.size()));
  close(In[1]);
  std::string R;
  char Buf[512];
  for (ssize_t N; (N = read(Out[0], Buf, sizeof Buf)) > 0;) R.append(Buf, N);
  close(Out[0]);
  waitpid(Pid, Status, 0);
  return R;
}

// The shell notice says "Type EXIT": the shells we know show the ">> " prompt
// over the user's own start files and leave on EXIT, Exit and exit.
TEST_F(Shell, The_Users_Shell_Shows_The_Prompt_And_Leaves_On_Exit_In_Any_Of_Its_Cases) {
  char Cwd[4096];
  ASSERT_NE(getcwd(Cwd, sizeof Cwd), nullptr);
  const std::string Home = Cwd;
  // Start files of the user's that set their own prompt.
  Write_File(".bashrc", "PS1='user$ '\nPROMPT_COMMAND='PS1=\"pc$ \";'\nUSER_RC=ran\n");
  Write_File("user.env", "PS1='user$ '\nUSER_RC=ran\n");
  const std::string Env_Home = "HOME=" + Home, Env_User = "ENV=" + Home + "/user.env";
  char* Environ[] = {const_cast<char*>(Env_Home.c_str()), const_cast<char*>("PS1=mine$ "),
                     const_cast<char*>(Env_User.c_str()), const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
  for (const char* Prog : {"/bin/bash", "/bin/sh", "/bin/dash"}) {
    if (access(Prog, X_OK) != 0) continue;
    for (const char* Leave : {"EXIT", "Exit", "exit"}) {
      SHELL_START St;
      ASSERT_TRUE(Prepare_Shell(Prog, Environ, Home, &St)) << Prog;
      EXPECT_TRUE(St.Knows_Exit);
      int Status = -1;
      const std::string Out =
          Run_Shell(St, std::string("echo rc=$USER_RC\n") + Leave + "\necho still-here\n", &Status);
      unlink(St.Rc_File.c_str());
      EXPECT_NE(Out.find(">> "), std::string::npos) << Prog << " " << Leave << ": " << Out;
      EXPECT_EQ(Out.find("user$ "), std::string::npos) << Prog << ": " << Out;
      EXPECT_EQ(Out.find("pc$ "), std::string::npos) << Prog << ": " << Out;
      EXPECT_EQ(Out.find("syntax error"), std::string::npos) << Prog << ": " << Out;
      EXPECT_NE(Out.find("rc=ran"), std::string::npos) << Prog << ": the user's start file runs first: " << Out;
      EXPECT_EQ(Out.find("still-here"), std::string::npos) << Prog << " " << Leave << ": " << Out;
      EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Prog << " " << Leave;
    }
  }
  // A shell we do not know starts as it is; the notice then says so.
  SHELL_START St;
  ASSERT_TRUE(Prepare_Shell("/usr/bin/fish", Environ, Home, &St));
  EXPECT_FALSE(St.Knows_Exit);
  EXPECT_EQ(St.Argv, std::vector<std::string>{"/usr/bin/fish"});
  EXPECT_TRUE(St.Rc_File.empty());
  EXPECT_NE(std::find(St.Env.begin(), St.Env.end(), "PS1=>> "), St.Env.end());
  EXPECT_NE(std::find(St.Env.begin(), St.Env.end(), Env_User), St.Env.end()) << "the user's ENV is kept";
}

// What a loader says at start-up (a program cut short, a configured text
// file that is no regular file) reaches the main screen's comment line
// instead of being drawn over by it, and goes at the next command.
TEST_F(Shell, Start_Up_Shows_What_The_Loaders_Had_To_Say) {
  const std::string Demo_Bytes = Read_File(Demo());
  Write_File("CUT.ICT", Demo_Bytes.substr(0, 48 + 2 * 101 + 50));
  ASSERT_EQ(mkfifo("PIPE.FON", 0600), 0);
  SYS S = SYS_VAL;
  std::strcpy(S.Font, "PIPE.FON");
  Write_File("ICT.CNF", std::string(reinterpret_cast<const char*>(&S), sizeof S));
  Start({"CUT.ICT"});
  const int Steps = ::Setup.Brd.Steps;
  Then([Steps] {
    const std::string Want = "Font PIPE.FON: not a regular file; The file ends early: 2 of " +
                             std::to_string(Steps) + " steps read";
    EXPECT_EQ(Row_Text(24).substr(0, Want.size()), Want);
  });
  Keys({K_F10, K_ESC});
  Then([] { EXPECT_EQ(Row_Text(24).substr(0, 40), std::string(Cmt_Msg(0)).substr(0, 40)); });
  Keys({K_ALT_X, 'Y'});
  Main_Loop();
}

}  // namespace
}  // namespace app_test

/*
 * Brings the tester up, runs its main level and takes it down again. Initial_System saves the
 * terminal state, sets defaults, reads the configuration, binds the texts and loads a program;
 * Main_Loop then passes hot keys to Run_Hot_Key and menu keys to Select_Menu until a command
 * returns -1. Exit_Dos produces that -1 after its questions, while Ctrl_Break leaves the process
 * directly. Both ways restore the screen and directory kept in Old_Scr. DOS_Shell lends the
 * terminal to a shell prepared by Prepare_Shell.
 */
#include "app/shell.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/diag_commands.h"
#include "app/font_file.h"
#include "app/menu_bar.h"
#include "app/screen_text.h"
#include "cycle/test_cycle.h"
#include "edit/sorting.h"
#include "edit/edit_tools.h"
#include "edit/step_editor.h"
#include "hw/start_up.h"
#include "testrun/select_fun.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "hw/switch_matrix.h"
#include "learn/auto_learn.h"
#include "learn/guard_points.h"
#include "model/program.h"
#include "model/step_file.h"
#include "model/sys_config.h"
#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/dos_files.h"
#include "platform/file_read.h"
#include "platform/kbd_buffer.h"
#include "platform/port_io.h"
#include "platform/process.h"
#include "platform/state.h"
#include "platform/terminal.h"
#include "platform/text_page.h"
#include "report/frames.h"
#include "report/prt_fail.h"
#include "report/statistics.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/text_source.h"
#include "ui/printer.h"
#include "ui/video.h"
#include "ui/window.h"

SCREEN Old_Scr;

namespace {

std::string Shell_Program;
// Neither the named text file nor USA.FON was found: the comment line keeps
// saying so, since the file's own comments are absent.
bool Font_Missing = false;

void Reset() {
  Old_Scr = SCREEN{};
  Shell_Program.clear();
  Font_Missing = false;
}
const bool Registered = plat::Register_Reset(&Reset, 40);

// The values are matched to the members of COLOR by position, so a member added or moved there
// needs the same change in both sets.
const COLOR Color_Set = {0x31, 0x70, 0x74, 0x70, 0x74, 0x07, 0x2F, 0x3F, 0x1F, 0x1E,
                         0x1F, 0x17, 0x30, 0x30, 0x30, 0x30, 0x1F, 0x1F, 0x30, 0x1F};
const COLOR Mono_Set = {0x0F, 0x70, 0x70, 0x70, 0x70, 0x0F, 0x70, 0x0F, 0x70, 0x70,
                        0x70, 0x07, 0x07, 0x70, 0x70, 0x70, 0x70, 0x0F, 0x70, 0x07};

// A text field of a record read from a file may lack its terminator.
template <std::size_t N>
void Terminate(char (&Field)[N]) {
  Field[N - 1] = 0;
}


void Show_Comment(int Entry) {
  // An entry the text file lacks gives an empty line, or the missing-font message when no text
  // file was found.
  if (Scr_Text.Cmt_Msg[Entry]) Comment(Scr_Text.Cmt_Msg[Entry]);
  else Comment(Font_Missing ? "Font not found" : "");
}

void Draw_Main_Screen() {
  Disp_Status_Frame(54, 3);
  Func_Help(Func_Msg[0], 0x74, 0x70, 23);
  // What a loader had to say (a file cut short or refused) is shown once.
  const std::string Note = plat::Take_Load_Note();
  if (!Note.empty()) Comment(Note.c_str());
  else Show_Comment(0);
}

}  // namespace

// Reads the current video mode, so the display must have been set up before; any mode other than 3
// gets the mono set.
void Init_V_Color() { Tev = Get_Vmode() == 3 ? Color_Set : Mono_Set; }

void Init_Global() {
  Disc_Flag = All_On_Flag = IO_Flag = 0;
  My_In = 0;
  My_Pass[0] = 0;
  Init_Program_State();
  // Replaces the whole system record with the defaults, which is why Read_Config has to run after
  // this function.
  Setup.Sys = SYS_VAL;
  Prt_Err = 0;
  Select_Fun_Reset();
  Ins_Mode = 0;
  Init_Print(0);
  Start_Time = Cur_Time = plat::Now();
  // Makes Hot_Key the set of keys that Main_Loop's inner loop accepts.
  Check_Exit_Key(-1000, Hot_Key);
}

void Save_Old_Scr() {
  Old_Scr.Mode = plat::Bios_Video_Mode();
  Old_Scr.Row = plat::Bios_Cursor_Row();
  Old_Scr.Col = plat::Bios_Cursor_Col();
  int Type = plat::Bios_Cursor_Type();
  Old_Scr.St_Line = (Type >> 8) & 0xFF;
  Old_Scr.End_Line = Type & 0xFF;
  Old_Scr.Path = plat::Current_Dos_Dir();
}

void Return_To_DOS() {
  if (!Old_Scr.Path.empty()) {
    char L = Old_Scr.Path[0];
    // Drives count from 1: 'C' gives 3. The drive is set before the directory on it.
    if (L >= 'A' && L <= 'Z') plat::Set_Current_Drive(L - 'A' + 1);
    plat::Change_Dir(Old_Scr.Path.c_str());
  }
  Video_Cursor(CUR_UNDERLINE);
  // A mode of 0 means that none was saved, and text mode 3 is used.
  Set_Vmode(Old_Scr.Mode ? Old_Scr.Mode : 3);
}

// Any answer but Y goes back to what was running. Y ends the process here with status 1, without
// the saving questions and the configuration write of Exit_Dos, so the terminal has to be restored
// and closed first.
void Ctrl_Break() {
  if (Confirm_At(Cmt_Msg(4), 20, 10, 0, 1) != 'Y') return;
  Return_To_DOS();
  Is_Chinese(1);
  plat::Tty_Close();
  std::exit(1);
}

void Device_Error(int) {
  Comment(Cmt_Msg(1));
  Get_Char();
  Comment("");
}

void Set_Shell_Program(const std::string& Path) { Shell_Program = Path; }

namespace {

enum class Shell_Kind { Bash, Posix, Other };

Shell_Kind Kind_Of(const std::string& Prog) {
  // Without a slash the search gives npos, and npos + 1 wraps to 0, so the whole name is kept;
  // "/usr/bin/bash" becomes "bash".
  std::string Base = Prog.substr(Prog.find_last_of('/') + 1);
  if (Base == "bash" || Base == "rbash") return Shell_Kind::Bash;
  static const char* const Posix[] = {"sh", "dash", "ash", "ksh", "ksh93", "mksh", "lksh", "pdksh", "posh", "yash"};
  for (const char* P : Posix)
    if (Base == P) return Shell_Kind::Posix;
  return Shell_Kind::Other;
}

// A path the shell can source inside double quotes as it is.
bool Plain_Path(const std::string& P) { return !P.empty() && P.find_first_of("\"$`\\\n") == std::string::npos; }

}  // namespace

// Fills Out with arguments and environment for one of three cases: bash with a start file given by
// --rcfile, a POSIX-type shell with the file named in ENV, or another shell started plainly. The
// user's own start file is sourced first, so the prompt and EXIT defined after it win.
bool Prepare_Shell(const std::string& Prog, char** Environ, const std::string& Rc_Dir, SHELL_START* Out) {
  *Out = SHELL_START{};
  Out->Argv = {Prog};
  std::string User_Env;
  for (char** E = Environ; E && *E; ++E) {
    // The user's PS1 and ENV are left out of the copy, so the values added later are not second
    // entries of the same name. ENV is remembered, for the start file or for Keep_Env.
    if (std::strncmp(*E, "PS1=", 4) == 0) continue;
    if (std::strncmp(*E, "ENV=", 4) == 0) {
      User_Env = *E + 4;
      continue;
    }
    Out->Env.emplace_back(*E);
  }
  Out->Env.emplace_back("PS1=>> ");
  const Shell_Kind Kind = Kind_Of(Prog);
  // Gives the user's ENV back on the paths where no start file takes its place.
  auto Keep_Env = [&] {
    if (!User_Env.empty()) Out->Env.push_back("ENV=" + User_Env);
  };
  if (Kind == Shell_Kind::Other) {
    Keep_Env();
    return true;
  }
  std::string Text;
  if (Kind == Shell_Kind::Bash) {
    // With --rcfile bash does not read ~/.bashrc by itself, so the start file does it.
    Text += "[ -r \"$HOME/.bashrc\" ] && . \"$HOME/.bashrc\"\n";
    // A prompt command of the user's may set its own prompt: ours comes last
    // (on a line of its own, whatever the user's ends with).
    Text += "PROMPT_COMMAND=\"${PROMPT_COMMAND}\nPS1='>> '\"\n";
  } else if (Plain_Path(User_Env)) {
    // The path goes into double quotes as plain text, so one with a quote, dollar sign, backquote,
    // backslash or line break is not sourced.
    Text += "[ -r \"" + User_Env + "\" ] && . \"" + User_Env + "\"\n";
  }
  Text +=
      "PS1='>> '\n"
      "EXIT() { exit \"$@\"; }\n"
      "Exit() { exit \"$@\"; }\n";
  std::string Path = plat::Write_Temp_File(Rc_Dir + "/tev32-shell-XXXXXX", Text);
  // Without the file the shell still starts, with its bare name and the prompt in PS1. Knows_Exit
  // stays false, which makes DOS_Shell print the hint to type exit.
  if (Path.empty()) {
    Keep_Env();
    return false;
  }
  Out->Rc_File = Path;
  Out->Knows_Exit = true;
  if (Kind == Shell_Kind::Bash) {
    // The -i asks for an interactive shell, the kind that reads the start file; the ENV branch
    // below needs it for the same reason.
    Out->Argv.insert(Out->Argv.end(), {"--rcfile", Path, "-i"});
  } else {
    Out->Env.push_back("ENV=" + Path);
    Out->Argv.push_back("-i");
  }
  return true;
}

// The guard candidates of a step for the editor's guard window.
static int Editor_G_Point(const S_DATA* Cur, EDIT_G_PIN* List) {
  G_PIN G[GUARD_ROW] = {};
  const int N = Get_G_Point(Cur, G, 0);
  // Copies as many rows as both tables have. A longer List keeps its remaining rows as the caller
  // left them.
  for (int i = 0; i < GUARD_ROW && i < EDIT_G_ROWS; ++i) List[i] = EDIT_G_PIN{G[i].Point, G[i].Step};
  return N;
}

// Much of the order here is fixed: the old screen is saved before the display changes, defaults
// are set before the configuration is read over them, and texts are bound before the menu bar is
// laid out from the titles.
void Initial_System(const COMMAND_LINE& Cl) {
  Save_Old_Scr();
  Init_Display(1, nullptr, Cl.Mono ? 1 : 0);
  Install_Msg_Handlers();
  Install_Diag_Screen();
  Install_Meas_Screen();
  Set_Single_Learn(Single_Learn);  // the editor's Ctrl-A
  Set_Statis_Sort(BinInsert_Sort);  // the statistics lists, most failures first
  Set_Fixture_Query([] { return Fixture_Flag; });
  Set_Guard_Links(GUARD_LINKS{Create_Guard_Link, Del_Guard_Link, Editor_G_Point});  // the guard window
  Init_V_Color();
  Init_Global();
  Clear_Scr(0, 0, 79, 24, Tev.Start * 256 + (Is_Chinese(0) ? ' ' : 0xB0));
  plat::Set_Device_Error_Hook(Device_Error);
  Read_Config();
  Terminate(Setup.Sys.Filename);
  Terminate(Setup.Sys.Font);
  Init_Loc_Sign();
  const char* Font = Cl.Font.empty() ? Setup.Sys.Font : Cl.Font.c_str();
  Font_Missing = plat::Find_Data_File(Font).empty() && plat::Find_Data_File("USA.FON").empty();
  Load_Scr_Font(Cl.Font.empty() ? nullptr : Cl.Font.c_str());
  Bind_Scr_Text();
  Create_Menu_Bar(Menu_Bar, 0);
  Show_Menu_Bar(Menu_Bar, 0);
  Prt_Str((std::string(" V") + VERSION).c_str(), 72, 0, W_CHAR_ONLY, -1);
  Repeat_Char(' ', 80, Tev.Hp_Line, 0, 24, -1);
  Show_Comment(2);
  // Comes after Read_Config, as the mains frequency is one of the stored settings.
  Init_Hard(1, Setup.Sys.Freq);
  if (!Cl.Program.empty()) {
    // As typed; a bare name missing here may be one of the demo programs.
    std::string Name = plat::Find_Data_File(Cl.Program.c_str());
    Load_File(Name.empty() ? Cl.Program.c_str() : Name.c_str());
  } else if (!Setup.Sys.Filename[0] || Load_File(Setup.Sys.Filename) != 1) {
    // Reached when no program is configured or its load does not return 1. Run_Hot_Key compares
    // with this name to choose between Debug_All and Quick_Edit.
    std::snprintf(Setup.Sys.Filename, sizeof Setup.Sys.Filename, "%s", NONAME);
  }
  // Set last, because the question in Ctrl_Break uses the bound texts and the screen.
  plat::Set_Break_Handler(Ctrl_Break);
}

// Returns the key for Main_Loop to look at next, or a command's result in its place: F10 becomes
// Alt-F and so opens the first menu, and -1 from Exit_Dos ends the loop.
int Run_Hot_Key(int Ch) {
  switch (Ch) {
    case K_F1:
    case K_F5:
      return Test(Ch);
    case K_F2:
      if (std::strcmp(Setup.Sys.Filename, NONAME) != 0) Debug_All(nullptr, 0);
      else Quick_Edit(nullptr, 0);
      return Ch;
    case K_F7:
      Prt_Fail(nullptr, 0);
      return Ch;
    case K_F9:
      Pin_Find(nullptr, 0);
      return Ch;
    case K_F10:
      return K_ALT_F;
    case K_ALT_X:
      return Exit_Dos(nullptr, 0);
    case K_CTRL_F2:
      Process_Password();
      return Ch;
    default:
      return Ch;
  }
}

void Main_Loop() {
  int Key = 0;
  while (Key != -1) {
    Draw_Main_Screen();
    // Waits until Select_Fun gives a key the current set accepts; other keys are dropped without
    // redrawing the screen.
    do Key = Select_Fun(0);
    while (!Check_Exit_Key(Key, nullptr));
    Key = Run_Hot_Key(Key);
    int N = Is_Menu_Key(Menu_Key, Key);
    // N counts from 1, the menu index from 0. The result replaces Key, so an exit chosen in a menu
    // reaches the loop condition too.
    if (N) Key = Select_Menu(Menu_Bar, N - 1, MENU_COUNT);
    // Read again after each command: testing is disabled while the FIX_USW bit is set at the
    // fixture input.
    Test_Enable = (plat::Inp(Active_Fix_In()) & FIX_USW) ? 0 : 1;
  }
  Return_To_DOS();
  Is_Chinese(1);
}

int Exit_Dos(MENU* Menu, int Item) {
  if (File_Be_Saved == 0 && Confirm_At(Cmt_Msg(34), 16, 9, 0, 1) == 'Y') Save(Menu, Item);
  // Puts the question beside the chosen item: a frame at column 3, row 1 and item 6 give column
  // 17, row 9. Without a menu, as for Alt-X, fixed places are used.
  const int Col = Menu ? Menu->Frame.St_X + 14 : 16, Row = Menu ? Menu->Frame.St_Y + Item + 2 : 9;
  if (Confirm_At(Cmt_Msg(3), Col, Row, 0, 1) != 'Y') return 0;
  // Settings that cannot be kept are not lost without a word.
  while (!Write_Config()) {
    int Key = Confirm_At(CONFIG_WRITE_FAIL_MSG, Col, Row, Tev.Messg, 1);
    if (Key == 'N') break;
    if (Key != 'Y') return 0;
  }
  // Runs after the last point where the user can still turn back, since the program's steps are
  // gone afterwards. The first null head ends the list.
  for (int I = 0; I < STEP_HEAD_SIZE && Step_Head[I]; ++I) {
    Free_Step(Step_Head[I]);
    Step_Head[I] = nullptr;
  }
  Check_Exit_Key(-1002, nullptr);
  return -1;
}

int DOS_Shell(MENU*, int) {
  WIN Full{0, 0, 79, 24, 7, 0, -1, -1, nullptr};
  Make_Window(&Full);
  Prt_Str(Cmt_Msg(5), 0, 2, 7, -1);
  Locate(0, 3);
  Video_Cursor(CUR_UNDERLINE);

  std::string Prog = Shell_Program;
  if (Prog.empty()) {
    const char* Sh = std::getenv("SHELL");
    Prog = Sh && *Sh ? Sh : "/bin/sh";
  }
  // The environment is kept; the prompt and EXIT are set.
  const char* Tmp = std::getenv("TMPDIR");
  SHELL_START Start;
  Prepare_Shell(Prog, plat::Environment(), Tmp && *Tmp ? Tmp : "/tmp", &Start);

  // The shell needs the terminal in its normal state. Suspend and resume enclose both the notice
  // and the shell run, and the saved window is put back after the resume.
  plat::Tty_Suspend();
  // The page is not what the terminal shows now: say it on the terminal too.
  std::string Note = std::string("\r\n") + Cmt_Msg(5) + "\r\n";
  if (!Start.Knows_Exit) Note += "(This shell keeps its own prompt and commands: type exit to come back.)\r\n";
  plat::Write_All(1, Note.data(), Note.size());
  bool Failed = !plat::Run_Foreground(Prog, Start.Argv, Start.Env);
  // The start file is kept until the shell has ended, then deleted whether or not the run
  // succeeded.
  if (!Start.Rc_File.empty()) plat::Remove_File(Start.Rc_File);
  plat::Tty_Resume();

  Remove_Window(&Full);
  if (Failed) Confirm_At(Cmt_Msg(28), 14, 13, Tev.Messg, 0);
  Video_Cursor(CUR_HIDE);
  // Select_Menu takes this as the key pressed and closes the menu.
  return K_ESC;
}

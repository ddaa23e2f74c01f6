// uidemo keys LOG      - shows and logs every key (code and shift state);
//                        Ctrl-C ends it.
// uidemo fatal X       - opens a window twice: the fatal exit (status 3).
// uidemo shell CMD     - hands the terminal to the command CMD (sh -c) and
//                        takes it back; any key ends.
// uidemo windows DIR   - nested windows, a menu and a dialog; before each
//                        key is read the page is written to DIR/page.txt and
//                        DIR/page.attr (dumps of text and attributes) and a
//                        sequence number to DIR/seq.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kbd_buffer.h"
#include "platform/terminal.h"
#include "platform/text_page.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/printer.h"
#include "ui/text_source.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// Set once, before the windows run starts. While it is empty Dump_Then_Poll writes nothing and
// only polls.
std::string Dump_Dir;
// The poll function that was installed before Dump_Then_Poll took its place; Dump_Then_Poll hands
// every call on to it, and skips that step when it is null.
plat::Kbd_Poll_Fn Tty_Poll = nullptr;
int Seq = 0;

// Writes to a temporary name and renames it at the end, so a process watching Path finds the old
// contents or the new, not a half-written file. When the temporary file cannot be opened, the dump
// is dropped silently and Path keeps its old contents.
void Write_File(const std::string& Path, const std::string& Data) {
  std::string Tmp = Path + ".tmp";
  FILE* F = std::fopen(Tmp.c_str(), "wb");
  if (!F) return;
  std::fwrite(Data.data(), 1, Data.size(), F);
  std::fclose(F);
  std::rename(Tmp.c_str(), Path.c_str());
}

// Each time the program waits for a key, record the page (and cursor) as
// the terminal should show it.
bool Key_Since_Dump = true;
// Stands in for the keyboard poll. Only a waiting poll dumps, and only once per key: the flag
// starts true, so the first wait dumps, further waits without a key do not, and a pending key arms
// it again for the next wait.
void Dump_Then_Poll(bool Wait) {
  if (Wait && Key_Since_Dump && !Dump_Dir.empty()) {
    Key_Since_Dump = false;
    char Cur[48];
    // Column, row, then 1 for a visible cursor or 0 when bit 0x2000 of the cursor type is set:
    // column 8, row 5 with the bit clear gives "8 5 1".
    std::snprintf(Cur, sizeof Cur, "%d %d %d\n", plat::Bios_Cursor_Col(), plat::Bios_Cursor_Row(),
                  (plat::Bios_Cursor_Type() & 0x2000) ? 0 : 1);
    Write_File(Dump_Dir + "/page.txt", plat::Page_Text());
    Write_File(Dump_Dir + "/page.attr", plat::Page_Attrs());
    Write_File(Dump_Dir + "/page.cursor", Cur);
    // Written last: whoever sees a new number here can read the page files knowing they were
    // already replaced. The first dump writes 1.
    Write_File(Dump_Dir + "/seq", std::to_string(++Seq) + "\n");
  }
  if (Tty_Poll) Tty_Poll(Wait);
  if (plat::Kbd_Pending() > 0) Key_Since_Dump = true;
}

void Background() {
  Clear_Scr(0, 0, 79, 24, 0x31 * 256 + 0xB0);
  Repeat_Char(' ', 80, 0x70, 0, 0, -1);
  Prt_Str("  File  Edit  Options", 0, 0, 0x170, -1);
  // The entry with null strings ends the table.
  FUNC F[] = {{0, "F1", " Help "}, {8, "F2", " Menu "}, {16, "Esc", " Quit"}, {0, nullptr, nullptr}};
  Func_Help(F, 0x4E, 0x07, 23);
  Comment("Any key opens the windows");
}

int Keys_Mode(const char* Log) {
  FILE* L = std::fopen(Log, "w");
  if (!L) return 2;
  // The break handler captures nothing, so it can reach the log only through a static variable.
  static FILE* Log_File = L;
  // The key loop below has no exit of its own; the run ends here, with the log closed and the
  // terminal given back before the exit with status 0.
  plat::Set_Break_Handler([] {
    std::fprintf(Log_File, "break\n");
    std::fclose(Log_File);
    plat::Tty_Close();
    std::exit(0);
  });
  Clear_Scr(0, 0, 79, 24, 0x1700);
  Prt_Str("Key codes - Ctrl-C ends", 2, 1, 0x1F, -1);
  Check_Exit_Key(-1000, nullptr);
  for (int n = 0;; ++n) {
    Prt_Str("Ready", 2, 3, 0x1E, 20, -1);
    int K = Get_Char();
    int S = plat::Kbd_Shift_State();
    std::fprintf(L, "%d %02X\n", K, S);
    // Flushed per key, so the log can be followed while the program runs.
    std::fflush(L);
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "key %5d  shift %02X  (%d)", K, S, n + 1);
    Prt_Str(Buf, 2, 5, 0x1F, 40, -1);
  }
}

int Windows_Mode() {
  const int Hot[] = {K_ESC, 0};
  Check_Exit_Key(-1000, Hot);
  Background();
  Get_Char();

  WIN Outer{5, 3, 50, 15, 0x1F, 0, 0, 1, nullptr};
  Make_Window(&Outer);
  TITLE Outer_Title{0, 0, " Outer ", 0x1E, 0x1E};
  Make_Title(&Outer_Title, &Outer);
  Prt_Str("The outer window", 8, 5, 0x100, -1);
  WIN Inner{20, 8, 65, 18, 0x4F, 0, 0, 0, nullptr};
  Make_Window(&Inner);
  Prt_Str("The inner window overlaps it", 23, 10, 0x100, -1);
  Comment("Any key opens the menu");
  Get_Char();

  // The letters marked with & are, in the same order, those of M.Body.Hot below: N, O, S, X. Names
  // ends with a null pointer; Helps has one text for each name.
  static const char* const Names[] = {"&New", "&Open\x10", "&Save", "E&xit", nullptr};
  static const char* const Helps[] = {"Start a program", "Open a program", "Save it", "Leave"};
  MENU M{};
  M.Title = {0, 0, "&File", 0x70, 0x74};
  M.Body.Hot = "NOSX";
  M.Body.Name = Names;
  M.Body.Help = Helps;
  Cal_Menu_Loc(&M, 2, 0);
  Make_Menu(&M);
  int Item = Menu_Select(&M, 0);
  Remove_Menu(&M);

  static int Count = 12;
  // Ten characters, the length given for the field below, and the terminating zero.
  static char Name[11] = "BOARD";
  static int Choice = 0;
  static const char* const Choices[] = {"No ", "Yes"};
  INP_DATA Fields[3] = {};
  Fields[0] = {2, 1, 0, "Boards : ", "Number of boards (max 20)", nullptr, 2, 20, {}};
  // The fields point at the variables themselves, so the edited values are still there for the
  // summary line after the dialog is removed.
  Fields[0].Input.No = &Count;
  Fields[1] = {2, 2, 1, "Name   : ", "Board name", nullptr, 10, 0, {}};
  Fields[1].Input.Str = Name;
  Fields[2] = {2, 3, 3, "Print  : ", "Space changes", Choices, 2, 0, {}};
  Fields[2].Input.No = &Choice;
  DIALOG D{};
  D.Title = {0, 0, " Board ", 0x3E, 0x3E};
  D.Frame = {30, 12, 60, 17, 0x30, 0, 0, 0, nullptr};
  D.Inp_Data = Fields;
  D.Help = "Esc leaves the dialog";
  D.Count = 3;
  D.Color = 0x1F;
  Make_Dialog(&D);
  Input_Dialog(&D);
  Remove_Dialog(&D);

  // Removed in the reverse order of opening, since the inner window lies partly over the outer
  // one.
  Remove_Window(&Inner);
  Remove_Window(&Outer);
  char Buf[80];
  std::snprintf(Buf, sizeof Buf, "Item %d, boards %d, name %s, print %d", Item, Count, Name, Choice);
  Comment(Buf);
  Get_Char();
  return 0;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc < 3) {
    std::fprintf(stderr, "usage: uidemo keys LOG | windows DIR | shell CMD | fatal -\n");
    return 2;
  }
  Install_Exit_Code();
  Install_Msg_Handlers();
  Init_Display(1, nullptr, 0);
  Route_Standard_Output();
  if (!plat::Tty_Open()) {
    std::fprintf(stderr, "uidemo: standard input and output must be a terminal\n");
    return 2;
  }
  // Registered only once the terminal is open; the failure return above leaves without it.
  Add_Exit_Hook(plat::Tty_Close);
  int R;
  if (std::strcmp(Argv[1], "keys") == 0) {
    R = Keys_Mode(Argv[2]);
  } else if (std::strcmp(Argv[1], "shell") == 0) {
    Background();
    Check_Exit_Key(-1000, nullptr);
    Get_Char();
    plat::Tty_Suspend();
    // Any result but 0, including a command that could not be started, becomes status 1.
    R = std::system(Argv[2]) == 0 ? 0 : 1;
    plat::Tty_Resume();
    Locate(2, 2);
    std::printf("Back from the command");  // standard output lands on the page
    Get_Char();
  } else if (std::strcmp(Argv[1], "fatal") == 0) {
    Background();
    Check_Exit_Key(-1000, nullptr);
    Get_Char();
    WIN W{10, 5, 40, 10, 0x1F, 0, 0, 0, nullptr};
    Make_Window(&W);
    Locate(12, 7);
    // W is still open from the first call; this second call is the one meant to end the program,
    // so the lines after it matter only if it returns.
    Make_Window(&W);
    R = 0;
  } else {
    Dump_Dir = Argv[2];
    // The old poll has to be fetched before the new one is set; the other way round Dump_Then_Poll
    // would call itself without end.
    Tty_Poll = plat::Get_Kbd_Poll();
    plat::Set_Kbd_Poll(Dump_Then_Poll);
    R = Windows_Mode();
  }
  plat::Tty_Close();
  return R;
}

#include "model/sys_config.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/program.h"
#include "platform/dos_files.h"
#include "platform/file_read.h"
#include "platform/messages.h"
#include "platform/state.h"

const char* const CONFIG_FILE = "ICT.CNF";
const char* const CONFIG_WRITE_FAIL_MSG =
    "ICT.CNF cannot be written: try again ? (Y/N, Esc: back to the program)";

const SYS SYS_VAL = {
    "",                                     // Filename
    0,                                      // Press AUTO
    1,                                      // Show O/S_COMP
    0,                                      // Prt
    1,                                      // Sound PC
    0,                                      // Retry
    0,                                      // Os_Break
    6,                                      // Feed_No
    6,                                      // Err_Limit
    10,                                     // Delay (tenths of a second)
    0,                                      // Backup
    0,                                      // Freq 60 Hz
    0,                                      // Loc_Type
    "",                                     // Font
    0,                                      // Auto_Scale
    0,                                      // Slot
    {10, 30, 20, 20, 30, 90, 30, 30, 99},   // Tol_Low
    {10, 30, 20, 20, 30, 50, 30, 30, 100},  // Tol_Hi
};

int Loc_Lmt[4] = {'1', '5', 'A', 'H'};

const char* const Press_Msg[] = {"AUTO", "MANU", "HALF", nullptr};
const char* const Show_Type[] = {"OFF     ", "O/S_COMP", "LOC_COMP", nullptr};
const char* const On_Off[] = {"OFF", "ON ", nullptr};
const char* const Sound_Msg[] = {"OFF", "PC ", "ICT", nullptr};
const char* const Test_Msg[] = {"O/S     ", "COMP    ", "O/S_COMP", nullptr};
const char* const Loc_Msg[] = {"5X8", "2X3", nullptr};
const char* const DirGroup_Msg[] = {"RIGHT", "LEFT ", nullptr};
const char* const Freq_Msg[] = {"60 Hz", "50 Hz", nullptr};
const char* const Loc_Type_Msg[] = {"A->H, 1->5", "H->A, 1->5", "A->H, 5->1", "H->A, 5->1",
                                    "1->8, A->E", "8->1, A->E", "1->8, E->A", "8->1, E->A",
                                    nullptr};

namespace {

const int Loc_Table[8][4] = {
    {'1', '5', 'A', 'H'}, {'1', '5', 'H', 'A'}, {'5', '1', 'A', 'H'}, {'5', '1', 'H', 'A'},
    {'A', 'E', '1', '8'}, {'A', 'E', '8', '1'}, {'E', 'A', '1', '8'}, {'E', 'A', '8', '1'},
};

void Reset() {
  Setup.Sys = SYS_VAL;
  std::memcpy(Loc_Lmt, Loc_Table[0], sizeof Loc_Lmt);
}
const bool Registered = plat::Register_Reset(&Reset, 20);

// Label character i steps from First toward Last.
char Label(int First, int Last, int I) {
  return static_cast<char>(First > Last ? First - I : First + I);
}

}  // namespace

void Init_Loc_Sign() {
  int T = Setup.Sys.Loc_Type;
  // A configuration from elsewhere may hold any number; such an order labels as order 0.
  if (T < 0 || T > 7) T = 0;
  std::memcpy(Loc_Lmt, Loc_Table[T], sizeof Loc_Lmt);
}

int Read_Config() {
  std::string Host = plat::Host_Path(CONFIG_FILE);
  std::vector<unsigned char> Buf;
  int Code = Host.empty() ? ENOENT : plat::Read_Regular_File(Host, &Buf);
  if (Code < 0) {
    // A directory, device or FIFO of that name: the defaults stay, and the user is told.
    std::string Note = std::string(CONFIG_FILE) + ": " + plat::Read_Error_Text(Code);
    plat::Msg_Comment_Text(Note.c_str());
    plat::Add_Load_Note(Note);
  }
  if (Code != 0) return 0;
  size_t N = std::min(Buf.size(), static_cast<size_t>(SYS_SIZE));
  if (N > 0) std::memcpy(&Setup.Sys, Buf.data(), N);
  return static_cast<int>(N);
}

namespace {
// Zeros after a text field's terminator: what a shorter name left behind
// there is no setting and must not make two files of one setting differ.
void Zero_Tail(char* Field, std::size_t Size) {
  char* End = static_cast<char*>(std::memchr(Field, 0, Size));
  if (End) std::memset(End, 0, Size - static_cast<std::size_t>(End - Field));
}
}  // namespace

bool Write_Config() {
  SYS Out = Setup.Sys;
  Zero_Tail(Out.Filename, sizeof Out.Filename);
  Zero_Tail(Out.Font, sizeof Out.Font);
  int Err = plat::Replace_File(CONFIG_FILE, &Out, sizeof Out);
  if (Err) errno = Err;
  return Err == 0;
}

int Check_Loc_Err(int Loc) {
  if (Loc <= 0 || Loc > 40) return 1;
  if (Setup.Brd.Loc_No == 1 && Loc > 3 && (Loc < 9 || Loc > 11)) return 1;
  return 0;
}

void Disp_Location(char* Loc_Str, int Loc) {
  if (Check_Loc_Err(Loc)) {
    std::strcpy(Loc_Str, "   ");
    return;
  }
  int R = (Loc - 1) / 8;
  int C = (Loc - 1) % 8;
  Loc_Str[0] = Label(Loc_Lmt[0], Loc_Lmt[1], R);
  Loc_Str[1] = Label(Loc_Lmt[2], Loc_Lmt[3], C);
  Loc_Str[2] = ' ';
  Loc_Str[3] = '\0';
}

#include "app/font_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "model/program.h"
#include "platform/data_dir.h"
#include "platform/dos_files.h"
#include "platform/fatal.h"
#include "platform/file_read.h"
#include "platform/messages.h"
#include "platform/state.h"

SCR_TEXT Scr_Text;

namespace {

// Texts live for the whole run; a reset (tests) frees them.
std::deque<std::string> Store;
bool At_Eof = false;     // the stream has ended
bool Eof_Token = false;  // the last Scan_Str found no token before the end: loading stops there

void Reset() {
  std::memset(&Scr_Text, 0, sizeof Scr_Text);
  Store.clear();
  At_Eof = Eof_Token = false;
}
const bool Registered = plat::Register_Reset(&Reset, 30);

const char* Keep(const char* Text) {
  try {
    Store.emplace_back(Text);
  } catch (const std::bad_alloc&) {
    plat::Fatal(1);
  }
  return Store.back().c_str();
}

// Reads a character as a text-mode stream does: CR LF is one line end, Ctrl-Z ends the file.
int Get(FILE* Fp) {
  if (At_Eof) return EOF;
  int C = std::fgetc(Fp);
  if (C == '\r') {
    int N = std::fgetc(Fp);
    if (N == '\n') return '\n';
    if (N != EOF) std::ungetc(N, Fp);
  }
  if (C == EOF || C == 0x1A) {
    At_Eof = true;
    return EOF;
  }
  return C;
}

struct Keyword {
  const char* Text;
  int Code;
};
const Keyword Keywords[] = {
    {"[END]", F_END},
    {"NULL", F_NULL},
    {"[MAIN_MENU_BAR]", F_MAIN_MENU_BAR},
    {"[MAIN_MENU_ITEM]", F_MAIN_MENU_ITEM},
    {"[MAIN_MENU_HELP]", F_MAIN_MENU_HELP},
    {"[SUB_MENU_ITEM]", F_SUB_MENU_ITEM},
    {"[SUB_MENU_HELP]", F_SUB_MENU_HELP},
    {"[FUNC_KEY]", F_FUNC_KEY},
    {"[FRAME]", F_FRAME},
    {"[HELP]", F_HELP},
    {"[MULTI_STR]", F_MULTI_STR},
    {"[DIAG_STR]", F_DIAG_STR},
    {"[COMMENT_STR]", F_COMMENT_STR},
};

// The token just read, as a text: "NONE" is the empty text.
const char* Text_Of(const char* Buf) { return std::strcmp(Buf, "NONE") == 0 ? "" : Buf; }

// A table of Rows x Cols pointers seen as one block.
struct Grid {
  const char** Cell;
  int Rows, Cols;
  const char*& At(int R, int C) { return Cell[R * Cols + C]; }
};

Grid Grid_Of(int Series) {
  switch (Series) {
    case F_MAIN_MENU_ITEM: return {&Scr_Text.Pull_Down[0][0], MENU_GROUPS, MENU_ITEMS};
    case F_MAIN_MENU_HELP: return {&Scr_Text.Pull_Help[0][0], MENU_GROUPS, MENU_ITEMS};
    case F_SUB_MENU_ITEM: return {&Scr_Text.Sub_Menu_Item[0][0], SUB_GROUPS, SUB_ITEMS};
    case F_SUB_MENU_HELP: return {&Scr_Text.Sub_Menu_Help[0][0], SUB_GROUPS, SUB_ITEMS};
    case F_FRAME: return {&Scr_Text.Frame[0][0], FRAME_GROUPS, FRAME_LINES};
    case F_MULTI_STR: return {&Scr_Text.Multi_Str[0][0], MULTI_GROUPS, MULTI_ITEMS};
    case F_MAIN_MENU_BAR: return {&Scr_Text.Menu_Title[0], 1, MENU_TITLES};
    case F_HELP: return {&Scr_Text.Help_Msg[0], 1, HELP_TEXTS};
    default: return {&Scr_Text.Cmt_Msg[0], 1, CMT_TEXTS};
  }
}

}  // namespace

int Scan_Str(FILE* Fp, char* Buf) {
  Eof_Token = false;
  for (;;) {
    int C = Get(Fp);
    while (C == ' ' || C == '\t' || C == ',' || C == '"') C = Get(Fp);
    if (C == EOF) {
      Buf[0] = '\0';
      Eof_Token = true;
      return F_END;
    }
    int N = 0;
    // Up to the next quote or line end; what does not fit is dropped.
    while (C != EOF && C != '"' && C != '\n') {
      if (N < MAX_TOKEN) Buf[N++] = static_cast<char>(C);
      C = Get(Fp);
    }
    Buf[N] = '\0';
    if (N == 0) continue;  // only blanks, commas and quotes: go on
    for (const auto& K : Keywords)
      if (std::strcmp(Buf, K.Text) == 0) return K.Code;
    return F_TEXT;
  }
}

void Ld_OneStr(FILE* Fp, int Series) {
  Grid G = Grid_Of(Series);
  char Buf[MAX_TOKEN + 1];
  int K = 0;
  for (;;) {
    int Code = Scan_Str(Fp, Buf);
    if (Eof_Token) return;
    if (Code == F_NULL) {
      if (K < G.Cols) G.At(0, K) = nullptr;
      return;
    }
    // Texts beyond the table are read and dropped; the last entry is kept for the null.
    if (K < G.Cols - 1) G.At(0, K) = Keep(Text_Of(Buf));
    ++K;
  }
}

void Ld_TwoStr(FILE* Fp, int Series) {
  Grid G = Grid_Of(Series);
  char Buf[MAX_TOKEN + 1];
  for (int Group = 0;; ++Group) {
    int Code = Scan_Str(Fp, Buf);
    if (Eof_Token || Code == F_NULL) return;  // two NULL in a row end the section
    bool Fits = Group < G.Rows;
    int K = 0;
    for (;;) {
      if (Fits && K < G.Cols - 1) G.At(Group, K) = Keep(Text_Of(Buf));
      ++K;
      Code = Scan_Str(Fp, Buf);
      if (Eof_Token) return;
      if (Code == F_NULL) break;
    }
    if (Fits) G.At(Group, std::min(K, G.Cols - 1)) = nullptr;
  }
}

void Ld_TwoItem(FILE* Fp, int Series) {
  const bool Func = Series == F_FUNC_KEY;
  const int Rows = Func ? FUNC_GROUPS : DIAG_GROUPS;
  // Function-key lines end at the first null description: the last entry stays null.
  const int Cols = Func ? FUNC_ITEMS - 1 : DIAG_ITEMS;
  char Buf[MAX_TOKEN + 1];
  for (int Group = 0;; ++Group) {
    int Code = Scan_Str(Fp, Buf);
    if (Eof_Token || Code == F_NULL) return;
    for (int K = 0;; ++K) {
      const char* First = Text_Of(Buf);
      bool Fits = Group < Rows && K < Cols;
      if (Fits) (Func ? Scr_Text.Func_Key[Group][K] : Scr_Text.Diag_Text[Group][K]) = Keep(First);
      Scan_Str(Fp, Buf);  // the second text of a pair is always a text
      if (Eof_Token) return;
      if (Fits) (Func ? Scr_Text.Func_Messg[Group][K] : Scr_Text.Diag_Comment[Group][K]) = Keep(Text_Of(Buf));
      Code = Scan_Str(Fp, Buf);
      if (Eof_Token) return;
      if (Code == F_NULL) break;
    }
  }
}

namespace {

// Reads a text resource file whole: the current directory first, then the
// data directory. 0, the errno, or the refusal of a file that is not regular
// or is far too large (Note then says so).
int Read_Font(const char* Name, std::vector<unsigned char>* Bytes, std::string* Note) {
  if (!Name || !*Name) return ENOENT;
  std::string Path = plat::Find_Data_File(Name);
  if (Path.empty()) Path = plat::Host_Path(Name);  // for the reason of a refusal
  int Code = Path.empty() ? ENOENT : plat::Read_Regular_File(Path, Bytes);
  if (Code < 0 && Note->empty()) *Note = std::string("Font ") + Name + ": " + plat::Read_Error_Text(Code);
  return Code;
}

}  // namespace

void Load_Scr_Font(const char* Para_Font) {
  const char* Name = Para_Font ? Para_Font : Setup.Sys.Font;
  std::vector<unsigned char> Bytes;
  std::string Note;
  if (Read_Font(Name, &Bytes, &Note) != 0 && Read_Font("USA.FON", &Bytes, &Note) != 0) {
    plat::Msg_Comment_Text(Note.empty() ? "Font not found" : Note.c_str());
    return;
  }
  FILE* Fp = plat::Open_Bytes(Bytes);
  if (!Fp) plat::Fatal(1);
  At_Eof = Eof_Token = false;
  char Buf[MAX_TOKEN + 1];
  for (;;) {
    int Code = Scan_Str(Fp, Buf);
    if (Code == F_END) break;
    switch (Code) {
      case F_MAIN_MENU_BAR: case F_HELP: case F_COMMENT_STR: Ld_OneStr(Fp, Code); break;
      case F_FUNC_KEY: case F_DIAG_STR: Ld_TwoItem(Fp, Code); break;
      case F_MAIN_MENU_ITEM: case F_MAIN_MENU_HELP: case F_SUB_MENU_ITEM: case F_SUB_MENU_HELP:
      case F_FRAME: case F_MULTI_STR: Ld_TwoStr(Fp, Code); break;
      default: break;  // remarks between sections
    }
  }
  std::fclose(Fp);
  At_Eof = false;
  // A refused file named in the configuration: USA.FON took its place.
  if (!Note.empty()) {
    plat::Msg_Comment_Text(Note.c_str());
    plat::Add_Load_Note(Note);
  }
}

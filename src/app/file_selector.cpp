/*
 * Lets the user pick a file by typing a name, choosing from a list of matches, or browsing
 * directories and drives. Make_Sel_File must run first: it lays out and fills the windows,
 * Select_File then passes the focus round them until Enter or Esc, and Remove_Sel_File closes
 * them. Path and Name steer what the lists hold, and a new pattern or directory refills them.
 * Lists may show shortened text, so a choice is looked up by its index in a parallel vector of
 * full names. Chg_Dir tells the file list to start again from its top.
 */
#include "app/file_selector.h"

#include <algorithm>
#include <cstring>

#include "app/screen_text.h"
#include "model/program.h"
#include "platform/dos_files.h"
#include "platform/dos_search.h"
#include "platform/file_read.h"
#include "platform/state.h"
#include "platform/text_page.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/letter_case.h"
#include "ui/video.h"

SEL_FILE File_Data;
CONFIRM Cofm_Data;
int Chg_Dir;
// Drive numbers with 1 for A, ended by a 0; Get_Dir stops at that 0.
int All_Driver[27];

namespace {

constexpr int FILE_SLOTS = 50, DIR_SLOTS = 56;
constexpr int FILE_WIDTH = 14, DIR_WIDTH = 8;

// These slots point into the strings of File_Text and Dir_Text, so they hold good only until those
// vectors change; Set_List must follow every refill. The extra element takes the closing null.
const char* Text1[FILE_SLOTS + 1];
const char* Text2[DIR_SLOTS + 1];
std::vector<std::string> File_Text, Dir_Text;    // what the slots show
std::vector<std::string> File_Names, Dir_Names;  // what they stand for
// The directory at opening, kept without an added backslash, for Remove_Sel_File to go back to.
std::string Old_Path;
const int Exit_Key[] = {K_ESC, K_ENTER, K_TAB, 0};
char Title_Buf[40] = " \xAE Load  File \xAF ";

void Reset() {
  File_Data = SEL_FILE{};
  File_Data.Title = TITLE{0, 0, Title_Buf, 0x30, 0x30};
  File_Data.Frame = WIN{10, 5, 61, 20, 0x30, 0, -1, 1, nullptr};
  File_Data.F_List.Title = TITLE{0, 0, " \xAF File  List \xAE ", 0x30, 0x30};
  File_Data.F_List.Frame = WIN{0, 0, 0, 0, 0x30, 0, 255, 0, nullptr};
  File_Data.D_List.Title = TITLE{0, 0, " \xAF Driver/Dir \xAE ", 0x30, 0x30};
  File_Data.D_List.Frame = WIN{0, 0, 0, 0, 0x30, 0, 255, 0, nullptr};
  Cofm_Data = CONFIRM{};
  Cofm_Data.Frame = WIN{14, 13, 63, 15, 0x1F, 0, 0, 0, nullptr};
  Chg_Dir = 0;
  std::memset(All_Driver, 0, sizeof All_Driver);
  File_Text.clear();
  Dir_Text.clear();
  File_Names.clear();
  Dir_Names.clear();
  Old_Path.clear();
}
const bool Registered = plat::Register_Reset(&Reset, 40);

bool Mono() { return Get_Vmode() == 7; }

constexpr unsigned char NAME_MARK = 0xFE;

// The host name of the entry of Dir that the selector shows as Text (any
// case), or "" when there is none.
std::string Host_Name_Shown_As(const std::string& Dir, const std::string& Text) {
  std::vector<plat::Dos_Entry> E;
  plat::Dos_Find((Dir + "*.*").c_str(), &E);
  // The first match wins when several names show alike, as they can once different characters have
  // turned into the same mark.
  for (const auto& X : E)
    if (Upper(Host_To_Cp437(X.Name)) == Upper(Text)) return X.Name;
  return "";
}

// Host names may hold any byte: each goes into its cell as a glyph, never
// as a control of the output (a bell, a backspace, a line feed).
void Prt_Name(const std::string& T, int Col, int Row, int Width) {
  Set_Attrib(W_CHAR_ONLY);
  for (int I = 0; I < Width; ++I) {
    Locate(Col + I, Row);
    // Blanks fill the rest of the width, so a shorter name wipes out the longer one drawn before
    // it.
    Fill_Char(I < static_cast<int>(T.size()) ? T[I] : ' ');
  }
  Locate(Col + Width, Row);
}

// Both fields show their first 35 characters.
void Draw_Fields(SEL_FILE* S) {
  Prt_Name(Host_To_Cp437(S->Name), S->F_Name.Col + 12, S->F_Name.Row, 35);
  Prt_Name(Host_To_Cp437(S->Path), S->Dir.Col + 6, S->Dir.Row, 35);
}

// Rows between the two borders: with borders on rows 10 and 18, seven are left.
int Visible(const SELECT* L) { return L->Frame.End_Y - L->Frame.St_Y - 1; }

// The visible entries from Start, characters only.
void Draw_List(SELECT* L) {
  // Text begins two columns inside the left border and ends two before the right one, hence the 3.
  const int V = Visible(L), W = L->Frame.End_X - L->Frame.St_X - 3;
  for (int R = 0; R < V; ++R) {
    int I = L->Start + R;
    const char* T = I < L->No && L->Text[I] ? L->Text[I] : "";
    Prt_Name(T, L->Frame.St_X + 2, L->Frame.St_Y + 1 + R, W);
  }
}

void Set_List(SELECT* L, const char** Slots, std::vector<std::string>& Text, int Cap) {
  int N = std::min(static_cast<int>(Text.size()), Cap);
  for (int I = 0; I < N; ++I) Slots[I] = Text[I].c_str();
  Slots[N] = nullptr;
  L->Text = Slots;
  L->No = N;
}

// A directory or drive whose directories can be searched.
bool Readable(const std::string& Dir) {
  std::vector<plat::Dos_Entry> E;
  return plat::Dos_Find((Dir + "*.*").c_str(), &E);
}

bool Is_File(const std::string& Dos_Path) {
  std::string H = plat::Host_Path(Dos_Path.c_str());
  return !H.empty() && plat::Names_Regular_File(H);
}

void Change_To(const std::string& Dir) {
  std::string D = Dir;
  // The root keeps its backslash: "C:\" has three characters and stays whole, while "C:\TXT\"
  // becomes "C:\TXT". A bare "C:" would mean the drive's current directory to DOS, not its root.
  if (D.size() > 3 && D.back() == '\\') D.pop_back();
  plat::Change_Dir(D.c_str());
}

// The shared message box of the file commands with comment entry Entry.
int Ask(int Entry, int Op) {
  Cofm_Data.Prompt = Cmt_Msg(Entry);
  return Confirm_At(Cofm_Data.Prompt, Cofm_Data.Frame.St_X, Cofm_Data.Frame.St_Y, Cofm_Data.Frame.Color, Op);
}

void Rebuild(SEL_FILE* S) {
  Get_File(S);
  Get_Dir(S);
}

}  // namespace

std::string Host_To_Cp437(const std::string& Name) {
  std::string R;
  const auto* P = reinterpret_cast<const unsigned char*>(Name.data());
  const auto* End = P + Name.size();
  while (P < End) {
    if (*P < 0x80) {
      R += static_cast<char>(*P++);
      continue;
    }
    char32_t U = 0;
    // A length of 0 means no valid sequence starts here: that byte gives one mark and the loop
    // moves on by one, so bad input cannot stall it.
    const int Len = plat::Utf8_Sequence(P, End, &U);
    const int B = Len ? plat::Unicode_Cp437(U) : -1;
    R += static_cast<char>(B >= 0 ? B : NAME_MARK);
    P += Len ? Len : 1;
  }
  return R;
}

std::string Cp437_To_Host(const std::string& Text) {
  std::string R;
  for (unsigned char C : Text) R += C < 0x80 ? std::string(1, static_cast<char>(C)) : plat::Cp437_Utf8(C);
  return R;
}

const std::vector<std::string>& Sel_File_Names() { return File_Names; }
const std::vector<std::string>& Sel_Dir_Names() { return Dir_Names; }

// The tilde takes the last cell, so the result stays within Width: at width 8, "LONGNAMES" becomes
// "LONGNAM~" and a name of eight characters is left alone.
std::string Slot_Text(const std::string& Name, int Width) {
  if (static_cast<int>(Name.size()) <= Width) return Name;
  return Name.substr(0, Width - 1) + "~";
}

void Make_Select(SELECT* L) {
  Make_Window(&L->Frame);
  if (L->Title.Messg) Make_Title(&L->Title, &L->Frame);
}

void Remove_Select(SELECT* L) {
  if (!L->Frame.Mem_Ptr) Exit_Code(4);
  Remove_Window(&L->Frame);
}

// Recolours the whole inner row and leaves its text alone. Row counts from the first visible
// entry, not from the start of the list.
void Display_Sel(SELECT* L, int Item, int Row, int On) {
  int A = On ? (Mono() ? 0x0F : 0x4F) : (Mono() ? 0x70 : 0x30);
  (void)Item;
  Repeat_Char(' ', L->Frame.End_X - L->Frame.St_X - 1, W_ATTR_ONLY | A, L->Frame.St_X + 1,
              L->Frame.St_Y + 1 + Row, -1);
}

// Drivers needs room for 26 numbers, the closing 0 included. If only A and C have a root, it
// receives 1, 3, 0.
void Get_Driver(int* Drivers) {
  int N = 0;
  for (int D = 1; D <= 25; ++D)
    if (!plat::Drive_Root(static_cast<char>('A' + D - 1)).empty()) Drivers[N++] = D;
  Drivers[N] = 0;
}

// Leaves Cur and Start of the list as they were; Select_Item puts them back to 0 when Chg_Dir is
// passed to it, or when Cur lies past the new end.
void Get_File(SEL_FILE* S) {
  std::vector<plat::Dos_Entry> E;
  File_Text.clear();
  File_Names.clear();
  plat::Dos_Find((S->Path + S->Name).c_str(), &E);
  for (const auto& X : E) {
    if (X.Dir || X.Hidden) continue;
    // Only entries that were kept count towards the limit; matches beyond it are left out of the
    // list.
    if (static_cast<int>(File_Names.size()) >= FILE_SLOTS) break;
    File_Names.push_back(X.Name);
    File_Text.push_back(Slot_Text(Host_To_Cp437(X.Name), FILE_WIDTH));
  }
  Set_List(&S->F_List, Text1, File_Text, FILE_SLOTS);
  Draw_List(&S->F_List);
}

void Get_Dir(SEL_FILE* S) {
  Dir_Text.clear();
  Dir_Names.clear();
  std::size_t First = S->Path.find('\\');
  // Only a path below the root gets "..": in "C:\" nothing follows the first backslash, in
  // "C:\TXT\" something does.
  if (First != std::string::npos && First + 1 < S->Path.size()) {
    Dir_Names.push_back("..");
    Dir_Text.push_back("..");
  }
  std::vector<plat::Dos_Entry> E;
  plat::Dos_Find((S->Path + "*.*").c_str(), &E);
  for (const auto& X : E) {
    if (!X.Dir || X.Hidden) continue;
    if (static_cast<int>(Dir_Names.size()) >= DIR_SLOTS) break;
    Dir_Names.push_back(X.Name);
    Dir_Text.push_back(Slot_Text(Host_To_Cp437(X.Name), DIR_WIDTH));
  }
  // Drives take the slots that the directories leave free, so a very full directory can crowd them
  // out.
  for (int I = 0; All_Driver[I] && static_cast<int>(Dir_Names.size()) < DIR_SLOTS; ++I) {
    char D[8];
    std::snprintf(D, sizeof D, "[-%c-]", 'A' + All_Driver[I] - 1);
    Dir_Names.push_back(D);
    Dir_Text.push_back(D);
  }
  Set_List(&S->D_List, Text2, Dir_Text, DIR_SLOTS);
  S->D_List.Cur = S->D_List.Start = 0;
  Draw_List(&S->D_List);
}

void Make_Sel_File(SEL_FILE* S) {
  WIN& F = S->Frame;
  Make_Window(&F);
  if (S->Title.Messg) Make_Title(&S->Title, &F);
  S->F_Name = MESSG{F.St_X + 2, F.St_Y + 1, "File Name : "};
  S->Dir = MESSG{F.St_X + 2, F.St_Y + 3, "Dir : "};
  S->Name = "*.ICT";
  S->Path = plat::Current_Dos_Dir();
  Old_Path = S->Path;
  if (S->Path.empty() || S->Path.back() != '\\') S->Path += '\\';
  Prt_Str(S->F_Name.Messg, S->F_Name.Col, S->F_Name.Row, W_CHAR_ONLY, -1);
  Prt_Str(S->Dir.Messg, S->Dir.Col, S->Dir.Row, W_CHAR_ONLY, -1);
  Draw_Fields(S);
  WIN& L = S->F_List.Frame;
  L.St_X = F.St_X + 2;
  // With the outer frame from column 10 to 61, the list starts at 12 and ends at 12 + 25 - 4 = 33;
  // an even result would move one column left.
  L.End_X = L.St_X + (F.End_X - F.St_X) / 2 - 4;
  if (L.End_X % 2 == 0) --L.End_X;
  L.St_Y = F.St_Y + 5;
  L.End_Y = F.End_Y - 2;
  WIN& D = S->D_List.Frame;
  D.St_X = L.End_X + 3;
  D.End_X = F.End_X - 2;
  D.St_Y = L.St_Y;
  D.End_Y = L.End_Y;
  Make_Select(&S->F_List);
  Make_Select(&S->D_List);
  S->F_List.Cur = S->F_List.Start = 0;
  Chg_Dir = 1;
  // The drives must be known before Rebuild, because Get_Dir appends them to the directory list.
  Get_Driver(All_Driver);
  Rebuild(S);
  Help(Help_Msg(1));
  Check_Exit_Key(-1001, Exit_Key);
}

void Remove_Sel_File(SEL_FILE* S) {
  // The windows close in the reverse order of their opening, the outer frame last.
  Remove_Select(&S->D_List);
  Remove_Select(&S->F_List);
  Remove_Window(&S->Frame);
  if (!Old_Path.empty()) {
    plat::Set_Current_Drive(Old_Path[0] - 'A' + 1);
    plat::Change_Dir(Old_Path.c_str());
  }
  Check_Exit_Key(-1002, nullptr);
}

// Moves the bar until an exit key and returns that key. Cur is the chosen index and Start the
// index on the top row; each move keeps Cur within the visible rows. An empty list answers K_TAB,
// so the focus goes on.
int Select_Item(SELECT* L, int Chg) {
  const int V = Visible(L);
  if (Chg) {
    Display_Sel(L, L->Cur, L->Cur - L->Start, 0);
    L->Cur = L->Start = 0;
  }
  if (L->No <= 0) return K_TAB;
  if (L->Cur >= L->No) L->Cur = L->Start = 0;
  auto Show = [&](int On) {
    Display_Sel(L, L->Cur, L->Cur - L->Start, On);
    if (On) {
      Locate(L->Frame.St_X + 2, L->Frame.St_Y + 1 + L->Cur - L->Start);
      Video_Cursor(CUR_THIN);
    }
  };
  Show(1);
  int Key;
  for (;;) {
    Key = Get_Char();
    if (Check_Exit_Key(Key, nullptr)) break;
    int Cur = L->Cur, Start = L->Start;
    switch (Key) {
      case K_UP:
        Cur = std::max(Cur - 1, 0);
        if (Cur < Start) Start = Cur;
        break;
      case K_DOWN:
        Cur = std::min(Cur + 1, L->No - 1);
        // With seven rows and Start 0, stepping from entry 6 to 7 gives 7 - 0 == 7, so the list
        // scrolls by one.
        if (Cur - Start == V) ++Start;
        break;
      case K_HOME: Cur = Start; break;
      case K_END: Cur = std::min(L->No - 1, Start + V - 1); break;
      case K_PGUP:
        // A page is one row less than the window, so one entry stays in view: with seven rows,
        // Start 10 becomes 4. The bar keeps its row.
        Start = std::max(Start - V + 1, 0);
        Cur = Start + (L->Cur - L->Start);
        break;
      case K_PGDN:
        if (L->No > V) {
          // The last page stays full: with 20 entries and seven rows, Start 10 goes to 13, not 16.
          Start = std::min(Start + V - 1, L->No - V);
          Cur = std::min(Start + (L->Cur - L->Start), L->No - 1);
        }
        break;
      case K_CTRL_HOME: Cur = Start = 0; break;
      case K_CTRL_END:
        Cur = L->No - 1;
        if (L->No > V) Start = L->No - V;
        break;
      default: break;
    }
    if (Cur == L->Cur && Start == L->Start) continue;
    // The old bar must go before Cur and Start change, since Show works out its row from them;
    // Draw_List writes characters only and would leave it behind.
    Show(0);
    L->Cur = Cur;
    if (Start != L->Start) {
      L->Start = Start;
      Draw_List(L);
    }
    Show(1);
  }
  Show(0);
  Video_Cursor(CUR_HIDE);
  return Key;
}

// Returns K_ENTER for a chosen file, K_TAB when a search found matches to list, 0 to stay in the
// field, and otherwise the key that ended the input.
int Input_Filename(SEL_FILE* S, int Type) {
  Chg_Dir = 0;
  std::string Start = S->Name;
  // When writing, the untouched default pattern gives way to the configured file name without its
  // directory.
  if (Type == 1 && Upper(Start) == "*.ICT") {
    std::string F = Setup.Sys.Filename;
    std::size_t Cut = F.find_last_of("\\/:");
    Start = Cut == std::string::npos ? F : F.substr(Cut + 1);
  }
  char Buf[51];
  const std::string Shown = Host_To_Cp437(Start);
  std::snprintf(Buf, sizeof Buf, "%s", Shown.c_str());
  int Key = Input_Str(S->F_Name.Col + 12, S->F_Name.Row, Buf, 35, 0);
  Video_Cursor(CUR_HIDE);
  if (Key != K_ENTER) return Key;
  std::string Name = Buf;
  while (!Name.empty() && Name.back() == ' ') Name.pop_back();
  if (Name.empty()) return 0;
  if (Name.find(':') == std::string::npos) {
    // A path from the root takes the current drive, any other the directory.
    Name = (Name[0] == '\\' ? S->Path.substr(0, 2) : S->Path) + Name;
  }
  std::size_t Cut = Name.find_last_of('\\');
  // "C:\TXT\A" splits into "C:\TXT\" and "A", which then becomes "A.ICT"; "C:A" has no backslash
  // and splits after the colon. A name such as "A." already has its dot and gets no extension.
  std::string Dir = Cut == std::string::npos ? Name.substr(0, 2) : Name.substr(0, Cut + 1);
  std::string File = Name.substr(Dir.size());
  if (File.find('.') == std::string::npos) File += ".ICT";
  Dir = Upper(Dir);
  File = Upper(File);
  if (std::any_of(File.begin(), File.end(), [](char C) { return static_cast<unsigned char>(C) >= 0x80; })) {
    // Code page 437 text: the host file shown so, else the same characters in UTF-8.
    std::string Host = Host_Name_Shown_As(Dir, File);
    File = Host.empty() ? Cp437_To_Host(File) : Host;
  }
  if (Dir.size() < 2 || !Readable(Dir.substr(0, 2) + "\\")) return 0;
  if (Is_File(Dir + File)) {
    if (Type == 1) {
      if (Ask(33, 1) != 'Y') return 0;
    }
    S->Path = Dir;
    S->Name = File;
    return K_ENTER;
  }
  std::vector<plat::Dos_Entry> Found;
  if (plat::Dos_Find((Dir + File).c_str(), &Found) && !Found.empty()) {
    if (!Dir.empty()) {
      Chg_Dir = Dir != S->Path;
      S->Path = Dir;
    }
    if (File != S->Name) {
      // Chg_Dir can reach 2 here; it is only tested for being nonzero.
      ++Chg_Dir;
      S->Name = File;
    }
    return K_TAB;
  }
  if (Type == 1) {
    S->Path = Dir;
    S->Name = File;
    return K_ENTER;
  }
  // The field now holds the drive and directory too, so a corrected entry is not joined to Path
  // again.
  S->Name = Dir + File;
  Ask(31, 0);
  return 0;
}

int Select_File(SEL_FILE* S, int Type, int* Pos) {
  int Key = 0;
  do {
    Draw_Fields(S);
    if (*Pos == 0) {
      Key = Input_Filename(S, Type);
      if (Chg_Dir) Rebuild(S);
    } else if (*Pos == 1) {
      if (S->F_List.No == 0) {
        Key = K_TAB;
      } else {
        // Chg_Dir stays set until the name field is entered again: until
        // then every return to the list starts at its first entry.
        Key = Select_Item(&S->F_List, Chg_Dir);
        if (Key == K_ENTER) {
          if (Type == 1) {
            if (Ask(32, 1) != 'Y') Key = 0;
          }
          if (Key == K_ENTER) S->Name = File_Names[S->F_List.Cur];
        }
      }
    } else {
      if (S->D_List.No == 0) {
        Key = K_TAB;
      } else {
        Key = Select_Item(&S->D_List, 0);
        if (Key == K_ENTER) {
          const std::string E = Dir_Names[S->D_List.Cur];
          std::string New_Path;
          if (E == "..") {
            // The final backslash goes first, so the search finds the one before it: "C:\TXT\SUB\"
            // leads to "C:\TXT\".
            std::string P = S->Path.substr(0, S->Path.size() - 1);
            New_Path = P.substr(0, P.find_last_of('\\') + 1);
          } else if (E.size() == 5 && E[0] == '[') {
            int Drive = E[2] - 'A' + 1;
            int Old = plat::Current_Drive();
            // The drive is switched just long enough to ask for its current directory, then put
            // back, so an unreadable choice leaves the old drive current.
            if (plat::Set_Current_Drive(Drive)) {
              New_Path = plat::Current_Dos_Dir();
              if (New_Path.back() != '\\') New_Path += '\\';
              plat::Set_Current_Drive(Old);
            }
          } else {
            New_Path = S->Path + E + "\\";
          }
          // A directory that cannot be read is not entered (there would be
          // no ".." to come back by).
          if (!New_Path.empty() && Readable(New_Path)) {
            plat::Set_Current_Drive(New_Path[0] - 'A' + 1);
            Change_To(New_Path);
            S->Path = New_Path;
            Chg_Dir = 1;
            Rebuild(S);
          }
          // Enter in this list only browses; 0 keeps both the loop and the focus here.
          Key = 0;
        }
      }
    }
    if (Key == K_TAB) *Pos = (*Pos + 1) % 3;
  } while (Key != K_ESC && Key != K_ENTER);
  return Key == K_ENTER ? 1 : 0;
}

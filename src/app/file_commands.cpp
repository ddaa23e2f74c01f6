// The file menu's commands over the selector: Load, Save, Merge, New and About.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "app/file_selector.h"
#include "app/screen_text.h"
#include "app/shell.h"
#include "model/program.h"
#include "model/step_file.h"
#include "platform/dos_files.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

bool Mono() { return Get_Vmode() == 7; }

void Set_Title(const char* T) {
  // Static because File_Data.Title.Messg keeps pointing at it after the return; a title is cut at
  // 39 characters.
  static char Buf[40];
  std::snprintf(Buf, sizeof Buf, "%s", T);
  File_Data.Title.Messg = Buf;
}

void Set_Colors(bool Titles) {
  int C = Mono() ? 0x70 : 0x30;
  File_Data.Frame.Color = File_Data.F_List.Frame.Color = File_Data.D_List.Frame.Color = C;
  if (Titles) File_Data.Title.Color = File_Data.F_List.Title.Color = File_Data.D_List.Title.Color = C;
}

// Nothing is put between the two, so Path must already end in its separator.
std::string Chosen() { return File_Data.Path + File_Data.Name; }

void Message(int Entry) {
  Cofm_Data.Prompt = Cmt_Msg(Entry);
  Confirm_At(Cofm_Data.Prompt, Cofm_Data.Frame.St_X, Cofm_Data.Frame.St_Y, Cofm_Data.Frame.Color, 0);
}

}  // namespace

int Load(MENU*, int) {
  Cofm_Data.Frame.Color = Tev.Messg;
  // Only Y saves; any other answer goes straight on to the selector. The program in memory stays
  // until a file is chosen.
  if (File_Be_Saved == 0) {
    Cofm_Data.Prompt = Cmt_Msg(34);
    if (Confirm_At(Cofm_Data.Prompt, Cofm_Data.Frame.St_X, Cofm_Data.Frame.St_Y, Cofm_Data.Frame.Color, 1) == 'Y')
      Save_File(Setup.Sys.Filename);
    Comment("");
  }
  Set_Title(" \xAE Load  File \xAF ");
  Set_Colors(true);
  Make_Sel_File(&File_Data);
  int Pos = 1;
  while (Select_File(&File_Data, 0, &Pos) == 1) {
    // Cleared only once a file is picked, so leaving the selector at once keeps the present
    // program. After a load that fails the selector stays open for another choice, with the old
    // program already gone.
    Clear_All_Data();
    int Ok = Load_File(Chosen().c_str());
    // Set after a failed load too: the old program is gone, so there are no changes of it left to
    // ask about.
    File_Be_Saved = 1;
    if (Ok == 1) break;
  }
  Remove_Sel_File(&File_Data);
  return K_ESC;
}

int Save(MENU*, int) {
  Cofm_Data.Frame.Color = Tev.Messg;
  Set_Title(" \xAE Save  File \xAF ");
  Set_Colors(false);
  Make_Sel_File(&File_Data);
  int Pos = 0;
  while (Select_File(&File_Data, 1, &Pos) == 1) {
    // With no steps and O_Table holding just its end mark there is nothing to write; the selector
    // stays open after the message.
    if (O_Table[0] == -1 && Setup.Brd.Steps == 0) {
      Message(35);
      continue;
    }
    std::string Path = Chosen();
    // A program still called NONAME takes the chosen path as its name. A named one keeps its name,
    // so saving elsewhere only writes a copy.
    if (std::strcmp(Setup.Sys.Filename, NONAME) == 0)
      plat::Dos_Name(Path.c_str(), Setup.Sys.Filename, sizeof Setup.Sys.Filename);
    if (Save_File(Path.c_str()) == 1) break;
  }
  Remove_Sel_File(&File_Data);
  return K_ESC;
}

int Merge(MENU*, int) {
  Cofm_Data.Frame.Color = Tev.Messg;
  Comment((std::string("Merge to ") + Setup.Sys.Filename).c_str());
  Set_Title(" \xAE Merge File \xAF ");
  Set_Colors(true);
  Make_Sel_File(&File_Data);
  int Pos = 1;
  // Merge_File ends the loop with 0, unlike Load_File and Save_File, where 1 does.
  while (Select_File(&File_Data, 0, &Pos) == 1)
    if (Merge_File(Chosen().c_str()) == 0) break;
  Remove_Sel_File(&File_Data);
  return K_ESC;
}

int New_File(MENU* Menu, int Item) {
  const int Col = Menu ? Menu->Frame.St_X + 16 : 16, Row = Menu ? Menu->Frame.St_Y + Item + 2 : 9;
  if (Confirm_At(Cmt_Msg(6), Col, Row, Tev.Messg, 1) == 'Y') New_File_Data();
  return K_ESC;
}

int About_ICT(MENU* Menu, int Item) {
  const int X = Menu ? Menu->Frame.St_X : 0, Y = Menu ? Menu->Frame.St_Y : 1;
  int W = 0;
  for (int K = 0; K < MULTI_ITEMS && Multi_Str[3][K].Str; ++K)
    W = std::max(W, static_cast<int>(std::strlen(Multi_Str[3][K].Str)));
  WIN Box{X + 14, Y + Item + 2, X + W + 20, Y + Item + 12, Mono() ? 0x0F : 0x4F, 0, 0, 1, nullptr};
  // The right edge is kept odd; the limit of 79 below is odd too, so the shift does not upset it.
  if (Box.End_X % 2 == 0) ++Box.End_X;
  // A long label or a menu far right must not push the box off the screen.
  if (Box.End_X > 79) {
    // St_X moves first, while End_X still holds the overshoot: a right edge of 91 shifts the box
    // 12 columns left and keeps its width.
    Box.St_X -= Box.End_X - 79;
    Box.End_X = 79;
  }
  if (Box.End_Y > 22) {
    Box.St_Y -= Box.End_Y - 22;
    Box.End_Y = 22;
  }
  Make_Window(&Box);
  for (int K = 0; K < MULTI_ITEMS && Multi_Str[3][K].Str; ++K)
    Prt_Str(Multi_Str[3][K].Str, Box.St_X + Multi_Str[3][K].Col, Box.St_Y + Multi_Str[3][K].Row,
            W_CHAR_ONLY, -1);
  Prt_Str("Oct  4 1999", Box.St_X + 20, Box.St_Y + 4, W_CHAR_ONLY, -1);
  Prt_Str(VERSION, Box.St_X + 32, Box.St_Y + 2, W_CHAR_ONLY, -1);
  Video_Cursor(CUR_HIDE);
  if (Get_Char() == -19) {  // Alt-R
    // The right and bottom edges are cut off at the screen limits here, not shifted as for the
    // first box.
    WIN Two{Box.St_X + 4, Box.St_Y + 2, std::min(Box.St_X + 55, 79), std::min(Box.St_Y + 12, 22),
            Mono() ? 0x0F : 0x38, 0, 0, 1, nullptr};
    Make_Window(&Two);
    static const char* const Lines[5] = {
        "The step editor of this program",  "edits a test program step by step,",
        "with live measurement of each step", "and search, sort and block commands.",
        "Written by the tester's engineers."};
    for (int I = 0; I < 5; ++I) Prt_Str(Lines[I], Two.St_X + 3, Two.St_Y + 2 + I, W_CHAR_ONLY, -1);
    Get_Char();
    Remove_Window(&Two);
  }
  Remove_Window(&Box);
  return 0;
}

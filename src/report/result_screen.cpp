/*
 * Presents the outcome of a test. Disp_Result draws the banner, sets sound and lamps and hands
 * over to Show_Err, which picks the listing (Show_Os_Err, then Prt_Cmp_Err) or the location map
 * (Show_Cmp_Err) and notes the choice in Show_Os_Comp so that F5 can switch. The listing code
 * serves screen and printer alike: On_Screen decides about windows, row limits and waiting for a
 * key. The key that closes a view travels back up as the return value.
 */
#include "report/result_screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "model/program.h"
#include "model/step_file.h"
#include "model/sys_config.h"
#include "platform/port_io.h"
#include "platform/state.h"
#include "report/frames.h"
#include "report/pin_owner.h"
#include "report/prt_fail.h"
#include "report/value_text.h"
#include "testrun/alarm.h"
#include "testrun/select_fun.h"
#include "ui/keys.h"
#include "ui/printer.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {
int Show_Os_Comp;  // the view shown last: 1 the failure listing, 0 the location map
void Reset() { Show_Os_Comp = 0; }
const bool Registered = plat::Register_Reset(&Reset, 40);

// The listing window of the open/short section and of the component section.
constexpr int OS_ST_X = 48, OS_ST_Y = 3, OS_END_X = 77, OS_END_Y = 21;
// Starts one column right of nothing else's area: it ends at column 47 and the open/short window
// begins at 48, so both sections can be seen together.
constexpr int CMP_ST_X = 4, CMP_ST_Y = 3, CMP_END_X = 47, CMP_END_Y = 21;
constexpr int CMP_PAGE = 5;  // entries on a screen page

// Video mode 7 is monochrome, so each colour becomes the one attribute 0x0F there.
int Color_Of(int C) { return Get_Vmode() == 7 ? 0x0F : C; }

bool On_Screen() { return !Conout_Is_Printer(); }

// Formatted text on Conout; after a printer error nothing more goes out.
void Out(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));
void Out(const char* Fmt, ...) {
  if (Prt_Err) return;
  va_list Ap;
  va_start(Ap, Fmt);
  std::vfprintf(Conout, Fmt, Ap);
  va_end(Ap);
}

// An escape sequence, sent to the printer only.
void Esc(char Code) {
  if (!On_Screen()) Out("\x1B%c", Code);
}

// The window cleared to the listing colour and bordered; text follows in it.
void Open_Window(int St_X, int St_Y, int End_X, int End_Y) {
  WIN W{St_X, St_Y, End_X, End_Y, 0, 0, 255, 0, nullptr};
  Clear_Scr(St_X, St_Y, End_X, End_Y, Color_Of(0x1F) << 8);
  Display_Border(&W);
  Set_Attrib(Color_Of(0x1F));
}

// Polls the operator until an event comes.
int Wait_Event() {
  int K;
  while ((K = Select_Fun(0)) == 0) {
  }
  return K;
}

// The table ends at a null entry, or at STEP_HEAD_SIZE when it is full.
int Count_Cmp_Err() {
  int N = 0;
  while (N < STEP_HEAD_SIZE && Cmp_Err_Tbl[N]) ++N;
  return N;
}

// Entries of these modes carry an extra "Stray C" line and so take four rows instead of three.
bool Is_Capacitor(int Mode) { return Mode == 2 || Mode == 10 || Mode == 13 || Mode == 16 || Mode == 19; }

// The mask keeps the index inside the four words, whatever the other bits of Err hold.
const char* Tol_Word(int Err) {
  static const char* const Words[] = {"", "High", "Low", "Diode"};
  return Words[Err & 3];
}

// One entry of the component section from Row; returns the row after it.
int Prt_One_Cmp(const S_DATA* S, int Row) {
  const int Mode = S->Sts.Mode;
  char Loc[8], Std[16], Mea[16], Stray[16];
  Disp_Location(Loc, S->Sts.Loc);
  Disp_Real(Std, &S->Std, Mode);
  Disp_Real(Mea, &S->Mea, Mode);
  Locate(7, Row);
  Esc('4');
  Out("Part_No:%-8.8s", S->Part_No);
  Esc('5');
  Out("  P%04d-%04d   Loc:%s\n", S->Pin1, S->Pin2, Loc);
  Locate(7, ++Row);
  Out("STD:%s    MEA:%s   Tol:%s\n", Std, Mea, Tol_Word(S->Sts.Err));
  if (Is_Capacitor(Mode)) {
    Real_To_Str(S->Stray_Val, Mode, Stray);
    Locate(7, ++Row);
    Out("Stray C:%s\n", Stray);
  }
  Out("\n");
  // Leaves one blank row: an entry at row 5 is followed by one at row 8, or at row 9 with the
  // stray line.
  return Row + 2;
}

// Location map: which layers the k-th failed step of a cell is on, and where
// its part number goes.
struct Loc_Grid {
  bool Small;  // the 2 x 3 grid
  int W, E, Name_W;
  // K counts from 1. A small-grid cell holds eight names per layer, so the 9th is on layer 2;
  // otherwise it holds two, so the 3rd is.
  int Layer_Of(int K) const { return Small ? (K + 7) / 8 : (K + 1) / 2; }
  // Yields screen positions that match only a frame drawn at (4, 4). In the large grid, code 10 is
  // row 1, column 1, and its second name goes to X = E + W, Y = 9. In the small grid odd K fills
  // the left half of the cell and even K the right, four rows deep.
  void Cell_Of(int Code, int K, int* X, int* Y) const {
    const int R = (Code - 1) / 8, C = (Code - 1) % 8;
    if (Small) {
      *X = E + C * 2 * W + (K % 2 == 0 ? W : 0);
      *Y = 5 + 6 * R + ((K - 1) / 2) % 4;
    } else {
      *X = E + C * W;
      *Y = 5 + 3 * R + (K % 2 == 0 ? 1 : 0);
    }
  }
};

Loc_Grid Grid() {
  const bool Chn = Is_Chinese(0) != 0;
  return Loc_Grid{Setup.Brd.Loc_No == 1, Chn ? 8 : 9, Chn ? 6 : 5, Chn ? 6 : 8};
}

void Draw_Layer(const Loc_Grid& G, int Layer) {
  int In_Cell[41] = {};
  for (int I = 0; I < STEP_HEAD_SIZE && Cmp_Err_Tbl[I]; ++I) {
    const S_DATA* S = Cmp_Err_Tbl[I];
    const int Code = S->Sts.Loc;
    if (Check_Loc_Err(Code)) continue;
    // Counted before the layer test, so that a step keeps the same K, and thus the same place,
    // whichever layer is drawn.
    const int K = ++In_Cell[Code];
    if (G.Layer_Of(K) != Layer) continue;
    int X, Y;
    G.Cell_Of(Code, K, &X, &Y);
    char Name[sizeof S->Part_No + 1];
    // The precision and the extra byte cope with a Part_No that fills its field without a
    // terminator.
    std::snprintf(Name, sizeof Name, "%.*s", static_cast<int>(sizeof S->Part_No), S->Part_No);
    Prt_Str(Name, X, Y, Color_Of(0x1E), G.Name_W, -1);
  }
  Prt_Num("%-4d", Layer, W_CHAR_ONLY, 55, 20, -1);
}
}  // namespace

int Disp_Result(int Col, int Row) {
  // An abort outranks failures. Result selects the frame and the sound; the colour and the lamp
  // know only pass and not pass, so an abort lights the fail lamp.
  const int Result = Fail.Abort ? 2 : (Fail.Os || Fail.Cmp) ? 1 : 0;
  // The banner is five lines, whatever the text file's frame holds.
  const char* Lines[6] = {};
  if (const char* const* F = Frame_Lines(2 + Result))
    for (int I = 0; I < 5 && F[I]; ++I) Lines[I] = F[I];
  Disp_Any_Frame(Col, Row, Result == 0 ? 0x1A : 0x1C, Lines);
  Alarm(Result);
  plat::Outp(static_cast<uint16_t>(Active_Lamps()), Result == 0 ? LAMP_PASS : LAMP_FAIL);
  if (Setup.Sys.Show != 0 && !Fail.Abort) return Show_Err(0);
  Check_Backup();
  return 0;
}

int Show_Err(int Type) {
  // The last group decides what is shown. The index is held within 0 to 20, also when Groups is 0.
  int Last = Setup.Brd.Groups - 1;
  if (Last < 0) Last = 0;
  if (Last > 20) Last = 20;
  const ERR_TYPE G = Group_Fail[Last];
  if (!(Fail.Os || Fail.Cmp) || !(G.Os || G.Cmp) || Setup.Sys.Show == 0) return 0;
  if (Type == 0) {
    if (Setup.Sys.Show == 1 || G.Os) {
      Show_Os_Comp = 1;
      return Show_Os_Err();
    }
    Show_Os_Comp = 0;
    return Show_Cmp_Err();
  }
  // Starting with K_F5 lets the second test pass when the map is skipped. From the listing, the
  // map comes first and F5 in it leads back to the listing; any other closing key is returned at
  // once. Without component failures the listing is simply shown again.
  int Result = K_F5;
  if (Show_Os_Comp == 1 && G.Cmp) {
    Show_Os_Comp = 0;
    Result = Show_Cmp_Err();
  }
  if (Result == K_F5 && (Show_Os_Comp == 0 || G.Os)) {
    Show_Os_Comp = 1;
    Result = Show_Os_Err();
  }
  return Result;
}

int Show_Os_Err() {
  const bool Screen = On_Screen();
  // Cleared here, since a flag left from an earlier print would silence Out for the whole listing.
  Prt_Err = 0;
  if (Fail.Os) {
    int Col = 50, Row = 4;
    if (Screen) Open_Window(OS_ST_X, OS_ST_Y, OS_END_X, OS_END_Y);
    else Esc('4');
    // Two sections, each ended by -1. With 3, 7, 0, -1, 12, 0, -1 the call below returns 3, P then
    // stands on the first -1, and the step past it reaches pin 12.
    const int16_t* P = Os_Err_Tbl;
    if (*P != -1) {
      if (Screen) Locate(Col, ++Row);
      else Esc('4');
      Out("Short Points :\n");
      P += Prt_Pin_Err(&Col, &Row, P, OS_ST_X, OS_END_X, OS_END_Y);
    }
    ++P;  // the open section follows the short section's -1
    if (!Screen) Out("\n");
    if (*P != -1 && (!Screen || Row + 1 < OS_END_Y)) {
      Locate(Col, ++Row);
      Out("Open Points :\n");
      Prt_Pin_Err(&Col, &Row, P, OS_ST_X, OS_END_X, OS_END_Y);
    }
    Esc('5');
  }
  int Result = Prt_Cmp_Err();
  // With component failures Prt_Cmp_Err has already waited and returned the key; otherwise the
  // wait happens here.
  if (Screen && Result == 0) Result = Wait_Event();
  return Result;
}

int Prt_Pin_Err(int* Col, int* Row, const int16_t* Err_Ptr, int St_X, int End_X, int End_Y) {
  const bool Screen = On_Screen();
  // Text columns inside the frame: 77 - 48 - 4 = 25 for the open/short window.
  const int Width = End_X - St_X - 4;
  int Count = 0;
  while (Err_Ptr[Count] != -1) ++Count;
  // On the screen nothing starts at or below End_Y; the printer takes every group.
  auto Next_Row = [&]() {
    if (Screen && *Row + 1 >= End_Y) return false;
    Locate(*Col, ++*Row);
    return true;
  };
  const int16_t* P = Err_Ptr;
  while (*P != -1 && !Prt_Err) {
    int Pins = 0;
    while (P[Pins] != 0 && P[Pins] != -1) ++Pins;
    if (!Next_Row()) break;
    Out("<");
    int Len = 1;
    bool Room = true;
    for (int I = 0; I < Pins && Room; ++I) {
      const int Digits = Get_Num_Len(P[I]);
      // The 2 stands for the ", " before a pin. At width 25, "<" and four 4-digit pins make 23, so
      // a fifth would need 29 and moves to a new row.
      if (Len + Digits + 2 > Width) {
        if (!(Room = Next_Row())) break;
        Len = 0;
      }
      if (I == 0) {
        Out("%d", P[I]);
        Len += Digits;
      } else {
        Out(", %d", P[I]);
        Len += Digits + 2;
      }
    }
    if (Room && Len + 1 > Width) Room = Next_Row();
    // Leaving early does not change Count, which was taken beforehand, so the caller still finds
    // the open section.
    if (!Room) break;
    Out(">\n");
    if (Pins > 0) Pin_Map_Comp(Col, Row, P + Pins - 1, End_Y, Pins);
    P += Pins;
    // The last group may end directly at the -1, which must stay for the loop test.
    if (*P == 0) ++P;
  }
  return Count;
}

void Pin_Map_Comp(int* Col, int* Row, const int16_t* Pin, int Row_Limit, int Err_Cnt) {
  const bool Screen = On_Screen();
  for (int I = 0; I < Err_Cnt && !Prt_Err; ++I) {
    const int P = Pin[-I];
    const bool Shown = !Screen || *Row + 1 < Row_Limit;
    // Row advances for hidden pins too, so that the caller sees the window as full and starts no
    // further group.
    ++*Row;
    if (!Shown) continue;
    Locate(*Col, *Row);
    Out("%-4d : ", P);
    for (int S = 0; S < STEP_HEAD_SIZE && Step_Head[S]; ++S) {
      // Only the first step in Step_Head order that touches the pin is named; a pin without one
      // keeps just its number.
      const int Role = Check_Pin(&Step_Head[S], P);
      if (!Role) continue;
      char Loc[8], Part[40];
      Disp_Location(Loc, Step_Head[S]->Sts.Loc);
      std::snprintf(Part, sizeof Part, "LOC: %s %.*s", Loc, static_cast<int>(sizeof Step_Head[S]->Part_No),
                    Step_Head[S]->Part_No);
      Append_Pin_Type(&Step_Head[S], Part, Role);
      Locate(*Col + 7, *Row);
      Out("%s", Part);
      break;
    }
    Out("\n");
  }
  // A blank line closes the group, on the screen as on the printer.
  ++*Row;
  Out("\n");
}

int Prt_Cmp_Err() {
  const int Total = Count_Cmp_Err();
  if (Total == 0) return 0;
  const bool Screen = On_Screen();
  if (Screen) Open_Window(CMP_ST_X, CMP_ST_Y, CMP_END_X, CMP_END_Y);
  const int Limit = Screen ? CMP_PAGE : Setup.Sys.Err_Limit;
  int First = 0;
  for (;;) {
    if (Screen) {
      Clear_Scr(6, 4, 45, 20, Color_Of(0x1F) << 8);
      Set_Attrib(Color_Of(0x1F));
    }
    Locate(7, 4);
    Out("Component Error\n\n");
    int Row = 5, I = First;
    // A screen page holds five plain entries, at rows 5, 8, 11, 14 and 17. The row test allows for
    // stray lines: an entry starting at 17 ends by row 19 and leaves row 20 to the total.
    for (int Written = 0; !Prt_Err && I < Total && Written < Limit && (!Screen || Row < 18); ++Written, ++I)
      Row = Prt_One_Cmp(Cmp_Err_Tbl[I], Row);
    Locate(7, 20);
    Out("Total have %-2d error(s)\n", Total);
    if (!Screen) return 0;
    const int K = Wait_Event();
    switch (K) {
      case K_PGDN:
        if (I < Total) First = I - 1;  // the last entry of this page comes first
        break;
      case K_PGUP:
        First = First > 4 ? First - 4 : 0;
        break;
      case K_HOME:
        First = 0;
        break;
      case K_END:
        First = Total > CMP_PAGE ? Total - CMP_PAGE : 0;
        break;
      case K_ESC:
      case K_F1:
      case K_F5:
      case K_F7:
        return K;
      default:
        break;
    }
  }
}

int Show_Cmp_Err() {
  const Loc_Grid G = Grid();
  Clear_Scr(2, 3, 77, 21, Color_Of(0x1F) << 8);
  Comment(nullptr);
  Disp_Loc_Frame(4, 4);
  int In_Cell[41] = {};
  int Total = 0, Most = 0;
  for (int I = 0; I < STEP_HEAD_SIZE && Cmp_Err_Tbl[I]; ++I) {
    ++Total;  // steps without a valid location count here but are never placed
    const int Code = Cmp_Err_Tbl[I]->Sts.Loc;
    // The code is checked before it is used as an index. The fullest cell sets the number of
    // layers.
    if (!Check_Loc_Err(Code) && ++In_Cell[Code] > Most) Most = In_Cell[Code];
  }
  // Stays 0 when no failed step has a valid location; Layer is still 1 then, which the K_END case
  // preserves.
  const int Layers = G.Layer_Of(Most);
  char Head[80];
  std::snprintf(Head, sizeof Head, "Total errors:%-4d  Total layers:%-4d  Current Layer:", Total, Layers);
  Prt_Str(Head, 3, 20, W_CHAR_ONLY, -1);
  int Layer = 1;
  for (;;) {
    Draw_Layer(G, Layer);
    // Looked at once per event, before the wait: a cleared FIX_USW input enables testing again.
    if (Test_Enable == 0 && Exist_IO_Card(0) && !(plat::Inp(static_cast<uint16_t>(Active_Fix_In())) & FIX_USW))
      Test_Enable = 1;
    const int K = Wait_Event();
    bool Moved = true;
    switch (K) {
      case K_PGUP:
        if (Layer > 1) --Layer;
        break;
      case K_PGDN:
        if (Layer < Layers) ++Layer;
        break;
      case K_HOME:
        Layer = 1;
        break;
      case K_END:
        Layer = Layers > 1 ? Layers : 1;
        break;
      case K_F7:
        Prt_Fail(nullptr, 0);
        break;
      case K_ESC:
      case K_F1:
      case K_F5:
        Clear_Scr(2, 3, 77, 21, Color_Of(0x1F) << 8);
        return K;
      default:
        // Unknown events leave the frame alone; the same names are just written over themselves.
        Moved = false;
        break;
    }
    // The frame drawn again clears the names of the layer shown before.
    if (Moved && Layers > 1) Disp_Loc_Frame(4, 4);
  }
}

void Disp_Loc_Frame(int Col, int Row) {
  const Loc_Grid G = Grid();
  Disp_Any_Frame(Col, Row, W_CHAR_ONLY, Frame_Lines(G.Small ? 6 : 5));
  // Labels as the location texts give them: row r of code r * 8 + 1, column c of code c + 1.
  char Loc[8];
  const int Rows = G.Small ? 2 : 5, Cols = G.Small ? 3 : 8;
  for (int R = 0; R < Rows; ++R) {
    Disp_Location(Loc, R * 8 + 1);
    Prt_Char(Loc[0], Col - 2, Row + 1 + (G.Small ? 6 : 3) * R, W_CHAR_ONLY, -1);
  }
  for (int C = 0; C < Cols; ++C) {
    Disp_Location(Loc, C + 1);
    // A small-grid cell is two names wide, hence the doubled step.
    Prt_Char(Loc[1], Col + 4 + C * (G.Small ? 2 : 1) * G.W, Row - 1, W_CHAR_ONLY, -1);
  }
}

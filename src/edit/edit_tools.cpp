/*
 * Runs the larger tools that the step editor opens on its keys: testing a page or the whole
 * program, setting a step's source and entering guard pins. The source tool offers its choices
 * through Modify_Dialog, packs them into the step's Attr, then asks for a level that Volt_Level or
 * Current_Level turns into stored units. The guard tool edits the step's Guard array in place
 * beside a list of candidates fetched through the installed links. Texts and links must be handed
 * in beforehand through the two Set functions, and edits in either window clear File_Be_Saved.
 */
#include "edit/edit_tools.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "edit/blocks.h"
#include "edit/step_editor.h"
#include "edit/step_fields.h"
#include "edit/value_entry.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "meas/meas_switch.h"
#include "meas/measure.h"
#include "model/program.h"
#include "model/sys_config.h"
#include "platform/messages.h"
#include "report/histogram.h"
#include "report/value_text.h"
#include "testrun/judge.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/printer.h"
#include "ui/text_source.h"
#include "ui/video.h"

using namespace edit;

namespace {

FUNC* Guard_Keys = nullptr;
const char* Source_Help = nullptr;
GUARD_LINKS Links{nullptr, nullptr, nullptr};

// Divisor for each range in Attr.Scale. Ranges 7 and 8 share one divisor; Current_Level gives the
// lowest decade as 8, never 7.
const double R_Scale[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 10000000};

// The place of a text in these two lists is the bit stored in Attr.Mode: DC 0 and AC 1, I 0 and V
// 1. Reordering them would change what an existing step means.
const char* const Ac_Or_Dc[] = {"DC", "AC", nullptr};
const char* const V_I[] = {"I", "V", nullptr};
const char* const Modify_Freq[] = {"100  Hz", "1K   Hz", "10K  Hz", "100K Hz", nullptr};
const char* const V_Name[] = {"DC", "AC"};
const char* const In_Scale[] = {"(10m -- +1250mV)", "pp(10m -- +1250mVpp)"};
const char* const Ampere = "(10nA -- 15mA)";

const int End_Key[] = {K_ENTER, K_ESC, K_PGDN, K_PGUP, K_F1, K_F3, K_F5, K_F8, K_CTRL_A,
                       K_HOME,  K_END, K_TAB,  K_SHIFT_TAB, 0};
const int Dialog_Key[] = {K_ESC, K_ENTER, K_TAB, K_UP, K_DOWN, 0};

void Upper(char* S) {
  for (; *S; ++S) *S = static_cast<char>(std::toupper(static_cast<unsigned char>(*S)));
}

int Last_Guard(const int16_t* Guard) {
  int N = 0;
  while (N < 10 && Guard[N]) ++N;
  return N > 0 ? N - 1 : 0;
}

}  // namespace

void Set_Tool_Texts(FUNC* Keys, const char* Help_Text) {
  Guard_Keys = Keys;
  Source_Help = Help_Text;
}
void Set_Guard_Links(const GUARD_LINKS& L) { Links = L; }

void Page_All_Test(S_DATA** Test_Cur, S_DATA** Start_Step, int All_Test) {
  if (!Exist_Meas_Card(0)) {
    plat::Msg_Comment(9);
    Get_Char();
    return;
  }
  WIN W{25, 5, 55, 10, 0x74, 0, -1, -1, nullptr};
  Make_Window(&W);
  Prt_Str("Current Step : ", 30, 7, W_CHAR_ONLY, -1);
  Prt_Str("press any key to exit...", 29, 9, W_CHAR_ONLY, -1);
  for (S_DATA** P = Test_Cur; *P && P <= Tail; ++P) {
    if ((IO_Flag == 1 ? Check_Fix_2nd(1) : Check_Fix(1)) != 0) break;
    // PAGE is the offset of the last row shown, so the step at Start_Step + PAGE is still
    // measured.
    if (!All_Test && P - Start_Step > PAGE) break;
    S_DATA* S = *P;
    if (Setup.Sys.Slot) User_Relays_For(S->Sts.Mode);
    Prt_Num("%4d", Pos(P) + 1, W_CHAR_ONLY, 45, 7, -1);
    Editor_Reading(S);
    Statis_Histogram(S, 3);
    Check_Tol(S);
  }
  Remove_Window(&W);
}

int Volt_Level(const char* Text, int* Amp) {
  long Mv = 0;
  const char* P = Text;
  while (*P == ' ') ++P;
  for (; *P >= '0' && *P <= '9'; ++P) {
    Mv = Mv * 10 + (*P - '0');
    // Stops a long digit string before Mv can overflow; a value this large fails the range check
    // anyway.
    if (Mv > 100000) break;
  }
  // The top value 1250 gives 125, which still fits the int8_t it is stored in. The division drops
  // the last digit, so 1249 gives 124, and text without leading digits counts as 0.
  if (Mv < 0 || Mv > 1250) return 0;
  *Amp = static_cast<int>(Mv / 10);
  return 1;
}

int Current_Level(const char* Text, int* Scale, int* Amp) {
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "%s", Text);
  Upper(Buf);
  const char* P = Buf;
  while (*P == ' ') ++P;
  const double I = Text_To_Value(P, 25);
  // Written as a negated test so that a NaN is refused as well.
  if (!(I >= 1e-8 && I <= 0.015)) return 0;
  static const struct {
    double Low;
    int Scale;
  } Decade[] = {{1e-2, 1}, {1e-3, 2}, {1e-4, 3}, {1e-5, 4}, {1e-6, 5}, {1e-7, 6}, {1e-8, 8}};
  // Takes the first decade whose lower end the current reaches and stores tenths of that end: 250
  // uA reaches 1e-4, so Scale is 3 and Amp 25. Rounding can bring Amp to 100, which still fits an
  // int8_t.
  for (const auto& D : Decade) {
    if (I >= D.Low || D.Scale == 8) {
      *Scale = D.Scale;
      *Amp = static_cast<int>(I / D.Low * 10 + 0.5);
      return 1;
    }
  }
  return 0;
}

// Reverses Current_Level: Scale 3 and Amp 25 give 0.25 / 1000 = 250 uA. A range outside the table
// is read as 1, and the result is limited to the span that Current_Level accepts.
double Source_Current(const S_DATA* S) {
  int Sc = S->Attr.Scale;
  if (Sc < 0 || Sc > 8) Sc = 1;
  double I = S->Attr.Amp * 0.01 / R_Scale[Sc];
  if (I < 1e-8) I = 1e-8;
  if (I > 0.015) I = 0.015;
  return I;
}

// Edits one field at a time, in the bar colour while it is active. Down and Tab go on and Up goes
// back, wrapping round at the ends. Values go straight into the variables behind Inp_Data, so
// after ESC the caller must ignore them.
int Modify_Dialog(DIALOG* Data) {
  Help(Data->Help);
  Check_Exit_Key(-1001, Dialog_Key);
  int i = 0, Ch = 0;
  const int N = Data->Count;
  for (;;) {
    INP_DATA* F = &Data->Inp_Data[i];
    Disp_One_Dialog(F, Data->Frame.St_X, Data->Frame.St_Y, Data->Color & 0xFF);
    Comment(F->Comment);
    const int Col = Data->Frame.St_X + F->Col + static_cast<int>(F->Text ? std::strlen(F->Text) : 0);
    const int Row = Data->Frame.St_Y + F->Row;
    switch (F->Inp_Type) {
      case 0: {
        int V = *F->Input.No;
        do Ch = Get_Len_No(Col, Row, &V, F->Len);
        while (V > F->Max && Ch != K_ESC);
        if (V <= F->Max) *F->Input.No = V;
        break;
      }
      case 1: Ch = Input_Str(Col, Row, F->Input.Str, F->Len, 0); break;
      case 2: Ch = Get_Func_Key(Col, Row, F->Input.No, F->Len); break;
      default: Ch = Get_Dir_Key(F, Col, Row); break;
    }
    Disp_One_Dialog(F, Data->Frame.St_X, Data->Frame.St_Y, Data->Frame.Color & 0xFF);
    if (Ch == K_ESC || Ch == K_ENTER) break;
    if (Ch == K_DOWN || Ch == K_TAB) i = i + 1 >= N ? 0 : i + 1;
    else if (Ch == K_UP) i = i - 1 < 0 ? N - 1 : i - 1;
  }
  Check_Exit_Key(-1002, nullptr);
  return Ch;
}

int Modify_V_I_F(S_DATA* Cur, int) {
  // Marks the step so that the redraw shows it in the block colour while the dialog is open; Alt-U
  // and the redraw at the end undo this.
  Check_Mark_Ch(K_ALT_L);
  Display_Step_Data(Start, Mark_Step);
  const int M = Cur->Sts.Mode;
  if ((M >= 3 && M <= 7) || (M >= 21 && M <= 24) || M == 26) {
    plat::Msg_Comment_Text("Cannot modify the mode ! press any key .");
    Get_Char();
  } else {
    const uint8_t Bits = static_cast<uint8_t>(Cur->Attr.Mode);
    int Src_V_I = Bits & 1, Ac_Dc = (Bits >> 1) & 1, Freq = Cur->Attr.Freq;
    if (Freq < 0 || Freq > 3) Freq = 0;
    INP_DATA Inp[3] = {
        {2, 1, 3, "Source   : ", "Select AC or  DC", Ac_Or_Dc, 2, 0, {}},
        {2, 2, 3, "Constant : ", "Select Constant V or I", V_I, 2, 0, {}},
        {2, 3, 3, "Freq     : ", "Select Freq", Modify_Freq, 4, 0, {}},
    };
    Inp[0].Input.No = &Ac_Dc;
    Inp[1].Input.No = &Src_V_I;
    Inp[2].Input.No = &Freq;
    static const char Title[] = " \xAE MODIFY V,I,F \xAF ";
    DIALOG D{TITLE{0, 0, Title, Tev.D_Title, Tev.D_Title},
             WIN{42, 4, 71, 8, Tev.Dialog, 0, -1, 1, nullptr},
             Inp,
             Source_Help ? Source_Help : "",
             3,
             Tev.Diag_Bar};
    Make_Dialog(&D);
    const int Ch = Modify_Dialog(&D);
    Remove_Dialog(&D);
    Editor_Func_Line();
    if (Ch != K_ESC) {
      // Bits 0 and 1 hold the source and AC/DC choices; the other bits of the mode are carried
      // over.
      Cur->Attr.Mode = static_cast<int8_t>((Bits & ~3) | (Src_V_I & 1) | ((Ac_Dc & 1) << 1));
      Cur->Attr.Freq = static_cast<int8_t>(Freq);
      char Msg[81], Buf[16];
      // Either loop repeats its prompt until the level is accepted. ESC here keeps the old level,
      // but the new mode and frequency are already stored.
      if (Src_V_I) {
        std::snprintf(Msg, sizeof Msg, "Keyin %s Voltage %dmV%s", V_Name[Ac_Dc], Cur->Attr.Amp * 10, In_Scale[Ac_Dc]);
        for (;;) {
          Comment(Msg);
          std::snprintf(Buf, sizeof Buf, "%dm", Cur->Attr.Amp * 10);
          int Amp = 0;
          if (Get_Input_Str("Input : ", Buf, 5, 0, 0) == K_ESC) break;
          if (Volt_Level(Buf, &Amp)) {
            Cur->Attr.Amp = static_cast<int8_t>(Amp);
            break;
          }
        }
      } else {
        char Now[16];
        Real_To_Str(Source_Current(Cur), 25, Now);
        std::snprintf(Msg, sizeof Msg, "Keyin %s Ampere %sA%s", V_Name[Ac_Dc], Now, Ampere);
        for (;;) {
          Comment(Msg);
          std::snprintf(Buf, sizeof Buf, "%s", Now);
          int Scale = 0, Amp = 0;
          if (Get_Input_Str("Input : ", Buf, 6, 0, 0) == K_ESC) break;
          if (Current_Level(Buf, &Scale, &Amp)) {
            Cur->Attr.Scale = static_cast<int8_t>(Scale);
            Cur->Attr.Amp = static_cast<int8_t>(Amp);
            break;
          }
        }
      }
      File_Be_Saved = 0;
    }
  }
  Check_Mark_Ch(K_ALT_U);
  File_Be_Saved = 0;
  Display_Step_Data(Start, Mark_Step);
  return 0;
}

// Works in place: N never passes i, so a place is read before it is written over. 5, 0, 7 becomes
// 5, 7, 0.
void Adjust_Guard(int16_t* Guard) {
  int N = 0;
  for (int i = 0; i < 10; ++i)
    if (Guard[i]) Guard[N++] = Guard[i];
  while (N < 10) Guard[N++] = 0;
}

void Print_Guard_Step(const S_DATA* S) {
  char Act[8], Loc[4];
  Disp_Real(Act, &S->Act, S->Sts.Mode);
  Disp_Location(Loc, S->Sts.Loc);
  std::fprintf(Conout, "%-8.8s %s  %s %-5d %-5d ", S->Part_No, Act, Loc, S->Pin1, S->Pin2);
}

// Shows the unbroken run of pins from the front, five to a row and eight columns apart, and
// returns its length. Places after the first zero are blanked even if they hold a pin.
int Display_Guard_Pin(WIN* Frame, const int16_t* Guard) {
  int N = 0;
  for (int i = 0; i < 10; ++i) {
    const int Col = Frame->St_X + 6 + 8 * (i % 5), Row = 18 + i / 5;
    if (i == N && Guard[i]) {
      Prt_Num("%-4d", Guard[i], 0x71, Col, Row, -1);
      ++N;
    } else {
      Prt_Str("    ", Col, Row, 0x71, -1);
    }
  }
  return N;
}

void Display_Guard_Step(WIN* Frame, const EDIT_G_PIN* List) {
  int Row = Frame->St_Y + 5;
  for (int i = 0; Row <= 16; ++Row) {
    if (List && List[i].Point != 0 && List[i].Step >= 1 && List[i].Step <= Setup.Brd.Steps) {
      Locate(Frame->St_X + 2, Row);
      Set_Attrib(0x71);
      Print_Guard_Step(Step_Head[List[i].Step - 1]);
      ++i;
    } else {
      // The first unusable entry ends the list, so the remaining rows are blanked.
      List = nullptr;
      Repeat_Char(' ', 42, 0x71, Frame->St_X + 2, Row, -1);
    }
  }
}

// Guard is edited directly, so ESC closes the window but keeps what was entered; F3 brings back
// the pins saved on entry.
void Get_Guard_Point(S_DATA* Cur, WIN* Frame) {
  if (Guard_Keys) Func_Help(Guard_Keys, 0x74, 0x70, 23);
  Comment("");
  int16_t Saved[10];
  std::memcpy(Saved, Cur->Guard, sizeof Saved);
  const int16_t Pin1 = Cur->Pin1;
  Display_Guard_Pin(Frame, Cur->Guard);
  Check_Exit_Key(-1001, End_Key);
  if (Links.Create) Links.Create();
  EDIT_G_PIN List[EDIT_G_ROWS];
  int N = 0, Top = 0, Slot = 0;
  bool Search = true;
  for (;;) {
    // The candidates belong to the step's pins, so they are fetched on entry and again after F8
    // swaps Pin1 and Pin2.
    if (Search) {
      Locate(Frame->St_X + 2, Frame->St_Y + 3);
      Set_Attrib(W_CHAR_ONLY);
      Print_Guard_Step(Cur);
      std::memset(List, 0, sizeof List);
      N = Links.Get ? Links.Get(Cur, List) : 0;
      Top = 0;
      Display_Guard_Step(Frame, List);
      Slot = Last_Guard(Cur->Guard);
      Search = false;
    }
    int Pin = Cur->Guard[Slot];
    const int Ch = Get_Len_No(Frame->St_X + 6 + 8 * (Slot % 5), 18 + Slot / 5, &Pin, 4);
    bool Show = false;
    switch (Ch) {
      case K_ENTER:
      case K_TAB:
        Cur->Guard[Slot] = static_cast<int16_t>(Pin);
        Slot = Slot == 9 ? 0 : Slot + 1;
        break;
      case K_SHIFT_TAB: Slot = Slot == 0 ? 9 : Slot - 1; break;
      case K_HOME: Slot = 0; break;
      case K_END: Slot = 9; break;
      case K_PGUP:
        Top = Top - 9 < 0 ? 0 : Top - 9;
        Display_Guard_Step(Frame, List + Top);
        break;
      case K_PGDN:
        if (N > 10) {
          // Pages by nine of the ten rows, so one stays in view, and stops with the last ten
          // candidates showing: with N 15, Top goes from 0 to 5.
          Top = Top + 9 > N - 10 ? N - 10 : Top + 9;
          Display_Guard_Step(Frame, List + Top);
        }
        break;
      case K_F1: {
        int i = 0;
        for (; i < 10 && i < EDIT_G_ROWS && List[i].Point != 0; ++i) Cur->Guard[i] = List[i].Point;
        for (; i < 10; ++i) Cur->Guard[i] = 0;
        Show = true;
        break;
      }
      case K_F3:
        std::memcpy(Cur->Guard, Saved, sizeof Saved);
        Show = true;
        break;
      case K_F5:
        std::memset(Cur->Guard, 0, sizeof Cur->Guard);
        Display_Guard_Pin(Frame, Cur->Guard);
        Slot = 0;
        break;
      case K_F8: {
        const int16_t T = Cur->Pin1;
        Cur->Pin1 = Cur->Pin2;
        Cur->Pin2 = T;
        Search = true;
        break;
      }
      case K_CTRL_A:
        if (Exist_Meas_Card(0)) {
          Edit_Single_Learn(Cur, 0);
          Comment("");
          Show = true;
        }
        break;
      default: break;
    }
    if (Show) {
      Display_Guard_Pin(Frame, Cur->Guard);
      Slot = Last_Guard(Cur->Guard);
    }
    if (Ch == K_ESC) break;
  }
  if (Links.Del) Links.Del();
  // Gaps are closed first, so the comparison sees the array as it will be kept. Pin1 alone shows
  // whether F8 left the pins swapped.
  Adjust_Guard(Cur->Guard);
  if (std::memcmp(Saved, Cur->Guard, sizeof Saved) != 0 || Cur->Pin1 != Pin1) File_Be_Saved = 0;
  Check_Exit_Key(-1002, nullptr);
  Editor_Func_Line();
}

/*
 * Joins the texts of the loaded resource file to the screen positions built in here and hands the
 * results to the modules that draw them. Bind_Scr_Text does the work and has to run again after
 * another text file is loaded, since records and modules hold pointers into Scr_Text. Cmt_Msg,
 * Help_Msg and Confirm_At serve the callers that need a single text or question.
 */
#include "app/screen_text.h"

#include <cstdio>
#include <cstring>

#include "app/menu_bar.h"
#include "app/setup_dialogs.h"
#include "cycle/test_cycle.h"
#include "app/font_file.h"
#include "edit/edit_tools.h"
#include "edit/sorting.h"
#include "edit/step_editor.h"
#include "learn/learn_texts.h"
#include "platform/state.h"
#include "report/frames.h"
#include "report/statistics.h"
#include "ui/text_source.h"

FUNC Func_Msg[FUNC_GROUPS][FUNC_ITEMS];
MULTI_STR Multi_Str[MULTI_GROUPS][MULTI_ITEMS];

namespace {

// Screen columns of the function-key entries, groups 0-3.
const int Func_Cols[4][8] = {{1, 10, 19, 34, 50, -1},
                             {1, 10, 19, 28, 40, 50, 61, -1},
                             {1, 9, 18, 28, 40, 56, -1},
                             {1, 10, 25, 40, -1}};
// Positions of the fixed labels, groups 0-3.
const int Multi_Pos[4][5][2] = {{{2, 0}, {60, 0}, {-1, -1}},
                                {{14, 8}, {36, 8}, {28, 10}, {24, 14}, {-1, -1}},
                                {{2, 0}, {34, 0}, {56, 0}, {75, 0}, {-1, -1}},
                                {{8, 2}, {14, 4}, {4, 6}, {12, 8}, {-1, -1}}};

void Reset() {
  for (auto& G : Func_Msg)
    for (auto& F : G) F = FUNC{0, nullptr, nullptr};
  for (auto& G : Multi_Str)
    for (auto& M : G) M = MULTI_STR{0, 0, nullptr};
}
// Puts the records back to empty on a reset of the whole program state, so no pointer to an
// earlier text stays behind.
const bool Registered = plat::Register_Reset(&Reset, 40);

const char* Cmt_Lookup(int N) { return N >= 0 && N < CMT_TEXTS ? Scr_Text.Cmt_Msg[N] : nullptr; }
const char* const* Frame_Of(int N) {
  return N >= 0 && N < FRAME_GROUPS && Scr_Text.Frame[N][0] ? Scr_Text.Frame[N] : nullptr;
}

}  // namespace

// Turns a number out of range or an absent entry into "", so callers can pass the result on
// without a null test. Cmt_Lookup keeps the null for those who must tell the difference.
const char* Cmt_Msg(int N) {
  const char* T = Cmt_Lookup(N);
  return T ? T : "";
}

const char* Help_Msg(int N) {
  const char* T = N >= 0 && N < HELP_TEXTS ? Scr_Text.Help_Msg[N] : nullptr;
  return T ? T : "";
}

int Confirm_At(const char* Prompt, int Col, int Row, int Color, int Op) {
  char Buf[75];
  std::snprintf(Buf, sizeof Buf, "%s", Prompt ? Prompt : "");
  const int Len = static_cast<int>(std::strlen(Buf));
  // Keeps the box within the row: a 60-character prompt at column 16 gives 16 + 5 + 60 = 81, so
  // the box moves to 79 - 5 - 60 = 14. The longest text Buf holds, 74 characters, would give 0 and
  // is set to 1.
  if (Col + 5 + Len > 79) Col = 79 - 5 - Len;
  if (Col < 1) Col = 1;
  CONFIRM C{};
  C.Frame = WIN{Col, Row, 0, 0, Color, 0, 0, 0, nullptr};
  // Buf is local, so the prompt is valid just until this function returns.
  C.Prompt = Buf;
  return Get_Confirm(&C, Op);
}

void Bind_Scr_Text() {
  Reset();
  for (int G = 0; G < FUNC_GROUPS; ++G) {
    bool Ended = false;
    for (int K = 0; K < FUNC_ITEMS; ++K) {
      int Col = 0;
      if (G < 4) {
        // Past the built-in columns an entry would be drawn over the first.
        int C = Func_Cols[G][K < 8 ? K : 7];
        // The break at the first -1 is needed because the places behind it in Func_Cols are zero
        // and would pass as column 0. Groups from 4 on have no built-in columns and keep every
        // entry at 0.
        if (K >= 7 || C < 0) Ended = true;
        else Col = C;
      }
      if (Ended) break;
      Func_Msg[G][K] = FUNC{Col, Scr_Text.Func_Key[G][K], Scr_Text.Func_Messg[G][K]};
    }
  }
  for (int G = 0; G < MULTI_GROUPS; ++G)
    for (int K = 0; K < MULTI_ITEMS; ++K) {
      int Col = 0, Row = 0;
      if (G < 4) {
        if (K >= 5 || Multi_Pos[G][K][0] < 0) break;  // only the labels that have a place
        Col = Multi_Pos[G][K][0];
        Row = Multi_Pos[G][K][1];
      }
      Multi_Str[G][K] = MULTI_STR{Col, Row, Scr_Text.Multi_Str[G][K]};
    }
  Bind_Menu_Texts();
  Bind_Dialog_Texts();
  Set_Cmt_Msg_Lookup(Cmt_Lookup);
  Set_Frame_Lookup(Frame_Of);
  // The calls from here on pass pointers to the records, so they follow the loops that fill them.
  Set_Test_Screen_Texts(Multi_Str[2], Func_Msg[3]);
  Set_Learn_Texts(Multi_Str[1], Help_Msg(4));
  Set_Editor_Texts(Multi_Str[0], Func_Msg[1]);
  Set_Statis_Help(Help_Msg(2));
  Set_Tool_Texts(Func_Msg[2], Help_Msg(3));
  Set_Sort_Texts(Scr_Text.Sub_Menu_Item[0], Scr_Text.Sub_Menu_Help[0]);
}

// The records of the screens bound to the texts of the text resource file:
// function-key lines, fixed labels, comment and help entries.
#pragma once
#include "app/font_file.h"
#include "ui/window.h"

extern FUNC Func_Msg[FUNC_GROUPS][FUNC_ITEMS];
extern MULTI_STR Multi_Str[MULTI_GROUPS][MULTI_ITEMS];

// Comment entry N and help entry N; "" when the file gives none.
const char* Cmt_Msg(int N);
const char* Help_Msg(int N);

// A confirmation box with Prompt at (Col, Row): Op 1 waits for Y or N (or
// Esc) and returns it, Op 0 waits for any key. A prompt too wide for the
// screen (a text file's long entry) moves the box left and is cut.
int Confirm_At(const char* Prompt, int Col, int Row, int Color, int Op);

// After Load_Scr_Font: fills the records above, the menu bar's titles, items
// and help lines, the dialog labels and comments, and installs the comment
// and frame lookups of the kernel and the result screens.
void Bind_Scr_Text();

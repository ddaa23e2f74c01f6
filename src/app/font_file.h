// The text resource file (.FON): menu texts, help lines, function-key lines,
// frames, dialog labels and messages, loaded once at start-up.
#pragma once
#include <cstdio>

// Table sizes (entries, the terminating null included where there is one).
constexpr int MENU_TITLES = 9;
constexpr int MENU_GROUPS = 11, MENU_ITEMS = 21;   // Pull_Down, Pull_Help
constexpr int SUB_GROUPS = 11, SUB_ITEMS = 11;     // Sub_Menu_Item, Sub_Menu_Help
constexpr int FUNC_GROUPS = 11, FUNC_ITEMS = 11;   // Func_Msg
constexpr int FRAME_GROUPS = 9, FRAME_LINES = 21;
constexpr int HELP_TEXTS = 6;
constexpr int MULTI_GROUPS = 11, MULTI_ITEMS = 11;
constexpr int DIAG_GROUPS = 3, DIAG_ITEMS = 20;
constexpr int CMT_TEXTS = 101;
constexpr int MAX_TOKEN = 79;

// Every text the file gives; null where the file sets none. The records of
// the menus, function-key lines, fixed labels and dialogs take their texts
// from here.
struct SCR_TEXT {
  const char* Menu_Title[MENU_TITLES];
  const char* Pull_Down[MENU_GROUPS][MENU_ITEMS];
  const char* Pull_Help[MENU_GROUPS][MENU_ITEMS];
  const char* Sub_Menu_Item[SUB_GROUPS][SUB_ITEMS];
  const char* Sub_Menu_Help[SUB_GROUPS][SUB_ITEMS];
  const char* Func_Key[FUNC_GROUPS][FUNC_ITEMS];
  const char* Func_Messg[FUNC_GROUPS][FUNC_ITEMS];
  const char* Frame[FRAME_GROUPS][FRAME_LINES];
  const char* Help_Msg[HELP_TEXTS];
  const char* Multi_Str[MULTI_GROUPS][MULTI_ITEMS];
  const char* Diag_Text[DIAG_GROUPS][DIAG_ITEMS];
  const char* Diag_Comment[DIAG_GROUPS][DIAG_ITEMS];
  const char* Cmt_Msg[CMT_TEXTS];
};
extern SCR_TEXT Scr_Text;

// Section codes of Scan_Str.
enum Font_Code {
  F_END = -1, F_NULL = 0, F_MAIN_MENU_BAR, F_MAIN_MENU_ITEM, F_MAIN_MENU_HELP, F_SUB_MENU_ITEM,
  F_SUB_MENU_HELP, F_FUNC_KEY, F_FRAME, F_HELP, F_MULTI_STR, F_DIAG_STR, F_COMMENT_STR, F_TEXT
};

// Loads the file; null means the name in Setup.Sys.Font. Falls back to
// USA.FON; when neither opens, shows "Font not found" and leaves every text absent.
void Load_Scr_Font(const char* Para_Font);

// Reads the next token into Buf (at least MAX_TOKEN + 1 bytes); returns its code.
// The end of the file reads as F_END.
int Scan_Str(FILE* Fp, char* Buf);

// Section bodies: a list, groups of texts, groups of pairs.
void Ld_OneStr(FILE* Fp, int Series);
void Ld_TwoStr(FILE* Fp, int Series);
void Ld_TwoItem(FILE* Fp, int Series);

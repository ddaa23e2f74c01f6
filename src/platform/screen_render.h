// Turns the text page into terminal output: it keeps what it last sent and
// writes only the cells that changed (damage ranges per row), maps code
// page 437 to UTF-8 (or plain ASCII) and the 16 PC colours to the
// terminal's, and places and shapes the cursor.
#pragma once
#include <string>

namespace plat {

struct Render_Caps {
  bool Utf8 = true;        // false: ASCII glyphs, line drawing as below
  bool Acs = true;         // without UTF-8: lines and shades from the DEC graphics set
  int Colors = 16;         // 8: bright colours as bold, bright backgrounds dropped
  bool Cursor_Shape = true;
};

class Screen_Renderer {
 public:
  explicit Screen_Renderer(Render_Caps Caps = {});
  void Set_Caps(Render_Caps Caps);
  // Terminal size; a change forces a full repaint.
  void Set_Size(int Cols, int Rows);
  // The next render repaints everything (after a resize, resume, or start).
  void Invalidate();
  // Appends the bytes that bring the terminal to Page (80 x 25 cells of
  // character and attribute) with the cursor at (Cur_Row, Cur_Col) of shape
  // Cur_Type (BIOS cursor type; bit 13 hides it). Blink: attribute bit 7
  // blinks instead of selecting a bright background.
  void Render(const unsigned char* Page, int Cur_Row, int Cur_Col, int Cur_Type, bool Blink,
              std::string& Out);
  // The sequence that puts the terminal's attributes and cursor back.
  static const char* Reset_Sequence();
  // The DEC graphics character for a code page 437 byte, or 0.
  static char Acs_Of(unsigned char Ch);

 private:
  void Sgr(int Attr, bool Blink, std::string& Out);
  void Move(int Row, int Col, std::string& Out);
  Render_Caps Caps_;
  unsigned char Last_[4000];
  bool Valid_ = false;
  int Cols_ = 80, Rows_ = 25;
  bool Small_Shown_ = false;
  int Sgr_Attr_ = -1;  // attribute the terminal is set to; -1 unknown
  bool Sgr_Blink_ = false;
  int Row_ = -1, Col_ = -1;  // terminal cursor; -1 unknown
  int Shape_ = -1;           // DECSCUSR value sent
  int Visible_ = -1;         // cursor shown: 1, hidden: 0, unknown: -1
  bool Graphics_ = false;    // the DEC graphics set is selected
};

}  // namespace plat

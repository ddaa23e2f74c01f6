// The interactive front end around the program: the simulated panel keys
// and the panel line, and the lines below the 80 x 25 screen: the panel
// status, the keys (or the panel line being typed), and the replies of the
// panel commands.
#pragma once
#include <cstdint>
#include <string>

namespace sim {
class Tester;
}

// Takes the panel keys of Tester (null: none) before the program sees them;
// with Status set, draws the lines below the screen when the terminal has
// more than 25 rows.
void Install_Panel_Front_End(sim::Tester* Tester, bool Status);
// The text of the status line and of the keys line (tests).
std::string Panel_Status_Text();

// The terminal the front end draws on. The default is the controlling
// terminal through the platform (platform/terminal.h); tests put their own
// in its place (before installing).
struct Panel_Terminal {
  bool (*Size)(int* Cols, int* Rows);      // false: size unknown, nothing drawn
  void (*Write)(const std::string& Bytes);
  unsigned (*Repaints)();                 // full repaints of the page so far
  void (*Repaint)();                      // repaint the page (after the reply box)
  long long (*Page_Bytes)();              // bytes the page's renderer has written so far
  std::uint64_t (*Now_Ms)();              // host milliseconds
  bool Utf8;                              // glyphs beyond ASCII can be shown
};
void Set_Panel_Terminal(const Panel_Terminal& Term);

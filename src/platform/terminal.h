// The interactive front end on the controlling terminal: raw input through
// the key decoder into the keyboard buffer, the page through the renderer
// (at most one write per flush, rate-limited unless forced), bell, resize.
// The terminal is restored on every way out: Tty_Close, normal exit, the
// fatal exit, and fatal signals.
#pragma once
#include <string>

#include "platform/screen_render.h"

namespace plat {

struct Tty_Options {
  int Esc_Timeout_Ms = 40;
  int Min_Frame_Ms = 16;           // rate limit of unforced flushes
  bool Keyboard_Protocols = true;  // modifyOtherKeys and the kitty protocol
  bool Bell = true;                // ring the terminal bell for tones
  int In_Fd = 0, Out_Fd = 1;
};

// False (nothing changed) when the descriptors are not a terminal.
bool Tty_Open(const Tty_Options& Opt = {});
void Tty_Close();
bool Tty_Active();
// Hands the terminal back for a child program (the shell command) and takes
// it again afterwards with a full repaint.
void Tty_Suspend();
void Tty_Resume();

// Capabilities guessed from the environment (locale, TERM, COLORTERM).
Render_Caps Tty_Guess_Caps();

// Bytes written to the terminal since it was opened (benchmarks, checks).
long long Tty_Bytes_Written();
// Full repaints of the page since the terminal was opened (each clears the
// whole terminal, the rows below the page too); Tty_Repaint asks for one.
unsigned Tty_Repaints();
void Tty_Repaint();

// For a writer beside the page (the rows below it): the terminal's size now
// (false: not open, or the size is unknown), and bytes straight to it while
// it is ours. Those bytes are not counted in Tty_Bytes_Written.
bool Tty_Size(int* Cols, int* Rows);
void Tty_Write(const std::string& Bytes);

}  // namespace plat

/*
 * Lets the keyboard and the terminal rows below the 25-line screen work a simulated tester.
 * Install_Panel_Front_End hooks in a key filter, which sees keys first and keeps those meant for
 * the panel, and, if status is wanted, a poll routine that refreshes the display. Line_Mode
 * decides whether keys act as panel keys or build a typed command, whose answer then appears in
 * the status.
 */
#include "app/front_end.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/bios_ticks.h"
#include "platform/kbd_buffer.h"
#include "platform/state.h"
#include "sim/panel.h"
#include "sim/tester.h"

namespace {

sim::Tester* T = nullptr;
bool Status_On = false;
bool Line_Mode = false;
std::string Line, Reply, Last_Drawn;
// The poll hook found at installation; Poll calls it first so that its work goes on.
plat::Kbd_Poll_Fn Inner_Poll = nullptr;
std::uint64_t Last_Draw = 0;

void Reset() {
  T = nullptr;
  Status_On = Line_Mode = false;
  Line.clear();
  Reply.clear();
  Last_Drawn.clear();
  Inner_Poll = nullptr;
  Last_Draw = 0;
}
const bool Registered = plat::Register_Reset(&Reset, 40);

// Keys without a character become negative scan codes, so they cannot clash with characters: Enter
// is 13, a key with Ascii 0 and Scan 59 is -59.
int Code_Of(const plat::Bios_Key& K) { return (K.Ascii == 0 || K.Ascii == 0xE0) ? -K.Scan : K.Ascii; }

// The panel's state, and below it the panel line or the keys that work the panel.
std::string Status_Text() {
  if (!T) return {};
  return T->Status_Line() + (Reply.empty() ? "" : "  [" + Reply + "]");
}
std::string Help_Text() {
  if (Line_Mode) return "Panel> " + Line + "_   (Enter: run it, Esc: cancel, help: the commands)";
  return "F11 Start  C-F11 Release  F12 Print  S-F12 Redo  S-F11 Fixture  C-F12 Panel line";
}

void Draw_Status(bool Force) {
  if (!Status_On) return;
  std::uint64_t Now = plat::Host_Ms();
  if (!Force && Now - Last_Draw < 200) return;
  winsize Ws{};
  if (ioctl(1, TIOCGWINSZ, &Ws) != 0 || Ws.ws_row <= 25 || Ws.ws_col == 0) return;
  std::string Lines[2] = {Status_Text(), Help_Text()};
  const int N = Ws.ws_row >= 27 ? 2 : 1;
  // With a single spare row, the command being typed takes the place of the status.
  if (N == 1) Lines[0] = Line_Mode ? Lines[1] : Lines[0];
  std::string All = Lines[0] + "\n" + (N == 2 ? Lines[1] : "");
  // Unchanged text is still rewritten once a second, which restores rows that other output has
  // overwritten.
  if (!Force && All == Last_Drawn && Now - Last_Draw < 1000) return;
  Last_Drawn = All;
  Last_Draw = Now;
  // Saved and restored cursor: the screen renderer's own state stays true.
  std::string Out = "\x1b" "7";
  for (int I = 0; I < N; ++I) {
    std::string S = Lines[I];
    if (S.size() > Ws.ws_col) S.resize(Ws.ws_col);
    Out += "\x1b[" + std::to_string(26 + I) + ";1H\x1b[0;30;46m" + S + std::string(Ws.ws_col - S.size(), ' ');
  }
  Out += "\x1b[0m\x1b" "8";
  ssize_t W = ::write(1, Out.data(), Out.size());
  (void)W;
}

// True means the key is used up. While a command is typed that holds for every key, even those
// that do nothing.
bool Filter(const plat::Bios_Key& K) {
  if (!T) return false;
  int C = Code_Of(K);
  if (Line_Mode) {
    if (C == 27) {
      Line_Mode = false;
    } else if (C == 13) {
      Line_Mode = false;
      Reply = sim::Panel_Command(*T, Line);
      // The reply shares one row with the status, so its line ends become blanks.
      for (char& Ch : Reply)
        if (Ch == '\n') Ch = ' ';
    } else if (C == 8) {
      if (!Line.empty()) Line.pop_back();
    } else if (C >= 0x20 && C < 0x7F) {
      Line += static_cast<char>(C);
    }
    Draw_Status(true);
    return true;
  }
  switch (sim::Panel_Key(*T, C)) {
    case sim::Panel_Action::Not_Panel:
      return false;
    case sim::Panel_Action::Open_Line:
      Line_Mode = true;
      Line.clear();
      break;
    case sim::Panel_Action::Done:
      break;
  }
  Draw_Status(true);
  return true;
}

void Poll(bool Wait) {
  if (Inner_Poll) Inner_Poll(Wait);
  Draw_Status(false);
}

}  // namespace

void Install_Panel_Front_End(sim::Tester* Tester, bool Status) {
  T = Tester;
  // Without status the panel keys still work; only the drawing and its poll hook are left out.
  Status_On = Status && Tester;
  plat::Set_Kbd_Filter(Tester ? Filter : nullptr);
  if (Status_On) {
    Inner_Poll = plat::Get_Kbd_Poll();
    plat::Set_Kbd_Poll(Poll);
    Draw_Status(true);
  }
}

std::string Panel_Status_Text() { return Status_Text() + "\n" + Help_Text(); }

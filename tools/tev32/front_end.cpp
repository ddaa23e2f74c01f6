#include "tev32/front_end.h"

#include <algorithm>
#include <vector>

#include "platform/bios_ticks.h"
#include "platform/kbd_buffer.h"
#include "platform/state.h"
#include "platform/terminal.h"
#include "platform/text_page.h"
#include "sim/panel.h"
#include "sim/tester.h"

namespace {

// A line of text as the glyphs it shows, one string per column.
using Glyphs = std::vector<std::string>;

sim::Tester* T = nullptr;
bool Status_On = false;
bool Line_Mode = false;
std::string Line, Reply;
plat::Kbd_Poll_Fn Inner_Poll = nullptr;
Panel_Terminal Term{};
bool Term_Set = false;
// What the terminal shows of ours: the rows below the page, and the box.
std::vector<std::string> Drawn;
int Drawn_Cols = 0, Drawn_Rows = 0;
unsigned Drawn_Repaints = 0;
bool Box = false, Box_Drawn = false;
long long Box_Page_Bytes = 0;  // the renderer's count when the box was drawn
std::uint64_t Last_Check = 0;

void Reset() {
  T = nullptr;
  Status_On = Line_Mode = false;
  Line.clear();
  Reply.clear();
  Inner_Poll = nullptr;
  Term = Panel_Terminal{};
  Term_Set = false;
  Drawn.clear();
  Drawn_Cols = Drawn_Rows = 0;
  Drawn_Repaints = 0;
  Box = Box_Drawn = false;
  Box_Page_Bytes = 0;
  Last_Check = 0;
}
const bool Registered = plat::Register_Reset(&Reset, 40);

int Code_Of(const plat::Bios_Key& K) { return (K.Ascii == 0 || K.Ascii == 0xE0) ? -K.Scan : K.Ascii; }

// Every byte becomes a glyph, never a terminal control: the control bytes
// and DEL show as their code page 437 glyphs (as on the page), UTF-8 text
// as itself where the terminal has UTF-8, anything else as '?'. A line
// feed is kept as a break for the wrapping of replies.
Glyphs To_Glyphs(const std::string& S) {
  Glyphs G;
  for (std::size_t I = 0; I < S.size();) {
    const unsigned char B = static_cast<unsigned char>(S[I]);
    if (B == '\n') {
      G.push_back("\n");
      ++I;
    } else if (B < 0x20 || B == 0x7F) {
      G.push_back(Term.Utf8 ? plat::Cp437_Utf8(B) : std::string(1, plat::Cp437_Ascii(B)));
      ++I;
    } else if (B < 0x80) {
      G.push_back(std::string(1, static_cast<char>(B)));
      ++I;
    } else {
      const auto* P = reinterpret_cast<const unsigned char*>(S.data());
      char32_t Cp = 0;
      const int Len = plat::Utf8_Sequence(P + I, P + S.size(), &Cp);
      const bool Valid = Len && Cp >= 0xA0;  // C1 controls are no glyphs
      G.push_back(Valid && Term.Utf8 ? S.substr(I, Len) : "?");
      I += Valid ? Len : 1;
    }
  }
  return G;
}

// Lines of at most Width glyphs, broken at blanks where possible.
std::vector<Glyphs> Wrap(const Glyphs& G, int Width) {
  std::vector<Glyphs> Out;
  Glyphs Cur;
  std::size_t I = 0;
  const std::size_t W = static_cast<std::size_t>(std::max(Width, 1));
  while (I <= G.size()) {
    if (I == G.size() || G[I] == "\n") {
      Out.push_back(Cur);
      Cur.clear();
      ++I;
      continue;
    }
    Cur.push_back(G[I++]);
    if (Cur.size() > W) {
      std::size_t Cut = W;
      for (std::size_t K = W; K > 0; --K)
        if (Cur[K] == " ") {
          Cut = K;
          break;
        }
      Glyphs Rest(Cur.begin() + static_cast<long>(Cut), Cur.end());
      Cur.resize(Cut);
      Out.push_back(Cur);
      if (!Rest.empty() && Rest[0] == " ") Rest.erase(Rest.begin());
      Cur = Rest;
    }
  }
  while (!Out.empty() && Out.back().empty()) Out.pop_back();
  return Out;
}

// Exactly Width columns: cut or padded with blanks.
std::string Fit(Glyphs G, int Width) {
  G.resize(static_cast<std::size_t>(std::max(Width, 0)), " ");
  std::string S;
  for (const std::string& C : G) S += C;
  return S;
}

std::string Keys_Text() {
  if (!Line_Mode) return "F11 Start  C-F11 Release  F12 Print  S-F12 Redo  S-F11 Fixture  C-F12 Panel line";
  return "Panel> " + Line + "_   (Enter: run it, Esc: cancel, help: the commands)";
}

// The keys line; while typing, the end of a long line stays in view.
Glyphs Keys_Glyphs(int Width) {
  Glyphs G = To_Glyphs(Keys_Text());
  if (!Line_Mode || static_cast<int>(G.size()) <= Width) return G;
  G = To_Glyphs("Panel> " + Line + "_");
  if (static_cast<int>(G.size()) <= Width) return G;
  Glyphs Tail = To_Glyphs("Panel> ...");
  Tail.insert(Tail.end(), G.end() - (Width - static_cast<long>(Tail.size())), G.end());
  return Tail;
}

const char Status_Sgr[] = "\x1b[0;30;46m";
const char Reply_Sgr[] = "\x1b[0;30;47m";

// The rows below the page: the status (or, with one row only, the panel
// line or a one-line reply), the keys, then the reply when it fits there
// (in the keys' row too when it needs that row). A reply that does not fit
// goes into a box over the page.
std::vector<std::string> Layout(int Cols, int Rows, bool* Need_Box) {
  std::vector<std::string> Out;
  const int Below = Rows - 25;
  std::vector<Glyphs> R = Reply.empty() ? std::vector<Glyphs>{} : Wrap(To_Glyphs(Reply), Cols);
  if (!Reply.empty() && R.empty()) R.push_back({});
  *Need_Box = false;
  const Glyphs Status = To_Glyphs(T->Status_Line());
  if (Below <= 0) {
    *Need_Box = !Reply.empty();
  } else if (Below == 1) {
    if (Line_Mode) Out.push_back(Status_Sgr + Fit(Keys_Glyphs(Cols), Cols));
    else if (R.size() == 1) Out.push_back(Reply_Sgr + Fit(R[0], Cols));
    else Out.push_back(Status_Sgr + Fit(Status, Cols));
    *Need_Box = R.size() > 1;
  } else {
    Out.push_back(Status_Sgr + Fit(Status, Cols));
    // The keys stay when the reply fits below them; else it takes their row.
    const int N = static_cast<int>(R.size());
    if (N <= Below - 2 || N == 0) Out.push_back(Status_Sgr + Fit(Keys_Glyphs(Cols), Cols));
    if (N <= Below - 1) {
      for (const Glyphs& L : R) Out.push_back(Reply_Sgr + Fit(L, Cols));
    } else {
      Out.push_back(Status_Sgr + Fit(Keys_Glyphs(Cols), Cols));
      *Need_Box = true;
    }
  }
  return Out;
}

// The reply in a framed box in the middle of the 80 x 25 page.
std::string Box_Text(int Cols, int Rows) {
  const int Page_W = std::min(Cols, 80), Page_H = std::min(Rows, 25);
  const int Inner = Page_W - 6;
  std::vector<Glyphs> L = Wrap(To_Glyphs(Reply), Inner);
  const std::size_t Max = static_cast<std::size_t>(std::max(Page_H - 4, 1));
  if (L.size() > Max) {
    L.resize(Max);
    L.back() = To_Glyphs("...");
  }
  const int W = Inner + 4, H = static_cast<int>(L.size()) + 2;
  const int Left = (Page_W - W) / 2, Top = (Page_H - H) / 2;
  const bool U = Term.Utf8;
  const std::string Hz = U ? "\u2500" : "-", Vt = U ? "\u2502" : "|";
  auto Edge = [&](const char* A, const char* B, const std::string& Label) {
    Glyphs G = To_Glyphs(Label);
    std::string S = U ? A : "+";
    for (int I = 0; I < W - 2; ++I) S += I >= 1 && I - 1 < static_cast<int>(G.size()) ? G[I - 1] : Hz;
    return S + (U ? B : "+");
  };
  std::string Out;
  auto At = [&](int R, int C) { Out += "\x1b[" + std::to_string(R + 1) + ";" + std::to_string(C + 1) + "H"; };
  Out += Reply_Sgr;
  At(Top, Left);
  Out += Edge("\u250c", "\u2510", " Panel ");
  for (std::size_t I = 0; I < L.size(); ++I) {
    At(Top + 1 + static_cast<int>(I), Left);
    Out += Vt + " " + Fit(L[I], Inner) + " " + Vt;
  }
  At(Top + H - 1, Left);
  Out += Edge("\u2514", "\u2518", " any key: close ");
  return Out;
}

void Draw(bool Force) {
  if (!T || !Term.Size) return;
  const std::uint64_t Now = Term.Now_Ms ? Term.Now_Ms() : 0;
  if (!Force && Now - Last_Check < 50) return;
  Last_Check = Now;
  int Cols = 0, Rows = 0;
  if (!Term.Size(&Cols, &Rows) || Cols < 80 || Rows < 25) return;
  const unsigned Repaints = Term.Repaints ? Term.Repaints() : 0;
  if (Cols != Drawn_Cols || Rows != Drawn_Rows || Repaints != Drawn_Repaints) {
    // The terminal was cleared (or is another size): nothing of ours is there.
    Drawn.clear();
    Box_Drawn = false;
    Drawn_Cols = Cols;
    Drawn_Rows = Rows;
    Drawn_Repaints = Repaints;
  }
  bool Need_Box = false;
  std::vector<std::string> Lines = Status_On ? Layout(Cols, Rows, &Need_Box) : std::vector<std::string>{};
  if (!Status_On) Need_Box = !Reply.empty();
  if (Need_Box != Box && Box_Drawn) {
    // The box is gone: the page comes back whole (and our rows with it).
    Box = Need_Box;
    Box_Drawn = false;
    if (Term.Repaint) Term.Repaint();
    return Draw(true);
  }
  Box = Need_Box;
  const long long Page_Bytes = Term.Page_Bytes ? Term.Page_Bytes() : 0;
  if (Box_Drawn && Page_Bytes != Box_Page_Bytes) Box_Drawn = false;  // the page was drawn over it
  std::string Out;
  const std::size_t N = std::max(Lines.size(), Drawn.size());
  Lines.resize(N);
  Drawn.resize(N);
  for (std::size_t I = 0; I < N; ++I) {
    if (Lines[I] == Drawn[I]) continue;
    Out += "\x1b[" + std::to_string(26 + I) + ";1H";
    Out += Lines[I].empty() ? "\x1b[0m" + std::string(static_cast<std::size_t>(Cols), ' ') : Lines[I];
    Drawn[I] = Lines[I];
  }
  if (Box && !Box_Drawn) {
    Out += Box_Text(Cols, Rows);
    Box_Drawn = true;
    Box_Page_Bytes = Page_Bytes;
  }
  // Saved and restored cursor and attributes: the screen renderer's own state stays true.
  if (!Out.empty() && Term.Write) Term.Write("\x1b" "7" + Out + "\x1b[0m\x1b" "8");
}

// A break question takes the keys: the panel line and the box give way.
void Give_Way_To_Break() {
  if (!Line_Mode && !Box) return;
  Line_Mode = false;
  Line.clear();
  Reply.clear();
  Draw(true);
}

bool Filter(const plat::Bios_Key& K) {
  if (!T) return false;
  const bool In_Break = plat::Break_Pending() || plat::Break_Running();
  if (In_Break) Give_Way_To_Break();
  const int C = Code_Of(K);
  if (Box) {
    // Any key closes the box; it is taken.
    Reply.clear();
    Draw(true);
    return true;
  }
  const bool Had_Reply = !Reply.empty();
  Reply.clear();  // a reply stays until the next key
  if (Line_Mode) {
    if (C == 27) {
      Line_Mode = false;
    } else if (C == 13) {
      Line_Mode = false;
      Reply = sim::Panel_Command(*T, Line);
    } else if (C == 8) {
      if (!Line.empty()) Line.pop_back();
    } else if (C >= 0x20 && C < 0x7F) {
      Line += static_cast<char>(C);
    }
    Draw(true);
    return true;
  }
  switch (In_Break && C == sim::Key_Ctrl_F12 ? sim::Panel_Action::Done : sim::Panel_Key(*T, C)) {
    case sim::Panel_Action::Not_Panel:
      if (Had_Reply) Draw(true);
      return false;
    case sim::Panel_Action::Open_Line:
      Line_Mode = true;
      Line.clear();
      break;
    case sim::Panel_Action::Done:
      break;
  }
  Draw(true);
  return true;
}

void Poll(bool Wait) {
  if (Inner_Poll) Inner_Poll(Wait);
  if (plat::Break_Pending() || plat::Break_Running()) Give_Way_To_Break();
  Draw(false);
}

}  // namespace

void Set_Panel_Terminal(const Panel_Terminal& Tm) {
  Term = Tm;
  Term_Set = true;
}

void Install_Panel_Front_End(sim::Tester* Tester, bool Status) {
  T = Tester;
  Status_On = Status && Tester;
  if (!Term_Set) {
    Term = Panel_Terminal{plat::Tty_Size,          plat::Tty_Write, plat::Tty_Repaints, plat::Tty_Repaint,
                          plat::Tty_Bytes_Written, plat::Host_Ms,   plat::Tty_Guess_Caps().Utf8};
    if (!Status_On) Term.Size = nullptr;  // nothing of ours on the terminal
    Term_Set = true;
  }
  plat::Set_Kbd_Filter(Tester ? Filter : nullptr);
  if (Status_On) {
    Inner_Poll = plat::Get_Kbd_Poll();
    plat::Set_Kbd_Poll(Poll);
    Draw(true);
  }
}

std::string Panel_Status_Text() {
  if (!T) return {};
  return T->Status_Line() + "\n" + Keys_Text();
}

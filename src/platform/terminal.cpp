/*
 * Connects a real terminal to the emulated keyboard and screen through hooks. Tty_Open saves the
 * terminal modes, installs signal handlers, enters raw mode and registers Flush, Poll, Bell and
 * Hold_Console; Tty_Close removes the hooks and restores the modes. Poll carries bytes through the
 * decoder into the keyboard buffer, and Flush carries the page or picture through the renderer to
 * Send. They share T, which is null while closed, whereas the signal handlers work from the Saved_
 * copies and two flags. Tty_Suspend and Tty_Resume keep T and switch Active.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

#include "platform/bios_ticks.h"
#include "platform/console_out.h"
#include "platform/gfx_show.h"
#include "platform/graphics.h"
#include "platform/kbd_buffer.h"
#include "platform/key_decoder.h"
#include "platform/sound.h"
#include "platform/text_page.h"

namespace plat {
namespace {

struct Tty_State {
  bool Active = false;
  Tty_Options Opt;
  termios Saved{};
  Screen_Renderer Renderer;
  Key_Decoder Decoder;
  std::uint64_t Last_Flush = 0;
  std::uint64_t Last_Bell = 0;
  long long Written = 0;
  unsigned Repaints = 0;
  std::string Held_Console;  // operating-system output while the screen is ours
  // The graphics screen while a graphics mode is set: how it is shown, the
  // picture last shown (changes counter; 0 none) and the PNG holding it.
  Gfx_Show_Kind Gfx_Kind = Gfx_Show_Text;
  bool Gfx_Shown = false;
  unsigned long Gfx_Last = 0;
  unsigned Gfx_Repaints = 0;  // full repaints when it was shown
};
Tty_State* T = nullptr;

// The handlers only set these flags; Flush does the work later in normal context, where allocation
// and locking are allowed.
volatile std::sig_atomic_t Resized = 0;
volatile std::sig_atomic_t Resumed = 0;

const char Enter_Seq[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[2J";
// The kitty flags live on a stack that each screen has for itself, so they are pushed after
// entering the alternate screen and popped before leaving it.
const char Protocols_On[] = "\x1b[>4;2m\x1b[>1u";
const char Protocols_Off[] = "\x1b[<u\x1b[>4;0m";
const char Leave_Seq[] = "\x1b(B\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

// Restore with async-signal-safe calls only.
int Saved_Fd = -1;      // terminal modes
int Saved_Out_Fd = -1;  // output
termios Saved_Termios{};
bool Saved_Protocols = false;

// Runs inside signal handlers too, so it uses write alone. A partial write advances and EINTR
// retries, but another failure drops the rest.
void Raw_Write(int Fd, const char* S, std::size_t N) {
  while (N > 0) {
    ssize_t W = ::write(Fd, S, N);
    if (W < 0 && errno == EINTR) continue;
    if (W <= 0) return;
    S += W;
    N -= static_cast<std::size_t>(W);
  }
}

void Restore_Terminal_Signal_Safe() {
  if (Saved_Fd < 0) return;
  if (Saved_Protocols) Raw_Write(Saved_Out_Fd, Protocols_Off, sizeof Protocols_Off - 1);
  Raw_Write(Saved_Out_Fd, Leave_Seq, sizeof Leave_Seq - 1);
  tcsetattr(Saved_Fd, TCSAFLUSH, &Saved_Termios);
}

void On_Fatal_Signal(int Sig) {
  Restore_Terminal_Signal_Safe();
  // Marks the restore as done, so that a second signal does not repeat it.
  Saved_Fd = -1;
  std::signal(Sig, SIG_DFL);
  // The signal is blocked while its handler runs, so the default action follows on return and the
  // parent process sees the true cause of death.
  std::raise(Sig);
}

// Every signal whose default action ends the program (SIGINT is the break;
// SIGKILL cannot be caught). One that was ignored when we started stays
// ignored: it ends nothing.
void Catch_Ending_Signals() {
  static const int Ending[] = {SIGHUP,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                               SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT,
                               SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
  auto Catch = [](int Sig) {
    struct sigaction Old{};
    if (sigaction(Sig, nullptr, &Old) != 0 || Old.sa_handler == SIG_IGN) return;
    struct sigaction Sa{};
    Sa.sa_handler = On_Fatal_Signal;
    sigemptyset(&Sa.sa_mask);
    sigaction(Sig, &Sa, nullptr);
  };
  for (int Sig : Ending) Catch(Sig);
  // glibc works out the real-time range at run time, so these signals cannot stand in the constant
  // table.
  for (int Sig = SIGRTMIN; Sig <= SIGRTMAX; ++Sig) Catch(Sig);
}

void On_Winch(int) { Resized = 1; }
void On_Cont(int) { Resumed = 1; }
void On_Int(int) { Raise_Break(); }

void Make_Raw(int Fd) {
  termios Raw = T->Saved;
  Raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  Raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // With ISIG off, Ctrl-C arrives as a byte for the decoder instead of raising SIGINT.
  Raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  Raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  Raw.c_cflag |= CS8;
  // read returns at once even when nothing is there; Read_Input does its waiting in poll.
  Raw.c_cc[VMIN] = 0;
  Raw.c_cc[VTIME] = 0;
  tcsetattr(Fd, TCSAFLUSH, &Raw);
}

void Send(const std::string& S) {
  if (S.empty()) return;
  Raw_Write(T->Opt.Out_Fd, S.data(), S.size());
  T->Written += static_cast<long long>(S.size());
}

// The next flush repaints the whole terminal.
void Repaint_All() {
  T->Renderer.Invalidate();
  ++T->Repaints;
}

void Query_Size() {
  winsize Ws{};
  if (ioctl(T->Opt.Out_Fd, TIOCGWINSZ, &Ws) == 0 && Ws.ws_col > 0 && Ws.ws_row > 0)
    T->Renderer.Set_Size(Ws.ws_col, Ws.ws_row);
}

void Show_Graphics();

void Flush(bool Force) {
  if (!T || !T->Active) return;
  std::uint64_t Now = Host_Ms();
  if (Resumed) {
    // Cleared before the work, so a signal arriving meanwhile is kept for the next flush. Modes
    // and screen are set again because whatever used the terminal while this process was stopped
    // may have changed them.
    Resumed = 0;
    Make_Raw(T->Opt.In_Fd);
    std::string S = Enter_Seq;
    if (T->Opt.Keyboard_Protocols) S += Protocols_On;
    Send(S);
    Repaint_All();
    Force = true;
  }
  if (Resized) {
    Resized = 0;
    Query_Size();
    Repaint_All();
    Force = true;
  }
  // A skipped flush loses nothing: the renderer compares with what it last sent, so the next flush
  // covers the earlier changes too.
  if (!Force && Now - T->Last_Flush < static_cast<std::uint64_t>(T->Opt.Min_Frame_Ms)) return;
  T->Last_Flush = Now;
  if (Gfx_Active()) {
    Show_Graphics();
    return;
  }
  if (T->Gfx_Shown) {
    // Back to text: the picture goes, the page is painted afresh.
    T->Gfx_Shown = false;
    if (T->Gfx_Kind == Gfx_Show_Kitty) Send(Gfx_Kitty_Delete());
    Repaint_All();
  }
  std::string Out;
  T->Renderer.Render(Shown_Page(), Bios_Cursor_Row(), Bios_Cursor_Col(), Bios_Cursor_Type(),
                     Bios_Blink(), Out);
  Send(Out);
}

// The graphics screen in place of the page, each new picture saved as PNG.
void Show_Graphics() {
  if (!T->Gfx_Shown) {
    T->Gfx_Shown = true;
    T->Gfx_Kind = Gfx_Show_Guess();
    T->Gfx_Last = 0;
    Repaint_All();
  }
  // The counter is stored plus 1, so that 0 can mean no picture yet. A different repaint count
  // means the terminal is being cleared, so the picture must be sent again even if unchanged.
  if (T->Gfx_Last == Gfx_Changes() + 1 && T->Gfx_Repaints == T->Repaints) return;
  T->Gfx_Last = Gfx_Changes() + 1;
  T->Gfx_Repaints = T->Repaints;
  const std::string Png = Gfx_Png_Name();
  const bool Saved = Gfx_Save_Png(Png);
  unsigned char Page[4000];
  Gfx_Text_Page(Page, Saved ? " Picture: " + Png : " Picture not saved: " + Png);
  std::string Out;
  if (T->Gfx_Kind != Gfx_Show_Text) {
    // The image covers the rows above the name; the page keeps only its last row.
    for (int I = 0; I < 80 * Gfx_Text_Rows; ++I) {
      Page[2 * I] = ' ';
      Page[2 * I + 1] = 0x07;
    }
  }
  T->Renderer.Render(Page, 0, 0, 0x2000, false, Out);
  if (T->Gfx_Kind == Gfx_Show_Kitty && Saved) {
    std::string Bytes;
    if (std::FILE* F = std::fopen(Png.c_str(), "rb")) {
      char Buf[8192];
      std::size_t N;
      while ((N = std::fread(Buf, 1, sizeof Buf, F)) > 0) Bytes.append(Buf, N);
      std::fclose(F);
    }
    Out += Gfx_Kitty_Image(Bytes);
  } else if (T->Gfx_Kind == Gfx_Show_Sixel) {
    Out += Gfx_Sixel_Image();
  }
  Send(Out);
}

void Read_Input(int Timeout_Ms) {
  char Buf[256];
  std::uint64_t Now = Host_Ms();
  int Esc_Wait = T->Decoder.Wait_Ms(Now);
  // A wait reported by the decoder shortens the poll: with 100 ms asked for and 25 reported, poll
  // ends after 25 so that Tick runs on time.
  if (Esc_Wait >= 0 && (Timeout_Ms < 0 || Esc_Wait < Timeout_Ms)) Timeout_Ms = Esc_Wait;
  pollfd P{T->Opt.In_Fd, POLLIN, 0};
  int R = ::poll(&P, 1, Timeout_Ms);
  if (R > 0) {
    // With VMIN 0 a read may return 0 for want of data, but poll has just reported an event, so 0
    // here means a hang-up.
    ssize_t N = ::read(T->Opt.In_Fd, Buf, sizeof Buf);
    if (N > 0) T->Decoder.Feed(Buf, static_cast<std::size_t>(N), Host_Ms());
    else if (N == 0 || (N < 0 && errno != EINTR && errno != EAGAIN)) {
      // The terminal is gone: nothing can answer a key any more.
      Tty_Close();
      // _Exit skips the atexit handlers and stream flushes; Tty_Close has already done the
      // terminal's part.
      std::_Exit(1);
    }
  }
  T->Decoder.Tick(Host_Ms());
  for (const Bios_Key& K : T->Decoder.Take()) Kbd_Put(K);
  for (int b = T->Decoder.Take_Breaks(); b > 0; --b) Raise_Break();
}

void Poll(bool Wait) {
  if (!T || !T->Active) return;
  Read_Input(Wait ? 100 : 0);
  // A resize shows at once, even if the program draws nothing while it waits for a key.
  if (Resized || Resumed) Flush(true);
}

void Bell(unsigned) {
  if (!T || !T->Opt.Bell) return;
  std::uint64_t Now = Host_Ms();
  // At most five bells a second, however fast the tones follow.
  if (Now - T->Last_Bell < 200) return;
  T->Last_Bell = Now;
  Send("\a");
}

int Hold_Console(const char* B, unsigned N) {
  // Kept until Tty_Close, since text written now would land in the middle of the page.
  if (T) T->Held_Console.append(B, N);
  return static_cast<int>(N);
}

void At_Exit() { Tty_Close(); }

}  // namespace

Render_Caps Tty_Guess_Caps() {
  Render_Caps C;
  // Until setlocale runs, the C locale is in force and nl_langinfo would not report the user's
  // character set.
  std::setlocale(LC_CTYPE, "");
  const char* Cs = nl_langinfo(CODESET);
  C.Utf8 = Cs && (std::strcmp(Cs, "UTF-8") == 0 || std::strcmp(Cs, "utf8") == 0);
  const char* Term = std::getenv("TERM");
  std::string Tm = Term ? Term : "";
  C.Colors = 16;
  if (Tm == "linux" || Tm == "vt100" || Tm == "ansi" || Tm == "xterm-color" || Tm == "screen")
    C.Colors = (Tm == "linux" || Tm == "screen") ? 16 : 8;
  if (Tm == "linux") C.Cursor_Shape = false;
  return C;
}

bool Tty_Open(const Tty_Options& Opt) {
  if (T) return true;
  if (!isatty(Opt.In_Fd) || !isatty(Opt.Out_Fd)) return false;
  T = new Tty_State();
  T->Opt = Opt;
  Key_Decoder::Options D;
  D.Esc_Timeout_Ms = Opt.Esc_Timeout_Ms;
  T->Renderer.Set_Caps(Tty_Guess_Caps());
  D.Utf8 = Tty_Guess_Caps().Utf8;
  T->Decoder = Key_Decoder(D);
  tcgetattr(Opt.In_Fd, &T->Saved);
  Saved_Fd = Opt.In_Fd;
  Saved_Out_Fd = Opt.Out_Fd;
  Saved_Termios = T->Saved;
  Saved_Protocols = Opt.Keyboard_Protocols;
  T->Active = true;

  // The Saved_ values must be complete by now, as a handler may run from here on.
  Catch_Ending_Signals();
  std::signal(SIGWINCH, On_Winch);
  std::signal(SIGCONT, On_Cont);
  std::signal(SIGINT, On_Int);
  static bool Registered = false;
  if (!Registered) {
    std::atexit(At_Exit);
    Registered = true;
  }

  Make_Raw(Opt.In_Fd);
  std::string S = Enter_Seq;
  if (Opt.Keyboard_Protocols) S += Protocols_On;
  Send(S);
  Query_Size();
  Repaint_All();
  Set_Page_Flush(Flush);
  Set_Kbd_Poll(Poll);
  Set_Bell(Bell);
  Set_Console_Sink(Hold_Console);
  Flush(true);
  return true;
}

void Tty_Close() {
  if (!T) return;
  Tty_State* S = T;
  Flush(true);
  Set_Page_Flush(nullptr);
  Set_Kbd_Poll(nullptr);
  Set_Bell(nullptr);
  Set_Console_Sink(nullptr);
  if (S->Active) Restore_Terminal_Signal_Safe();
  // A fatal signal from here on must not restore a second time.
  Saved_Fd = -1;
  T = nullptr;
  std::signal(SIGWINCH, SIG_DFL);
  std::signal(SIGCONT, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  // Sent after the alternate screen is left, so that the text stays visible.
  if (!S->Held_Console.empty()) Raw_Write(S->Opt.Out_Fd, S->Held_Console.data(), S->Held_Console.size());
  delete S;
}

bool Tty_Active() { return T != nullptr; }

// Flush and Poll stay hooked but return at once while Active is false, so the child has the
// keyboard and screen to itself.
void Tty_Suspend() {
  if (!T || !T->Active) return;
  Flush(true);
  Restore_Terminal_Signal_Safe();
  T->Active = false;
}

void Tty_Resume() {
  if (!T || T->Active) return;
  T->Active = true;
  Make_Raw(T->Opt.In_Fd);
  std::string S = Enter_Seq;
  if (T->Opt.Keyboard_Protocols) S += Protocols_On;
  Send(S);
  // The size may have changed while the child had the terminal.
  Query_Size();
  Repaint_All();
  Flush(true);
}

long long Tty_Bytes_Written() { return T ? T->Written : 0; }

unsigned Tty_Repaints() { return T ? T->Repaints : 0; }

void Tty_Repaint() {
  if (!T || !T->Active) return;
  Repaint_All();
  Flush(true);
}

bool Tty_Size(int* Cols, int* Rows) {
  winsize Ws{};
  if (!T || ioctl(T->Opt.Out_Fd, TIOCGWINSZ, &Ws) != 0 || Ws.ws_col == 0 || Ws.ws_row == 0) return false;
  *Cols = Ws.ws_col;
  *Rows = Ws.ws_row;
  return true;
}

// The renderer does not see these bytes, so the writer must leave the cursor position, attributes
// and visibility as it found them.
void Tty_Write(const std::string& Bytes) {
  if (T && T->Active) Raw_Write(T->Opt.Out_Fd, Bytes.data(), Bytes.size());
}

}  // namespace plat

#include "platform/kbd_buffer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/state.h"
#include "platform/text_page.h"
#include "platform/vpacer.h"

namespace plat {
namespace {

struct Entry {
  Bios_Key Key;
  void (*Action)();
};

std::deque<Entry> Queue;
unsigned char Shift = 0;
int Pending_Scan = -1;  // second step of an extended key
Kbd_Poll_Fn Poll = nullptr;
Kbd_Filter_Fn Filter = nullptr;
Break_Fn On_Break = nullptr;
Starved_Fn On_Starved = nullptr;
volatile std::sig_atomic_t Break_Flag = 0;
int Break_Depth = 0;
// The last key poll found nothing, at this wall time.
bool Idle_Armed = false;
std::uint64_t Idle_Wall = 0;
// Empty polls closer together than this are a loop that only waits.
constexpr std::uint64_t Idle_Gap_Ns = 1000000;

void Reset() {
  Queue.clear();
  Shift = 0;
  Pending_Scan = -1;
  Poll = nullptr;
  Filter = nullptr;
  On_Break = nullptr;
  On_Starved = nullptr;
  Break_Flag = 0;
  Break_Depth = 0;
  Idle_Armed = false;
  Idle_Wall = 0;
}
const bool Registered = Register_Reset(&Reset, 0);

// US layout scan codes of the printable characters 0x20-0x7E.
const unsigned char Ascii_Scan[95] = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  // space ! " # $ % & ' ( ) * + , - . /
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10,                          // 0-9
    39, 39, 51, 13, 52, 53, 3,                                      // : ; < = > ? @
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25,  // A-P
    16, 19, 31, 20, 22, 47, 17, 45, 21, 44,                          // Q-Z
    26, 43, 27, 7,  12, 41,                                          // [ \ ] ^ _ `
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25,  // a-p
    16, 19, 31, 20, 22, 47, 17, 45, 21, 44,                          // q-z
    26, 43, 27, 41};                                                 // { | } ~

// Handles a pending break and runs actions at the head of the queue.
void Service() {
  if (Break_Flag) {
    Break_Flag = 0;
    ++Break_Depth;
    if (On_Break) On_Break();
    --Break_Depth;
    Page_Flush(true);  // the page as the question left it, before waiting on
  }
  while (!Queue.empty() && Queue.front().Action) {
    void (*A)() = Queue.front().Action;
    Queue.pop_front();
    A();
  }
}

void Starved() {
  if (On_Starved) return On_Starved();
  std::fprintf(stderr, "keyboard: no key left to read\n");
  std::exit(99);
}

// No key can come: the starvation handler may supply some, else the end.
void Run_Out() {
  Starved();
  Service();
  if (Queue.empty()) {
    std::fprintf(stderr, "keyboard: no key left to read\n");
    std::exit(99);
  }
}

// The front end blocks for input; the virtual clock goes on with the wall clock.
void Wait_For_Input() {
  std::uint64_t W0 = Wall_Ns();
  Poll(true);
  Pace_Input_Waited(Wall_Ns() - W0);
}

}  // namespace

Bios_Key Bios_Key_Of(int Code, unsigned char Sh) {
  Bios_Key K{0, 0, Sh};
  if (Code < 0) {
    K.Scan = static_cast<unsigned char>(-Code);
    return K;
  }
  K.Ascii = static_cast<unsigned char>(Code);
  if (Code == 8 || Code == 127) K.Scan = 14;  // Backspace, Ctrl-Backspace
  else if (Code == 9) K.Scan = 15;
  else if (Code == 13 || Code == 10) K.Scan = 28;
  else if (Code == 27) K.Scan = 1;
  else if (Code >= 0x20 && Code <= 0x7E) K.Scan = Ascii_Scan[Code - 0x20];
  else if (Code >= 1 && Code <= 26) K.Scan = Ascii_Scan['a' - 0x20 + Code - 1];  // Ctrl letters
  return K;
}

void Kbd_Put(const Bios_Key& Key) {
  if (Filter && Filter(Key)) return;
  Queue.push_back({Key, nullptr});
}
void Set_Kbd_Filter(Kbd_Filter_Fn Fn) { Filter = Fn; }
void Kbd_Put_Code(int Code, unsigned char Sh) { Kbd_Put(Bios_Key_Of(Code, Sh)); }
void Kbd_Script(const std::vector<int>& Codes) {
  for (int C : Codes) Kbd_Put_Code(C);
}
void Kbd_Put_Action(void (*Action)()) {
  if (Action) Queue.push_back({{0, 0, 0}, Action});
}
std::size_t Kbd_Pending() { return Queue.size(); }

bool Kbd_Hit() {
  if (Pending_Scan >= 0) return true;
  Pace_Key_Poll();
  Page_Flush(true);
  if (Poll) Poll(false);
  Service();
  if (!Queue.empty() || !Poll) {
    Idle_Armed = false;
    return !Queue.empty();
  }
  // A loop that does nothing but poll (the main screen, an operator wait)
  // waits for input here instead of spinning.
  std::uint64_t W = Wall_Ns();
  if (Idle_Armed && W - Idle_Wall < Idle_Gap_Ns) {
    Wait_For_Input();
    Service();
    W = Wall_Ns();
  }
  Idle_Armed = Queue.empty();
  Idle_Wall = W;
  return !Queue.empty();
}

int Kbd_Getch() {
  if (Pending_Scan >= 0) {
    int S = Pending_Scan;
    Pending_Scan = -1;
    return S;
  }
  Pace_Key_Poll();
  Page_Flush(true);
  Idle_Armed = false;
  for (;;) {
    Service();
    if (!Queue.empty()) break;
    if (!Poll) {
      Run_Out();
      break;
    }
    Wait_For_Input();
  }
  Bios_Key K = Queue.front().Key;
  Queue.pop_front();
  Shift = K.Shift;
  if (K.Ascii == 0 || K.Ascii == 0xE0) {
    Pending_Scan = K.Scan;
    return K.Ascii;
  }
  return K.Ascii;
}

unsigned char Kbd_Shift_State() { return Shift; }
void Kbd_Set_Shift_State(unsigned char S) { Shift = S; }
void Set_Kbd_Poll(Kbd_Poll_Fn Fn) { Poll = Fn; }
Kbd_Poll_Fn Get_Kbd_Poll() { return Poll; }
void Raise_Break() { Break_Flag = 1; }
bool Break_Pending() { return Break_Flag != 0; }
bool Break_Running() { return Break_Depth > 0; }
void Set_Break_Handler(Break_Fn Fn) { On_Break = Fn; }
void Set_Kbd_Starved(Starved_Fn Fn) { On_Starved = Fn; }
void Kbd_Poll_No_Input(bool Wait) {
  if (Wait && Queue.empty()) Run_Out();
}

}  // namespace plat

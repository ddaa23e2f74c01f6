// The BIOS keyboard buffer and shift-state byte (0040:0017) as the key
// functions see them: keys are (character, scan code) pairs; an extended key
// has character 0 and is read in two steps (0, then the scan code).
// Front ends (terminal decoder, scripts) put keys in; a poll function lets
// the front end fetch input and flush the screen whenever keys are polled.
#pragma once
#include <cstdint>
#include <vector>

namespace plat {

// Shift-state bits (0040:0017).
constexpr unsigned char Kbd_Right_Shift = 0x01;
constexpr unsigned char Kbd_Left_Shift = 0x02;
constexpr unsigned char Kbd_Ctrl = 0x04;
constexpr unsigned char Kbd_Alt = 0x08;

struct Bios_Key {
  unsigned char Ascii;  // 0 for an extended key
  unsigned char Scan;   // BIOS scan code
  unsigned char Shift;  // shift-state byte that goes with the key
};

// Key in the program's convention (character, or negated scan code) as a
// BIOS pair: the scan code of an ordinary key comes from the US layout.
Bios_Key Bios_Key_Of(int Code, unsigned char Shift = 0);

void Kbd_Put(const Bios_Key& Key);
void Kbd_Put_Code(int Code, unsigned char Shift = 0);
// Scripted input: keys in the program's convention, in order.
void Kbd_Script(const std::vector<int>& Codes);
// A step of a script that runs an action when the reader reaches it
// (tests: switch the printer on line before the answer is read).
void Kbd_Put_Action(void (*Action)());
std::size_t Kbd_Pending();  // keys and actions still queued

// Key-available test (polls the front end without waiting). With a front
// end, a poll that follows an empty one within a millisecond of wall time
// (a loop that only polls) waits there for input for as long as the front
// end's poll waits, and the virtual clock goes on by that time.
bool Kbd_Hit();
// Unbuffered read without echo: the character, or 0 and on the next call the
// scan code. Waits (polling the front end) until a key is there; the virtual
// clock goes on while it waits (vpacer.h).
int Kbd_Getch();

unsigned char Kbd_Shift_State();
void Kbd_Set_Shift_State(unsigned char S);

// Front-end poll: fetch input into the buffer; Wait = true may block briefly.
using Kbd_Poll_Fn = void (*)(bool Wait);
void Set_Kbd_Poll(Kbd_Poll_Fn Fn);
Kbd_Poll_Fn Get_Kbd_Poll();

// A front-end filter that sees every key as it is put in the buffer; when it
// returns true the key is taken (the simulated panel keys) and never queued.
using Kbd_Filter_Fn = bool (*)(const Bios_Key& Key);
void Set_Kbd_Filter(Kbd_Filter_Fn Fn);

// Ctrl-Break: never a key. The flag is acted on at the next key poll by the
// break handler (the program's Ctrl-Break confirmation).
void Raise_Break();
bool Break_Pending();
bool Break_Running();  // the break handler is running (its question is up)
using Break_Fn = void (*)();
void Set_Break_Handler(Break_Fn Fn);

// Called when a read finds no key and no front end can supply one (headless
// runs whose script ran out). The default ends the program with a message.
using Starved_Fn = void (*)();
void Set_Kbd_Starved(Starved_Fn Fn);
// The front-end poll of a run without any input (tev32 --ui headless): the
// first wait for a key, and the first idle poll, find that keys ran out.
void Kbd_Poll_No_Input(bool Wait);

}  // namespace plat

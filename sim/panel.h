// The simulated panel as the interactive front end works it: a few keys that
// no screen of the program uses, and commands typed on the panel line. The
// front end takes these keys (and the line) before the program's key
// functions see anything, and calls the functions below.
//
// Keys (the program's codes: minus the BIOS scan code):
//   F11        Start button, station 1 (the press closes)
//   Shift-F11  fixture 1 closed or opened by hand (toggle)
//   Ctrl-F11   Release button
//   F12        Print button
//   Shift-F12  Redo button
//   Ctrl-F12   open the panel line for a command (below)
//   Alt-F11    Start button, station 2
//   Alt-F12    fixture 2 closed or opened by hand (toggle)
//   Ctrl-Up    the trimmer turned last (else the board's first) 1 % up
//   Ctrl-Down  the same 1 % down
#pragma once
#include <string>

#include "sim/tester.h"

namespace sim {

constexpr int Key_F11 = -133, Key_F12 = -134, Key_Shift_F11 = -135, Key_Shift_F12 = -136, Key_Ctrl_F11 = -137,
              Key_Ctrl_F12 = -138, Key_Alt_F11 = -139, Key_Alt_F12 = -140, Key_Ctrl_Up = -141,
              Key_Ctrl_Down = -145;

enum class Panel_Action {
  Not_Panel,  // not a panel key: hand it to the program
  Done,       // the simulator acted on it
  Open_Line,  // read a line from the operator and pass it to Panel_Command
};

Panel_Action Panel_Key(Tester& T, int Key);

// One command of the panel line; returns the text to show.
//   board FILE | board        put a board into the fixture / empty it
//   fault TEXT | unfault TEXT | faults
//   probe N | probe off
//   close [2] | open [2] | start [2] | release | print | redo
//   stick [2] | unstick [2]   the micro-switch stuck closed
//   relay BUS POINT open|closed   a matrix relay stuck (bus S, I, G, F0, F2; point 1-1024)
//   relay BUS POINT free | relay clear | relay (lists the stuck relays)
//   turn [Gn:]NAME VALUE | turn [Gn:]NAME +P% | -P%   turn a trimmer (Gn: board n only)
//   turn [Gn:]NAME (its value and range; the keys turn it) | turn (every trimmer)
//   help                      the commands, one a line (Help_Text)
// An empty line does nothing (""); an unknown command says so.
std::string Panel_Command(Tester& T, const std::string& Line);
const char* Help_Text();

}  // namespace sim

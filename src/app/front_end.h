// The interactive front end around the program: the simulated panel keys
// and the panel line, and the status line below the 80 x 25 screen.
#pragma once
#include <string>

namespace sim {
class Tester;
}

// Takes the panel keys of Tester (null: none) before the program sees them;
// with Status set, draws the panel status line when the terminal has more
// than 25 rows.
void Install_Panel_Front_End(sim::Tester* Tester, bool Status);
// The text of the status line as drawn (tests).
std::string Panel_Status_Text();

// Keyboard polling as the hardware functions need it, independent of the
// user-interface kernel: the kernel installs its Scan_Char and its wait for
// a key here. Without them (tests, batch runs) a scan finds no key and a wait
// is answered at once with Esc. Every poll costs a little virtual time.
#pragma once

namespace plat {

using Key_Fn = int (*)();

void Set_Key_Scan(Key_Fn Scan);  // returns a key or 0
void Set_Key_Wait(Key_Fn Wait);  // waits for a key and returns it

int Key_Scan();
int Key_Wait();

}  // namespace plat

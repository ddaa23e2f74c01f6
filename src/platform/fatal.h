// Fatal end of the program (heap exhausted, programming errors).
// The user-interface kernel installs its Exit_Code; until then the message
// of the code goes to standard error and the program exits with that status.
#pragma once

namespace plat {

using Fatal_Fn = void (*)(int Idx);
void Set_Fatal_Handler(Fatal_Fn Fn);

// Ends the program with status Idx (1-6); never returns.
[[noreturn]] void Fatal(int Idx);

// The fixed messages, Idx 1-6.
const char* Fatal_Message(int Idx);

}  // namespace plat

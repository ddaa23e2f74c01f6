/*
 * Ends the program through an installable handler, with a message and exit status as the fallback.
 */
#include "platform/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {
Fatal_Fn Handler = nullptr;
const char* const Messages[6] = {"Memory Allocation Fail", "Window frame size error",
                                 "Menu aleady exist",      "Remove menu error",
                                 "Exit_Key Stack is Full", "Exit_Key Stack is Empty"};
}  // namespace

void Set_Fatal_Handler(Fatal_Fn Fn) { Handler = Fn; }

const char* Fatal_Message(int Idx) {
  return (Idx >= 1 && Idx <= 6) ? Messages[Idx - 1] : "Fatal error";
}

void Fatal(int Idx) {
  // A handler that returns does not stop the ending: the message and the exit still follow.
  if (Handler) Handler(Idx);
  std::fprintf(stderr, "%s\n", Fatal_Message(Idx));
  std::exit(Idx);
}

}  // namespace plat

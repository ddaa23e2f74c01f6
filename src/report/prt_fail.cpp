#include "report/prt_fail.h"

#include "platform/messages.h"

// The printed reports come with later work: say so, as the other commands of
// later work do.
int Prt_Fail(MENU*, int) {
  plat::Msg_Box_Text("Printing the failures: not available yet, press any key...");
  return 0;
}

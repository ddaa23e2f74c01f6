// The Print menu's display of the short links: the learnt groups on the pin map.
#include "app/commands.h"
#include "learn/os_frame.h"
#include "learn/os_learn.h"
#include "model/program.h"

int Show_Link(MENU*, int) {
  Os_Frame("  \xAE Show Short Link \xAF ", S_Table, OS_SHOW);
  return 27;
}

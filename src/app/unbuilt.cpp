// Commands whose screens come with later work. Each is wired where the menus
// and hot keys call it and says that it is not available yet.
#include "app/commands.h"
#include "app/menu_bar.h"

#define TEV_NOT_YET(Name, Text)    \
  int Name(MENU*, int) {           \
    Not_Available(Text);           \
    return 0;                      \
  }

TEV_NOT_YET(Sorting, "Sorting")

// Commands whose screens come with later work. Each is wired where the menus
// and hot keys call it and says that it is not available yet.
#include "app/commands.h"
#include "app/menu_bar.h"

#define TEV_NOT_YET(Name, Text)    \
  int Name(MENU*, int) {           \
    Not_Available(Text);           \
    return 0;                      \
  }

TEV_NOT_YET(Prt_Link, "Printing the open/short links")
TEV_NOT_YET(Show_Link, "Showing the open/short links")
TEV_NOT_YET(Pin_To_Comp, "Pins to components")
TEV_NOT_YET(Prt_Statis_Loc, "Printing the location statistics")
TEV_NOT_YET(Report, "The report")
TEV_NOT_YET(Prt_All, "Printing the program")
TEV_NOT_YET(Statis_Loc, "Location statistics")
TEV_NOT_YET(Statis_Comp, "Component statistics")
TEV_NOT_YET(Statis_Today_Comp, "Today's component statistics")
TEV_NOT_YET(Statis_Chart, "The statistics chart")
TEV_NOT_YET(Delete_Statis, "Deleting the statistics")

#include "report/prt_fail.h"

#include <ctime>

#include "hw/ict_bus.h"
#include "model/program.h"
#include "platform/clock.h"
#include "platform/state.h"
#include "report/end_prt.h"
#include "report/prt_out.h"
#include "report/result_screen.h"
#include "ui/printer.h"

namespace {
Fixture_Query_Fn Fixture_Query = nullptr;
void Reset() { Fixture_Query = nullptr; }
const bool Registered = plat::Register_Reset(&Reset, 40);
}  // namespace

void Set_Fixture_Query(Fixture_Query_Fn Fn) { Fixture_Query = Fn; }

int Prt_Fail(MENU*, int Item) {
  const int Group = Item < 0 ? 0 : (Item > 20 ? 20 : Item);
  if (!Group_Fail[Group].Os && !Group_Fail[Group].Cmp) return 27;
  if (Test_Print()) return 27;
  using report::Out;
  Conout = Std_Prn();
  if (IO_Flag == 1) Out((Fixture_Query ? Fixture_Query() : IO_2nd) ? "Fixture:B\n" : "Fixture:A\n");
  const std::tm Now = plat::Local_Now();
  char Name[18];
  Out("Board:%s  (%d-%d-%d %02d:%02d)\n", report::Board_Name(Name, Setup.Brd.Name), Now.tm_mon + 1, Now.tm_mday,
      Now.tm_year + 1900, Now.tm_hour, Now.tm_min);
  Out("Group : %d\n", Group + 1);
  // The listing starts by clearing the error flag: after a failed heading it
  // is not started, so that the operator is not asked again.
  if (!Prt_Err) Show_Os_Err();
  if (!Prt_Err) End_Prt();
  Conout = Std_Out();
  return 27;
}

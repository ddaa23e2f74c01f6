#include "hw/rest_state.h"

#include "hw/card_regs.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "hw/source.h"
#include "platform/port_io.h"

void Src_At_Rest() {
  Src.Func.Osc = 1;
  ICT_Outp(0x10, Src.Wfunc);
  Src.Func.Sinout = 0;
  ICT_Outp(0x10, Src.Wfunc);
  Src.Func.SynStart = 0;
  ICT_Outp(0x14, Src.Wfunc);
  Src.Func.Discharg = 1;
  ICT_Outp(0x14, Src.Wfunc);
}

void Hard_Default_Sts() {
  Set_Fix_Off();
  plat::Outp(Active_Lamps(), 0x10);
  ICT_Outp(0xFF1D, 0);
  Src_At_Rest();
  Drv.Func.IshortFS = 1;
  ICT_Outp(0x16, Drv.Wfunc);
  Drv.Func.SshortFS = 1;
  ICT_Outp(0x12, Drv.Wfunc);
  Meter.Func.GuadSel = 2;
  ICT_Outp(0x15, Meter.Wfunc);
  Src.Func.GuadAdj = 0;
  ICT_Outp(0x14, Src.Wfunc);
  Std_Sync_Time = 1 / Power_Freq;
  Set_Std_Freq(-1);
  Std_Sync_Time = Sync_Int_Time;
  H_ATTR Off{0, 0, 0, 0};
  Set_Source(Off, 0, 0);
}

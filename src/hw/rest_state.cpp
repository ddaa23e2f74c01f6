/*
 * Brings the source, drive and meter to rest by changing bits in the shared Src, Drv and Meter
 * words and writing them out. Hard_Default_Sts first waits in Set_Fix_Off until the fixture is
 * open.
 */
#include "hw/rest_state.h"

#include "hw/card_regs.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "hw/source.h"
#include "platform/port_io.h"

void Src_At_Rest() {
  Src.Func.Osc = 1;
  ICT_Outp(REG_SRC_LO, Src.Wfunc);
  Src.Func.Sinout = 0;
  ICT_Outp(REG_SRC_LO, Src.Wfunc);
  Src.Func.SynStart = 0;
  ICT_Outp(REG_SRC_HI, Src.Wfunc);
  Src.Func.Discharg = 1;
  ICT_Outp(REG_SRC_HI, Src.Wfunc);
}

void Hard_Default_Sts() {
  Set_Fix_Off();
  plat::Outp(Active_Lamps(), LAMP_IDLE);
  ICT_Outp(BUS_CMD | REG_ADC_LO, 0);  // sample-and-hold to track
  Src_At_Rest();
  Drv.Func.IshortFS = 1;
  ICT_Outp(REG_DRV_HI, Drv.Wfunc);
  Drv.Func.SshortFS = 1;
  ICT_Outp(REG_DRV_LO, Drv.Wfunc);
  Meter.Func.GuadSel = 2;
  ICT_Outp(REG_METER_HI, Meter.Wfunc);
  Src.Func.GuadAdj = 0;
  ICT_Outp(REG_SRC_HI, Src.Wfunc);
  Std_Sync_Time = 1 / Power_Freq;
  Set_Std_Freq(-1);
  // Set_Std_Freq has run from the nominal line period; from here on Std_Sync_Time holds
  // Sync_Int_Time.
  Std_Sync_Time = Sync_Int_Time;
  H_ATTR Off{0, 0, 0, 0};
  Set_Source(Off, 0, 0);
}

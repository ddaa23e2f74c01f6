#include "hw/start_up.h"

#include "hw/calibration.h"
#include "hw/diag_io.h"
#include "hw/diag_meas.h"
#include "hw/ict_bus.h"
#include "hw/switch_matrix.h"

int Init_Hard(int Learn, int Freq) {
  int Err = 1;
  Power_Freq = Freq ? 50.0f : 60.0f;
  Std_Sync_Time = 1 / Power_Freq;
  AC_Freq[0] = 2 * Power_Freq;
  AC_Freq[1] = Power_Freq * static_cast<int>(1000 / Power_Freq + 0.5f);
  AC_Freq[2] = 10000;
  AC_Freq[3] = 100000;
  Err = Diag_IO(-1);
  if (Err == 0 && Learn) {
    Err |= Diag_Meas(-1);
    if (Err) {
      Reset_SW(0x2000);
      Default_GainOffset();
    }
    Set_Std_R(0);
    Hard_Delay(8000);
  } else {
    Write_Mode_Words();
    ICT_Outp(REG_CW_MODE, 0x8080);
    Reset_SW(0x2000);
    Default_GainOffset();
  }
  Dischg_On();
  return Err;
}

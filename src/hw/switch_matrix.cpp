#include "hw/switch_matrix.h"

#include <initializer_list>

#include "hw/card_regs.h"
#include "hw/ict_bus.h"
#include "platform/state.h"

int All_On_Flag;

namespace {
void Reset() { All_On_Flag = 0; }
const bool Registered = plat::Register_Reset(&Reset, 30);
}  // namespace

void Set_SW(int SW_Type, int Op, int Points) {
  if (Points > 0) {
    SW_DATA W;
    W.Wfunc = static_cast<uint16_t>((Points - 1) | Op);
    ICT_Outp(SW_Type, W.Wfunc);
    return;
  }
  if (Points < 0) return;
  // Pin 0 is the bus's short switch at the measurement card.
  bool Close = (Op & 0xFFFF) == cw::Sw_On;
  if (SW_Type == SW_S) {
    Drv.Func.SshortFS = Close;
    ICT_Outp(REG_DRV_LO, Drv.Wfunc);
  } else if (SW_Type == SW_I) {
    Drv.Func.IshortFS = Close;
    ICT_Outp(REG_DRV_HI, Drv.Wfunc);
  }
}

void Set_1SW_Type(int SW_Type, int Op) {
  int N = SW_Type == SW_G ? 2 : 4;
  for (int P = 1; P <= N; ++P) Set_SW(SW_Type, Op | cw::Sw_All | cw::Sw_Mul, P);
}

void Reset_SW(int Op) {
  for (int Bus : {SW_S, SW_I, SW_F0, SW_F2, SW_G}) Set_1SW_Type(Bus, 0);
  Set_SW(SW_S, 0x7000, 1);
  Set_SW(SW_I, 0x7000, 1);
}

void Dischg_On() {
  Set_1SW_Type(SW_I, cw::Sw_On);
  ICT_Outp(SW_DISCHG_ON, 0x5000);
}

void Dischg_Off() {
  Set_1SW_Type(SW_I, 0);
  ICT_Outp(SW_F2, 0x5000);
}

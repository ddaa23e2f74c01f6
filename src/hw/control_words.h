// The 16-bit control words of the measurement card and the switch command
// word: bit-field records overlaid on the word written to the card.
// Bit 0 is the least significant; the layout is checked in the tests of hw.
#pragma once
#include <cstdint>

struct SRC_FCODE {
  uint16_t Form : 1;
  uint16_t ClkSel : 1;
  uint16_t Div : 2;
  uint16_t Ang : 2;
  uint16_t Sinout : 1;
  uint16_t Osc : 1;
  uint16_t ADCSel : 4;
  uint16_t GuadAdj : 1;
  uint16_t RLCmeter : 1;
  uint16_t SynStart : 1;
  uint16_t Discharg : 1;
};

struct METER_FCODE {
  uint16_t VmeterN : 3;
  uint16_t VmeterP : 3;
  uint16_t VmPrAmp : 2;
  uint16_t Imscale : 3;
  uint16_t ImPrAmp : 2;
  uint16_t GuadSel : 3;
};

struct DRV_FCODE {
  uint16_t Sscale : 3;
  uint16_t SsenRef : 3;
  uint16_t Sdrvout : 1;
  uint16_t SshortFS : 1;
  uint16_t Iscale : 3;
  uint16_t IsenRef : 3;
  uint16_t Idrvout : 1;
  uint16_t IshortFS : 1;
};

struct SW_STRUC {
  uint16_t Pins : 12;
  uint16_t All_Bd : 1;
  uint16_t Os : 1;
  uint16_t Mul_Uni : 1;
  uint16_t Sw : 1;
};

union SRC {
  uint16_t Wfunc;
  SRC_FCODE Func;
};
union METER {
  uint16_t Wfunc;
  METER_FCODE Func;
};
union DRV {
  uint16_t Wfunc;
  DRV_FCODE Func;
};
union SW_DATA {
  uint16_t Wfunc;
  SW_STRUC Func;
};

static_assert(sizeof(SRC) == 2 && sizeof(METER) == 2 && sizeof(DRV) == 2 && sizeof(SW_DATA) == 2);

// Masks of the fields the program tests or documents by value.
namespace cw {
constexpr uint16_t Src_Osc = 0x0080, Src_Sinout = 0x0040, Src_ClkSel = 0x0002, Src_SynStart = 0x4000,
                   Src_Discharg = 0x8000;
constexpr uint16_t Drv_SshortFS = 0x0080, Drv_IshortFS = 0x8000;
constexpr uint16_t Sw_On = 0x8000, Sw_Mul = 0x4000, Sw_Os = 0x2000, Sw_All = 0x1000;
}  // namespace cw

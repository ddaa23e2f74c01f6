// The tester-bus register map, the 16-bit control words of the measurement
// card and the switch command word: bit-field records overlaid on the word
// written to the card. Bit 0 is the least significant; the layout is checked
// in the tests of hw.
#pragma once
#include <cstdint>

// Measurement-card registers on the tester bus (6-bit addresses).
constexpr int REG_CNT0 = 0x00;      // 8254 counters 0-2 at REG_CNT0 + counter
constexpr int REG_CNT_CTRL = 0x03;  // 8254 control word, latch and read-back commands
constexpr int REG_DAC_I_DC = 0x04;  // I-side source DC level
constexpr int REG_DAC_S_OFF = 0x05; // S-side fine offset
constexpr int REG_DAC_S_DC = 0x06;  // S-side source DC level
constexpr int REG_DAC_S_AC = 0x07;  // S-side AC amplitude
// The control words: low byte, high byte, both bytes.
constexpr int REG_SRC_LO = 0x10, REG_SRC_HI = 0x14, REG_SRC = 0x18;
constexpr int REG_METER_LO = 0x11, REG_METER_HI = 0x15, REG_METER = 0x19;
constexpr int REG_DRV_LO = 0x12, REG_DRV_HI = 0x16, REG_DRV = 0x1A;
constexpr int REG_CW_MODE = 0x1B;    // mode of the control-word block
constexpr int REG_ADC_HI = 0x1C;     // A/D result high byte; command: sample-and-hold to hold
constexpr int REG_ADC_LO = 0x1D;     // A/D result low byte; command: sample-and-hold to track
constexpr int REG_STD_R = 0x1E;      // standard resistor select, active-low mask
constexpr int REG_ADC_START = 0x1F;  // command: start a conversion

// Switch-card registers, with the write flags (0xC0) already set.
constexpr int SW_F0 = 0xF0, SW_G = 0xF1, SW_F2 = 0xF2, SW_DISCHG_ON = 0xF3, SW_S = 0xF4, SW_I = 0xF6;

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

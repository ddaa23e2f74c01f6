// Hardware attributes of a step derived from its standard value: the range,
// frequency, amplitude and mode tables of every component type.
#pragma once
#include "model/records.h"

// Attr.Mode bits.
constexpr int SRC_V_I = 0x01;   // constant-voltage source (else constant current)
constexpr int AC_DC = 0x02;     // AC sine source at Freq
constexpr int M_SYNC = 0x04;    // synchronous measurement
constexpr int BI_SRC = 0x08;    // both sides driven
constexpr int R_VALUE = 0x10;
constexpr int L_VALUE = 0x20;
constexpr int C_VALUE = 0x40;
constexpr int PAR_SER = 0x80;   // parallel equivalent circuit

// Component type codes.
enum T_Code {
  T_R = 0, T_L, T_C, T_D, T_ZEN, T_TR, T_FET, T_IC, T_J, T_R_PAR_C, T_C_PAR_R, T_R_PAR_L, T_L_PAR_R,
  T_C_PAR_L, T_L_PAR_C, T_R_SER_C, T_C_SER_R, T_R_SER_L, T_L_SER_R, T_C_SER_L, T_L_SER_C, T_PHO,
  T_RLY, T_HFE, T_DR, T_DCH, T_HV
};

// The over-range reading, as single precision (99999997952.0).
constexpr float OVER_RANGE = 1.0E11f;

void R_To_Mode_Range(float R_Value, H_ATTR* Attr, int Delay);
void DR_To_Mode_Range(float R_Value, H_ATTR* Attr);
void RC_To_Mode_Range(float R_Value, H_ATTR* Attr);
void RX_To_Range(float R_Value, H_ATTR* Attr, int M_Type);
void L_To_Mode_Range(float L_Value, H_ATTR* Attr, int M_Type);
void C_To_Mode_Range(float C_Value, H_ATTR* Attr, int M_Type);
void Diode_To_Mode_Range(float Value, H_ATTR* Attr);
void Zen_To_Mode_Range(int Zen_Value, H_ATTR* Attr);
void HiVolt_Zen_To_Mode_Range(int Zen_Value, H_ATTR* Attr);
void FET_To_Mode_Range(float R_Value, H_ATTR* Attr);
void TR_To_Mode_Range(int Flag, int8_t* V_ib, H_ATTR* Attr);
void Photo_To_Mode_Range(H_ATTR* Attr);
void HFE_To_Mode_Range(H_ATTR* Attr);
void Dch_To_Mode_Range(H_ATTR* Attr);

// Sets the step's Attr from its standard by component type.
void Std_To_Mode_Range(S_DATA* Cur);

/*
 * Derives a step's hardware attributes from its type and standard value. Std_To_Mode_Range picks
 * the function for the type, lets it change a copy of Attr and stores the copy at the end;
 * attributes a function does not set keep their earlier values. Scales and frequencies are mostly
 * found by adding comparisons, each worth 0 or 1, so the limits passed are counted.
 */
#include "model/ranges.h"

namespace {

// Modes with bit 7 set do not fit a signed byte as numbers: 0x80 is stored as -128, and Mode_Of
// brings back 128.
int8_t Byte(int V) { return static_cast<int8_t>(static_cast<uint8_t>(V)); }

void Set_Mode(H_ATTR* Attr, int Mode) { Attr->Mode = Byte(Mode); }
int Mode_Of(const H_ATTR* Attr) { return static_cast<uint8_t>(Attr->Mode); }

// Scale of the two-decade tables shared by DR and R/C.
int Scale_2k(float R) {
  // R = 5000 passes 200 and 2000 and gives 3.
  return 1 + (R >= 200) + (R >= 2e3) + (R >= 2e4) + (R >= 2e5) + (R >= 2e6);
}

}  // namespace

void R_To_Mode_Range(float R, H_ATTR* Attr, int Delay) {
  Attr->Amp = 15;
  int Mode = SRC_V_I | R_VALUE;
  // The doubled last term jumps from 6 to 8, so 7 never results.
  int Scale = 1 + (R >= 100) + (R >= 1e3) + (R >= 1e4) + (R >= 1e5) + (R >= 2e6) + 2 * (R >= 1e7);
  if (R >= 2.5e5 || (Scale >= 4 && Delay > 2)) {
    Attr->Amp = 10;
    Mode |= M_SYNC;
  }
  // Must follow the block above, whose Amp of 10 it replaces; M_SYNC stays, so R = 2e7 ends with
  // Mode 0x14.
  if (Scale >= 8) {
    Attr->Amp = 30;
    Mode &= ~SRC_V_I;
    Scale = 8;
  }
  Attr->Scale = Byte(Scale);
  Set_Mode(Attr, Mode);
}

void DR_To_Mode_Range(float R, H_ATTR* Attr) {
  Attr->Amp = 60;
  Set_Mode(Attr, 0x15);
  Attr->Scale = Byte(Scale_2k(R) + 2 * (R >= 2e7));
}

void RC_To_Mode_Range(float R, H_ATTR* Attr) {
  Attr->Amp = 10;
  Set_Mode(Attr, 0x15);
  Attr->Scale = Byte(Scale_2k(R) + 2 * (R >= 2e7));
}

void RX_To_Range(float R, H_ATTR* Attr, int M_Type) {
  Attr->Amp = 30;
  int Mode = 0x13;
  if (M_Type == T_R_PAR_L || M_Type == T_R_PAR_C) Mode |= PAR_SER;
  Set_Mode(Attr, Mode);
  int Scale = Scale_2k(R);
  Attr->Scale = Byte(Scale);
  // R/L and R+C use Freq 3 below 2e5 and 2 from there on; other types get 0.
  if (M_Type == T_R_PAR_L || M_Type == T_R_SER_C)
    Attr->Freq = Byte(Scale <= 4 ? 3 : 2);
  else
    Attr->Freq = 0;
  if (Attr->Freq == 3) Attr->Amp = Byte(Scale <= 1 ? 100 : 50);
}

void L_To_Mode_Range(float L, H_ATTR* Attr, int M_Type) {
  Attr->Amp = 30;
  int Mode = 0x23;
  int Freq;
  if (M_Type == T_L_PAR_R) {
    Mode |= PAR_SER;
    Freq = (L < 1e-5) + (L < 6.63e-4) + (L < 6.63e-3);
  } else if (M_Type == T_L_SER_R) {
    Freq = 3 - (L > 159) - (L > 15.9) - (L > 0.159);
  } else {
    // The limits are doubles and L is a float, so edges depend on rounding: 1e-3 as a float lies
    // just above the limit and gives 1, not 2.
    Freq = (L < 8e-5) + (L <= 1e-3) + (L <= 31.2);
  }
  Set_Mode(Attr, Mode);
  Attr->Freq = Byte(Freq);
  int Scale = 1;
  // Each frequency has its own limits: a plain L of 1 has Freq 1, passes 0.312 and 0.0312 and gets
  // Scale 3.
  switch (Freq) {
    case 0: Scale += (L > 265) + (L > 26.5) + (L > 2.65) + (L > 0.265); break;
    case 1: Scale += (L > 312) + (L > 31.2) + (L > 3.12) + (L > 0.312) + (L > 0.0312); break;
    case 2: Scale += (L > 3.18) + (L > 0.318) + (L > 0.0318) + (L > 0.0005); break;
    default: Scale += (L > 0.0318) + (L > 0.00318) + (L > 1e-5); break;
  }
  Attr->Scale = Byte(Scale);
  if (Freq == 3) Attr->Amp = Byte(Scale <= 1 ? 100 : 50);
}

void C_To_Mode_Range(float C, H_ATTR* Attr, int M_Type) {
  Attr->Amp = 30;
  int Mode = 0x43;
  if (M_Type != T_C_SER_R) Mode |= PAR_SER;
  int Freq;
  if (M_Type == T_C_PAR_R)
    Freq = 3 - (C > 3.1e-7) - (C > 3.1e-6) - (C > 3.1e-5);
  else
    Freq = (C < 2e-9) + (C < 5e-6);
  Attr->Freq = Byte(Freq);
  double Limit = M_Type == T_C_PAR_R ? 5e-5 : 1e-5;
  if (C < Limit) {
    int Scale = 1;
    // Smaller capacitances get higher scales: a plain C of 1e-7 has Freq 1, is below 6.8e-7 only
    // and gets Scale 2.
    switch (Freq) {
      case 0: Scale += (C < 6.8e-10) + (C < 6.8e-9) + (C < 6.8e-8) + (C < 6.8e-7) + (C < 6.8e-6); break;
      case 1: Scale += (C < 6.8e-11) + (C < 6.8e-10) + (C < 6.8e-9) + (C < 6.8e-8) + (C < 6.8e-7); break;
      case 2: Scale += (C < 6.8e-12) + (C < 6.8e-11) + (C < 6.8e-10) + (C < 6.8e-9) + (C < 6.8e-8); break;
      default: Scale += (C < 6.8e-12) + (C < 6.8e-11) + (C < 6.8e-10) + (C < 6.8e-9); break;
    }
    Attr->Scale = Byte(Scale);
    if (Freq == 3) Attr->Amp = Byte(Scale <= 1 ? 100 : 50);
  } else {
    // Large capacitor: DC charge method with a current source.
    Mode &= ~(SRC_V_I | AC_DC);
    // Freq is already 0 for values this large; a plain C of 4.7e-5 gets Scale 2.
    Attr->Scale = Byte(1 + (C < 1e-4));
  }
  Set_Mode(Attr, Mode);
}

void Diode_To_Mode_Range(float, H_ATTR* Attr) {
  Attr->Scale = 6;
  Attr->Freq = 0;
  Attr->Amp = 50;
  Set_Mode(Attr, 0x80);
}

void Dch_To_Mode_Range(H_ATTR* Attr) { Diode_To_Mode_Range(0, Attr); }

void Zen_To_Mode_Range(int V, H_ATTR* Attr) {
  Diode_To_Mode_Range(0, Attr);
  // Added after the diode setting, which overwrites Mode; the result is 0x88.
  if (V > 700) Set_Mode(Attr, Mode_Of(Attr) | BI_SRC);
}

void HiVolt_Zen_To_Mode_Range(int V, H_ATTR* Attr) {
  Attr->Freq = 0;
  Attr->Amp = 50;
  Set_Mode(Attr, 0x80);
  Attr->Scale = Byte(1 + (V >= 1000) + (V >= 2000) + (V >= 3000) + (V >= 4000) + (V >= 5000));
}

void FET_To_Mode_Range(float R, H_ATTR* Attr) {
  Attr->Amp = 15;
  Set_Mode(Attr, 0x10);
  Attr->Scale = Byte(1 + (R >= 1000));
}

// V_ib is an output: 3 for Flag 3, otherwise 2.
void TR_To_Mode_Range(int Flag, int8_t* V_ib, H_ATTR* Attr) {
  Attr->Scale = 3;
  Set_Mode(Attr, 8);
  *V_ib = static_cast<int8_t>(Flag == 3 ? 3 : 2);
}

void Photo_To_Mode_Range(H_ATTR* Attr) {
  Attr->Scale = 4;
  Set_Mode(Attr, 8);
}

void HFE_To_Mode_Range(H_ATTR* Attr) {
  Attr->Scale = 2;
  Set_Mode(Attr, 0x80);
}

void Std_To_Mode_Range(S_DATA* Cur) {
  H_ATTR A = Cur->Attr;
  int Type = Cur->Sts.Mode;
  float Std = Cur->Std.Val;
  switch (Type) {
    case T_R: case T_J: R_To_Mode_Range(Std, &A, Cur->Delay); break;
    case T_R_PAR_C: RC_To_Mode_Range(Std, &A); break;
    case T_DR: DR_To_Mode_Range(Std, &A); break;
    case T_R_PAR_L: case T_R_SER_C: case T_R_SER_L: RX_To_Range(Std, &A, Type); break;
    case T_L: case T_L_PAR_R: case T_L_SER_R: L_To_Mode_Range(Std, &A, Type); break;
    case T_C: case T_C_PAR_R: case T_C_SER_R: C_To_Mode_Range(Std, &A, Type); break;
    case T_D: case T_IC: Diode_To_Mode_Range(Std, &A); break;
    // The cast makes a stored value above 32767 negative, which then stays below the limit for
    // BI_SRC.
    case T_ZEN: Zen_To_Mode_Range(static_cast<int16_t>(Cur->Std.Zen.V_zen), &A); break;
    case T_FET: FET_To_Mode_Range(Std, &A); break;
    case T_TR: {
      int8_t V_ib = Cur->Std.Tr.V_ib;
      TR_To_Mode_Range(Cur->Sts.Flag, &V_ib, &A);
      Cur->Std.Tr.V_ib = V_ib;
      // Runs last, so a T_TR step ends with Scale 4, not the 3 set by the call before.
      Photo_To_Mode_Range(&A);
      break;
    }
    case T_PHO: case T_RLY: Photo_To_Mode_Range(&A); break;
    case T_HFE: HFE_To_Mode_Range(&A); break;
    case T_HV: HiVolt_Zen_To_Mode_Range(static_cast<int16_t>(Cur->Std.Zen.V_zen), &A); break;
    case T_DCH: Dch_To_Mode_Range(&A); break;
    default: break;  // C/L, L/C, C+L, L+C and the blank step keep their attributes
  }
  Cur->Attr = A;
}

#include "meas/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "hw/ict_bus.h"
#include "hw/rlc.h"
#include "hw/source.h"
#include "hw/switch_matrix.h"
#include "meas/meas_hv.h"
#include "meas/meas_rlc.h"
#include "meas/meas_semi.h"
#include "meas/meas_switch.h"
#include "meas/samples.h"
#include "model/program.h"
#include "model/ranges.h"
#include "testrun/judge.h"

namespace {

constexpr int REST_WAIT = 4000;  // 0.5 ms in I/O-card timer counts

// Steps that switch their own pins (transistor, photo, relay, gain,
// discharge and high-voltage steps).
bool Own_Connect(int T) {
  return T == T_TR || T == T_PHO || T == T_RLY || T == T_HFE || T == T_DCH || T == T_HV;
}

// The guard list ends at its first 0, or after ten entries.
template <class Fn>
void For_Guards(const S_DATA* Cur, Fn F) {
  for (int i = 0; i < 10 && Cur->Guard[i] != 0; ++i) F(Cur->Guard[i]);
}

void Connect(const S_DATA* Cur) {
  Dischg_Off();
  Set_SW(SW_S, 0, 0);
  Set_SW(SW_I, 0, 0);
  if (Own_Connect(Cur->Sts.Mode)) return;
  Set_SW(SW_S, cw::Sw_On, Board_Pin(Cur->Pin1));
  Set_SW(SW_I, cw::Sw_On, Board_Pin(Cur->Pin2));
  if (Cur->Guard[0] == 0) return;
  For_Guards(Cur, [](int G) { Set_SW(SW_G, cw::Sw_On, Board_Pin(G)); });
  Set_GuadSel((Cur->Attr.Mode & SRC_V_I) ? 2 : 1);
  Hard_Delay(REST_WAIT);
}

// Discharged, short fields set, pins released, guards open.
void Rest(const S_DATA* Cur) {
  if (!(Cur->Attr.Mode & SRC_V_I)) {
    Drv.Func.SsenRef = 4;
    ICT_Outp(REG_DRV_LO, Drv.Wfunc);
    Drv.Func.IsenRef = 3;
    ICT_Outp(REG_DRV_HI, Drv.Wfunc);
  }
  Set_SW(SW_S, cw::Sw_On, 0);
  Set_SW(SW_I, cw::Sw_On, 0);
  Set_SW(SW_S, cw::Sw_Mul | cw::Sw_All, Board_Pin(Cur->Pin1));
  Set_SW(SW_I, cw::Sw_Mul | cw::Sw_All, Board_Pin(Cur->Pin2));
  if (Cur->Guard[0] != 0) Set_1SW_Type(SW_G, 0);
  Dischg_On();
  Hard_Delay(REST_WAIT);
}

// One reading by component type.
float Dispatch(S_DATA* Cur, int Type) {
  switch (Cur->Sts.Mode) {
    case T_R:
    case T_J:
    case T_R_PAR_C:
    case T_R_SER_L:
      Meas_R(Cur, Type);
      break;
    case T_R_PAR_L:
    case T_R_SER_C:
      Meas_ACR(Cur, Type);
      break;
    case T_L:
    case T_L_PAR_R:
    case T_L_SER_R:
      Meas_L(Cur, Type);
      break;
    case T_C:
    case T_C_PAR_R:
    case T_C_SER_R:
      Meas_C(Cur, Type);
      break;
    case T_DR:
      Meas_DR(Cur, Type);
      break;
    case T_D:
    case T_IC:
      Meas_D_IC(Cur, Type);
      break;
    case T_ZEN:
      return Meas_Zener(Cur, Type);
    case T_HV: {
      // The field is unsigned: a reading below zero is kept as 0.
      int V = std::max(Meas_HiVolt_ZEN(Cur, Type), 0);
      Cur->Mea.Zen.V_zen = static_cast<uint16_t>(V);
      return static_cast<float>(V);
    }
    case T_TR:
      Meas_Tr(Cur, Type);
      break;
    case T_FET:
      Meas_FET(Cur, Type);
      break;
    case T_PHO:
    case T_RLY:
      Meas_Photo(Cur, Type);
      break;
    case T_HFE:
      Meas_HFE(Cur, Type);
      break;
    case T_DCH:  // the result (still charged) is not acted on
      Meas_Discharge(Cur, Type);
      break;
    default:  // C/L, L/C, C+L, L+C and the blank step are not measured
      break;
  }
  return 0;
}

// Types whose routines may leave a step unmeasured and keep its last reading.
bool May_Keep_Reading(int T) {
  switch (T) {
    case T_R: case T_J: case T_R_PAR_C: case T_R_SER_L: case T_R_PAR_L: case T_R_SER_C:
    case T_L: case T_L_PAR_R: case T_L_SER_R: case T_C: case T_C_PAR_R: case T_C_SER_R:
      return true;
    default:
      return false;
  }
}

}  // namespace

int Board_Pin(int Pin) { return Pin != 0 ? Pin + Base_Pin : 0; }

float Measure(S_DATA* Cur, int Type) {
  // A standard that is no number (NaN, infinite: only a damaged file holds
  // one) gives the routines nothing to go by: the reading kept from before is
  // dropped as out of range, so that what is shown was read now.
  if (May_Keep_Reading(Cur->Sts.Mode) && !std::isfinite(Cur->Std.Val)) Cur->Mea.Val = OVER_RANGE;
  int Left = Cur->Rep + 1;
  bool Have_Reading = false;
  float Result = 0;
  int Out_Of_Tol;
  do {
    const S_DATA Old = *Cur;
    Connect(Cur);
    Result = Dispatch(Cur, Type);
    int T = Cur->Sts.Mode;
    if (T != T_HV && T != T_DCH) Rest(Cur);
    if (!Have_Reading)
      Have_Reading = true;
    else if (!Comp_Old_Val(Cur, &Old))
      *Cur = Old;
    Out_Of_Tol = Check_Tol(Cur);
    --Left;
  } while ((Out_Of_Tol != 0 || Type == MEAS_CHECK) && Left > 0);
  return Result;
}

int Get_Auto_Delay(float R_Val) {
  H_ATTR R_Attr{};
  R_To_Mode_Range(R_Val, &R_Attr, 0);
  H_ATTR C_Attr{0, 0, 0, 1};
  Search_C_Range(&C_Attr);
  SH_SYNC Adc;
  float C = Rd_C_Value(&Adc, C_Attr);
  int Delay = 1 << R_Attr.Scale;
  if (R_Val <= 0) {
    Delay = C > 1e-5f ? 1 : 0;
  } else if (C <= 0) {
    Delay = 0;
  } else {
    double RC = static_cast<double>(R_Val) * C;
    double Div;
    if (RC >= OVER_RANGE) {
      RC = 0.1;
      Div = 1;
    } else {
      Div = RC > 10 ? 6 : RC > 1 ? 3 : RC > 0.1 ? 2 : 1;
    }
    // Compared before the conversion: a long time constant cannot overflow.
    double D = RC / Div * 100 + 0.5;
    if (D < Delay) Delay = static_cast<int>(D);
  }
  return std::min(std::abs(Delay), 1000);
}

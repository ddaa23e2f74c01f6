#include "meas/meas_switch.h"

#include <cstdlib>

#include "hw/adc.h"
#include "hw/calibration.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "hw/rlc.h"
#include "hw/source.h"
#include "hw/switch_matrix.h"
#include "meas/meas_hv.h"
#include "meas/meas_screen.h"
#include "meas/measure.h"
#include "model/program.h"
#include "model/ranges.h"
#include "platform/port_io.h"
#include "testrun/alarm.h"

namespace {

// A fixture position on the S bus: 0 is the bus's short switch, not a pin.
void S_Bus(int Op, int Position) { Set_SW(SW_S, Op, Board_Pin(Position)); }

// The converter's top codes: the input is at or beyond full scale, whatever
// it is connected to.
bool At_Full_Scale(int Count) { return Count >= 32764 || Count <= -32764; }

// Microvolts across the voltmeter, unsigned (Test_SW).
long Meter_uV() { return std::labs(static_cast<long>(AdcCnt_To_Vol(Rd_Channel(9, 1), 9))); }

// Every user relay of the cards from the configured slot on, with the
// connect or release form of the word.
void Spst_All(int Word) {
  if (Setup.Sys.Slot == 0) return;
  for (int S = Setup.Sys.Slot - 1; S <= 15; ++S)
    for (int K = 0; K < 16; ++K) ICT_Outp(SW_G, (S * 64 + K) | Word);
}

}  // namespace

int Find_Pin(int St_Pin, int Find_No, int* Pin_Tbl, int Pin_R) {
  Reset_SW(0);
  H_ATTR A{1, 0, 15, static_cast<int8_t>(0x80)};
  Set_Source(A, 1500, 0);
  const double Unit = std::abs(VmHold[3].Unit[0]);
  const long T = Unit > 0 ? static_cast<long>(Pin_R * 15000.0 / Unit) : 0;
  Set_Vmeter(0, 7);
  Src.Func.ADCSel = 9;
  ICT_Outp(REG_SRC_HI, Src.Wfunc);

  const int Max = Setup.Brd.Points * Setup.Brd.Groups;
  // A start outside the fixture would never be met again.
  if (St_Pin < 0 || St_Pin > Max) St_Pin = 0;
  int Found = 0, P = St_Pin, Q = 0;
  bool Back = false;
  for (;;) {
    S_Bus(cw::Sw_On, P);
    S_Bus(0, Q);
    Hard_Delay(400);
    bool Settled = false;
    for (int K = 0; K < 3 && !Settled; ++K) Settled = !Big_Cap(9, 16, 100);
    if (Settled && Found < Find_No) {
      int C = Rd_Channel(9, 1);
      if (!At_Full_Scale(C) && std::labs(C + 1L) < T) Pin_Tbl[Found++] = P;
    }
    Q = P;
    P = P >= Max ? 0 : P + 1;
    if (P == St_Pin) {
      Back = true;
      break;
    }
    if (Found >= Find_No) break;
  }
  Pin_Tbl[Found] = -1;
  S_Bus(0, Q);
  Set_Vmeter(0, 0);
  return Back || Found == 0 ? 0 : Pin_Tbl[Found - 1];
}

int Test_SW(int Pin) {
  H_ATTR A{1, 0, 15, 0x10};
  Set_Source(A, 1500, 0);
  Set_Imscale(5);
  Meter.Func.VmPrAmp = 0;
  Meter.Func.ImPrAmp = 0;
  ICT_Outp(REG_METER, Meter.Wfunc);
  Set_SW(SW_S, 0, 0);
  Set_SW(SW_I, 0, 0);
  int Result = 0;

  Set_SW(SW_S, cw::Sw_On, Pin);
  Set_SW(SW_G, cw::Sw_On, Pin);
  Set_GuadSel(4);
  Set_Vmeter(0, 2);
  Hard_Delay(8000);
  if (Meter_uV() > 40000) Result |= 1;

  Set_SW(SW_G, 0, Pin);
  Hard_Delay(8000);
  if (Meter_uV() < 3000000) Result |= 2;

  Set_Imscale(0);
  Set_Vmeter(0, 0);
  Set_SW(SW_I, cw::Sw_On, Pin);
  Hard_Delay(1600);
  if (Meter_uV() > 40000) Result |= 4;

  Set_SW(SW_S, cw::Sw_On, 0);
  Set_SW(SW_S, 0, Pin);
  Hard_Delay(1600);
  if (Meter_uV() < 3000000) Result |= 8;

  Set_Source(A, 0, 0);
  Drv.Func.SsenRef = 4;
  ICT_Outp(REG_DRV_LO, Drv.Wfunc);
  Hard_Delay(1600);
  Set_SW(SW_S, 0, 0);
  Set_SW(SW_I, 0, Pin);
  return Result;
}

int Meas_Discharge(S_DATA* Cur, int Type) {
  // Without high-voltage cards the channel words would land on the guard
  // bus of the switch cards.
  if (Setup.Sys.Slot < 1) return 0;
  HV_Pins(Cur, true);
  HV_Control(9);
  HV_Meter(Cur->Attr);
  Hard_Delay(8000);
  SH_SYNC Adc{};
  int V = HV_Reading(&Adc);
  if (V > 500 && Type == MEAS_TEST) {
    Meas_Caution(4, 10, "   CAUTION HIGH VOLTAGE !!!    ");
    Alarm(4);
  }
  HV_Control(15);
  Hard_Delay(8000);
  int Result = Check_Discharge(&Adc, Cur->Attr, Cur->Delay, Type, 25);
  HV_Control(14);
  Hard_Delay(8000);
  HV_Control(8);
  Hard_Delay(8000);
  HV_Pins(Cur, false);
  return Result;
}

void Meas_Spst_All_On(int) { Spst_All(0xE020); }

void Meas_Spst_All_Off(int) { Spst_All(0x6020); }

void User_Relays_For(int Step_Type) {
  if (Setup.Sys.Slot == 0) return;
  bool Off = Step_Type == T_HV || Step_Type == T_DCH;
  if (!Off && All_On_Flag == 0) {
    Meas_Spst_All_On(3);
    All_On_Flag = 1;
  } else if (Off && All_On_Flag == 1) {
    Meas_Spst_All_Off(3);
    All_On_Flag = 0;
  }
}

void Discharge_Walk() {
  for (int N = 0; N < Setup.Brd.Steps && N < STEP_HEAD_SIZE; ++N) {
    S_DATA* S = Step_Head[N];
    if (S == nullptr || S->Sts.Mask) continue;
    if (!(plat::Inp_Once(Active_Fix_In()) & FIX_USW)) break;
    if (S->Sts.Mode == T_DCH) Measure(S, MEAS_CHECK);
  }
  Disc_Flag = 1;
}

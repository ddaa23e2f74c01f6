#include "meas/meas_rlc.h"

#include "hw/ict_bus.h"
#include "hw/rlc.h"
#include "hw/source.h"
#include "hw/switch_matrix.h"
#include "meas/measure.h"
#include "meas/samples.h"
#include "model/ranges.h"

namespace {

bool Over(float V) { return V == OVER_RANGE || V == -OVER_RANGE; }

void Sine_On() {
  Src.Func.Sinout = 1;
  ICT_Outp(REG_SRC_LO, Src.Wfunc);
}

// The shared rule of inductance and capacitance: read with the stored range
// when there is a standard, search the range when learning or checking needs it.
template <class Read, class Search>
void Read_LC(S_DATA* Cur, int Type, Read Rd, Search Srch) {
  if (Type != MEAS_TEST && Cur->Std.Val > 0) Cur->Mea.Val = Rd();
  if (Type == MEAS_TEST || Cur->Std.Val == 0 || Over(Cur->Mea.Val)) {
    if (Type != MEAS_TEST) Srch(&Cur->Attr);
    Cur->Mea.Val = Rd();
  }
}

}  // namespace

float Read_R(S_DATA* Cur) {
  SH_SYNC Adc;
  int D = Cur->Delay;
  float R = Rd_R_Value(&Adc, Cur->Attr, &D);
  Cur->Delay = static_cast<int16_t>(D);
  return R;
}

void Meas_R(S_DATA* Cur, int Type) {
  if (Cur->Delay == AUTO_DELAY) {
    Cur->Delay = static_cast<int16_t>(Get_Auto_Delay(Cur->Std.Val));
    if (Cur->Delay > 2 && Cur->Attr.Scale >= 4) {
      Cur->Attr.Amp = 10;
      Cur->Attr.Mode = static_cast<int8_t>(Cur->Attr.Mode | M_SYNC);
    }
  }
  if (Type != MEAS_TEST && Cur->Std.Val > 0) {
    Cur->Mea.Val = Read_R(Cur) - Cur->Stray_Val;
    return;
  }
  if (Type == MEAS_TEST || Cur->Std.Val == 0 || Over(Cur->Mea.Val)) {
    if (Type != MEAS_TEST) Search_R_Mode(&Cur->Attr, -1);
    Cur->Mea.Val = Read_R(Cur) - Cur->Stray_Val;
  }
  // A negative standard with a previous reading in range is not read again.
}

void Meas_ACR(S_DATA* Cur, int) {
  if (Cur->Std.Val > 0) Cur->Mea.Val = Read_R(Cur);
}

void Meas_DR(S_DATA* Cur, int) {
  // Volts to 10 mV units; a level outside 0.11-1.25 V takes 0.6 V. The
  // level is judged before it is narrowed to the byte, so that 3 V does not
  // wrap round to 0.44 V.
  const float Level = Cur->Act.Val * 100.0f;
  int Amp = 60;
  if (Level >= 11 && Level < 126) Amp = static_cast<int>(Level);
  Cur->Attr.Amp = static_cast<int8_t>(Amp);
  Cur->Mea.Val = Read_R(Cur);
}

void Meas_L(S_DATA* Cur, int Type) {
  const int D = Cur->Delay;
  if (D > 0 && D != AUTO_DELAY) {
    // Let the inductor's current die away through the guard bus first.
    const int P1 = Board_Pin(Cur->Pin1), P2 = Board_Pin(Cur->Pin2);
    Set_SW(SW_S, 0, P1);
    Set_SW(SW_I, 0, P2);
    Set_SW(SW_G, cw::Sw_On, P1);
    Set_SW(SW_G, cw::Sw_On, P2);
    Sine_On();
    Hard_Delay(static_cast<unsigned long>(D) * 40000);
    Set_SW(SW_G, cw::Sw_Mul, P1);
    Set_SW(SW_G, cw::Sw_Mul, P2);
    Set_SW(SW_S, cw::Sw_On, P1);
    Set_SW(SW_I, cw::Sw_On, P2);
    Hard_Delay(static_cast<unsigned long>(D) * 40000);
  }
  SH_SYNC Adc;
  Read_LC(
      Cur, Type, [&] { return Rd_L_Value(Cur, &Adc, Cur->Attr, Cur->Avg); }, [](H_ATTR* A) { Search_L_Range(A); });
}

void Meas_C(S_DATA* Cur, int Type) {
  Sine_On();
  const int D = Cur->Delay;
  if (D > 0 && D != AUTO_DELAY) Hard_Delay(static_cast<unsigned long>(D) * 80000);
  SH_SYNC Adc;
  Read_LC(
      Cur, Type, [&] { return Read_C_Value(Cur, &Adc, Cur->Attr, Cur->Avg) - Cur->Stray_Val; },
      [](H_ATTR* A) { Search_C_Range(A); });
}

float Rd_L_Value(const S_DATA* Cur, SH_SYNC* Adc, H_ATTR Attr, int Test_Cnt) {
  Set_LC_Mode(Attr);
  return Reduce_Samples(Cur, Test_Cnt, [&] { return Meas_RX(Adc, Attr).L; });
}

float Read_C_Value(const S_DATA* Cur, SH_SYNC* Adc, H_ATTR Attr, int Test_Cnt) {
  const int Mode = static_cast<uint8_t>(Attr.Mode);
  if (Mode & AC_DC) {
    Set_LC_Mode(Attr);
    return Reduce_Samples(Cur, Test_Cnt, [&] { return Meas_RX(Adc, Attr).C; });
  }
  // The charge method sets the mode again before each sample; a
  // constant-voltage DC attribute (only a hand edit gives one) has no
  // capacitance method and reads over range, once.
  if (Mode & SRC_V_I) return Rd_C_Value(Adc, Attr);
  return Reduce_Samples(Cur, Test_Cnt, [&] { return Rd_C_Value(Adc, Attr); });
}

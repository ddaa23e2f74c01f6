#include "learn/os_learn.h"

#include <algorithm>
#include <functional>

#include "hw/calibration.h"
#include "hw/card_regs.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "hw/rlc.h"
#include "hw/switch_matrix.h"
#include "meas/meas_switch.h"
#include "model/program.h"
#include "model/ranges.h"
#include "platform/port_io.h"
#include "platform/state.h"

int Cofm_Learn = 0;

namespace {

void Reset() { Cofm_Learn = 0; }
const bool Registered = plat::Register_Reset(&Reset, 40);

constexpr int MAX_PIN = 1024;
constexpr int WORK_SIZE = 1026;  // a work list: every point and its -1

constexpr int SW_OFF = 0;
constexpr int SW_CLOSE = cw::Sw_On;                 // 0x8000
constexpr int SW_OS_CLOSE = cw::Sw_On | cw::Sw_Os;  // 0xA000

// The diagnostic scans the fixture's own points; every other purpose the
// board pins of the group under test.
int Offset_Of(int Type) { return Type == OS_ALL_OPEN_SHORT ? 0 : Base_Pin; }

// One relay of a bus for a board pin; pin 0 is the bus's short switch.
void Switch(int Bus, int Op, int Pin, int Offset) { Set_SW(Bus, Op, Pin != 0 ? Pin + Offset : 0); }

// Moves a bus from pin *Pre to Pin: the new relay first, then the old one
// opened (pin 0: the bus's short switch), unless it is the same pin.
void Move(int Bus, int Op, int Pin, int* Pre, int Offset) {
  Switch(Bus, Op, Pin, Offset);
  if (*Pre != Pin) Switch(Bus, SW_OFF, *Pre, Offset);
  *Pre = Pin;
}

bool Within(const int16_t* P, const int16_t* Table, int Size) {
  return std::greater_equal<const int16_t*>()(P, Table) && std::less<const int16_t*>()(P, Table + Size);
}

// The end of the global table that holds P, or null for a table of the
// caller's (the diagnostic's own table holds its capacity and two more).
const int16_t* Table_End(const int16_t* P) {
  if (Within(P, O_Table, O_TABLE_SIZE)) return O_Table + O_TABLE_SIZE;
  if (Within(P, S_Table, S_TABLE_SIZE)) return S_Table + S_TABLE_SIZE;
  if (Within(P, Os_Err_Tbl, OS_ERR_TBL_SIZE)) return Os_Err_Tbl + OS_ERR_TBL_SIZE;
  return nullptr;
}

// N more entries fit at P with Keep entries left for the sentinels.
bool Room(const int16_t* P, const int16_t* End, int N, int Keep) { return !End || P + N + Keep <= End; }

// Pair readings: the range for R, every relay open (Reset_Op), both short
// fields set, then Wait counts. Returns the range.
H_ATTR Pair_Scan(float R, int Reset_Op, unsigned long Wait) {
  H_ATTR Attr{};
  R_To_Mode_Range(R, &Attr, 0);
  Set_R_Mode(Attr);
  Reset_SW(Reset_Op);
  Set_SW(SW_S, SW_CLOSE, 0);
  Set_SW(SW_I, SW_CLOSE, 0);
  Hard_Delay(Wait);
  return Attr;
}

bool Fixture_Closed() { return (plat::Inp_Once(Active_Fix_In()) & FIX_USW) != 0; }

// Readings per pair while grouping.
int Pair_Readings(int Type) {
  if (Type == OS_LEARN) return 3;
  if (Type == OS_ALL_OPEN_SHORT) return 0;
  return 4;
}

bool Listed(const int16_t* List, const int16_t* End, int Pin) {
  for (const int16_t* P = List; P != End; ++P)
    if (*P == Pin) return true;
  return false;
}

}  // namespace

int Jump_Pin(int Pin, int Partner) {
  if (Pin <= 0) return 0;
  for (int I = 0; I < JUMP_TABLE_SIZE && Jump_Table[I].Pin1 != -1; ++I) {
    const J_PIN& J = Jump_Table[I];
    if (Partner == 0) {
      if (J.Pin1 == Pin || J.Pin2 == Pin) return 1;
    } else if ((J.Pin1 == Pin && J.Pin2 == Partner) || (J.Pin1 == Partner && J.Pin2 == Pin)) {
      return 1;
    }
  }
  return 0;
}

int Is_Mask_Pin(int Pin) {
  if (Pin <= 0) return 0;
  for (int I = 0; I < MASK_PIN_SIZE && Mask_Pin[I] != -1; ++I)
    if (Mask_Pin[I] == Pin) return 1;
  return 0;
}

void Fill_Black_Pin(const J_PIN* Pair, int16_t* Black_Tbl, int16_t** End) {
  for (int16_t Pin : {Pair->Pin1, Pair->Pin2}) {
    if (Pin <= 0 || Pin > MAX_PIN || Is_Mask_Pin(Pin) || Listed(Black_Tbl, *End, Pin)) continue;
    if (*End - Black_Tbl >= WORK_SIZE - 1) return;
    *(*End)++ = Pin;
    **End = -1;
  }
}

float Get_Open_R(float Judge_R, H_ATTR* Attr, int* Pre_S, int Type) {
  const int Offset = Offset_Of(Type);
  Reset_SW(0);
  R_To_Mode_Range(Judge_R, Attr, 0);
  Set_R_Mode(*Attr);
  Meter.Func.VmeterP = 0;
  Meter.Func.VmeterN = 0;
  ICT_Outp(REG_METER, Meter.Wfunc);
  Set_1SW_Type(SW_I, SW_OS_CLOSE);
  // Pin 1 through the S bus once: the bus starts from a known state.
  Switch(SW_S, SW_CLOSE, 1, Offset);
  Hard_Delay(8000);
  Switch(SW_S, SW_OFF, 1, Offset);
  for (int I = 0; I < MASK_PIN_SIZE && Mask_Pin[I] != -1; ++I)
    if (Mask_Pin[I] > 0) Switch(SW_I, SW_OFF, Mask_Pin[I], Offset);
  Set_SW(SW_S, SW_CLOSE, 0);
  *Pre_S = 0;
  return Judge_R + 37;
}

int Greater_Than(int Type, float Judge_R, H_ATTR Attr, float* Meas_R) {
  if (Type == OS_LEARN || Type == OS_SHOW) {
    for (int K = 0; K < 100; ++K)
      if (!Big_Cap(9, 16, 50)) break;
  }
  SH_SYNC Adc{};
  float R = 0;
  // A pin that charges a capacitance reads low at first: read on while the
  // current still moves and the reading is below the threshold.
  for (int K = 0; K < 500; ++K) {
    const int Moving = Big_Cap(13, 28, 100);
    int Delay = 0;
    R = Rd_R_Value(&Adc, Attr, &Delay);
    if (R >= Judge_R || !Moving) break;
  }
  if (Meas_R) *Meas_R = R;
  return R >= Judge_R ? 1 : 0;
}

void Find_Short_Link(int Type, int16_t* O_Ptr, int16_t* S_Tbl, int16_t* Blacklist, int* Max_Short,
                     float Open_R, float Short_R) {
  if (Blacklist[0] == -1) return;
  const int Offset = Offset_Of(Type);
  const int Readings = Pair_Readings(Type);
  // Section 1 of the error table keeps room for its -1 and that of section 2.
  const int16_t* S_End = Table_End(S_Tbl);
  const int Keep = Within(S_Tbl, Os_Err_Tbl, OS_ERR_TBL_SIZE) ? 2 : 1;
  const int16_t* O_End = O_Ptr ? Table_End(O_Ptr) : nullptr;
  const H_ATTR Attr = Pair_Scan(Open_R, 0, 8000);
  int Pre_S = 0, Pre_I = 0;
  bool Full = false;
  for (int16_t* B = Blacklist; *B != -1 && *Max_Short > 0 && !Full; ++B) {
    if (*B == 0) continue;
    Move(SW_S, SW_CLOSE, *B, &Pre_S, Offset);
    bool Single = true;
    for (int16_t* I = O_Ptr ? Blacklist : B + 1; *I != -1 && *Max_Short > 0; ++I) {
      if (*I == 0 || I == B || *I == *B) continue;
      if (!Room(S_Tbl, S_End, Single ? 3 : 2, Keep)) {
        Full = true;
        break;
      }
      Move(SW_I, SW_CLOSE, *I, &Pre_I, Offset);
      bool Linked = true;
      // The diagnostic makes no reading: a pair counts as a solid short.
      float R = 0;
      for (int K = 0; K < Readings; ++K) {
        SH_SYNC Adc{};
        int Delay = -K;
        R = Rd_R_Value(&Adc, Attr, &Delay);
        if (R >= Open_R) {
          Linked = false;
          break;
        }
      }
      if (!Linked) continue;
      if (Single) {
        *S_Tbl++ = *B;
        --*Max_Short;
        Single = false;
      }
      *S_Tbl++ = *I;
      *Max_Short = std::max(*Max_Short - 1, 0);
      if (R < Short_R) *I = 0;
    }
    if (!Single) {
      *S_Tbl++ = 0;
    } else if (O_Ptr && Room(O_Ptr, O_End, 1, 1)) {
      *O_Ptr++ = *B;
    }
    *B = 0;
  }
  Switch(SW_S, SW_OFF, Pre_S, Offset);
  Switch(SW_I, SW_OFF, Pre_I, Offset);
  if (O_Ptr) *O_Ptr = -1;
  *S_Tbl = -1;
}

void Learn_Os(int Type, int16_t* S_Tbl, int* Max_Short) {
  const int Offset = Offset_Of(Type);
  const bool Learning = Type == OS_LEARN;
  Meas_Spst_All_On(3);
  All_On_Flag = 1;
  Dischg_Off();
  int Last = Setup.Brd.Points * (Learning ? 1 : std::max<int>(Setup.Brd.Groups, 1));
  Last = std::min(Last, MAX_PIN - (Learning ? Offset : 0));
  H_ATTR Attr{};
  int Pre_S = 0;
  const float Open_R = Get_Open_R(Setup.Brd.Judge_R, &Attr, &Pre_S, Type);
  const float Link_R = Setup.Brd.Judge_R;
  const float Solid_R =
      Learning ? static_cast<float>(std::max(Setup.Brd.Judge_R / 2, 3 * Setup.Brd.Short_R / 2)) : Link_R;

  int16_t Black[WORK_SIZE];
  int16_t* B_End = Black;
  *B_End = -1;
  int16_t* O = nullptr;
  const int16_t* O_End = O_Table + O_TABLE_SIZE;
  if (Learning) {
    O = O_Table;
    for (int I = 0; I < JUMP_TABLE_SIZE && Jump_Table[I].Pin1 != -1; ++I) Fill_Black_Pin(&Jump_Table[I], Black, &B_End);
    Cofm_Learn = 0;
  }
  for (int P = 1; P <= Last; ++P) {
    if (Learning && (Jump_Pin(P, 0) || Is_Mask_Pin(P))) continue;
    Switch(SW_S, SW_OS_CLOSE, P, Offset);
    Switch(SW_I, SW_OFF, P, Offset);
    Switch(SW_S, SW_OFF, Pre_S, Offset);
    Pre_S = P;
    Hard_Delay(80000);
    float R = 0;
    if (Greater_Than(Type, Open_R, Attr, &R)) {
      if (O && O + 1 < O_End) *O++ = static_cast<int16_t>(P);
    } else if (B_End - Black < WORK_SIZE - 1) {
      *B_End++ = static_cast<int16_t>(P);
    }
    Switch(SW_I, SW_OS_CLOSE, P, Offset);
  }
  if (O) *O = -1;
  S_Tbl[0] = -1;
  *B_End = -1;
  if (B_End - Black >= 2) Find_Short_Link(Type, O, S_Tbl, Black, Max_Short, Link_R, Solid_R);
  Reset_SW(0x2000);
  Dischg_On();
  Meas_Spst_All_Off(3);
  All_On_Flag = 0;
}

void Open_Find_Short(const int16_t* O_Tbl, const int16_t* S_Tbl, int16_t* Err_Tbl, int* Max_Err) {
  Err_Tbl[0] = -1;
  if (O_Tbl[0] == -1 && S_Tbl[0] == -1) return;
  const int Offset = Base_Pin;
  H_ATTR Attr{};
  int Pre_S = 0;
  const float Open_R = Get_Open_R(Setup.Brd.Short_R, &Attr, &Pre_S, OS_SHOW);
  int16_t Work[WORK_SIZE];
  int16_t* W_End = Work;
  auto Suspect = [&](int Pin) {
    if (!Listed(Work, W_End, Pin) && W_End - Work < WORK_SIZE - 1) *W_End++ = static_cast<int16_t>(Pin);
  };
  float R = 0;
  for (const int16_t* O = O_Tbl; *O != -1 && O < O_Tbl + O_TABLE_SIZE; ++O) {
    if (*O == 0 || Is_Mask_Pin(*O)) continue;
    Switch(SW_S, SW_OS_CLOSE, *O, Offset);
    if (Pre_S != *O) Switch(SW_S, SW_OFF, Pre_S, Offset);
    Pre_S = *O;
    Switch(SW_I, SW_OFF, *O, Offset);
    if (!Greater_Than(OS_SHOW, Open_R, Attr, &R)) Suspect(*O);
    Switch(SW_I, SW_OS_CLOSE, *O, Offset);
  }
  // A learnt group stands for its net: off the I bus as a whole, one pin of
  // it tells whether the net touches the rest of the board.
  for (const int16_t* G = S_Tbl; *G != -1 && G < S_Tbl + S_TABLE_SIZE;) {
    const int16_t* G_End = G;
    while (*G_End != 0 && *G_End != -1) ++G_End;
    for (const int16_t* P = G; P != G_End; ++P) Switch(SW_I, SW_OFF, *P, Offset);
    for (const int16_t* P = G; P != G_End; ++P) {
      if (Is_Mask_Pin(*P)) continue;
      Switch(SW_S, SW_OS_CLOSE, *P, Offset);
      if (Pre_S != *P) Switch(SW_S, SW_OFF, Pre_S, Offset);
      Pre_S = *P;
      if (!Greater_Than(OS_SHOW, Open_R, Attr, &R)) {
        Suspect(*P);
        break;
      }
    }
    for (const int16_t* P = G; P != G_End; ++P)
      if (!Is_Mask_Pin(*P)) Switch(SW_I, SW_OS_CLOSE, *P, Offset);
    G = *G_End == 0 ? G_End + 1 : G_End;
  }
  *W_End = -1;
  if (W_End - Work >= 2)
    Find_Short_Link(OS_TEST, nullptr, Err_Tbl, Work, Max_Err, Setup.Brd.Short_R, Setup.Brd.Short_R);
  Reset_SW(0x2000);
  Dischg_On();
  Hard_Delay(40000);
}

void Short_Find_Open(const int16_t* S_Tbl, int16_t* Open_Tbl, int Max_Err, float Hi_R) {
  if (!S_Tbl || S_Tbl[0] == -1 || Max_Err <= 0) return;
  const int Offset = Base_Pin;
  const int16_t* End = Table_End(Open_Tbl);
  Dischg_Off();
  const H_ATTR Attr = Pair_Scan(Hi_R, 0x2000, 4000);
  int Pre_S = 0, Pre_I = 0;
  int16_t* Out = Open_Tbl;
  bool Full = false;
  // Pin P still reaches one of the pins of the result group Head..Out.
  auto Reaches = [&](int P, const int16_t* Head) {
    Move(SW_I, SW_CLOSE, P, &Pre_I, Offset);
    for (const int16_t* Q = Head; Q != Out; ++Q) {
      Move(SW_S, SW_CLOSE, *Q, &Pre_S, Offset);
      for (int K = 0; K < 3; ++K) {
        SH_SYNC Adc{};
        int Delay = -K;
        if (Rd_R_Value(&Adc, Attr, &Delay) <= Hi_R) return true;
      }
    }
    return false;
  };
  // An earlier result group starts with P and holds Ref: that loss is listed.
  auto Listed_Before = [&](int P, int Ref, const int16_t* Head) {
    for (const int16_t* G = Open_Tbl; G != Head;) {
      const int16_t* G_End = G;
      while (*G_End != 0) ++G_End;
      if (*G == P && Listed(G, G_End, Ref)) return true;
      G = G_End + 1;
    }
    return false;
  };
  for (const int16_t* G = S_Tbl; *G != -1 && Max_Err > 0 && !Full && Fixture_Closed();) {
    const int16_t* G_End = G;
    while (*G_End != 0 && *G_End != -1) ++G_End;
    const int16_t* Ref = G;
    while (Ref != G_End && Is_Mask_Pin(*Ref)) ++Ref;
    if (Ref != G_End) {
      int16_t* Head = Out;
      *Out++ = *Ref;
      for (const int16_t* P = Ref + 1; P != G_End && Max_Err > 0; ++P) {
        if (Is_Mask_Pin(*P) || Reaches(*P, Head)) continue;
        if (Jump_Pin(*P, *Ref) || Listed_Before(*P, *Ref, Head)) continue;
        // The pin, the group's 0 and the table's -1.
        if (!Room(Out, End, 3, 0)) {
          Full = true;
          break;
        }
        *Out++ = *P;
        --Max_Err;
      }
      if (Out - Head >= 2) *Out++ = 0;
      else Out = Head;
    }
    G = *G_End == 0 ? G_End + 1 : G_End;
  }
  *Out = -1;
  Switch(SW_S, SW_OFF, Pre_S, Offset);
  Switch(SW_I, SW_OFF, Pre_I, Offset);
  Fail.Abort = Fixture_Closed() ? 0 : 1;
  Reset_SW(0x2000);
  Dischg_On();
}

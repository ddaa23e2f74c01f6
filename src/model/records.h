// The records of a test program and of the system configuration, packed
// exactly as they lie in .ICT files and ICT.CNF (little-endian, no gaps).
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Status word of a step. Bit 0 is the least significant.
struct S_STATUS {
  // The widths add up to 16 bits, and the order of declaration places the fields, so moving one
  // changes how stored files are read.
  uint16_t Mask : 1;  // step masked
  uint16_t Err : 2;   // 0 pass, 1 high, 2 low, 3 diode fault
  uint16_t Flag : 2;  // " VNP" (PHO: "CENP")
  uint16_t Loc : 6;   // location code 1-40, 0 none
  uint16_t Mode : 5;  // component type 0-26, 27 blank
};

// Hardware attributes of a step (meaning in the measuring code).
struct H_ATTR {
  // Within one frequency, a higher Scale goes with a larger resistance or inductance but a smaller
  // capacitance.
  int8_t Scale;
  int8_t Freq;
  int8_t Amp;
  // Signed, so a mode with bit 7 set reads as negative; go through uint8_t before comparing it
  // with a number.
  int8_t Mode;  // bit 0 Src_V_I, 1 Ac_Dc, 2 M_Sync, 3 Bi_Src, 4 R_Value, 5 L_Value, 6 C_Value, 7 Par_Ser
};

struct TR {
  int8_t V_be, V_bc, V_ce, V_ib;
};
struct ZEN {
  uint16_t V_fr, V_zen;
};
struct FET {
  uint8_t V_gs, V_ds;
  int16_t R_on;
};

union VALUE {
  float Val;
  TR Tr;
  ZEN Zen;
  FET Fet;
};

struct SD_HISTOGRAM {
  uint16_t Vlow, L1, L2, Vl5, Vl4, Vl3, Vl2, Vl1, Vh1, Vh2, Vh3, Vh4, Vh5, H1, H2, Vover;
};

union S_HISTOGRAM {
  // The same 32 bytes by index: Value[0] is Vlow, Value[7] Vl1, Value[8] Vh1 and Value[15] Vover.
  uint16_t Value[16];
  SD_HISTOGRAM Bin;
};

// One test step (101 bytes).
struct S_DATA {
  char Part_No[9];
  // Starts at the odd offset 9, so later multi-byte members are unaligned; access them through the
  // struct or with memcpy, not through ordinary pointers.
  S_STATUS Sts;
  H_ATTR Attr;
  int16_t Delay;
  // Percent of the standard; 0 turns the low limit off in Check_Out_Tol.
  uint8_t Tol_Low;
  uint8_t Tol_Hi;
  int16_t Pin1;
  int16_t Pin2;
  VALUE Act;
  VALUE Std;
  VALUE Mea;
  int16_t Guard[10];
  uint16_t Hi_Err;
  uint16_t Low_Err;
  uint8_t Rep;
  // At most 255, within the 256 samples Reduce_Samples can hold; 0 and 1 both mean one reading
  // there.
  uint8_t Avg;
  // In farads: Read_Step divides the picofarads of old records by 1E12, so 33 becomes 3.3e-11.
  float Stray_Val;
  S_HISTOGRAM Histogram;
  // The day counters come last, so the older 97-byte record is an exact prefix and Read_Step can
  // copy it over the start of a step.
  uint16_t Today_Hi_Err;
  uint16_t Today_Lo_Err;
};

// Step record of versions 3.00-3.10 (97 bytes): S_DATA without the day counters.
struct S_DATA_V310 {
  char Part_No[9];
  S_STATUS Sts;
  H_ATTR Attr;
  int16_t Delay;
  uint8_t Tol_Low;
  uint8_t Tol_Hi;
  int16_t Pin1;
  int16_t Pin2;
  VALUE Act;
  VALUE Std;
  VALUE Mea;
  int16_t Guard[10];
  uint16_t Hi_Err;
  uint16_t Low_Err;
  uint8_t Rep;
  uint8_t Avg;
  float Stray_Val;
  S_HISTOGRAM Histogram;
};

// Step record of versions "6814" and 2.11 (63 bytes): stray value in picofarads.
struct S_DATA_V211 {
  char Part_No[9];
  S_STATUS Sts;
  H_ATTR Attr;
  int16_t Delay;
  uint8_t Tol_Low;
  uint8_t Tol_Hi;
  int16_t Pin1;
  int16_t Pin2;
  VALUE Act;
  VALUE Std;
  VALUE Mea;
  int16_t Guard[10];
  uint16_t Hi_Err;
  uint16_t Low_Err;
  uint8_t Rep;
  uint8_t Avg;
  // Sits at offset 61 like the float of S_DATA but is two bytes wide, so a copied record has no
  // valid float there until Read_Step converts it.
  int16_t Stray_Val;
};

// Board record (44 bytes).
struct BRD {
  char Name[17];
  uint16_t Steps;
  int16_t Type;
  int16_t Loc_No;
  int16_t Dir_Group;
  int16_t Groups;
  // Points per group: Fits_Capacities limits Groups * Points to 1024, so 4 groups may have 256
  // each.
  int16_t Points;
  int16_t Jumper;
  int16_t Judge_R;
  int16_t Short_R;
  int16_t Open_R;
  // Day of the month only; when it differs from today, Load_Program resets the day's counters.
  int16_t Date;
  char Password[5];
};

// Board record of versions up to 3.01 (35 bytes).
struct BRD_V301 {
  char Name[17];
  uint16_t Steps;
  int16_t Type;
  // Follows Type directly, while BRD has Loc_No and Dir_Group in between, so Read_Board copies
  // field by field.
  int16_t Groups;
  int16_t Points;
  int16_t Jumper;
  int16_t Judge_R;
  int16_t Short_R;
  int16_t Open_R;
  int16_t Date;
};

// Six counters (12 bytes).
struct STATIS {
  uint16_t Os_Test;
  uint16_t Os_Fail;
  uint16_t Cmp_Test;
  uint16_t Cmp_Fail;
  uint16_t Test;
  uint16_t Fail;
};

// System configuration, the content of ICT.CNF (165 bytes).
struct SYS {
  char Filename[51];
  int16_t Press;
  int16_t Show;
  int16_t Prt;
  int16_t Sound;
  int16_t Retry;
  int16_t Os_Break;
  int16_t Feed_No;
  int16_t Err_Limit;
  int16_t Delay;
  // Minutes between backups; 0 switches them off in Check_Backup.
  int16_t Backup;
  int16_t Freq;
  int16_t Loc_Type;
  char Font[50];
  int16_t Auto_Scale;
  int16_t Slot;
  int16_t Tol_Low[9];
  int16_t Tol_Hi[9];
};

struct SETUP {
  BRD Brd;
  SYS Sys;
};

struct J_PIN {
  // A -1 here ends Jump_Table when it is loaded or saved.
  int16_t Pin1;
  int16_t Pin2;
};

// Fail flags of a test run or a group.
struct ERR_TYPE {
  uint16_t Os : 1;
  uint16_t Cmp : 1;
  uint16_t Abort : 1;
  uint16_t No_Use : 13;
};

#pragma pack(pop)

// Guard link node (in memory only).
struct POINT {
  int16_t Pin;
  int16_t Step;
  // Free_G_List deletes the nodes that hang here, so they must come from new, while the head
  // itself lies in G_List.
  POINT* Next;
};

// These checks stop the build when a changed field would shift the stored layout.
static_assert(sizeof(S_STATUS) == 2);
static_assert(sizeof(H_ATTR) == 4);
static_assert(sizeof(VALUE) == 4);
static_assert(sizeof(S_HISTOGRAM) == 32);
static_assert(sizeof(ERR_TYPE) == 2);

static_assert(sizeof(S_DATA) == 101);
static_assert(offsetof(S_DATA, Part_No) == 0);
static_assert(offsetof(S_DATA, Sts) == 9);
static_assert(offsetof(S_DATA, Attr) == 11);
static_assert(offsetof(S_DATA, Delay) == 15);
static_assert(offsetof(S_DATA, Tol_Low) == 17);
static_assert(offsetof(S_DATA, Tol_Hi) == 18);
static_assert(offsetof(S_DATA, Pin1) == 19);
static_assert(offsetof(S_DATA, Pin2) == 21);
static_assert(offsetof(S_DATA, Act) == 23);
static_assert(offsetof(S_DATA, Std) == 27);
static_assert(offsetof(S_DATA, Mea) == 31);
static_assert(offsetof(S_DATA, Guard) == 35);
static_assert(offsetof(S_DATA, Hi_Err) == 55);
static_assert(offsetof(S_DATA, Low_Err) == 57);
static_assert(offsetof(S_DATA, Rep) == 59);
static_assert(offsetof(S_DATA, Avg) == 60);
static_assert(offsetof(S_DATA, Stray_Val) == 61);
static_assert(offsetof(S_DATA, Histogram) == 65);
static_assert(offsetof(S_DATA, Today_Hi_Err) == 97);
static_assert(offsetof(S_DATA, Today_Lo_Err) == 99);

static_assert(sizeof(S_DATA_V310) == 97);
static_assert(offsetof(S_DATA_V310, Histogram) == 65);
static_assert(sizeof(S_DATA_V211) == 63);
static_assert(offsetof(S_DATA_V211, Avg) == 60);
static_assert(offsetof(S_DATA_V211, Stray_Val) == 61);

static_assert(sizeof(BRD) == 44);
static_assert(offsetof(BRD, Name) == 0);
static_assert(offsetof(BRD, Steps) == 17);
static_assert(offsetof(BRD, Type) == 19);
static_assert(offsetof(BRD, Loc_No) == 21);
static_assert(offsetof(BRD, Dir_Group) == 23);
static_assert(offsetof(BRD, Groups) == 25);
static_assert(offsetof(BRD, Points) == 27);
static_assert(offsetof(BRD, Jumper) == 29);
static_assert(offsetof(BRD, Judge_R) == 31);
static_assert(offsetof(BRD, Short_R) == 33);
static_assert(offsetof(BRD, Open_R) == 35);
static_assert(offsetof(BRD, Date) == 37);
static_assert(offsetof(BRD, Password) == 39);

static_assert(sizeof(BRD_V301) == 35);
static_assert(offsetof(BRD_V301, Steps) == 17);
static_assert(offsetof(BRD_V301, Type) == 19);
static_assert(offsetof(BRD_V301, Groups) == 21);
static_assert(offsetof(BRD_V301, Points) == 23);
static_assert(offsetof(BRD_V301, Jumper) == 25);
static_assert(offsetof(BRD_V301, Judge_R) == 27);
static_assert(offsetof(BRD_V301, Short_R) == 29);
static_assert(offsetof(BRD_V301, Open_R) == 31);
static_assert(offsetof(BRD_V301, Date) == 33);

static_assert(sizeof(STATIS) == 12);
static_assert(offsetof(STATIS, Fail) == 10);

static_assert(sizeof(SYS) == 165);
static_assert(offsetof(SYS, Filename) == 0);
static_assert(offsetof(SYS, Press) == 51);
static_assert(offsetof(SYS, Show) == 53);
static_assert(offsetof(SYS, Prt) == 55);
static_assert(offsetof(SYS, Sound) == 57);
static_assert(offsetof(SYS, Retry) == 59);
static_assert(offsetof(SYS, Os_Break) == 61);
static_assert(offsetof(SYS, Feed_No) == 63);
static_assert(offsetof(SYS, Err_Limit) == 65);
static_assert(offsetof(SYS, Delay) == 67);
static_assert(offsetof(SYS, Backup) == 69);
static_assert(offsetof(SYS, Freq) == 71);
static_assert(offsetof(SYS, Loc_Type) == 73);
static_assert(offsetof(SYS, Font) == 75);
static_assert(offsetof(SYS, Auto_Scale) == 125);
static_assert(offsetof(SYS, Slot) == 127);
static_assert(offsetof(SYS, Tol_Low) == 129);
static_assert(offsetof(SYS, Tol_Hi) == 147);

static_assert(sizeof(SETUP) == 44 + 165);
static_assert(sizeof(J_PIN) == 4);
static_assert(offsetof(POINT, Pin) == 0 && offsetof(POINT, Step) == 2);

/*
 * Reads one field of the current step. Input_Step_Data picks the reader by Idx; the reader shows
 * the stored value at Col() and Row(), takes the edit, checks and converts it, stores it and
 * returns the key that ended the input. Several readers loop on a refused entry, starting again
 * from the stored value. The value fields share Value_At, which gets its number from Typed_Value.
 * A new name, type or value can also rerun Std_To_Mode_Range, so the order of storing and
 * recalculating matters.
 */
#include "edit/step_fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "edit/edit_tools.h"
#include "edit/step_editor.h"
#include "edit/value_entry.h"
#include "hw/fixture.h"
#include "hw/ict_bus.h"
#include "hw/switch_matrix.h"
#include "meas/meas_switch.h"
#include "meas/measure.h"
#include "model/program.h"
#include "model/ranges.h"
#include "model/step_file.h"
#include "model/sys_config.h"
#include "platform/kbd_buffer.h"
#include "report/value_text.h"
#include "testrun/alarm.h"
#include "testrun/judge.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/speaker.h"
#include "ui/text_source.h"
#include "ui/video.h"
#include "ui/window.h"

// Each name fills four characters, so offset / 4 is the type code: HFE at offset 92 gives 23.
// Inserting a name would shift the codes of those after it.
const char* const Mode_Str =
    "R   L   C   D   ZEN TR  FET IC  J   R/C C/R R/L L/R C/L L/C R+C C+R R+L L+R C+L L+C PHO RLY HFE DR  DCH HV  ";
const char* const Err_Sts = " +-*";

using namespace edit;

namespace {

// A letter's position is its type code, Z giving 4 and Q 5, except P at 9, which Part_Type turns
// into 21.
const char* const Type_Letters = "RLCDZQFUJP";
// Extra keys that end the measured-value field.
const int Add_Exit_Key[] = {K_LEFT, K_RIGHT, 21, 14, 'M', 'm', 0};

int Col() { return Idx_Col[Idx]; }
int Row() { return Offset + 4; }

void Upper_Ascii(char* S) {
  for (; *S; ++S)
    if (*S >= 'a' && *S <= 'z') *S = static_cast<char>(*S - 'a' + 'A');
}

void Trim(char* S) {
  int N = static_cast<int>(std::strlen(S));
  while (N > 0 && S[N - 1] == ' ') S[--N] = 0;
}

// The four bytes of the two values are the same.
bool Same_Float(float A, float B) { return std::memcmp(&A, &B, sizeof A) == 0; }

// The value text editor at (C, R): Len characters, repeated until the value
// is below 1e11. The initial text is the value's, or Zero_Text when it is not above 0.
int Value_At(float* Val, int Type, int C, int R, int Len, const char* Zero_Text) {
  for (;;) {
    char Init[16] = "";
    if (*Val > 0) Real_To_Str(*Val, Type, Init);
    else std::snprintf(Init, sizeof Init, "%s", Zero_Text);
    Trim(Init);
    char Buf[16];
    // Init keeps the text as shown; comparing it with the edited Buf tells a value passed through
    // from a typed one.
    std::snprintf(Buf, sizeof Buf, "%s", Init);
    int Ch = Input_Str(C, R, Buf, Len, 0);
    double V = Typed_Value(Buf, Type, std::strcmp(Buf, Init) == 0);
    // On a refusal *Val still holds the old value, so the next round shows it again.
    if (V >= 0 && static_cast<float>(V) < 1.0E11f) {
      *Val = static_cast<float>(V);
      return Ch;
    }
  }
}

// The position of the letter in Keys is the stored number: N in " VNP" gives 2. An accepted letter
// is stored and drawn at once and the loop reads on; a key that leaves V at -1 ends the field.
int Flag_Char_Field(S_STATUS* Sts, bool Mask) {
  for (;;) {
    const char* Keys = Mask ? " M" : (Sts->Mode == 21 ? "CENP" : " VNP");
    int V = -1;
    int K = Get_Edit_Char(Col(), Row(), &V, Keys);
    if (V < 0) return K;
    int Old = Mask ? Sts->Mask : Sts->Flag;
    if (V != Old) {
      if (Mask) Sts->Mask = static_cast<uint16_t>(V);
      else Sts->Flag = static_cast<uint16_t>(V);
      File_Be_Saved = 0;
    }
    Prt_Char(Keys[V], Col(), Row(), W_CHAR_ONLY, -1);
  }
}

// The small window over columns 57-77 of the current step's row.
WIN Small_Window(int Offs) { return WIN{57, Offs + 4, 77, Offs + 4, 0x74, 0, 255, 255, nullptr}; }

}  // namespace

double Typed_Value(const char* Text, int Mode, bool As_Shown) {
  char U[32];
  std::snprintf(U, sizeof U, "%s", Text);
  Upper_Ascii(U);
  // The first prefix letter as it was shown: a lower-case m is milli for every type.
  if (As_Shown) {
    // Upper case has made m and M alike, so Text is looked up at the same position. A resistor
    // shown as 4.7m would otherwise be read as 4.7 mega; type 1 is no resistance type and gives
    // 0.0047.
    const char* P = std::strpbrk(U, "PNUM KMG");
    if (P && Text[P - U] == 'm') return Text_To_Value(U, 1);
  }
  return Text_To_Value(U, Mode);
}

int Part_Type(const char* Part_No) {
  // The empty name has to be caught first, as strchr would find the terminating zero of
  // Type_Letters and yield position 10.
  if (!Part_No[0]) return -1;
  const char* P = std::strchr(Type_Letters, Part_No[0]);
  if (!P) return 0;
  int I = static_cast<int>(P - Type_Letters);
  return I == 9 ? 21 : I;
}

int Loc_Code(const char* Text) {
  if (!Text[0] || std::strcmp(Text, "  ") == 0) return 0;
  // The limits may run either way, A to H or H to A, so the test accepts both orders.
  auto Within = [](int C, int A, int B) { return A <= B ? C >= A && C <= B : C >= B && C <= A; };
  int R = static_cast<unsigned char>(Text[0]), C = static_cast<unsigned char>(Text[1]);
  if (!Within(R, Loc_Lmt[0], Loc_Lmt[1]) || !Within(C, Loc_Lmt[2], Loc_Lmt[3])) return -1;
  // Codes start at 1 because 0 means no location. With first limits A and 1, the text B3 gives 2 +
  // 8 * 1 + 1 = 11.
  int Code = std::abs(C - Loc_Lmt[2]) + 8 * std::abs(R - Loc_Lmt[0]) + 1;
  return Check_Loc_Err(Code) ? -1 : Code;
}

int Is_Test_Mode(const char* Str, int* Mode) {
  if (!Str[0]) return 0;
  // The earliest match wins: C is found at offset 8 and gives 2, although later names contain a C
  // too.
  const char* P = std::strstr(Mode_Str, Str);
  if (!P) return 0;
  *Mode = static_cast<int>(P - Mode_Str) / 4;
  return 1;
}

int Input_Step_Data(S_DATA* Cur, int Pre_Ch) {
  Check_Backup();
  int Saved = -1;
  // Alt-G borrows field 14 from wherever the cursor is. Idx itself must change because Col() and
  // the comment number follow it; it is put back before the return.
  if (Pre_Ch == K_ALT_G) {
    Saved = Idx;
    Idx = 14;
  }
  Comment(Cmt_Text(38 + Idx));
  int Ch = 0;
  switch (Idx) {
    case 0: Ch = Input_Part_No(Cur); break;
    case 1: {
      VALUE Old = Cur->Act;
      Ch = Input_Comp_Val(&Cur->Act, Cur->Sts.Mode);
      int M = Cur->Sts.Mode;
      // An edited actual value also becomes the standard value, except for types 21 to 24, which
      // keep the two apart.
      if (!(M >= 21 && M <= 24) && std::memcmp(&Old, &Cur->Act, sizeof Old) != 0) {
        Cur->Std = Cur->Act;
        Std_To_Mode_Range(Cur);
        File_Be_Saved = 0;
      }
      break;
    }
    case 2: {
      int Old = Cur->Sts.Loc;
      Ch = Input_Loc(&Cur->Sts);
      if (Cur->Sts.Loc != Old) File_Be_Saved = 0;
      break;
    }
    case 3: Ch = Input_Point(&Cur->Pin1); break;
    case 4: Ch = Input_Point(&Cur->Pin2); break;
    case 5: {
      int Old = Cur->Sts.Mode;
      Ch = Input_Tmode(&Cur->Sts);
      if (Cur->Sts.Mode != Old) {
        Std_To_Mode_Range(Cur);
        File_Be_Saved = 0;
      }
      break;
    }
    case 6: {
      VALUE Old = Cur->Std;
      Ch = Input_Comp_Val(&Cur->Std, Cur->Sts.Mode);
      if (std::memcmp(&Old, &Cur->Std, sizeof Old) != 0) {
        Std_To_Mode_Range(Cur);
        File_Be_Saved = 0;
      }
      break;
    }
    case 7: Ch = Get_Mea_Val(Cur); break;
    case 8: {
      int16_t Old = Cur->Delay;
      Ch = Input_Delay(&Cur->Delay);
      if (Cur->Delay != Old) File_Be_Saved = 0;
      break;
    }
    case 9:
    case 10: {
      uint8_t* T = Idx == 9 ? &Cur->Tol_Hi : &Cur->Tol_Low;
      uint8_t Old = *T;
      Ch = Input_Tolerance(T, Idx == 9 ? 200 : 99);
      if (*T != Old) File_Be_Saved = 0;
      break;
    }
    case 11: Ch = Input_Mask(&Cur->Sts); break;
    case 12: Ch = Input_Test_Flag(&Cur->Sts); break;
    case 13: Ch = Input_Scale(Cur); break;
    default: Ch = Input_Guard(Cur, Saved >= 0 ? 1 : 0); break;
  }
  Video_Cursor(CUR_HIDE);
  if (Saved >= 0) Idx = Saved;
  return Ch;
}

int Input_Part_No(S_DATA* Cur) {
  // Part_No has no terminator when all eight bytes are used, so the copy needs a ninth.
  char Buf[9];
  std::memcpy(Buf, Cur->Part_No, 8);
  Buf[8] = 0;
  int Ch = Input_Str(Col(), Row(), Buf, 8, 0);
  Upper_Ascii(Buf);
  const bool Untyped = Cur->Sts.Mode == BLANK_STEP;
  // Passing through an unchanged name keeps type and tolerances. A blank step that already has a
  // name goes on, to get its type from the first letter.
  if (std::strncmp(Buf, Cur->Part_No, 8) == 0 && !(Untyped && Buf[0])) return Ch;
  std::memset(Cur->Part_No, 0, sizeof Cur->Part_No);
  std::memcpy(Cur->Part_No, Buf, std::strlen(Buf));
  File_Be_Saved = 0;
  int Type = Part_Type(Buf);
  if (Type < 0) return Ch;
  // Type 21 borrows the tolerance entries of type 5.
  const int Tol = Type == 21 ? 5 : Type;
  // Quick mode derives type and tolerances from every changed name, Debug mode just for a blank
  // step. Renaming R5 to C5 in Quick mode gives type 2 and the tolerances of entry 2; in Debug
  // mode the step stays as it was.
  if (Scr_Mode == 0 || Untyped) {
    Cur->Sts.Mode = static_cast<uint16_t>(Type);
    if (Scr_Mode == 0 && Type == 8) Cur->Std.Val = Cur->Act.Val = static_cast<float>(Setup.Brd.Jumper);
    Cur->Tol_Low = static_cast<uint8_t>(Setup.Sys.Tol_Low[Tol]);
    Cur->Tol_Hi = static_cast<uint8_t>(Setup.Sys.Tol_Hi[Tol]);
    Std_To_Mode_Range(Cur);
  }
  return Ch;
}

int Input_Comp_Val(VALUE* Val, int Type) {
  if (Type == 4 || Type == 26) return Inp_ZEN_Val(&Val->Zen);
  if (Type == 5) return Inp_TR_Val(&Val->Tr);
  return Inp_Normal_Val(&Val->Val, Type);
}

int Inp_Normal_Val(float* Val, int Type) { return Value_At(Val, Type, Col(), Row(), 7, ""); }

int Inp_Stray_Val_Col_Row(float* Val, int Type, int C, int R) { return Value_At(Val, Type, C, R, 7, "0"); }

int Inp_ZEN_Val(ZEN* Zen) {
  for (;;) {
    float Old = static_cast<float>(Zen->V_zen / 100.0);
    float V = Old;
    int Ch = Value_At(&V, 4, Col(), Row(), 7, "");
    // Returning before the store keeps V_fr, which a new voltage resets to 700.
    if (Same_Float(V, Old)) return Ch;
    if (V * 100.0 + 0.5 >= 65536.0) continue;  // does not fit V_zen: the field starts again
    Zen->V_fr = 700;
    // V_zen holds rounded hundredths: 5.1 becomes 510.5, cut to 510. The largest entry that fits
    // is 655.35.
    Zen->V_zen = static_cast<uint16_t>(V * 100.0 + 0.5);
    return Ch;
  }
}

int Inp_TR_Val(TR* Tr) {
  for (;;) {
    float Old = static_cast<float>(Tr->V_ce / 100.0);
    float V = Old;
    int Ch = Value_At(&V, 5, Col(), Row(), 7, "");
    if (Same_Float(V, Old)) return Ch;
    // V_ce is a signed byte of hundredths, so the product must stay below 128; 0.2 is stored as
    // 20.
    if (V * 100.0f >= 128.0f) continue;  // does not fit V_ce
    Tr->V_be = Tr->V_bc = 70;
    Tr->V_ce = static_cast<int8_t>(V * 100.0f);
    return Ch;
  }
}

int Input_Loc(S_STATUS* Sts) {
  char Range[8];
  std::snprintf(Range, sizeof Range, "(%c..%c)", Loc_Lmt[0], Loc_Lmt[1]);
  Prt_Str(Range, 4, 24, W_CHAR_ONLY, -1);
  std::snprintf(Range, sizeof Range, "(%c..%c)", Loc_Lmt[2], Loc_Lmt[3]);
  Prt_Str(Range, 18, 24, W_CHAR_ONLY, -1);
  for (;;) {
    char Buf[4] = "";
    if (Sts->Loc) {
      Disp_Location(Buf, Sts->Loc);
      Buf[2] = 0;
      Trim(Buf);
    }
    int Ch = Input_Str(Col(), Row(), Buf, 2, 0);
    Upper_Ascii(Buf);
    int Code = Loc_Code(Buf);
    if (Code < 0) continue;
    Sts->Loc = static_cast<uint16_t>(Code);
    return Ch;
  }
}

// Returns 0 at once when Find_Pin reports no point. Otherwise the points are listed on row 23
// until a key settles it: *Key is K_ENTER with *Pin set, another ending key with *Pin unchanged,
// or 0 after Esc, on which Input_Point goes on waiting.
int Edit_Pin_Find(int16_t* Pin, int* Key) {
  *Key = 0;
  int Tbl[12];
  for (int& T : Tbl) T = -1;
  Find_Pin(0, 10, Tbl, Setup.Brd.Short_R);
  if (Tbl[0] == -1) return 0;
  Repeat_Char(' ', 80, 0x70, 0, 23, -1);
  Comment(Cmt_Text(18));
  int Cand[12];
  bool Found = true;
  int Picked = -1;
  for (;;) {
    // Cand keeps the last search that found something, so the list stays up for choosing after the
    // contact is gone.
    if (Found) {
      std::memcpy(Cand, Tbl, sizeof Cand);
      Beep(1000, 10);
    }
    Locate(0, 23);
    bool End = false;
    for (int I = 0; I < 10; ++I) {
      if (!End && Cand[I] == -1) End = true;
      if (End) {
        Set_Attrib(W_CHAR_ONLY);
        Prt_Str("       ", -1);
      } else {
        Prt_Num("%d.", I + 1, 0x74, -1);
        Prt_Num("%4d ", Cand[I], 0x71, -1);
      }
    }
    int K = Scan_Char();
    int Count = 0;
    while (Count < 10 && Cand[Count] != -1) ++Count;
    // Enter takes the first candidate, a digit the one with that number. With three points listed,
    // 4 is ignored.
    if (K == K_ENTER) Picked = Cand[0];
    else if (K >= '1' && K <= '9' && K - '1' < Count) Picked = Cand[K - '1'];
    if (Picked >= 0) {
      *Pin = static_cast<int16_t>(Picked);
      char Text[16];
      std::snprintf(Text, sizeof Text, "%-4d", Picked);
      Prt_Str(Text, Col(), Row(), W_CHAR_ONLY, -1);
      *Key = K_ENTER;
      break;
    }
    if (K && !(K >= '0' && K <= '9') && Check_Exit_Key(K, nullptr)) {
      *Key = K == K_ESC ? 0 : K;  // Esc closes the list only
      break;
    }
    for (int& T : Tbl) T = -1;
    Find_Pin(0, 10, Tbl, Setup.Brd.Short_R);
    Found = Tbl[0] != -1;
  }
  // The list overwrote the function-key line, so that is drawn again along with the field's
  // comment.
  Editor_Func_Line();
  Comment(Cmt_Text(38 + Idx));
  return 1;
}

int Input_Point(int16_t* Pin) {
  const bool Probe = Exist_IO_Card(0) && Exist_Meas_Card(0);
  for (;;) {
    Locate(Col(), Row());
    Video_Cursor(Ins_Mode ? CUR_BLOCK : CUR_UNDERLINE);
    int No = *Pin;
    int Ch = 0;
    if (Probe) {
      // Searching for a touched point alternates with looking for a key; the first waiting key
      // hands over to typed entry.
      for (;;) {
        if (plat::Kbd_Hit()) {
          Ch = Get_Len_No(Col(), Row(), &No, 4);
          break;
        }
        int Key = 0;
        // A picked point is already stored in *Pin here, so the key can be returned directly.
        if (Edit_Pin_Find(Pin, &Key) && Key) return Key;
        Locate(Col(), Row());
        Video_Cursor(Ins_Mode ? CUR_BLOCK : CUR_UNDERLINE);
      }
    } else {
      Ch = Get_Len_No(Col(), Row(), &No, 4);
    }
    if (No > 1024) continue;
    *Pin = static_cast<int16_t>(No);
    return Ch;
  }
}

int Input_Tmode(S_STATUS* Sts) {
  char Buf[8];
  std::snprintf(Buf, sizeof Buf, "%s", T_Mode[Sts->Mode < 28 ? Sts->Mode : 27]);
  int Ch = Input_Str(Col(), Row(), Buf, 3, 0);
  Upper_Ascii(Buf);
  int Mode = 0;
  if (Is_Test_Mode(Buf, &Mode)) Sts->Mode = static_cast<uint16_t>(Mode);
  return Ch;
}

void Editor_Reading(S_DATA* S) {
  const int Save_Rep = S->Rep;
  // Short delays get more repeats: below 5 at least 2, from 5 to 9 at least 1. Delay 3 with Rep 0
  // is read with 2, with Rep 5 it keeps 5.
  int Rep = S->Delay >= 10 ? 0 : S->Delay >= 5 ? 1 : 2;
  if (Save_Rep > Rep) Rep = Save_Rep;
  S->Rep = static_cast<uint8_t>(Rep);
  if (Setup.Sys.Auto_Scale == 1 && S->Sts.Mode <= 2) {
    // The standard value is cleared on a copy and Mea alone is copied back, so the step's own
    // standard value survives the fresh ranging.
    S_DATA Copy = *S;
    Copy.Std.Val = 0;
    Measure(&Copy, MEAS_CHECK);
    S->Mea = Copy.Mea;
  } else {
    Measure(S, MEAS_CHECK);
  }
  S->Rep = static_cast<uint8_t>(Save_Rep);
}

int Get_Mea_Val(S_DATA* Cur) {
  // Each live reading is judged and shown through Sts.Err, so the earlier result is saved here and
  // put back, in the step and on screen, when the field ends.
  const int Old_Err = Cur->Sts.Err;
  Locate(Col(), Row());
  Video_Cursor(CUR_UNDERLINE);
  auto Ends = [](int K) { return K && Check_Exit_Key(K, Add_Exit_Key) != 0; };
  int Ch = 0;
  if (!Exist_Meas_Card(0)) {
    do Ch = Get_Char();
    while (!Ends(Ch));
  } else {
    for (;;) {
      int K = IO_Flag == 1 ? Check_Fix_2nd(1) : Check_Fix(1);
      // A key from the fixture check skips the reading and is tested like a typed one.
      if (!K) {
        if (!Disc_Flag) {
          Comment(Cmt_Text(38 + Idx));  // the fixture's comment, if it was open, is over
          Discharge_Walk();
        }
        if (Setup.Sys.Slot) User_Relays_For(Cur->Sts.Mode);
        const int M = Cur->Sts.Mode;
        Editor_Reading(Cur);
        char Text[8];
        Disp_Real(Text, &Cur->Mea, M);
        Prt_Str(Text, Col(), Row(), W_CHAR_ONLY, -1);
        Alarm(Check_Tol(Cur) ? 5 : 4);
        Prt_Char(Err_Sts[Cur->Sts.Err], 2, Row(), W_CHAR_ONLY, -1);
        Locate(Col(), Row());
        K = Scan_Char();
      }
      if (Ends(K)) {
        Ch = K;
        break;
      }
    }
  }
  Cur->Sts.Err = static_cast<uint16_t>(Old_Err);
  Prt_Char(Err_Sts[Old_Err], 2, Row(), W_CHAR_ONLY, -1);
  // Key 21 raises the scale and 14 lowers it, within 1 to 8, or 1 to 6 for type 26.
  const int Top = Cur->Sts.Mode == 26 ? 6 : 8;
  if (Ch == 21 && Cur->Attr.Scale < Top) {
    ++Cur->Attr.Scale;
    File_Be_Saved = 0;
  } else if (Ch == 14 && Cur->Attr.Scale > 1) {
    --Cur->Attr.Scale;
    File_Be_Saved = 0;
  } else if (Ch == 'M' || Ch == 'm') {
    Cur->Sts.Mask = !Cur->Sts.Mask;
    File_Be_Saved = 0;
  }
  return Ch;
}

int Input_Delay(int16_t* Delay) {
  for (;;) {
    int No = *Delay;
    int Ch = Get_Len_No(Col(), Row(), &No, 4);
    if (No > 9999) continue;
    *Delay = static_cast<int16_t>(No);
    return Ch;
  }
}

int Input_Tolerance(uint8_t* Tol, int Max) {
  for (;;) {
    int No = *Tol;
    int Ch = Get_Len_No(Col(), Row(), &No, 3);
    if (No < 0 || No > Max) continue;
    *Tol = static_cast<uint8_t>(No);
    return Ch;
  }
}

int Input_Mask(S_STATUS* Sts) { return Flag_Char_Field(Sts, true); }
int Input_Test_Flag(S_STATUS* Sts) { return Flag_Char_Field(Sts, false); }

int Input_Scale(S_DATA* Cur) {
  int Ch;
  for (;;) {
    int No = Cur->Attr.Scale;
    Ch = Get_Len_No(Col(), Row(), &No, 1);
    if (No > 8) continue;
    if (No != 0 && No != Cur->Attr.Scale) {
      Cur->Attr.Scale = static_cast<int8_t>(No);
      File_Be_Saved = 0;
    }
    break;
  }
  // Resistor scales 7 and 8 also set Amp and bit 0 of Attr.Mode. Scale 7 on Attr.Mode 4 gives 5
  // and, as bit 2 is set, Amp 10; scale 8 then returns it to 4 with Amp 30.
  if (Cur->Sts.Mode == 0) {
    if (Cur->Attr.Scale == 8) {
      Cur->Attr.Amp = 30;
      Cur->Attr.Mode = static_cast<int8_t>(Cur->Attr.Mode & ~1);
    } else if (Cur->Attr.Scale == 7) {
      Cur->Attr.Mode = static_cast<int8_t>(Cur->Attr.Mode | 1);
      Cur->Attr.Amp = (Cur->Attr.Mode & 4) ? 10 : 15;
    }
  }
  return Ch;
}

int Input_Guard(S_DATA* Cur, int Auto) {
  if (!Auto) {
    Locate(Col(), Row());
    Video_Cursor(CUR_UNDERLINE);
    int K = Get_Char();
    if (K != K_F1) return K;
  }
  WIN W{16, 2, 61, 21, 0x74, 0, 255, 0, nullptr};
  Make_Window(&W);
  for (int R : {4, 6, 17}) Prt_Len_Mark(1, 44, 16, R, W_CHAR_ONLY, -1);  // 44 between the two ends
  Prt_Str("Part No  Act_Val  Lc  Pin+  Pin-", 18, 3, W_CHAR_ONLY, -1);
  // Two rows of five labels, eight columns apart: G7 lands at 18 + 8 * (6 % 5) = column 26, row
  // 19.
  for (int G = 1; G <= 10; ++G) Prt_Num("G%-d:", G, W_CHAR_ONLY, 18 + 8 * ((G - 1) % 5), G <= 5 ? 18 : 19, -1);
  Get_Guard_Point(Cur, &W);
  Remove_Window(&W);
  return 0;
}

int Input_Rep_Avg(S_DATA* Cur, int Offs) {
  WIN W = Small_Window(Offs);
  Make_Window(&W);
  const int R = Offs + 4;
  Prt_Str("REP : ", 58, R, 0x74, -1);
  Prt_Num("%-3d", Cur->Rep, 0x74, 64, R, -1);
  Prt_Str("AVG : ", 68, R, 0x74, -1);
  Prt_Num("%-3d", Cur->Avg, 0x74, 74, R, -1);
  int No = Cur->Rep;
  int Ch = Get_Len_No(64, R, &No, 3);
  // A number above 255 does not fit the byte and is dropped without asking again. Esc skips AVG,
  // but a new REP is stored by then.
  if (No < 256 && No != Cur->Rep) {
    Cur->Rep = static_cast<uint8_t>(No);
    File_Be_Saved = 0;
  }
  if (Ch != K_ESC) {
    No = Cur->Avg;
    Ch = Get_Len_No(74, R, &No, 3);
    if (No < 256 && No != Cur->Avg) {
      Cur->Avg = static_cast<uint8_t>(No);
      File_Be_Saved = 0;
    }
  }
  Remove_Window(&W);
  return Ch;
}

int Input_Offset(S_DATA* Cur, int Offs) {
  WIN W = Small_Window(Offs);
  Make_Window(&W);
  const int R = Offs + 4;
  Prt_Str("Stray : ", 58, R, 0x74, -1);
  float Old = Cur->Stray_Val;
  int Ch = Inp_Stray_Val_Col_Row(&Cur->Stray_Val, Cur->Sts.Mode, 66, R);
  if (!Same_Float(Old, Cur->Stray_Val)) File_Be_Saved = 0;
  Remove_Window(&W);
  return Ch;
}

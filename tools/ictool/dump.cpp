#include "ictool/dump.h"

#include <cstring>

#include "model/program.h"

std::string Text_Field(const char* P, std::size_t Size) { return std::string(P, strnlen(P, Size)); }

std::string Type_Name(int Type) { return Type >= 0 && Type < 28 ? T_Mode[Type] : ""; }

void Write_Attr(Json_Writer& J, const H_ATTR& A) {
  J.Key("scale"); J.Num(A.Scale);
  J.Key("freq"); J.Num(A.Freq);
  J.Key("amp"); J.Num(A.Amp);
  J.Key("mode"); J.Num(static_cast<uint8_t>(A.Mode));
}

namespace {

void Write_Stats(Json_Writer& J, const STATIS& S) {
  J.Begin_Object();
  J.Key("os_test"); J.Num(S.Os_Test);
  J.Key("os_fail"); J.Num(S.Os_Fail);
  J.Key("cmp_test"); J.Num(S.Cmp_Test);
  J.Key("cmp_fail"); J.Num(S.Cmp_Fail);
  J.Key("test"); J.Num(S.Test);
  J.Key("fail"); J.Num(S.Fail);
  J.End_Object();
}

void Write_Board(Json_Writer& J, const BRD& B) {
  J.Begin_Object();
  J.Key("name"); J.Str(Text_Field(B.Name, sizeof B.Name));
  J.Key("steps"); J.Num(B.Steps);
  J.Key("type"); J.Num(B.Type);
  J.Key("loc_no"); J.Num(B.Loc_No);
  J.Key("dir_group"); J.Num(B.Dir_Group);
  J.Key("groups"); J.Num(B.Groups);
  J.Key("points"); J.Num(B.Points);
  J.Key("jumper"); J.Num(B.Jumper);
  J.Key("judge_r"); J.Num(B.Judge_R);
  J.Key("short_r"); J.Num(B.Short_R);
  J.Key("open_r"); J.Num(B.Open_R);
  J.Key("date"); J.Num(B.Date);
  J.Key("password"); J.Str(Text_Field(B.Password, sizeof B.Password));
  J.Key("raw"); J.Hex(&B, sizeof B);
  J.End_Object();
}

// A -1 ended list of nets, each net ended by 0.
void Write_Nets(Json_Writer& J, const int16_t* T, int Capacity) {
  J.Begin_Array();
  bool Open = false;
  for (int i = 0; i < Capacity && T[i] != -1; ++i) {
    if (T[i] == 0) {
      if (Open) J.End_Array();
      Open = false;
      continue;
    }
    if (!Open) J.Begin_Array();
    Open = true;
    J.Num(T[i]);
  }
  if (Open) J.End_Array();
  J.End_Array();
}

}  // namespace

void Write_Value(Json_Writer& J, int Type, const VALUE& V) {
  if (Type == 4 || Type == 26) {  // ZEN, HV
    J.Begin_Object();
    J.Key("v_fr"); J.Num(V.Zen.V_fr);
    J.Key("v_zen"); J.Num(V.Zen.V_zen);
    J.End_Object();
  } else if (Type == 5) {  // TR
    J.Begin_Object();
    J.Key("v_be"); J.Num(V.Tr.V_be);
    J.Key("v_bc"); J.Num(V.Tr.V_bc);
    J.Key("v_ce"); J.Num(V.Tr.V_ce);
    J.Key("v_ib"); J.Num(V.Tr.V_ib);
    J.End_Object();
  } else {
    J.Real(V.Val);
  }
}

void Write_Step(Json_Writer& J, int Index) {
  const S_DATA& S = Step_Head[Index] ? *Step_Head[Index] : Init_Val;
  int Type = S.Sts.Mode;
  J.Begin_Object();
  J.Key("step"); J.Num(Index + 1);
  J.Key("part_no"); J.Str(Text_Field(S.Part_No, sizeof S.Part_No));
  J.Key("mask"); J.Num(S.Sts.Mask);
  J.Key("err"); J.Num(S.Sts.Err);
  J.Key("flag"); J.Num(S.Sts.Flag);
  J.Key("loc"); J.Num(S.Sts.Loc);
  J.Key("type"); J.Num(Type);
  J.Key("type_name"); J.Str(Type_Name(Type));
  Write_Attr(J, S.Attr);
  J.Key("delay"); J.Num(S.Delay);
  J.Key("tol_low"); J.Num(S.Tol_Low);
  J.Key("tol_hi"); J.Num(S.Tol_Hi);
  J.Key("pin1"); J.Num(S.Pin1);
  J.Key("pin2"); J.Num(S.Pin2);
  J.Key("act"); Write_Value(J, Type, S.Act);
  J.Key("std"); Write_Value(J, Type, S.Std);
  J.Key("mea"); Write_Value(J, Type, S.Mea);
  J.Key("guard");
  J.Begin_Array();
  for (int16_t G : S.Guard)
    if (G != 0) J.Num(G);
  J.End_Array();
  J.Key("hi_err"); J.Num(S.Hi_Err);
  J.Key("low_err"); J.Num(S.Low_Err);
  J.Key("rep"); J.Num(S.Rep);
  J.Key("avg"); J.Num(S.Avg);
  J.Key("stray"); J.Real(S.Stray_Val);
  J.Key("histogram");
  J.Begin_Array();
  for (uint16_t H : S.Histogram.Value) J.Num(H);
  J.End_Array();
  J.Key("today_hi_err"); J.Num(S.Today_Hi_Err);
  J.Key("today_lo_err"); J.Num(S.Today_Lo_Err);
  J.Key("raw"); J.Hex(&S, sizeof S);
  J.End_Object();
}

std::string Dump_Program(int Version) {
  std::string Out;
  Json_Writer J(&Out);
  J.Begin_Object();
  char V[16];
  std::snprintf(V, sizeof V, "%d.%02d", Version / 100, Version % 100);
  J.Key("version"); J.Str(Version == 200 ? "6814" : V);
  J.Key("board"); Write_Board(J, Setup.Brd);
  J.Key("steps");
  J.Begin_Array();
  for (int i = 0; i < Setup.Brd.Steps && i < MAX_STEP; ++i) Write_Step(J, i);
  J.End_Array();
  J.Key("o_table");
  J.Begin_Array();
  for (int i = 0; i < O_TABLE_SIZE && O_Table[i] != -1; ++i) J.Num(O_Table[i]);
  J.End_Array();
  J.Key("s_table"); Write_Nets(J, S_Table, S_TABLE_SIZE);
  J.Key("jump_table");
  J.Begin_Array();
  for (int i = 0; i < JUMP_TABLE_SIZE && Jump_Table[i].Pin1 != -1; ++i) {
    J.Begin_Array();
    J.Num(Jump_Table[i].Pin1);
    J.Num(Jump_Table[i].Pin2);
    J.End_Array();
  }
  J.End_Array();
  J.Key("board_stats"); Write_Stats(J, Board);
  J.Key("today_stats"); Write_Stats(J, Today);
  J.Key("mask_pins");
  J.Begin_Array();
  for (int i = 0; i < MASK_PIN_SIZE && Mask_Pin[i] != -1; ++i)
    if (Mask_Pin[i] != 0) J.Num(Mask_Pin[i]);
  J.End_Array();
  J.End_Object();
  Out += '\n';
  return Out;
}

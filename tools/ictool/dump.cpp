/*
 * Turns the loaded program's records into JSON through tables that pair a key with a small
 * function writing its value, so the order of a table is the order of the keys in the output.
 * Dump_Program walks the global program tables and streams them through one Json_Writer, wrapping
 * each step in a Step_View. The same step table serves Write_Step_Keys, which picks single fields
 * by key for other commands. Write_Attr and Write_Step_Keys add keys to an object the caller has
 * already opened, while the writers for boards, steps and statistics open and close their own.
 */
#include "ictool/dump.h"

#include <cstdlib>
#include <cstring>

#include "model/program.h"

// The scan stops at Size, so a field filled to its last byte, with no NUL, still gives its full
// text.
std::string Text_Field(const char* P, std::size_t Size) { return std::string(P, strnlen(P, Size)); }

// The range test comes before the lookup because a step's Mode is passed in unchecked; 27 is the
// last type looked up.
std::string Type_Name(int Type) { return Type >= 0 && Type < 28 ? T_Mode[Type] : ""; }

namespace {

// One JSON field of a record: its key and how its value is written. A table
// of them is the record's view; a field without a key writes its own keys.
template <class T>
struct Field {
  const char* Key;
  // A plain function pointer, so the lambdas in the tables can capture nothing. Whatever a row
  // needs has to come in through R, which is why a step travels with its number and type in
  // Step_View.
  void (*Put)(Json_Writer& J, const T& R);
};

// N is deduced from the array, so a new row is written without a count to update. No braces are
// written here; the caller must have an object open.
template <class T, std::size_t N>
void Write_Fields(Json_Writer& J, const T& R, const Field<T> (&Table)[N]) {
  for (const Field<T>& F : Table) {
    // The row without a key calls Write_Attr, whose four keys land flat in the same object. A key
    // written here would be followed by another key instead of a value.
    if (F.Key) J.Key(F.Key);
    F.Put(J, R);
  }
}

// The cast gives Mode as 0 to 255 whatever the signedness of the field: a stored byte FF prints as
// 255, not -1.
const Field<H_ATTR> Attr_Fields[] = {
    {"scale", [](Json_Writer& J, const H_ATTR& A) { J.Num(A.Scale); }},
    {"freq", [](Json_Writer& J, const H_ATTR& A) { J.Num(A.Freq); }},
    {"amp", [](Json_Writer& J, const H_ATTR& A) { J.Num(A.Amp); }},
    {"mode", [](Json_Writer& J, const H_ATTR& A) { J.Num(static_cast<uint8_t>(A.Mode)); }},
};

// The zener/high-voltage and transistor views of a value.
const Field<ZEN> Zen_Fields[] = {
    {"v_fr", [](Json_Writer& J, const ZEN& Z) { J.Num(Z.V_fr); }},
    {"v_zen", [](Json_Writer& J, const ZEN& Z) { J.Num(Z.V_zen); }},
};

const Field<TR> Tr_Fields[] = {
    {"v_be", [](Json_Writer& J, const TR& T) { J.Num(T.V_be); }},
    {"v_bc", [](Json_Writer& J, const TR& T) { J.Num(T.V_bc); }},
    {"v_ce", [](Json_Writer& J, const TR& T) { J.Num(T.V_ce); }},
    {"v_ib", [](Json_Writer& J, const TR& T) { J.Num(T.V_ib); }},
};

const Field<STATIS> Stats_Fields[] = {
    {"os_test", [](Json_Writer& J, const STATIS& S) { J.Num(S.Os_Test); }},
    {"os_fail", [](Json_Writer& J, const STATIS& S) { J.Num(S.Os_Fail); }},
    {"cmp_test", [](Json_Writer& J, const STATIS& S) { J.Num(S.Cmp_Test); }},
    {"cmp_fail", [](Json_Writer& J, const STATIS& S) { J.Num(S.Cmp_Fail); }},
    {"test", [](Json_Writer& J, const STATIS& S) { J.Num(S.Test); }},
    {"fail", [](Json_Writer& J, const STATIS& S) { J.Num(S.Fail); }},
};

// The raw row repeats the whole record as hex, two digits a byte, so bytes that no other row names
// can still be seen.
const Field<BRD> Board_Fields[] = {
    {"name", [](Json_Writer& J, const BRD& B) { J.Str(Text_Field(B.Name, sizeof B.Name)); }},
    {"steps", [](Json_Writer& J, const BRD& B) { J.Num(B.Steps); }},
    {"type", [](Json_Writer& J, const BRD& B) { J.Num(B.Type); }},
    {"loc_no", [](Json_Writer& J, const BRD& B) { J.Num(B.Loc_No); }},
    {"dir_group", [](Json_Writer& J, const BRD& B) { J.Num(B.Dir_Group); }},
    {"groups", [](Json_Writer& J, const BRD& B) { J.Num(B.Groups); }},
    {"points", [](Json_Writer& J, const BRD& B) { J.Num(B.Points); }},
    {"jumper", [](Json_Writer& J, const BRD& B) { J.Num(B.Jumper); }},
    {"judge_r", [](Json_Writer& J, const BRD& B) { J.Num(B.Judge_R); }},
    {"short_r", [](Json_Writer& J, const BRD& B) { J.Num(B.Short_R); }},
    {"open_r", [](Json_Writer& J, const BRD& B) { J.Num(B.Open_R); }},
    {"date", [](Json_Writer& J, const BRD& B) { J.Num(B.Date); }},
    {"password", [](Json_Writer& J, const BRD& B) { J.Str(Text_Field(B.Password, sizeof B.Password)); }},
    {"raw", [](Json_Writer& J, const BRD& B) { J.Hex(&B, sizeof B); }},
};

// A step with its number (1 up) and type, as its fields see it.
struct Step_View {
  // Held by reference, so a view must not outlive the step it was made from.
  const S_DATA& S;
  int Number;
  // Taken from S.Sts.Mode by both callers; it selects type_name and the shape of act, std and mea.
  int Type;
};

// Keys are also looked up by text in Step_Field. Renaming one here means changing the lists passed
// to Write_Step_Keys as well, or that lookup aborts.
const Field<Step_View> Step_Fields[] = {
    {"step", [](Json_Writer& J, const Step_View& V) { J.Num(V.Number); }},
    {"part_no", [](Json_Writer& J, const Step_View& V) { J.Str(Text_Field(V.S.Part_No, sizeof V.S.Part_No)); }},
    {"mask", [](Json_Writer& J, const Step_View& V) { J.Num(V.S.Sts.Mask); }},
    {"err", [](Json_Writer& J, const Step_View& V) { J.Num(V.S.Sts.Err); }},
    {"flag", [](Json_Writer& J, const Step_View& V) { J.Num(V.S.Sts.Flag); }},
    {"loc", [](Json_Writer& J, const Step_View& V) { J.Num(V.S.Sts.Loc); }},
    {"type", [](Json_Writer& J, const Step_View& V) { J.Num(V.Type); }},
    {"type_name", [](Json_Writer& J, const Step_View& V) { J.Str(Type_Name(V.Type)); }},
    {nullptr, [](Json_Writer& J, const Step_View& V) { Write_Attr(J, V.S.Attr); }},
    {"delay", [](Json_Writer& J, const Step_View& V) { J.Num(V.S.Delay); }},
    {"tol_low", [](Json_Writer& J, const Step_View& V) { J.Num(V.S.Tol_Low); }},
    {"tol_hi", [](Json_Writer& J, const Step_View& V) { J.Num(V.S.Tol_Hi); }},
    {"pin1", [](Json_Writer& J, const Step_View& V) { J.Num(V.S.Pin1); }},
    {"pin2", [](Json_Writer& J, const Step_View& V) { J.Num(V.S.Pin2); }},
    {"act", [](Json_Writer& J, const Step_View& V) { Write_Value(J, V.Type, V.S.Act); }},
    {"std", [](Json_Writer& J, const Step_View& V) { Write_Value(J, V.Type, V.S.Std); }},
    {"mea", [](Json_Writer& J, const Step_View& V) { Write_Value(J, V.Type, V.S.Mea); }},
    {"guard",
     [](Json_Writer& J, const Step_View& V) {
       J.Begin_Array();
       // Unused slots are dropped and positions are not kept: guards 12, 0, 7 come out as [12,7].
       for (int16_t G : V.S.Guard)
         if (G != 0) J.Num(G);
       J.End_Array();
     }},
    {"hi_err", [](Json_Writer& J, const Step_View& V) { J.Num(V.S.Hi_Err); }},
    {"low_err", [](Json_Writer& J, const Step_View& V) { J.Num(V.S.Low_Err); }},
    {"rep", [](Json_Writer& J, const Step_View& V) { J.Num(V.S.Rep); }},
    {"avg", [](Json_Writer& J, const Step_View& V) { J.Num(V.S.Avg); }},
    {"stray", [](Json_Writer& J, const Step_View& V) { J.Real(V.S.Stray_Val); }},
    {"histogram",
     [](Json_Writer& J, const Step_View& V) {
       J.Begin_Array();
       // Zero counts are written too, so the index in the array is the index in the histogram.
       for (uint16_t H : V.S.Histogram.Value) J.Num(H);
       J.End_Array();
     }},
    {"today_hi_err", [](Json_Writer& J, const Step_View& V) { J.Num(V.S.Today_Hi_Err); }},
    {"today_lo_err", [](Json_Writer& J, const Step_View& V) { J.Num(V.S.Today_Lo_Err); }},
    {"raw", [](Json_Writer& J, const Step_View& V) { J.Hex(&V.S, sizeof V.S); }},
};

const Field<Step_View>& Step_Field(const char* Key) {
  // The row without a key is passed over before strcmp could see its null, so the attributes
  // cannot be fetched by key; callers use Write_Attr for them.
  for (const Field<Step_View>& F : Step_Fields)
    if (F.Key && std::strcmp(F.Key, Key) == 0) return F;
  std::abort();  // a key outside the table is a slip in this file
}

void Write_Board(Json_Writer& J, const BRD& B) {
  J.Begin_Object();
  Write_Fields(J, B, Board_Fields);
  J.End_Object();
}

}  // namespace

// The type decides which member of V is read and so the JSON shape: an object for types 4, 26 and
// 5, a plain number otherwise. A reader of the output needs the type before it can interpret act,
// std or mea.
void Write_Value(Json_Writer& J, int Type, const VALUE& V) {
  if (Type == 4 || Type == 26) {  // ZEN, HV
    J.Begin_Object();
    Write_Fields(J, V.Zen, Zen_Fields);
    J.End_Object();
  } else if (Type == 5) {  // TR
    J.Begin_Object();
    Write_Fields(J, V.Tr, Tr_Fields);
    J.End_Object();
  } else {
    J.Real(V.Val);
  }
}

// Open tells whether an inner array has been started. It starts at a net's first pin, so a 0 with
// no pins before it adds no empty net: 3, 5, 0, 0, 8, -1 gives [[3,5],[8]].
void Write_Nets(Json_Writer& J, const int16_t* T, int Capacity) {
  J.Begin_Array();
  bool Open = false;
  // Capacity is tested before the element is read and ends the walk when a full table has no -1.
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
  // A last net that runs into the -1 or the end of the table without its 0 still has its array
  // open.
  if (Open) J.End_Array();
  J.End_Array();
}

void Write_Pins(Json_Writer& J, const int16_t* T, int Capacity) {
  J.Begin_Array();
  // A 0 is written like other numbers here, unlike in mask_pins.
  for (int i = 0; i < Capacity && T[i] != -1; ++i) J.Num(T[i]);
  J.End_Array();
}

void Write_Stats(Json_Writer& J, const STATIS& S) {
  J.Begin_Object();
  Write_Fields(J, S, Stats_Fields);
  J.End_Object();
}

void Write_Attr(Json_Writer& J, const H_ATTR& A) { Write_Fields(J, A, Attr_Fields); }

void Write_Step(Json_Writer& J, int Index) {
  // A step number without a record shows the values of Init_Val, so the dump keeps one entry per
  // step.
  const S_DATA& S = Step_Head[Index] ? *Step_Head[Index] : Init_Val;
  J.Begin_Object();
  Write_Fields(J, Step_View{S, Index + 1, S.Sts.Mode}, Step_Fields);
  J.End_Object();
}

void Write_Step_Keys(Json_Writer& J, const S_DATA& S, int Number, std::initializer_list<const char*> Keys) {
  const Step_View V{S, Number, S.Sts.Mode};
  for (const char* K : Keys) {
    J.Key(K);
    Step_Field(K).Put(J, V);
  }
}

std::string Dump_Program(int Version) {
  std::string Out;
  Json_Writer J(&Out);
  J.Begin_Object();
  char V[16];
  // The version is counted in hundredths and the remainder is padded: 205 gives "2.05". Version
  // 200 has its own name on the next line.
  std::snprintf(V, sizeof V, "%d.%02d", Version / 100, Version % 100);
  J.Key("version"); J.Str(Version == 200 ? "6814" : V);
  J.Key("board"); Write_Board(J, Setup.Brd);
  J.Key("steps");
  J.Begin_Array();
  // Steps comes from the board record, so MAX_STEP also bounds the walk through Step_Head.
  for (int i = 0; i < Setup.Brd.Steps && i < MAX_STEP; ++i) Write_Step(J, i);
  J.End_Array();
  J.Key("o_table"); Write_Pins(J, O_Table, O_TABLE_SIZE);
  J.Key("s_table"); Write_Nets(J, S_Table, S_TABLE_SIZE);
  J.Key("jump_table");
  J.Begin_Array();
  // Only Pin1 marks the end of the list; Pin2 is not looked at.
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
  // The writer appends to Out as it goes and holds nothing back, so the text is complete once the
  // outer object is closed.
  Out += '\n';
  return Out;
}

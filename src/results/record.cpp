#include "results/record.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "model/program.h"

namespace results {

namespace {

constexpr int T_ZEN = 4, T_TR = 5, T_DCH = 25, T_HV = 26;

// The judged figure of a value of type Type, in SI units.
double Si_Value(int Type, const VALUE& V) {
  if (Type == T_ZEN || Type == T_HV) return V.Zen.V_zen / 100.0;  // 10 mV units
  if (Type == T_TR) return V.Tr.V_ce / 100.0;
  return V.Val;
}

// The unit of the judged figure by type code (as the screen's unit letters).
const char* Unit_Of(int Type) {
  static const char* const Units[28] = {"Ohm", "H", "F", "V", "V", "V", "Ohm", "V", "Ohm", "Ohm",
                                        "F",   "Ohm", "H", "F", "H", "Ohm", "F", "Ohm", "H", "F",
                                        "H",   "V", "V", "",  "Ohm", "",  "V", ""};
  return Type >= 0 && Type < 28 ? Units[Type] : "";
}

void Hash_Bytes(uint64_t* H, const void* P, std::size_t N) {
  const auto* B = static_cast<const unsigned char*>(P);
  for (std::size_t i = 0; i < N; ++i) {
    *H ^= B[i];
    *H *= 1099511628211ull;  // FNV-1a
  }
}

}  // namespace

Pin_Groups Os_Section(int* I) {
  Pin_Groups S;
  std::vector<int> G;
  for (; *I < OS_ERR_TBL_SIZE; ++*I) {
    const int P = Os_Err_Tbl[*I];
    if (P == -1 || P == 0) {
      if (!G.empty()) S.push_back(G);
      G.clear();
      if (P == -1) {
        ++*I;
        break;
      }
      continue;
    }
    G.push_back(P);
  }
  if (!G.empty()) S.push_back(G);
  return S;
}

int Step_Number(const S_DATA* S) {
  for (int i = 0; i < Setup.Brd.Steps && i < MAX_STEP; ++i)
    if (Step_Head[i] == S) return i + 1;
  return 0;
}

std::string Groups_Json(const Pin_Groups& G) {
  std::string S = "[";
  for (std::size_t i = 0; i < G.size(); ++i) {
    S += i ? ",[" : "[";
    for (std::size_t j = 0; j < G[i].size(); ++j) S += (j ? "," : "") + std::to_string(G[i][j]);
    S += "]";
  }
  return S + "]";
}

Step_Reading Reading_Of(int Number, const S_DATA& S) {
  Step_Reading R;
  const int Type = S.Sts.Mode;
  R.Step = Number;
  R.Part_No = std::string(S.Part_No, strnlen(S.Part_No, sizeof S.Part_No));
  R.Type = Type >= 0 && Type < 28 ? T_Mode[Type] : "";
  R.Err = S.Sts.Err;
  R.Value = Si_Value(Type, S.Mea);
  R.Std = Si_Value(Type, S.Std);
  // The limits as the judgement computes them; a negative standard swaps them.
  const double A = R.Std * (1.0 + S.Tol_Hi / 100.0), B = R.Std * (1.0 - S.Tol_Low / 100.0);
  const bool Swapped = R.Std < 0;
  R.Has_Hi = (Swapped ? S.Tol_Low : S.Tol_Hi) != 0;
  R.Has_Lo = (Swapped ? S.Tol_Hi : S.Tol_Low) != 0;
  R.Hi = Swapped ? B : A;
  R.Lo = Swapped ? A : B;
  if (!R.Has_Hi) R.Hi = 0;
  if (!R.Has_Lo) R.Lo = 0;
  R.Unit = Unit_Of(Type);
  return R;
}

Board_Record Take_Group(int Group, bool All_Readings) {
  Board_Record R;
  R.Group = Group + 1;
  if (Group < 0 || Group > 20) return R;
  const ERR_TYPE& F = Group_Fail[Group];
  R.Verdict = Fail.Abort ? "ABORT" : (F.Os || F.Cmp) ? "FAIL" : "PASS";
  R.Board = std::string(Setup.Brd.Name, strnlen(Setup.Brd.Name, sizeof Setup.Brd.Name));
  // The tables are the group's own only where it failed: a group that
  // passed, or whose component test did not run, leaves an earlier one's.
  if (F.Os) {
    int I = 0;
    R.Shorts = Os_Section(&I);
    R.Opens = Os_Section(&I);
  }
  if (F.Cmp)
    for (int i = 0; i < STEP_HEAD_SIZE && Cmp_Err_Tbl[i]; ++i)
      R.Failed.push_back(Reading_Of(Step_Number(Cmp_Err_Tbl[i]), *Cmp_Err_Tbl[i]));
  // Every reading is this group's only when its component test ran to the end.
  const bool Cmp_Ran = Setup.Brd.Type != 0 && !Fail.Abort && !(F.Os && Setup.Sys.Os_Break);
  if (All_Readings && Cmp_Ran) {
    for (int i = 0; i < Setup.Brd.Steps && i < MAX_STEP && Step_Head[i]; ++i) {
      const S_DATA& S = *Step_Head[i];
      if (S.Sts.Mask || S.Sts.Mode == T_DCH || S.Sts.Mode >= BLANK_STEP) continue;
      R.Readings.push_back(Reading_Of(i + 1, S));
    }
  }
  return R;
}

std::string Program_Hash() {
  uint64_t H = 1469598103934665603ull;
  for (int i = 0; i < Setup.Brd.Steps && i < MAX_STEP && Step_Head[i]; ++i) {
    // What the step tests, not what it read or counted.
    S_DATA S = *Step_Head[i];
    S.Sts.Err = 0;
    std::memset(&S.Mea, 0, sizeof S.Mea);
    S.Hi_Err = S.Low_Err = S.Today_Hi_Err = S.Today_Lo_Err = 0;
    std::memset(&S.Histogram, 0, sizeof S.Histogram);
    Hash_Bytes(&H, &S, sizeof S);
  }
  char Text[20];
  std::snprintf(Text, sizeof Text, "%016llx", static_cast<unsigned long long>(H));
  return Text;
}

std::string New_Uid() {
  // Straight from the system's generator each time: a generator state in
  // memory would repeat its identifiers in a forked process.
  std::random_device Dev;
  char Text[40];
  std::snprintf(Text, sizeof Text, "%08x%08x%08x%08x", Dev(), Dev(), Dev(), Dev());
  return Text;
}

std::string Time_Text(std::time_t T) {
  std::tm L{};
  if (const std::tm* P = std::localtime(&T)) L = *P;
  char Text[32];
  std::strftime(Text, sizeof Text, "%Y-%m-%dT%H:%M:%S", &L);
  return Text;
}

bool Parse_Time(const std::string& Text, std::time_t* Out) {
  int Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, S = 0, N = 0;
  const char* P = Text.c_str();
  bool Ok = false;
  if (std::sscanf(P, "%4d-%2d-%2dT%2d:%2d:%2d%n", &Y, &Mo, &D, &H, &Mi, &S, &N) == 6) Ok = P[N] == 0;
  else if (std::sscanf(P, "%4d-%2d-%2dT%2d:%2d%n", &Y, &Mo, &D, &H, &Mi, &N) == 5) Ok = P[N] == 0;
  else if (std::sscanf(P, "%4d-%2d-%2d%n", &Y, &Mo, &D, &N) == 3) Ok = P[N] == 0;
  if (!Ok || Mo < 1 || Mo > 12 || D < 1 || D > 31 || H > 23 || Mi > 59 || S > 59 || Y < 1970) return false;
  std::tm T{};
  T.tm_year = Y - 1900;
  T.tm_mon = Mo - 1;
  T.tm_mday = D;
  T.tm_hour = H;
  T.tm_min = Mi;
  T.tm_sec = S;
  T.tm_isdst = -1;
  const std::time_t R = std::mktime(&T);
  if (R == static_cast<std::time_t>(-1) || T.tm_mday != D) return false;
  *Out = R;
  return true;
}

}  // namespace results

// make_scale_board SHAPE N OUT_DIR: writes OUT_DIR/SHAPE_N.CIR, a generated
// board of N parts, and OUT_DIR/SHAPE_N.ICT, its test program, one step a part,
// with the attributes the editor's range tables give each standard.
//   ladder:   series parts between neighbouring nets, each followed by a shunt
//             from the next net to the common net (point 1); every fourth part a
//             capacitor. A series step guards the common net, a shunt step the
//             neighbouring ladder nets. The whole board is one connected net list.
//   isolated: each part on two nets of its own. The fixture has 1024 points, so
//             at most 512 parts are nailed; parts beyond sit on nets no nail
//             touches and get no step.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/program.h"
#include "model/ranges.h"
#include "model/step_file.h"
#include "platform/clock.h"
#include "platform/state.h"

namespace {

struct Gen_Part {
  char Kind;  // 'r' or 'c'
  int N1, N2;
  double Value;
  int Guard[2];  // 0: none
};

// Resistors cycle through decades, capacitors through 10n-1u.
double R_Value(int K) {
  static const double V[] = {100, 470, 1000, 2200, 4700, 10000, 22000, 47000};
  return V[K % 8];
}
double C_Value(int K) {
  static const double V[] = {10e-9, 47e-9, 100e-9, 220e-9, 1e-6};
  return V[K % 5];
}

Gen_Part Ladder_Part(int K, int N) {
  Gen_Part P{};
  int Pair = K / 2;
  bool Series = K % 2 == 0;
  P.Kind = K % 4 == 3 ? 'c' : 'r';
  P.Value = P.Kind == 'c' ? C_Value(K / 4) : R_Value(K / 2);
  int Left = Pair + 2, Right = Pair + 3;
  if (Series) {
    P.N1 = Left;
    P.N2 = Right;
    P.Guard[0] = 1;
  } else {
    P.N1 = Right;
    P.N2 = 1;
    P.Guard[0] = Left;
    // The next series part, when there is one, reaches the following net.
    if (K + 1 < N) P.Guard[1] = Right + 1;
  }
  return P;
}

Gen_Part Isolated_Part(int K) {
  Gen_Part P{};
  P.Kind = K % 4 == 3 ? 'c' : 'r';
  P.Value = P.Kind == 'c' ? C_Value(K / 4) : R_Value(K);
  P.N1 = 2 * K + 1;
  P.N2 = 2 * K + 2;
  return P;
}

std::string Name_Of(const Gen_Part& P, int K) {
  return std::string(P.Kind == 'c' ? "C" : "R") + std::to_string(K + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_scale_board ladder|isolated N OUT_DIR\n");
    return 1;
  }
  std::string Shape = argv[1];
  int N = std::atoi(argv[2]);
  bool Ladder = Shape == "ladder";
  if ((!Ladder && Shape != "isolated") || N < 1 || (Ladder && N / 2 + 3 > 1024) || N > MAX_STEP) {
    std::fprintf(stderr, "make_scale_board: bad shape or size\n");
    return 1;
  }
  std::string Base = std::string(argv[3]) + "/" + Shape + "_" + std::to_string(N);
  FILE* F = std::fopen((Base + ".CIR").c_str(), "w");
  if (!F) {
    std::perror(Base.c_str());
    return 2;
  }
  std::fprintf(F, "* %s board of %d parts (bench/sim/make_scale_board)\n", Shape.c_str(), N);
  plat::Reset_All_State();
  // The program's date stamp does not depend on the day it was made.
  std::time_t Day;
  if (plat::Parse_Date("2026-12-22", &Day)) plat::Set_Fixed_Time(Day);
  Clear_All_Data();
  int Steps = 0, Highest = 0;
  for (int K = 0; K < N; ++K) {
    Gen_Part P = Ladder ? Ladder_Part(K, N) : Isolated_Part(K);
    std::string Name = Name_Of(P, K);
    bool Nailed = P.N2 <= 1024;
    if (Nailed) {
      std::fprintf(F, "%-6s %d %d %.4g\n", Name.c_str(), P.N1, P.N2, P.Value);
      Highest = std::max(Highest, std::max(P.N1, P.N2));
    } else {
      std::fprintf(F, "%-6s a%d b%d %.4g\n", Name.c_str(), K, K, P.Value);
      continue;
    }
    S_DATA* S = Step_Head[Steps] ? Step_Head[Steps] : (Step_Head[Steps] = Alloc_Step());
    Init_One_Step(S);
    std::strncpy(S->Part_No, Name.c_str(), sizeof S->Part_No - 1);
    S->Sts.Mode = P.Kind == 'c' ? T_C : T_R;
    S->Sts.Loc = K % 40 + 1;
    S->Pin1 = static_cast<int16_t>(P.N1);
    S->Pin2 = static_cast<int16_t>(P.N2);
    S->Tol_Low = S->Tol_Hi = P.Kind == 'c' ? 20 : 10;
    S->Std.Val = S->Act.Val = S->Mea.Val = static_cast<float>(P.Value);
    int G = 0;
    for (int X : P.Guard)
      if (X) S->Guard[G++] = static_cast<int16_t>(X);
    Std_To_Mode_Range(S);
    ++Steps;
  }
  std::fprintf(F, ".end\n");
  std::fclose(F);
  const std::string Title = std::string(Ladder ? "LADDER " : "ISOLATED ") + std::to_string(N);
  std::strncpy(Setup.Brd.Name, Title.c_str(), sizeof Setup.Brd.Name - 1);
  Setup.Brd.Steps = static_cast<uint16_t>(Steps);
  Setup.Brd.Points = static_cast<int16_t>(Highest);
  Setup.Brd.Groups = 1;
  if (Save_File((Base + ".ICT").c_str()) != 1) {
    std::fprintf(stderr, "make_scale_board: cannot write %s.ICT\n", Base.c_str());
    return 2;
  }
  std::printf("%s.CIR %s.ICT %d steps\n", Base.c_str(), Base.c_str(), Steps);
  return 0;
}

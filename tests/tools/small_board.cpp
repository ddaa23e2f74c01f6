#include "small_board.h"

#include <cstdio>
#include <cstring>

#include "model/program.h"
#include "model/ranges.h"

namespace small_board {

std::string Board_File() { return std::string(TEV_SOURCE_DIR) + "/tests/data/SMALL.CIR"; }
std::string Program_File() { return std::string(TEV_SOURCE_DIR) + "/tests/data/SMALL.ICT"; }

namespace {

struct Step_Def {
  const char* Part;
  int Type;
  float Std;  // R, L, C, D (volts), J; a transistor's standard is below
  int Pin1, Pin2;
  int Tol_Low, Tol_Hi;
  int Guard;  // 0: none
  int Loc;
};

// Standards are the parts' nominal values; the tolerances leave room for the
// fixture (a jumper reads about 0.15 ohm more) and the card's noise.
const Step_Def Steps[] = {
    {"R1", T_R, 1e3f, 2, 3, 5, 5, 0, 1},
    {"R2", T_R, 4.7e3f, 3, 4, 5, 5, 0, 2},
    {"C1", T_C, 1e-6f, 5, 6, 10, 10, 0, 3},
    {"R5", T_R, 10e3f, 7, 8, 5, 5, 9, 4},
    {"R6", T_R, 1e3f, 7, 9, 5, 5, 8, 5},
    {"R7", T_R, 1e3f, 9, 8, 5, 5, 7, 6},
    {"L1", T_L, 10e-3f, 10, 11, 20, 20, 0, 9},
    {"D1", T_D, 0.65f, 12, 13, 20, 20, 0, 10},
    {"Q1", T_TR, 0, 14, 16, 90, 50, 15, 11},
    {"J1", T_J, 0.5f, 17, 18, 99, 100, 0, 12},
    {"R8", T_R, 15.0f, 19, 20, 10, 10, 0, 17},
    {"R9", T_R, 100.0f, 20, 21, 5, 5, 0, 18},
    {"R10", T_R, 2.2e3f, 23, 24, 5, 5, 0, 19},
};

}  // namespace

void Make_Program() {
  Clear_All_Data();
  int I = 0;
  for (const Step_Def& D : Steps) {
    if (!Step_Head[I]) Step_Head[I] = Alloc_Step();
    S_DATA& S = *Init_One_Step(Step_Head[I++]);
    std::snprintf(S.Part_No, sizeof S.Part_No, "%s", D.Part);
    S.Sts.Mode = static_cast<uint16_t>(D.Type);
    S.Sts.Loc = static_cast<uint16_t>(D.Loc);
    if (D.Type == T_TR) {
      // Base-emitter 0.65 V, saturated collector-emitter 0.12 V.
      S.Std.Tr.V_be = 65;
      S.Std.Tr.V_bc = 0;
      S.Std.Tr.V_ce = 12;
      S.Std.Tr.V_ib = 2;
    } else {
      S.Std.Val = D.Std;
    }
    S.Act = S.Std;
    S.Pin1 = static_cast<int16_t>(D.Pin1);
    S.Pin2 = static_cast<int16_t>(D.Pin2);
    S.Tol_Low = static_cast<uint8_t>(D.Tol_Low);
    S.Tol_Hi = static_cast<uint8_t>(D.Tol_Hi);
    S.Guard[0] = static_cast<int16_t>(D.Guard);
    S.Rep = 1;
    Std_To_Mode_Range(&S);
  }
  Setup.Brd = BRD_VAL;
  std::snprintf(Setup.Brd.Name, sizeof Setup.Brd.Name, "%s", "SMALL BOARD");
  Setup.Brd.Steps = static_cast<uint16_t>(I);
  Setup.Brd.Points = 24;
  Setup.Brd.Groups = 1;
  Setup.Brd.Date = 22;  // the day of the tests' calendar: its day counters load as saved
  Board = INIT_STATIS;
  Today = INIT_STATIS;
  Jump_Table[0] = {17, 18};
  Jump_Table[1] = {-1, -1};
}

}  // namespace small_board

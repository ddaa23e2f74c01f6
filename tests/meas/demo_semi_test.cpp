// The demo program's semiconductor steps on the demo board: each reading of
// the measuring cycle against the board's own circuit, solved on its own at
// the drive the routine sets. The circuit holds every part of the board file
// (small capacitors charged, large ones still empty, relays released),
// the fixture loop of each connected point, the source as an ideal current
// into the S side, and the I side and guards held at 0 V.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "meas/measure.h"
#include "meas_fixture.h"
#include "model/program.h"
#include "model/step_file.h"
#include "sim/analog/circuit.h"
#include "sim/board_file.h"

namespace {

using sim::Circuit;

// A source level as the DACs make it: whole codes of 9.7 mV (0.1 mV units).
double Dac_Level(int Level) { return static_cast<double>((Level + 48) / 97 * 97); }

double Param(const std::map<std::string, double>& M, const char* Key, double Default) {
  auto It = M.find(Key);
  return It == M.end() ? Default : It->second;
}

// The diode routine's current for a range scale (amperes).
double Diode_Current(int Scale) {
  if (Scale >= 8) return Dac_Level(1500) * 1e-4 / 10;
  if (Scale == 7) return Dac_Level(1000) * 1e-4 / 10;
  return Dac_Level((1 << Scale) * 100) * 1e-4 / 100;
}

// The saturation reading's base current for the learnt drive step s, and its
// collector current (the I side through range 1).
double Base_Current(int S) {
  if (S > 4) return Dac_Level(std::min((1 << (S + 2)) * 10, 10000)) * 1e-4 / 100;
  return Dac_Level((1 << (S + 2)) * 100) * 1e-4 / 1000;
}
const double Collector_Current = Dac_Level(1000) * 1e-4 / 10;

// The board's parts as a circuit; a node for each net, made when first named.
class Board_Circuit {
 public:
  Board_Circuit(const sim::Board& B, const sim::Card_Model& Card) : B_(B), Card_(Card) {
    for (const sim::Part& P : B.Parts) Add(P);
  }
  // The tester's side of point P: the net through the wire and the nail.
  int Point(int P) {
    const int T = C_.New_Node();
    const sim::Fixture_Params& F = B_.Fixture;
    C_.Add_R(T, Net(std::to_string(P)), std::max(F.Rwire + F.Rnail * Card_.Nail_Factor(P - 1), 1e-6));
    return T;
  }
  void Hold(int Node) { C_.Add_V(Node, 0, 0.0); }
  void Feed(int Node, double Amps) { Feeds_.push_back({C_.Add_I(0, Node, Amps), Amps}); }
  // The currents are brought up in tenths, each solve starting from the last:
  // solved cold, a junction of small saturation current fed by a current
  // stays off.
  bool Solve() {
    bool Ok = true;
    for (int Step = 1; Step <= 10; ++Step) {
      for (const auto& [Index, Amps] : Feeds_) C_.Set_I(Index, Amps * Step / 10);
      Ok = C_.Solve_Dc();
    }
    return Ok;
  }
  double V(int Node) const { return C_.V(Node); }

 private:
  int Net(const std::string& Name) {
    auto It = Nodes_.find(Name);
    if (It != Nodes_.end()) return It->second;
    return Nodes_[Name] = C_.New_Node();
  }
  void Add(const sim::Part& P) {
    std::vector<int> N;
    for (const std::string& Name : P.Nodes) N.push_back(Net(Name));
    static const std::map<std::string, double> None;
    auto M = B_.Models.find(P.Model);
    const auto& Mp = M == B_.Models.end() ? None : M->second.Params;
    const std::string Type = M == B_.Models.end() ? "" : M->second.Type;
    switch (P.Kind) {
      case 'r': C_.Add_R(N[0], N[1], P.Value); break;
      case 'w': C_.Add_R(N[0], N[1], std::max(Param(P.Params, "r", 0.005), 1e-6)); break;
      case 'l': C_.Add_R(N[0], N[1], std::max(Param(P.Params, "r", 0), 1e-6)); break;
      case 'k': C_.Add_R(N[0], N[1], Param(Mp, "rcoil", 500)); break;
      case 'd': {
        sim::Diode_Model D;
        D.Is = Param(Mp, "is", D.Is);
        D.N = Param(Mp, "n", D.N);
        D.Rs = Param(Mp, "rs", D.Rs);
        D.Bv = Param(Mp, "bv", D.Bv);
        D.Ibv = Param(Mp, "ibv", D.Ibv);
        C_.Add_D(N[0], N[1], D);
        break;
      }
      case 'q': {
        sim::Bjt_Model Q;
        Q.Pnp = Type == "pnp";
        Q.Is = Param(Mp, "is", Q.Is);
        Q.Bf = Param(Mp, "bf", Q.Bf);
        Q.Br = Param(Mp, "br", Q.Br);
        Q.Vaf = Param(Mp, "vaf", Q.Vaf);
        C_.Add_Q(N[0], N[1], N[2], Q);
        break;
      }
      case 'j': {
        sim::Fet_Model F;
        F.Type = sim::Fet_Model::Jfet;
        F.P = Type == "pjf";
        F.Vto = Param(Mp, "vto", -2.0);
        F.K = Param(Mp, "beta", 1e-4);
        C_.Add_F(N[0], N[1], N[2], F);
        break;
      }
      case 'u': {
        sim::Opto_Model O;
        O.Vf = Param(Mp, "vf", O.Vf);
        O.Rs = Param(Mp, "rs", O.Rs);
        O.Ctr = Param(Mp, "ctr", O.Ctr);
        O.Vcesat = Param(Mp, "vcesat", O.Vcesat);
        C_.Add_Opto(N[0], N[1], N[2], N[3], O);
        break;
      }
      case 'c':
        if (P.Value >= 10e-6) C_.Add_R(N[0], N[1], 1e-3);
        break;
      default: break;
    }
  }

  const sim::Board& B_;
  const sim::Card_Model& Card_;
  Circuit C_;
  std::map<std::string, int> Nodes_;
  std::vector<std::pair<int, double>> Feeds_;
};

class Demo_Semi : public meas_test::Meas_Test {
 protected:
  void SetUp() override {
    Meas_Test::SetUp();
    std::string Err;
    ASSERT_TRUE(sim::Load_Board_File(TEV_SOURCE_DIR "/data/DEMO.CIR", &Board_, &Err)) << Err;
    T_.Set_Board(Board_);
    Calibrate();
    ASSERT_EQ(Load_Program(TEV_SOURCE_DIR "/data/DEMO.ICT", false), 1);
  }
  Board_Circuit Circuit_Of() { return Board_Circuit(Board_, *T_.Card()); }
  sim::Board Board_;
};

// Diodes, IC pins and zeners: the voltage across the S and I points at the
// diode current, the guards at 0 V. The routine truncates to 10 mV.
double Junction_Volts(Board_Circuit& K, const S_DATA& S) {
  const int P = K.Point(S.Pin1), N = K.Point(S.Pin2);
  K.Hold(N);
  for (int G = 0; G < 10 && S.Guard[G]; ++G) K.Hold(K.Point(S.Guard[G]));
  K.Feed(P, Diode_Current(S.Attr.Scale));
  EXPECT_TRUE(K.Solve()) << S.Part_No;
  return K.V(P) - K.V(N);
}

// FET: the channel's resistance at the current the range makes of the
// amplitude, its sign the drive's direction; the gate on the guard.
double Fet_Ohms(Board_Circuit& K, const S_DATA& S) {
  const int P = K.Point(S.Pin1), N = K.Point(S.Pin2);
  K.Hold(N);
  for (int G = 0; G < 10 && S.Guard[G]; ++G) K.Hold(K.Point(S.Guard[G]));
  const double I = Dac_Level(S.Attr.Amp * 100) * 1e-4 / std::pow(10.0, S.Attr.Scale);
  K.Feed(P, I);
  EXPECT_TRUE(K.Solve()) << S.Part_No;
  return (K.V(P) - K.V(N)) / I;
}

// TR: base current into the base (the guard), the collector current into
// the first pin, the emitter held; PNP both the other way.
double Saturation_Volts(Board_Circuit& K, const S_DATA& S) {
  const double Sign = S.Std.Tr.V_ib == 3 ? -1 : 1;
  const int B = K.Point(S.Guard[0]), C = K.Point(S.Pin1), E = K.Point(S.Pin2);
  K.Hold(E);
  K.Feed(B, Sign * Base_Current(S.Attr.Scale));
  K.Feed(C, Sign * Collector_Current);
  EXPECT_TRUE(K.Solve()) << S.Part_No;
  return std::fabs(K.V(C) - K.V(E));
}

TEST_F(Demo_Semi, Readings_Are_The_Board_Circuit_At_The_Routines_Drive) {
  int Seen[32] = {};
  for (int I = 0; I < ::Setup.Brd.Steps; ++I) {
    S_DATA S = *Step_Head[I];
    const int Type = S.Sts.Mode;
    if (Type != T_D && Type != T_IC && Type != T_ZEN && Type != T_TR && Type != T_FET) continue;
    ++Seen[Type];
    Measure(&S, MEAS_TEST);
    Board_Circuit K = Circuit_Of();
    switch (Type) {
      case T_ZEN:
        EXPECT_NEAR(S.Mea.Zen.V_zen / 100.0, Junction_Volts(K, S) - 0.005, 0.012) << S.Part_No;
        break;
      case T_TR:
        EXPECT_NEAR(S.Mea.Tr.V_ce / 100.0, Saturation_Volts(K, S) - 0.005, 0.012) << S.Part_No;
        break;
      case T_FET: {
        const double Want = Fet_Ohms(K, S);
        EXPECT_NEAR(S.Mea.Val / Want, 1, 0.01) << S.Part_No << " reads " << S.Mea.Val << ", the circuit " << Want;
        break;
      }
      default:
        EXPECT_NEAR(S.Mea.Val, Junction_Volts(K, S) - 0.005, 0.012) << S.Part_No;
    }
  }
  // Both transistors, both FETs, the zener, the diodes and the IC pins.
  EXPECT_EQ(Seen[T_TR], 2);
  EXPECT_EQ(Seen[T_FET], 2);
  EXPECT_EQ(Seen[T_ZEN], 1);
  EXPECT_GE(Seen[T_D], 3);
  EXPECT_EQ(Seen[T_IC], 6);
}

}  // namespace

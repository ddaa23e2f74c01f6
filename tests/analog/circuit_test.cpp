#include "analog/circuit.h"
#include "analog/stamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using sim::Circuit;

TEST(Circuit, Resistor_Network_And_Source_Current) {
  Circuit C;
  int V = C.Add_V(1, 0, 5.0);
  C.Add_R(1, 2, 1000);
  C.Add_R(2, 0, 4000);
  C.Add_R(2, 3, 1e6);  // into a node that goes nowhere else
  ASSERT_TRUE(C.Solve_Dc());
  EXPECT_NEAR(C.V(2), 4.0, 1e-6);
  EXPECT_NEAR(C.V(3), C.V(2), 1e-3);
  EXPECT_NEAR(C.I_V(V), 1e-3, 1e-9);
}

TEST(Circuit, Current_Source_Into_Resistor) {
  Circuit C;
  C.Add_I(0, 1, 1e-3);  // 1 mA pushed into node 1
  C.Add_R(1, 0, 2200);
  ASSERT_TRUE(C.Solve_Dc());
  EXPECT_NEAR(C.V(1), 2.2, 1e-6);
}

TEST(Circuit, Diode_Forward_Reverse_And_Breakdown) {
  sim::Diode_Model Si;
  Si.Is = 2.52e-9;
  Si.N = 1.752;
  Si.Rs = 0.568;
  struct Case {
    double Amps;     // forced through anode -> cathode
    double Lo, Hi;   // expected anode voltage window
    double Bv;
  };
  const Case Cases[] = {
      {1e-3, 0.55, 0.70, 0},    // forward, small signal silicon diode
      {10e-3, 0.65, 0.85, 0},
      {-1e-6, -1100, -900, 0},  // reverse: nanoamps flow, the rest through the 1 Gohm
      {-5e-3, -5.3, -5.0, 5.1}, // zener at its breakdown
  };
  for (const auto& K : Cases) {
    Circuit C;
    sim::Diode_Model M = Si;
    M.Bv = K.Bv;
    M.Ibv = 1e-3;
    C.Add_I(0, 1, K.Amps);
    C.Add_D(1, 0, M);
    C.Add_R(1, 0, 1e9);
    ASSERT_TRUE(C.Solve_Dc()) << K.Amps;
    EXPECT_GE(C.V(1), K.Lo) << K.Amps;
    EXPECT_LE(C.V(1), K.Hi) << K.Amps;
  }
}

// A diode fed through a resistor from a current source, solved cold: the
// first iterations limit the junction far below the resistor's voltage, and
// an update within the tolerance there is no solution. The node must satisfy
// the current balance, whatever the diode.
TEST(Circuit, A_Cold_Solve_Turns_On_A_Diode_Beside_A_Resistor) {
  struct Case {
    double Is, N;
  };
  const Case Cases[] = {{1e-19, 2.0}, {1e-14, 1.0}, {14.1e-9, 1.984}, {1e-9, 1.5}};
  for (const auto& K : Cases) {
    for (double Amps : {6.4e-3, 50e-3}) {
      Circuit C;
      sim::Diode_Model M;
      M.Is = K.Is;
      M.N = K.N;
      C.Add_I(0, 1, Amps);
      C.Add_R(1, 0, 2200);
      C.Add_D(1, 0, M);
      ASSERT_TRUE(C.Solve_Dc()) << K.Is;
      const double V = C.V(1);
      const double Id = K.Is * std::expm1(V / (K.N * sim::mna::Vt));
      EXPECT_NEAR(V / 2200 + Id, Amps, 1e-6 * Amps) << K.Is << " " << Amps << " V " << V;
    }
  }
}

TEST(Circuit, Npn_Amplifies_Base_Current) {
  sim::Bjt_Model M;
  M.Is = 6.734e-15;
  M.Bf = 416.4;
  M.Vaf = 74.03;
  for (bool Pnp : {false, true}) {
    M.Pnp = Pnp;
    const double S = Pnp ? -1 : 1;
    Circuit C;
    int Vcc = C.Add_V(1, 0, S * 5.0);
    C.Add_R(1, 2, 1000);          // collector load
    C.Add_I(0, 3, S * 10e-6);     // base drive
    C.Add_Q(2, 3, 0, M);
    ASSERT_TRUE(C.Solve_Dc()) << Pnp;
    double Ic = C.I_V(Vcc) * S;
    EXPECT_GT(Ic, 10e-6 * 400) << Pnp;
    EXPECT_LT(Ic, 10e-6 * 480) << Pnp;
    EXPECT_NEAR(S * C.V(3), 0.65, 0.1) << Pnp;  // Vbe
  }
}

TEST(Circuit, Mosfet_And_Jfet_Conduct_By_Gate_Voltage) {
  sim::Fet_Model N;
  N.Vto = 2.0;
  N.K = 0.1;
  struct Case {
    double Vg;
    bool On;
  };
  for (const Case& K : {Case{0.0, false}, Case{5.0, true}}) {
    Circuit C;
    C.Add_V(1, 0, 5.0);
    C.Add_R(1, 2, 1000);
    C.Add_V(3, 0, K.Vg);
    C.Add_F(2, 3, 0, N);
    ASSERT_TRUE(C.Solve_Dc());
    if (K.On) EXPECT_LT(C.V(2), 0.2); else EXPECT_GT(C.V(2), 4.9);
  }
  sim::Fet_Model J;
  J.Type = sim::Fet_Model::Jfet;
  J.Vto = -2.0;
  J.K = 1e-3;
  for (const Case& K : {Case{0.0, true}, Case{-3.0, false}}) {
    Circuit C;
    C.Add_V(1, 0, 5.0);
    C.Add_R(1, 2, 1000);
    C.Add_V(3, 0, K.Vg);
    C.Add_F(2, 3, 0, J);
    ASSERT_TRUE(C.Solve_Dc());
    // On: Idss = 4 mA would need 4 V across the load; the JFET sits in its linear region.
    if (K.On) EXPECT_LT(C.V(2), 2.0); else EXPECT_GT(C.V(2), 4.9);
  }
}

TEST(Circuit, Rc_Charges_With_Its_Time_Constant) {
  Circuit C;
  C.Add_V(1, 0, 10.0);
  C.Add_R(1, 2, 10e3);
  C.Add_C(2, 0, 10e-6);  // tau = 0.1 s
  C.Reset_State();
  ASSERT_TRUE(C.Advance(0.1));
  EXPECT_NEAR(C.V(2), 10.0 * (1 - std::exp(-1.0)), 0.03);
  ASSERT_TRUE(C.Advance(0.9));
  EXPECT_NEAR(C.V(2), 10.0, 0.005);
  ASSERT_TRUE(C.Solve_Dc());
  EXPECT_NEAR(C.V(2), 10.0, 1e-6);
}

TEST(Circuit, Charging_In_Many_Short_Advances_Follows_The_Time_Constant) {
  // Advances one after another go on with the step they reached; a source
  // step in between starts small again. Both must track the exponential.
  Circuit C;
  int V = C.Add_V(1, 0, 10.0);
  C.Add_R(1, 2, 1e3);
  C.Add_C(2, 0, 1e-6);  // tau = 1 ms
  C.Reset_State();
  for (int K = 1; K <= 40; ++K) {
    ASSERT_TRUE(C.Advance(50e-6));
    EXPECT_NEAR(C.V(2), 10.0 * (1 - std::exp(-K * 0.05)), 0.03) << K;
  }
  const double V0 = C.V(2);
  C.Set_V(V, 0.0);
  for (int K = 1; K <= 20; ++K) {
    ASSERT_TRUE(C.Advance(10e-6));
    EXPECT_NEAR(C.V(2), V0 * std::exp(-K * 0.01), 0.03) << K;
  }
}

TEST(Circuit, An_Island_Held_Only_By_Leakage_Lets_The_Step_Grow) {
  // A capacitor whose two nets reach the rest only through a reverse-biased
  // diode: the island's potential is set by the diode's leakage against the
  // capacitor ends' step leakage. A leak that changed with the step moved the
  // island with every step length, so a doubled step always failed its error
  // test and the advance crawled at its floor (about 10 000 solves here).
  Circuit C;
  C.Add_V(1, 0, -10.0);
  sim::Diode_Model D;
  D.Is = 2.5e-9;
  C.Add_D(1, 2, D);  // reverse biased: anode at -10 V
  C.Add_C(2, 3, 100e-9);
  C.Reset_State();
  ASSERT_TRUE(C.Advance(1e-9));
  const long Before = C.Solves();
  ASSERT_TRUE(C.Advance(200e-6));
  EXPECT_LT(C.Solves() - Before, 400);
  EXPECT_LT(C.V(2), -1.0);  // the diode's leakage pulls the island down
}

// A circuit with a diode starts each transient step's Newton iteration from
// the linear elements' matrix kept for that step length: a resistance
// changed between two advances must reach the next step all the same.
TEST(Circuit, A_Changed_Resistance_Reaches_The_Transient_Of_A_Circuit_With_Devices) {
  auto Build = [](Circuit& C, double R2) {
    C.Add_V(1, 0, 5.0);
    C.Add_R(1, 2, 1000.0);
    C.Add_C(2, 0, 1e-6);
    const int Load = C.Add_R(2, 3, R2);
    C.Add_D(3, 0, sim::Diode_Model{});
    return Load;
  };
  Circuit A, B;
  const int Load = Build(A, 1000.0);
  Build(B, 200.0);
  ASSERT_TRUE(A.Solve_Dc());
  ASSERT_TRUE(B.Solve_Dc());
  // Steps of 100 ns each (the first step of every advance).
  ASSERT_TRUE(A.Advance(1e-7));
  const double V3_Before = A.V(3);
  B.Set_State(A.State());
  A.Set_R(Load, 200.0);
  ASSERT_TRUE(A.Advance(1e-7));
  ASSERT_TRUE(B.Advance(1e-7));
  // (within the Newton tolerance: the two start from other points)
  for (int N = 1; N <= 3; ++N) EXPECT_NEAR(A.V(N), B.V(N), 1e-5) << "node " << N;
  // The change is seen: 200 ohm pulls the junction up at once.
  EXPECT_GT(A.V(3) - V3_Before, 1e-3);
}

TEST(Circuit, Ac_Impedance_Of_Capacitor_And_Inductor) {
  struct Case {
    bool Cap;
    double Value, Hz, Ohms;  // expected |Z|
  };
  const Case Cases[] = {
      {true, 100e-9, 1000, 1.0 / (2 * M_PI * 1000 * 100e-9)},
      {false, 1e-3, 10000, 2 * M_PI * 10000 * 1e-3},
  };
  for (const auto& K : Cases) {
    Circuit C;
    int V = C.Add_V(1, 0, 0.0, 1.0);
    if (K.Cap) C.Add_C(1, 0, K.Value); else C.Add_L(1, 0, K.Value);
    ASSERT_TRUE(C.Solve_Dc());
    ASSERT_TRUE(C.Solve_Ac(K.Hz));
    Circuit::Complex I = C.I_V_Ac(V);
    EXPECT_NEAR(1.0 / std::abs(I), K.Ohms, K.Ohms * 1e-5);
    // Current leads the voltage on a capacitor, lags on an inductor.
    EXPECT_NEAR(std::arg(I), K.Cap ? M_PI / 2 : -M_PI / 2, 1e-4);
  }
}

TEST(Circuit, Opto_Output_Follows_The_Led) {
  sim::Opto_Model M;
  for (double Led_Ma : {0.0, 10.0}) {
    Circuit C;
    C.Add_I(0, 1, Led_Ma * 1e-3);
    C.Add_R(1, 0, 1e9);
    C.Add_V(2, 0, 5.0);
    C.Add_R(2, 3, 1000);
    C.Add_Opto(1, 0, 3, 0, M);
    ASSERT_TRUE(C.Solve_Dc());
    if (Led_Ma > 0) {
      EXPECT_NEAR(C.V(1), M.Vf + 0.05, 0.1);
      EXPECT_LT(C.V(3), 1.0);  // saturated
    } else {
      EXPECT_GT(C.V(3), 4.99);
    }
  }
}

// A net joined to nothing else by a resistance so low (the 1 uohm floor) that
// its node leakage is lost in rounding beside it: the sparse LU finds no
// pivot there and the dense one is tried. Each such fallback is counted with
// the node it stopped at; a circuit the sparse LU solves counts none, nor
// does one set to the dense LU from the start.
TEST(Circuit, Sparse_Failure_Falls_Back_To_Dense_And_Is_Counted_With_Its_Node) {
  struct Case {
    const char* What;
    double R_Float;  // between nodes 2 and 3, which nothing else reaches; 0: none
    bool Dense;
    bool Falls_Back;
    bool Solved;  // the dense LU finds that net singular too
  };
  const Case Cases[] = {
      {"no floating net", 0, false, false, true},
      {"floating net of 1 mohm", 1e-3, false, false, true},
      {"floating net of 0 ohm", 1e-9, false, true, false},
      {"floating net of 0 ohm, dense chosen", 1e-9, true, false, false},
  };
  for (const Case& K : Cases) {
    Circuit C;
    C.Use_Dense(K.Dense);
    C.Add_V(1, 0, 5.0);
    C.Add_R(1, 0, 1000);
    if (K.R_Float > 0) C.Add_R(2, 3, K.R_Float);
    EXPECT_EQ(C.Solve_Dc(), K.Solved) << K.What;
    if (K.Solved) {
      EXPECT_NEAR(C.V(1), 5.0, 1e-9) << K.What;
    }
    if (K.Falls_Back) {
      EXPECT_GE(C.Dense_Fallbacks(), 1) << K.What;
      EXPECT_TRUE(C.Fallback_Node() == 2 || C.Fallback_Node() == 3) << K.What << ": " << C.Fallback_Node();
    } else {
      EXPECT_EQ(C.Dense_Fallbacks(), 0) << K.What;
      EXPECT_EQ(C.Fallback_Node(), 0) << K.What;
    }
  }
}

// Every solve path counts its work and starts no solve past the limit: DC
// (Newton and its source stepping), an advance, AC. One Newton iteration
// may run over.
TEST(Circuit, No_Solve_Starts_Past_The_Work_Limit) {
  auto Build = [](Circuit& C) {
    C.Add_V(1, 0, 5.0, 1.0);
    int Prev = 1;
    for (int K = 0; K < 50; ++K) {
      int Next = C.New_Node();
      sim::Diode_Model D;
      C.Add_D(Prev, Next, D);
      C.Add_C(Next, 0, 1e-9);
      Prev = Next;
    }
    C.Add_R(Prev, 0, 1e3);
  };
  struct Case {
    const char* What;
    bool (*Solve)(Circuit&);
  } Cases[] = {
      {"dc", [](Circuit& C) { return C.Solve_Dc(); }},
      {"advance", [](Circuit& C) { return C.Advance(1e-3); }},
      {"ac", [](Circuit& C) { return C.Solve_Ac(1000.0); }},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.What);
    Circuit Free;
    Build(Free);
    ASSERT_TRUE(K.Solve(Free));
    EXPECT_GT(Free.Work(), 0.0);
    EXPECT_FALSE(Free.Out_Of_Work());

    Circuit Held;
    Build(Held);
    const double Limit = Free.Work() / 4;
    Held.Set_Work_Limit(Limit);
    if (std::string(K.What) == "ac") Held.Set_Work_Limit(0.0);  // AC alone is a single solve
    EXPECT_FALSE(K.Solve(Held));
    EXPECT_TRUE(Held.Out_Of_Work());
    // One solve over at most (one Newton iteration of this circuit).
    EXPECT_LE(Held.Work(), Limit + Free.Work() / static_cast<double>(std::max(1L, Free.Solves())) * 2);
    EXPECT_FALSE(K.Solve(Held));  // nothing more once out
  }
}

// The solver against ngspice (batch mode, in a subprocess) on the circuits a
// measurement builds: guarded networks over the resistance decades, the
// nonlinear parts, AC at the four standard frequencies with a lossy part, and
// a charging case. Skipped when ngspice is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "analog/circuit.h"
#include "hw/ict_bus.h"
#include "hw/source.h"
#include "hw/start_up.h"
#include "hw/switch_matrix.h"
#include "platform/state.h"
#include "platform/vclock.h"
#include "sim/board_file.h"
#include "sim/tester.h"

namespace {

bool Have_Ngspice() { return std::system("command -v ngspice > /dev/null 2>&1") == 0; }

// Runs a netlist (elements only) with the given control lines; returns the
// "name = value" lines printed.
std::map<std::string, double> Spice(const std::string& Elements, const std::string& Control) {
  char Path[] = "/tmp/tev_spice_XXXXXX";
  int Fd = mkstemp(Path);
  close(Fd);
  {
    std::ofstream F(Path);
    // 300 K as the solver assumes, and its 1 pS from every node to common.
    F << "measurement circuit\n.options TEMP=26.85 TNOM=26.85 RSHUNT=1e12\n"
      << Elements << ".control\n" << Control << ".endc\n.end\n";
  }
  std::string Cmd = std::string("ngspice -b ") + Path + " 2>/dev/null";
  std::map<std::string, double> Out;
  if (FILE* P = popen(Cmd.c_str(), "r")) {
    char Line[512];
    while (std::fgets(Line, sizeof Line, P)) {
      std::istringstream L(Line);
      std::string Name, Eq;
      double V;
      if (L >> Name >> Eq >> V && Eq == "=") Out[Name] = V;
    }
    pclose(P);
  }
  std::remove(Path);
  return Out;
}

void Expect_Close(double Ours, double Ref, double Rel, const std::string& What) {
  EXPECT_NEAR(Ours, Ref, Rel * std::fabs(Ref) + 1e-12) << What;
}

class Ngspice_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have_Ngspice()) GTEST_SKIP() << "ngspice is not installed";
  }
};

// The S driver (150 mV through 10 ohm), the device between S and the virtual
// ground of the I side, and a delta network to the guard bus held at 0 V.
TEST_F(Ngspice_Test, Guarded_Networks_Over_The_Decades) {
  for (int K = 0; K <= 7; ++K) {
    double Rx = std::pow(10.0, K), Rg = Rx / 3 + 1;
    sim::Circuit C;
    C.Reserve_Nodes(5);  // 1 driver, 2 S, 3 I, 4 G
    int Vs = C.Add_V(1, 0, 0.15);
    C.Add_R(1, 2, 10);
    C.Add_R(2, 3, Rx);
    C.Add_R(2, 4, Rg);
    C.Add_R(4, 3, Rg);
    C.Add_R(4, 0, 0.05);
    int Vi = C.Add_V(3, 0, 0.0);
    ASSERT_TRUE(C.Solve_Dc());
    std::ostringstream E;
    E << "VS 1 0 0.15\nR0 1 2 10\nRX 2 3 " << Rx << "\nRA 2 4 " << Rg << "\nRB 4 3 " << Rg
      << "\nRG 4 0 0.05\nVI 3 0 0\n";
    auto R = Spice(E.str(), "op\nprint v(2) v(4) i(vi) i(vs)\n");
    ASSERT_TRUE(R.count("i(vi)")) << "ngspice gave no result";
    std::string W = "Rx " + std::to_string(Rx);
    Expect_Close(C.V(2), R["v(2)"], 1e-4, W + " V(S)");
    Expect_Close(C.V(4), R["v(4)"], 1e-4, W + " V(G)");
    // ngspice's branch current flows into the + terminal.
    Expect_Close(C.I_V(Vi), -R["i(vi)"], 1e-4, W + " I");
    Expect_Close(C.I_V(Vs), -R["i(vs)"], 1e-4, W + " I(S)");
  }
}

TEST_F(Ngspice_Test, Diode_And_Transistor_Operating_Points) {
  struct {
    double Amps;
  } Diode[] = {{1e-6}, {1e-4}, {6.4e-3}};
  for (auto D : Diode) {
    sim::Circuit C;
    C.Reserve_Nodes(3);
    C.Add_I(0, 1, D.Amps);
    C.Add_R(1, 2, 10);
    sim::Diode_Model M;
    M.Is = 2.52e-9;
    M.N = 1.752;
    M.Rs = 0.568;
    C.Add_D(2, 0, M);
    ASSERT_TRUE(C.Solve_Dc());
    std::ostringstream E;
    E << "I1 0 1 " << D.Amps << "\nR1 1 2 10\nD1 2 0 dm\n.model dm D(IS=2.52e-9 N=1.752 RS=0.568)\n";
    auto R = Spice(E.str(), "op\nprint v(2)\n");
    ASSERT_TRUE(R.count("v(2)"));
    Expect_Close(C.V(2), R["v(2)"], 1e-4, "diode at " + std::to_string(D.Amps));
  }
  for (double Ib : {1e-6, 1e-5, 1e-4}) {
    sim::Circuit C;
    C.Reserve_Nodes(4);  // 1 base, 2 collector, 3 supply
    C.Add_V(3, 0, 5);
    C.Add_R(3, 2, 1000);
    C.Add_I(0, 1, Ib);
    sim::Bjt_Model Q;
    Q.Is = 1e-14;
    Q.Bf = 200;
    Q.Br = 2;
    C.Add_Q(2, 1, 0, Q);
    ASSERT_TRUE(C.Solve_Dc());
    std::ostringstream E;
    E << "V3 3 0 5\nRC 3 2 1000\nIB 0 1 " << Ib << "\nQ1 2 1 0 qm\n.model qm NPN(IS=1e-14 BF=200 BR=2)\n";
    auto R = Spice(E.str(), "op\nprint v(1) v(2)\n");
    ASSERT_TRUE(R.count("v(2)"));
    Expect_Close(C.V(1), R["v(1)"], 1e-4, "Vbe at Ib " + std::to_string(Ib));
    Expect_Close(C.V(2), R["v(2)"], 1e-4, "Vc at Ib " + std::to_string(Ib));
  }
}

// A lossy capacitor (series and parallel resistance) driven through 10 ohm
// into the virtual ground, at the four standard frequencies.
TEST_F(Ngspice_Test, Ac_At_The_Standard_Frequencies) {
  for (double F : {120.0, 1020.4, 10000.0, 100000.0}) {
    sim::Circuit C;
    C.Reserve_Nodes(5);  // the ESR's inner node comes after
    C.Add_V(1, 0, 0, 0.15);
    C.Add_R(1, 2, 10);
    C.Add_C(2, 3, 1e-6, 0.5, 1e5);
    C.Add_L(3, 4, 1e-4, 2.0);
    int Vi = C.Add_V(4, 0, 0.0);
    ASSERT_TRUE(C.Solve_Dc());
    ASSERT_TRUE(C.Solve_Ac(F));
    std::ostringstream E;
    E << "V1 1 0 DC 0 AC 0.15\nR1 1 2 10\nC1 2 5 1u\nRE 5 3 0.5\nRL 2 3 1e5\nL1 3 6 100u\nRW 6 4 2\nVI 4 0 0\n";
    auto R = Spice(E.str(), "ac lin 1 " + std::to_string(F) + " " + std::to_string(F) +
                                "\nprint vr(2) vi(2)\nlet ir = real(i(vi))\nlet ii = imag(i(vi))\nprint ir ii\n");
    ASSERT_TRUE(R.count("ir")) << F;
    std::complex<double> V = C.V_Ac(2), I = C.I_V_Ac(Vi);
    std::string W = "at " + std::to_string(F) + " Hz";
    Expect_Close(V.real(), R["vr(2)"], 1e-4, W + " Re V");
    Expect_Close(V.imag(), R["vi(2)"], 1e-4, W + " Im V");
    Expect_Close(std::abs(I), std::hypot(R["ir"], R["ii"]), 1e-4, W + " |I|");
  }
}

// 1 V through 1 kohm into 1 uF for one time constant. The solver's backward
// Euler with its 0.1 mV step control lags by about 0.6 % here (first order);
// the check is 1 %.
TEST_F(Ngspice_Test, Charging) {
  sim::Circuit C;
  C.Reserve_Nodes(3);
  C.Add_V(1, 0, 1.0);
  C.Add_R(1, 2, 1000);
  C.Add_C(2, 0, 1e-6);
  C.Reset_State();
  ASSERT_TRUE(C.Advance(1e-3));
  auto R = Spice("V1 1 0 1\nR1 1 2 1k\nC1 2 0 1u IC=0\n", "tran 1u 1m uic\nlet vend = v(2)[length(v(2))-1]\nprint vend\n");
  ASSERT_TRUE(R.count("vend"));
  Expect_Close(C.V(2), R["vend"], 1e-2, "charged to");
  EXPECT_NEAR(R["vend"], 1 - std::exp(-1.0), 1e-3);
}

// The measurement circuit as the card model builds it: a board file read by
// the board reader in the fixture of the simulated tester, the card set by
// its registers, the relays closed by the program's switch words. The
// circuit the card model solved is written out as one netlist and every
// node compared with ngspice.
struct Card_Setting {
  const char* What;
  const char* Board;
  uint16_t Drv, Meter;
  int S_Code, I_Code;
  int S_Pt, I_Pt, G_Pt, S2_Pt;
  double Tol;  // relative
};

class Card_Spice : public Ngspice_Test, public ::testing::WithParamInterface<Card_Setting> {
 protected:
  // The nodes of a netlist that an element other than a capacitor reaches
  // (node leakage lines "RZn" aside): those with a DC path of their own.
  static std::vector<bool> Dc_Nodes(const std::string& Netlist, int Nodes) {
    std::vector<bool> Dc(static_cast<std::size_t>(Nodes), false);
    std::istringstream In(Netlist);
    std::string Line;
    while (std::getline(In, Line)) {
      if (Line.empty() || Line[0] == '.' || Line[0] == 'C' || Line.rfind("RZ", 0) == 0) continue;
      const char K = Line[0];
      const int Count = K == 'Q' || K == 'J' ? 3 : K == 'M' || K == 'E' ? 4 : 2;
      std::istringstream W(Line);
      std::string Tok;
      W >> Tok;
      for (int I = 0; I < Count && W >> Tok; ++I) {
        char* End = nullptr;
        const long N = std::strtol(Tok.c_str(), &End, 10);
        if (*End == 0 && N > 0 && N < Nodes) Dc[static_cast<std::size_t>(N)] = true;
      }
    }
    return Dc;
  }
  void Fit(const std::string& Board_Text, const Card_Setting& C) {
    plat::Reset_All_State();
    Tester_ = std::make_unique<sim::Tester>();
    sim::Board B;
    std::string Err;
    ASSERT_TRUE(sim::Parse_Board("* cross-check\n.points 8\n" + Board_Text + "\n.end\n", &B, &Err)) << Err;
    Tester_->Set_Board(B);
    Tester_->Card()->Errors().Noise = 0;
    Tester_->Install();
    ASSERT_EQ(Init_Hard(1, 0), 0);
    Tester_->Close_Fixture();  // the board on the nails
    Dischg_Off();
    Reset_SW(0);
    ICT_Outp(0x1E, 0xFFFF);
    ICT_Outp(0x06, C.S_Code);
    ICT_Outp(0x05, 0);
    ICT_Outp(0x04, C.I_Code);
    ICT_Outp(0x1A, C.Drv);
    ICT_Outp(0x19, C.Meter);
    for (int P : {C.S_Pt, C.S2_Pt})
      if (P) Set_SW(SW_S, 0x8000, P);
    if (C.I_Pt) Set_SW(SW_I, 0x8000, C.I_Pt);
    if (C.G_Pt) Set_SW(SW_G, 0x8000, C.G_Pt);
    Solve();
  }
  void Solve() { Tester_->Card()->Convert(0, plat::V_Now()); }
  const sim::Circuit& Ckt() { return *Tester_->Card()->Solved_Circuit(); }
  void TearDown() override {
    if (Tester_) Tester_->Uninstall();
  }
  // "print v(1) v(2) ..." for every node.
  std::string Print_Nodes(const char* Fn = "v") {
    std::string P;
    for (int N = 1; N < Ckt().Nodes(); ++N) {
      if (N % 40 == 1) P += P.empty() ? "print" : "\nprint";
      P += std::string(" ") + Fn + "(" + std::to_string(N) + ")";
    }
    return P + "\n";
  }
  std::unique_ptr<sim::Tester> Tester_;
};

TEST_P(Card_Spice, Operating_Point_Of_The_Whole_Circuit) {
  const Card_Setting& C = GetParam();
  Fit(C.Board, C);
  ASSERT_EQ(Tester_->Card()->Failed_Solves(), 0);
  auto R = Spice(Ckt().Spice_Netlist(), "op\n" + Print_Nodes());
  ASSERT_TRUE(R.count("v(1)")) << "ngspice gave no result for\n" << Ckt().Spice_Netlist();
  double Top = 0;
  for (int N = 1; N < Ckt().Nodes(); ++N) Top = std::max(Top, std::fabs(R["v(" + std::to_string(N) + ")"]));
  const std::vector<bool> Dc = Dc_Nodes(Ckt().Spice_Netlist(), Ckt().Nodes());
  EXPECT_NE(Ckt().Spice_Netlist().find("\nC0 "), std::string::npos) << "the fixture's wiring is in the netlist";
  for (int N = 1; N < Ckt().Nodes(); ++N) {
    // A node the fixture's wiring capacitances alone reach keeps its charge
    // here; at the DC point it has no voltage of its own.
    if (!Dc[static_cast<std::size_t>(N)]) continue;
    std::string K = "v(" + std::to_string(N) + ")";
    ASSERT_TRUE(R.count(K)) << K;
    EXPECT_NEAR(Ckt().V(N), R[K], C.Tol * std::fabs(R[K]) + 1e-7 * Top) << C.What << " node " << N;
  }
  // What the meter reads: the S sense against the I sense.
  auto Nd = Tester_->Card()->Nodes();
  double Ours = Ckt().V(Nd.S_Sense) - Ckt().V(Nd.I_Sense);
  double Ref = R["v(" + std::to_string(Nd.S_Sense) + ")"] - R["v(" + std::to_string(Nd.I_Sense) + ")"];
  EXPECT_NEAR(Ours, Ref, C.Tol * std::fabs(Ref) + 1e-9) << C.What;
}

// Drv: 0x5848 constant voltage, 0x5840 + scale constant current, both with the
// virtual ground. Meter: (0,0), Imscale, GuadSel 2 (guard at the I reference).
INSTANTIATE_TEST_SUITE_P(
    Boards, Card_Spice,
    ::testing::Values(
        Card_Setting{"guarded_1", "R1 1 2 1\nRA 1 3 1.33\nRB 3 2 1.33", 0x5848, 0x4000, 143, 128, 1, 2, 3, 0, 1e-4},
        Card_Setting{"guarded_100", "R1 1 2 100\nRA 1 3 34.3\nRB 3 2 34.3", 0x5848, 0x4200, 143, 128, 1, 2, 3, 0,
                     1e-4},
        Card_Setting{"guarded_10k", "R1 1 2 10k\nRA 1 3 3.3k\nRB 3 2 3.3k", 0x5848, 0x4400, 143, 128, 1, 2, 3, 0,
                     1e-4},
        Card_Setting{"guarded_1meg", "R1 1 2 1meg\nRA 1 3 330k\nRB 3 2 330k", 0x5848, 0x4600, 143, 128, 1, 2, 3, 0,
                     1e-4},
        Card_Setting{"guarded_10meg", "R1 1 2 10meg\nRA 1 3 3.3meg\nRB 3 2 3.3meg", 0x5848, 0x4700, 143, 128, 1, 2,
                     3, 0, 1e-4},
        // 1 mA (1 V on the 1 k range) into a 5.1 V zener's cathode.
        Card_Setting{"zener", "D1 2 1 Z51\n.model Z51 D (IS=1e-14 N=1 BV=5.1 IBV=1m)", 0x5843, 0x4300, 231, 128, 1, 2,
                     0, 0, 1e-4},
        Card_Setting{"diode", "D1 1 2 D4148\n.model D4148 D (IS=2.52n N=1.752 RS=0.568)", 0x5843, 0x4300, 231, 128, 1,
                     2, 0, 0, 1e-4},
        // The gate through 1 k from the drain: on at 1.2 V.
        Card_Setting{"mosfet", "M1 1 3 2 NM\nR1 1 3 1k\n.model NM NMOS (VTO=0.8 KP=2m LAMBDA=0.02)", 0x5848, 0x4100,
                     252, 128, 1, 2, 0, 0, 1e-4},
        // The gate on the guard, at the source's potential: Idss 4 mA, linear region.
        Card_Setting{"jfet", "J1 1 3 2 NJ\n.model NJ NJF (VTO=-2 BETA=1m LAMBDA=0.01)", 0x5848, 0x4100, 252, 128, 1, 2,
                     3, 0, 1e-4},
        Card_Setting{"bjt", "Q1 1 3 2 QN\nRB 1 3 100k\n.model QN NPN (IS=6.7f BF=200 BR=2 VAF=74)", 0x5848, 0x4100,
                     252, 128, 1, 2, 0, 0, 1e-4},
        // 10 mA into the LED (S to I); the output from S through 1 k into I.
        Card_Setting{"opto", "U1 1 2 3 2 OP\nR1 1 3 1k\n.model OP OPTO (VF=1.2 RS=5 CTR=0.5 VCESAT=0.2)", 0x5842,
                     0x4100, 231, 128, 1, 2, 0, 0, 1e-4},
        // Turned: the output's emitter on S, its collector on I, the LED dark: 1 mA
        // breaks the emitter-base junction down near 7 V.
        Card_Setting{"opto_breakdown", "U1 2 3 2 1 OP\nR2 3 2 1k\n.model OP OPTO (VF=1.2 RS=5 CTR=0.5 VCESAT=0.2)", 0x5843,
                     0x4300, 231, 128, 1, 2, 0, 0, 1e-4},
        // Turned and lit (the LED from S at point 3 into I): the small reverse gain.
        Card_Setting{"opto_reverse", "U1 3 2 2 1 OP\nR1 3 1 100\n.model OP OPTO (VF=1.2 RS=5 CTR=0.5 VCESAT=0.2 BR=0.05)",
                     0x5843, 0x4300, 231, 128, 1, 2, 0, 3, 1e-4},
        // The coil (100 ohm) from S at point 3; the contact closes R1 onto the I side.
        Card_Setting{"relay", "K1 3 2 1 4 RL\nR1 4 2 100\nR2 1 2 10k\n.model RL RELAY (RCOIL=100 VPULL=0.8 VDROP=0.3)",
                     0x5848, 0x4200, 252, 128, 1, 2, 0, 3, 1e-4}),
    [](const auto& I) { return std::string(I.param.What); });

// The relay: its coil (100 ohm, from S at point 3 to I) in parallel with
// the path its contact closes (R1, 100 ohm): the meter sees 50 ohm with the
// contact closed (1.2 V on the coil, above its 0.8 V pull-in) and the coil's
// 100 ohm alone at 0.5 V. The reference solution of the same netlist agrees.
TEST_F(Card_Spice, The_Relay_Contact_Follows_Its_Coil) {
  for (auto [Code, Ohms] : {std::pair{252, 50.0}, std::pair{180, 100.0}}) {
    Card_Setting C{"relay", "K1 3 2 1 4 RL\nR1 4 2 100\n.model RL RELAY (RCOIL=100 VPULL=0.8 VDROP=0.3)", 0x5848,
                   0x4200, Code, 128, 1, 2, 0, 3, 1e-4};
    Fit(C.Board, C);
    auto Nd = Tester_->Card()->Nodes();
    double V = Ckt().V(Nd.S_Sense) - Ckt().V(Nd.I_Sense);
    double I = Tester_->Card()->V_Rm() / 100;  // Imscale 2
    EXPECT_NEAR(V / I, Ohms, Ohms * 0.02) << Code;
    auto R = Spice(Ckt().Spice_Netlist(), "op\n" + Print_Nodes());
    ASSERT_TRUE(R.count("v(1)"));
    double Ref = R["v(" + std::to_string(Nd.S_Sense) + ")"] - R["v(" + std::to_string(Nd.I_Sense) + ")"];
    EXPECT_NEAR(V, Ref, 1e-4 * std::fabs(Ref)) << Code;
  }
}

// AC at the four standard frequencies with a lossy capacitor (ESR and
// leakage) and an inductor with its winding: every node's phasor.
TEST_F(Card_Spice, Ac_Phasors_At_The_Standard_Frequencies) {
  Card_Setting C{"ac", "C1 1 3 1u ESR=0.5 LEAK=100k\nL1 3 2 100u R=2", 0x5848, 0x4100, 128, 128, 1, 2, 0, 0, 1e-4};
  Fit(C.Board, C);
  for (int F = 0; F < 4; ++F) {
    Set_Std_Freq(F);
    ICT_Outp(0x07, 30);
    Src.Func.Sinout = 1;
    ICT_Outp(0x10, Src.Wfunc);
    Solve();
    double Hz = Tester_->Meas()->Sine_Hz();
    ASSERT_GT(Hz, 0);
    auto R = Spice(Ckt().Spice_Netlist(), "ac lin 1 " + std::to_string(Hz) + " " + std::to_string(Hz) + "\n" +
                                              Print_Nodes("vr") + Print_Nodes("vi"));
    ASSERT_TRUE(R.count("vr(1)")) << Hz;
    double Top = 0;
    for (int N = 1; N < Ckt().Nodes(); ++N) Top = std::max(Top, std::abs(Ckt().V_Ac(N)));
    for (int N = 1; N < Ckt().Nodes(); ++N) {
      std::complex<double> Ref(R["vr(" + std::to_string(N) + ")"], R["vi(" + std::to_string(N) + ")"]);
      EXPECT_NEAR(std::abs(Ckt().V_Ac(N) - Ref), 0, 1e-4 * std::abs(Ref) + 1e-7 * Top) << Hz << " Hz node " << N;
    }
  }
}

// Charging: 10 uF across 10 k, from discharged, driven at 1.2 V through the
// source's 10 ohm and the contacts, for 0.3 ms (a few time constants of the
// source side). ngspice integrates with its own method and steps; backward
// Euler agrees within a few parts in 1e3.
TEST_F(Card_Spice, Charging_From_The_Card_State) {
  Card_Setting C{"charge", "R1 1 2 10k\nC1 1 2 10u", 0x5848, 0x4100, 128, 128, 1, 2, 0, 0, 1e-4};
  Fit(C.Board, C);
  Solve();
  ICT_Outp(0x06, 252);
  Solve();
  sim::Circuit Start = Ckt();  // 1.2 V on, the capacitor still at its old charge
  std::string Net = Start.Spice_Netlist(true);
  sim::Circuit Ours = Start;
  ASSERT_TRUE(Ours.Advance(3e-4));
  auto Nd = Tester_->Card()->Nodes();
  auto R = Spice(Net, "tran 1u 300u uic\nlet vend = v(" + std::to_string(Nd.S_Sense) + ")[length(v(" +
                          std::to_string(Nd.S_Sense) + "))-1]\nprint vend\n");
  ASSERT_TRUE(R.count("vend"));
  EXPECT_GT(R["vend"], 0.5);  // it did charge
  Expect_Close(Ours.V(Nd.S_Sense), R["vend"], 5e-3, "charged to");
}

}  // namespace

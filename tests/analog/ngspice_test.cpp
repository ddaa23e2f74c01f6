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

}  // namespace

// Measures one step on a small board, both made from the fuzz bytes: a few
// parts between a few nets, written as a board file and read by the board
// reader, and a step of any type between points of that board, measured
// through Measure on the simulated tester. A solver that crawls is a finding:
// one input may do at most Work_Bound solves for the tester time it measures
// (twice what the card model's charging credit allows, and room for the
// solves of the instant after each rebuild, which the credit does not count
// yet: up to about 13 000 for a circuit that needs source stepping), and at
// most Effort_Bound of solver work in matrix entries (the card model's work
// credit), both counted, so the bounds hold alike in every build and on every
// machine. A watchdog also ends the run when one input takes more than
// Bound_Ms of host time (a hang outside the solver; FUZZ_MEASURE_BOUND_MS sets
// another bound). With FUZZ_MEASURE_SHOW set, each input's board and step are
// printed first (to see what a saved input does).
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "hw/calibration.h"
#include "hw/ict_bus.h"
#include "hw/start_up.h"
#include "meas/meas_switch.h"
#include "meas/measure.h"
#include "model/program.h"
#include "model/ranges.h"
#include "platform/state.h"
#include "platform/vclock.h"
#include "sim/analog/sparse_lu.h"
#include "sim/board_file.h"
#include "sim/tester.h"

namespace {

long Bound_Ms = 120000;  // FUZZ_MEASURE_BOUND_MS may set another bound

// Solves one input may take for Tester_S seconds of tester time.
long Work_Bound(double Tester_S) { return 2 * (200000 + static_cast<long>(1e6 * Tester_S)) + 1000000; }
// Solver work (matrix entries) one input may take: the card model's work
// credit (2e9, earned back at 1e9 a second of tester time) and one solve over.
double Effort_Bound(double Tester_S) { return 2e9 + 1e9 * Tester_S + 1e7; }
pthread_t Runner;

std::atomic<long> Started_Ms{0};  // host time the input under way started, 0 between inputs

long Now_Ms() {
  using namespace std::chrono;
  return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) + 1;
}

void Watchdog() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long S = Started_Ms.load();
    if (S && Now_Ms() - S > Bound_Ms) {
      std::fprintf(stderr, "fuzz_measure: one input took more than %ld ms of host time\n", Bound_Ms);
      // Aborted in the thread that measures, so that the report shows where it was.
      pthread_kill(Runner, SIGABRT);
      std::this_thread::sleep_for(std::chrono::seconds(5));
      std::abort();
    }
  }
}

// The fuzz bytes, read from the front; zeros once they are used up.
struct Bytes {
  const uint8_t* P;
  size_t N;
  unsigned Next() {
    if (!N) return 0;
    --N;
    return *P++;
  }
  unsigned Pick(unsigned Count) { return Next() % Count; }
};

// A value of 1.0-9.9 times a power of ten from Lo to Hi, as board-file text.
std::string Value(Bytes& B, int Lo, int Hi) {
  const unsigned M = 10 + B.Pick(90);
  const int E = Lo + static_cast<int>(B.Pick(static_cast<unsigned>(Hi - Lo + 1)));
  char T[32];
  std::snprintf(T, sizeof T, "%u.%ue%d", M / 10, M % 10, E);
  return T;
}

// A net: a fixture point 1-Points, the untouched net 0, or an untouched net of its own.
std::string Node(Bytes& B, int Points) {
  const unsigned N = B.Pick(static_cast<unsigned>(Points) + 2);
  if (N == 0) return "0";
  if (N > static_cast<unsigned>(Points)) return "x";
  return std::to_string(N);
}

const char* const Models =
    ".model DM D (IS=2.52n N=1.752 RS=0.568 BV=100 IBV=100u)\n"
    ".model DZ D (IS=1n N=1.5 RS=2 BV=5.1 IBV=5m)\n"
    ".model QN NPN (IS=6.734f BF=416.4 VAF=74.03)\n"
    ".model QP PNP (IS=6.734f BF=200 VAF=50)\n"
    ".model MN NMOS (VTO=2 KP=0.1)\n"
    ".model MP PMOS (VTO=-2 KP=0.05)\n"
    ".model JN NJF (VTO=-2 BETA=1m)\n"
    ".model JP PJF (VTO=2 BETA=1m)\n"
    ".model KR RELAY (RCOIL=500 VPULL=3 VDROP=1 RON=0.1)\n"
    ".model UO OPTO (VF=1.2 RS=10 CTR=1 VCESAT=0.2)\n";

std::string Board_Text(Bytes& B, int Points) {
  std::string T = "* fuzz\n.points " + std::to_string(Points) + "\n";
  if (B.Next() & 1) T += ".fixture RNAIL=0 RWIRE=0 SPREAD=0 CWIRE=0 CADJ=0 CFAR=0\n";
  const int Parts = 1 + static_cast<int>(B.Pick(6));
  for (int I = 1; I <= Parts; ++I) {
    // Each byte is read in its own statement, so that every compiler reads
    // the same board from the same input.
    const std::string N = std::to_string(I);
    const std::string A = Node(B, Points);
    const std::string C = Node(B, Points);
    const unsigned Kind = B.Pick(12);
    const std::string D = Node(B, Points);
    const std::string E = Node(B, Points);
    const bool Other = B.Next() & 1;
    const std::string Two = N + " " + A + " " + C;
    switch (Kind) {
      case 0: case 1: T += "R" + Two + " " + Value(B, -1, 7); break;
      case 2: T += "C" + Two + " " + Value(B, -12, -3); break;
      case 3: {
        const std::string L = Value(B, -6, 0);
        T += "L" + Two + " " + L + " R=" + Value(B, -1, 2);
        break;
      }
      case 4: T += "W" + Two; break;
      case 5: T += "D" + Two + (Other ? " DM" : " DZ"); break;
      case 6: T += "Q" + Two + " " + D + (Other ? " QN" : " QP"); break;
      case 7: T += "M" + Two + " " + D + (Other ? " MN" : " MP"); break;
      case 8: T += "J" + Two + " " + D + (Other ? " JN" : " JP"); break;
      case 9: T += "K" + Two + " " + D + " " + E + " KR"; break;
      case 10: T += "U" + Two + " " + D + " " + E + " UO"; break;
      default: {
        const std::string Cap = Value(B, -9, -3);
        T += "C" + Two + " " + Cap + " ESR=" + Value(B, -1, 1);
        break;
      }
    }
    T += "\n";
  }
  return T + Models + ".end\n";
}

S_DATA Step(Bytes& B, int Points) {
  S_DATA S = Init_Val;
  S.Sts.Mode = static_cast<uint16_t>(B.Pick(T_HV + 1));
  S.Sts.Flag = static_cast<uint16_t>(B.Pick(4));
  S.Pin1 = static_cast<int16_t>(1 + B.Pick(static_cast<unsigned>(Points)));
  S.Pin2 = static_cast<int16_t>(1 + B.Pick(static_cast<unsigned>(Points)));
  const unsigned Guards = B.Pick(3);
  for (unsigned I = 0; I < Guards; ++I) S.Guard[I] = static_cast<int16_t>(1 + B.Pick(static_cast<unsigned>(Points)));
  const unsigned Kind = B.Pick(4);
  if (Kind == 0) {
    // Transistor, zener and FET standards are small whole numbers in the value's bytes.
    uint32_t W = 0;
    for (int I = 0; I < 4; ++I) W = W << 8 | B.Next();
    std::memcpy(&S.Std, &W, sizeof W);
  } else {
    S.Std.Val = std::strtof(Value(B, -12, 7).c_str(), nullptr);
  }
  S.Tol_Low = static_cast<uint8_t>(B.Next());
  S.Tol_Hi = static_cast<uint8_t>(B.Next());
  const unsigned D = B.Next();
  S.Delay = static_cast<int16_t>(D == 255 ? AUTO_DELAY : D % 20);
  S.Rep = static_cast<uint8_t>(B.Pick(3));
  S.Avg = static_cast<uint8_t>(B.Pick(3));
  Std_To_Mode_Range(&S);
  if (Kind == 3) {
    // Hardware attributes as a program file may hold them.
    S.Attr.Scale = static_cast<int8_t>(B.Next());
    S.Attr.Freq = static_cast<int8_t>(B.Next());
    S.Attr.Amp = static_cast<int8_t>(B.Next());
    S.Attr.Mode = static_cast<int8_t>(B.Next());
  }
  return S;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Show = std::getenv("FUZZ_MEASURE_SHOW") != nullptr;
  static const bool Dog = [] {
    if (const char* B = std::getenv("FUZZ_MEASURE_BOUND_MS")) Bound_Ms = std::atol(B);
    Runner = pthread_self();
    std::thread(Watchdog).detach();
    return true;
  }();
  (void)Dog;
  Bytes B{Data, Size};
  const int Points = 2 + static_cast<int>(B.Pick(7));
  const std::string Text = Board_Text(B, Points);
  const int Purpose = 1 + static_cast<int>(B.Pick(3));
  S_DATA S = Step(B, Points);
  if (Show)
    std::fprintf(stderr, "%s-- type %d pins %d %d guards %d %d std %g attr %d %d %d %d purpose %d\n", Text.c_str(),
                 S.Sts.Mode, S.Pin1, S.Pin2, S.Guard[0], S.Guard[1], S.Std.Val, S.Attr.Scale, S.Attr.Freq,
                 S.Attr.Amp, S.Attr.Mode, Purpose);
  sim::Board Brd;
  std::string Err;
  // A reader without the fixture line takes the board with the default fixture.
  const size_t Fix = Text.find(".fixture ");
  if (!sim::Parse_Board(Text, &Brd, &Err) &&
      (Fix == std::string::npos ||
       !sim::Parse_Board(Text.substr(0, Fix) + Text.substr(Text.find('\n', Fix) + 1), &Brd, &Err))) {
    if (Show) std::fprintf(stderr, "board refused: %s\n", Err.c_str());
    return 0;
  }

  Started_Ms.store(Now_Ms());
  plat::Reset_All_State();
  Setup.Brd.Points = static_cast<int16_t>(Points);
  {
    sim::Tester T;
    T.Set_Board(Brd);
    T.Install();
    // Start-up without the card's self-test and calibration (nominal tables,
    // as when the calibration fails): they are not what is fuzzed here.
    Init_Hard(0, 0);
    Set_Std_R(0);
    T.Close_Fixture();
    Discharge_Walk();
    const long W0 = sim::Stats().Solves;
    const double E0 = T.Card() ? T.Card()->Solver_Work() : 0.0;
    const plat::VTime T0 = plat::V_Now();
    Measure(&S, Purpose);
    const double Tester_S = static_cast<double>(plat::V_Now() - T0) / static_cast<double>(plat::Ps_Per_S);
    const long W = sim::Stats().Solves - W0;
    if (Show) std::fprintf(stderr, "solves %ld for %.6f s of tester time\n", W, Tester_S);
    if (W > Work_Bound(Tester_S)) {
      std::fprintf(stderr, "fuzz_measure: %ld solves for %.6f s of tester time (bound %ld)\n", W, Tester_S,
                   Work_Bound(Tester_S));
      std::abort();
    }
    // The work credit in matrix entries: at most its budget and what the
    // tester time earns back, with one Newton iteration over.
    const double E = T.Card() ? T.Card()->Solver_Work() - E0 : 0.0;
    if (E > Effort_Bound(Tester_S)) {
      std::fprintf(stderr, "fuzz_measure: solver work %.3g for %.6f s of tester time (bound %.3g)\n", E, Tester_S,
                   Effort_Bound(Tester_S));
      std::abort();
    }
    T.Uninstall();
  }
  Started_Ms.store(0);
  return 0;
}

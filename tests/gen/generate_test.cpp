// Steps from a neutral netlist: types, orientation by pin roles, values,
// tolerances and attributes, jumpers, parallel combinations and the
// coverage of what cannot be tested.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gen/generate.h"
#include "model/program.h"
#include "model/ranges.h"
#include "model/sys_config.h"

namespace {

using namespace gen;

// A netlist from lines "REF KIND VALUE NET[:ROLE] ..." with nets named by
// their nails: "p3" is on point 3, any other name has no nail.
struct Builder {
  // Tests may change this netlist directly after adding parts, for fields that Add does not take,
  // such as tolerances, a model, a zener mark or the number of groups. Those changes must come
  // before Gen_Run reads it.
  Netlist N;
  Builder() {
    // The expected error texts begin with this name, as in T.NET:2, so a change here breaks them.
    N.File = "T.NET";
    N.Has_Nails = true;
    N.Nails = Nail_Source::Nail_Map;
  }
  // Appends one part and creates the nets it mentions for the first time. Parts and nets keep the
  // order of the calls, on which step numbers and default points depend. Returns the builder so
  // that calls can be chained.
  Builder& Add(const std::string& Ref, const std::string& Kind, const std::string& Value,
               std::vector<std::pair<std::string, Role>> Pins, char Pol = 0) {
    Part P;
    P.Ref = Ref;
    P.Kind = Kind;
    P.Value = Value;
    P.Polarity = Pol;
    P.File = N.File;
    P.Line = static_cast<int>(N.Parts.size()) + 1;
    int K = 1;
    for (auto& [Net_Name, R] : Pins) {
      // A net is added once, at its first mention; later parts on the same name share it. This is
      // how parts end up in parallel or in series.
      if (N.Net_Index(Net_Name) < 0) {
        // Nail 0 means none. p10 gives 10, while x, floating and gate give 0 because they do not
        // start with p. A new nail-less net must therefore not have a name starting with p and a
        // number.
        const int Nail = Net_Name[0] == 'p' ? std::atoi(Net_Name.c_str() + 1) : 0;
        N.Nets.push_back({Net_Name, Nail, 0});
      }
      // Pins are numbered from 1 in the order listed, whatever their roles are.
      P.Pins.push_back({Net_Name, R, std::to_string(K++), ""});
    }
    N.Parts.push_back(P);
    return *this;
  }
  // Adds a two-pin part without roles or polarity. For a diode or zener added this way the
  // generator takes pin 1 as the cathode, so the order of A and B matters: a diode on p1, p2 is
  // measured from point 2 to point 1.
  Builder& Two(const std::string& Ref, const std::string& Kind, const std::string& Value, const std::string& A,
               const std::string& B) {
    return Add(Ref, Kind, Value, {{A, Role::None}, {B, Role::None}});
  }
};

// Holds all that Generate returns. Cover hands out references into C, so a Result must stay alive
// as long as they are used. On failure the tests look at Ok and E alone.
struct Result {
  Program_Data P;
  Coverage C;
  bool Ok;
  Error E;
};

// Runs the generator with the system settings put back to SYS_VAL first, so that settings changed
// by an earlier test do not leak in. A test with tolerance classes of its own has to call Generate
// directly, since this would overwrite them. Points of 0 leaves the board size to the nets; 32
// makes a net on point 40 an error.
Result Gen_Run(const Netlist& N, int Points = 0) {
  ::Setup.Sys = SYS_VAL;
  Result R;
  Gen_Options O;
  O.Points = Points;
  R.Ok = Generate(N, O, &R.P, &R.C, &R.E);
  return R;
}

// Looks a part up by its reference in the coverage, which also lists parts that got no step. The
// reference returned points into R.
const Part_Cover& Cover(const Result& R, const std::string& Ref) {
  for (const Part_Cover& P : R.C.Parts)
    if (P.Ref == Ref) return P;
  // ADD_FAILURE records the failure but does not leave the function, so a part still has to be
  // returned. The first one serves, and later expectations on it may fail as well.
  ADD_FAILURE() << Ref;
  return R.C.Parts[0];
}

TEST(Generate, Passive_Steps_Take_Value_Tolerance_Class_And_Ranges) {
  Builder B;
  B.Two("R1", "r", "4.7k", "p1", "p2").Two("C1", "c", "100n", "p2", "p3").Two("L1", "l", "1m", "p3", "p4");
  B.Two("R2", "", "10M", "p4", "p5");  // kind from the prefix, M is mega
  const Result R = Gen_Run(B.N);
  ASSERT_TRUE(R.Ok) << R.E.Text();
  ASSERT_EQ(R.P.Steps.size(), 4u);
  const S_DATA& R1 = R.P.Steps[0];
  EXPECT_STREQ(R1.Part_No, "R1");
  EXPECT_EQ(R1.Sts.Mode, T_R);
  EXPECT_EQ(R1.Pin1, 1);
  EXPECT_EQ(R1.Pin2, 2);
  EXPECT_FLOAT_EQ(R1.Std.Val, 4700);
  EXPECT_FLOAT_EQ(R1.Act.Val, 4700);
  EXPECT_EQ(R1.Tol_Low, 10);
  EXPECT_EQ(R1.Tol_Hi, 10);
  EXPECT_EQ(R1.Attr.Scale, 3);
  EXPECT_EQ(R1.Attr.Amp, 15);
  EXPECT_EQ(R1.Attr.Mode, 0x11);
  const S_DATA& C1 = R.P.Steps[1];
  EXPECT_EQ(C1.Sts.Mode, T_C);
  EXPECT_EQ(C1.Tol_Low, 20);
  EXPECT_EQ(C1.Attr.Scale, 2);
  EXPECT_EQ(C1.Attr.Freq, 1);
  // The cast compares the field as eight unsigned bits, so that 0xC3 matches even where the field
  // is signed and would read as negative.
  EXPECT_EQ(static_cast<uint8_t>(C1.Attr.Mode), 0xC3);
  const S_DATA& L1 = R.P.Steps[2];
  EXPECT_EQ(L1.Sts.Mode, T_L);
  EXPECT_FLOAT_EQ(L1.Std.Val, 1e-3f);
  EXPECT_EQ(L1.Tol_Hi, 30);
  EXPECT_EQ(L1.Attr.Mode, 0x23);
  const S_DATA& R2 = R.P.Steps[3];
  EXPECT_EQ(R2.Sts.Mode, T_R);
  EXPECT_FLOAT_EQ(R2.Std.Val, 10e6f);
  EXPECT_EQ(R2.Attr.Scale, 8);
  // The board size follows the highest nail and not the number of nets. Here both are 5, but p1
  // and p600 alone make 600 points, as the error test shows.
  EXPECT_EQ(R.P.Brd.Points, 5);
  EXPECT_EQ(R.P.Brd.Groups, 1);
  EXPECT_EQ(R.P.Brd.Steps, 4);
  // This counts parts and not steps. The two agree here because each of the four parts has its own
  // step.
  EXPECT_EQ(R.C.Tested, 4);
}

// Sets the classes after resetting the settings and then calls Generate itself, because Gen_Run
// would restore SYS_VAL. Index 0 is the resistor's class and 3 the diode's. The lower and upper
// limits are separate: the resistor gets 5 below and 7 above.
TEST(Generate, Tolerances_Come_From_The_Configured_Classes) {
  Builder B;
  B.Two("R1", "r", "1k", "p1", "p2").Two("D1", "d", "", "p2", "p3");
  ::Setup.Sys = SYS_VAL;
  ::Setup.Sys.Tol_Low[0] = 5;
  ::Setup.Sys.Tol_Hi[0] = 7;
  ::Setup.Sys.Tol_Low[3] = 33;
  Program_Data P;
  Coverage C;
  Error E;
  ASSERT_TRUE(Generate(B.N, {}, &P, &C, &E));
  EXPECT_EQ(P.Steps[0].Tol_Low, 5);
  EXPECT_EQ(P.Steps[0].Tol_Hi, 7);
  EXPECT_EQ(P.Steps[1].Tol_Low, 33);
}

// A combined step takes the tolerance of the part whose value is its standard. Resistors in
// parallel share the standard, so the widest limits count: 1/1 and 5/2 give 5 below and 2 above.
// If one of them has no tolerance of its own, the step falls back to the class, 10/10. A diode
// ignores its own tolerance.
TEST(Generate, A_Parts_Own_Tolerance_Replaces_The_Class_Where_The_Value_Is_The_Standard) {
  // Parts: ref, kind, value, tolerance below, above (0: none given), nets.
  struct P_Spec {
    const char* Ref;
    const char* Kind;
    const char* Value;
    int Lo, Hi;
    const char *A, *B;
  };
  struct Case {
    const char* Name;
    std::vector<P_Spec> Parts;
    // Further steps are not looked at: the R/C and R+L cases also give the capacitor or the
    // inductor a step of its own after the first.
    int Low, High;  // of the first step
  } const Cases[] = {
      {"R of 1 %", {{"R1", "r", "1k", 1, 1, "p1", "p2"}}, 1, 1},
      {"R without", {{"R1", "r", "1k", 0, 0, "p1", "p2"}}, 10, 10},
      {"C of +80/-20 %", {{"C1", "c", "10u", 20, 80, "p1", "p2"}}, 20, 80},
      {"L of 5 %", {{"L1", "l", "1m", 5, 5, "p1", "p2"}}, 5, 5},
      {"two R, the widest", {{"R1", "r", "1k", 1, 1, "p1", "p2"}, {"R2", "r", "2k", 5, 2, "p1", "p2"}}, 5, 2},
      {"two R, one without: the class", {{"R1", "r", "1k", 1, 1, "p1", "p2"}, {"R2", "r", "2k", 0, 0, "p1", "p2"}}, 10, 10},
      {"R/C: the R's", {{"R1", "r", "10k", 2, 2, "p1", "p2"}, {"C1", "c", "1u", 20, 20, "p1", "p2"}}, 2, 2},
      {"C/R of a store: the C's", {{"R1", "r", "47k", 1, 1, "p1", "p2"}, {"C1", "c", "2200u", 20, 50, "p1", "p2"}}, 20, 50},
      {"L/R: the L's", {{"R1", "r", "1k", 1, 1, "p1", "p2"}, {"L1", "l", "1m", 10, 10, "p1", "p2"}}, 10, 10},
      {"R+L in series: the R's", {{"R1", "r", "47", 5, 5, "p1", "x"}, {"L1", "l", "1m", 20, 20, "x", "p2"}}, 5, 5},
      {"a diode keeps its class", {{"D1", "d", "", 5, 5, "p1", "p2"}}, 20, 20},
  };
  for (const Case& C : Cases) {
    // A new builder for each case, since parts and nets pile up in it and would otherwise join the
    // next case.
    Builder B;
    for (const P_Spec& S : C.Parts) {
      B.Two(S.Ref, S.Kind, S.Value, S.A, S.B);
      // Two takes no tolerances, so they are set on the part just added. This must happen before
      // the next part is appended, when back() would be another part.
      B.N.Parts.back().Tol_Low = S.Lo;
      B.N.Parts.back().Tol_Hi = S.Hi;
    }
    const Result R = Gen_Run(B.N);
    ASSERT_TRUE(R.Ok) << R.E.Text();
    // Stops before Steps[0] is read if the case produced no step.
    ASSERT_FALSE(R.P.Steps.empty()) << C.Name;
    EXPECT_EQ(R.P.Steps[0].Tol_Low, C.Low) << C.Name;
    EXPECT_EQ(R.P.Steps[0].Tol_Hi, C.High) << C.Name;
  }
}

// The roles and not the pin order decide the direction. D1 lists its cathode first, yet Pin1 of
// its step is the anode's point 1; Z1 lists its anode first, yet its step starts at the cathode,
// because a zener is measured in breakdown and a diode forwards.
TEST(Generate, Orientation_By_Pin_Roles) {
  Builder B;
  B.Add("D1", "d", "1N4148", {{"p2", Role::Cathode}, {"p1", Role::Anode}});
  B.Add("Z1", "", "5V1", {{"p3", Role::Anode}, {"p4", Role::Cathode}});
  B.Add("Q1", "q", "", {{"p5", Role::Base}, {"p6", Role::Emitter}, {"p7", Role::Collector}}, 'p');
  B.Add("F1", "m", "", {{"p8", Role::Gate}, {"p9", Role::Source}, {"p10", Role::Drain}}, 'n');
  B.Add("U1", "u", "", {{"p11", Role::Out_Minus}, {"p12", Role::Out_Plus}, {"p13", Role::In_Minus},
                         {"p14", Role::In_Plus}});
  const Result R = Gen_Run(B.N);
  ASSERT_TRUE(R.Ok) << R.E.Text();
  ASSERT_EQ(R.P.Steps.size(), 5u);
  const S_DATA& D = R.P.Steps[0];
  EXPECT_EQ(D.Sts.Mode, T_D);
  EXPECT_EQ(D.Pin1, 1);  // anode
  EXPECT_EQ(D.Pin2, 2);
  EXPECT_FLOAT_EQ(D.Std.Val, DIODE_STD);
  EXPECT_EQ(D.Tol_Low, 20);
  const S_DATA& Z = R.P.Steps[1];
  EXPECT_EQ(Z.Sts.Mode, T_ZEN);
  EXPECT_EQ(Z.Pin1, 4);  // cathode
  EXPECT_EQ(Z.Pin2, 3);
  // Zener voltages are stored in hundredths of a volt: 5V1 is 5.1 V, which gives 510.
  EXPECT_EQ(Z.Std.Zen.V_zen, 510);
  EXPECT_EQ(Z.Tol_Low, 30);
  const S_DATA& Q = R.P.Steps[2];
  EXPECT_EQ(Q.Sts.Mode, T_TR);
  EXPECT_EQ(Q.Pin1, 7);  // collector
  EXPECT_EQ(Q.Pin2, 6);  // emitter
  EXPECT_EQ(Q.Guard[0], 5);  // base
  EXPECT_EQ(Q.Guard[1], 0);
  // The polarity p passed to Add shows up twice in the step, in the flag and in V_ib below.
  EXPECT_EQ(Q.Sts.Flag, 3);  // PNP
  EXPECT_EQ(Q.Std.Tr.V_ib, 3);
  EXPECT_EQ(Q.Std.Tr.V_ce, TR_VCE_STD);
  EXPECT_EQ(Q.Tol_Low, 90);
  EXPECT_EQ(Q.Tol_Hi, 50);
  EXPECT_EQ(Q.Attr.Scale, 4);
  EXPECT_EQ(Q.Attr.Mode, 8);
  // An enhancement MOSFET is off with its gate on the guard: its body diode
  // is read, from the source to the drain of an N-channel one.
  const S_DATA& F = R.P.Steps[3];
  EXPECT_EQ(F.Sts.Mode, T_D);
  EXPECT_EQ(F.Pin1, 9);   // source
  EXPECT_EQ(F.Pin2, 10);  // drain
  EXPECT_EQ(F.Guard[0], 8);  // gate
  EXPECT_EQ(F.Guard[1], 0);
  EXPECT_EQ(F.Sts.Mask, 0);
  EXPECT_EQ(Cover(R, "F1").Why, Reason::None);
  // Step numbers in the coverage count from 1, with 0 for a part without a step. Step 4 is
  // therefore Steps[3].
  EXPECT_EQ(Cover(R, "F1").Step, 4);
  EXPECT_EQ(R.P.Steps[2].Sts.Mask, 0);
  const S_DATA& U = R.P.Steps[4];
  EXPECT_FLOAT_EQ(U.Act.Val, 0);  // the routine's LED current
  EXPECT_EQ(U.Sts.Mode, T_PHO);
  EXPECT_EQ(U.Pin1, 12);  // output: Pin1 and the first guard
  EXPECT_EQ(U.Guard[0], 11);
  EXPECT_EQ(U.Pin2, 14);  // input: Pin2 and the second guard
  EXPECT_EQ(U.Guard[1], 13);
}

// A relay uses the pin layout of the photo-coupler: the output, here the contact, on Pin1 and the
// first guard, the input, here the coil, on Pin2 and the second guard. Act and Std hold different
// quantities: Act the drive for the coil, Std the limit for the contact.
TEST(Generate, Relay_Steps_Drive_The_Coil_To_Pull_In) {
  Builder B;
  B.Add("K1", "k", "", {{"p1", Role::In_Plus}, {"p2", Role::In_Minus}, {"p3", Role::Out_Plus},
                         {"p4", Role::Out_Minus}});
  const Result R = Gen_Run(B.N);
  ASSERT_TRUE(R.Ok) << R.E.Text();
  ASSERT_EQ(R.P.Steps.size(), 1u);
  const S_DATA& K = R.P.Steps[0];
  EXPECT_EQ(K.Sts.Mode, T_RLY);
  EXPECT_EQ(K.Pin1, 3);
  EXPECT_EQ(K.Pin2, 1);
  EXPECT_EQ(K.Guard[0], 4);
  EXPECT_EQ(K.Guard[1], 2);
  EXPECT_FLOAT_EQ(K.Act.Val, RLY_DRIVE);
  // The contact judged by a limit, not by a learnt standard of millivolts.
  EXPECT_FLOAT_EQ(K.Std.Val, RLY_CONTACT_STD);
  EXPECT_EQ(K.Tol_Low, 0);
  EXPECT_EQ(K.Tol_Hi, 100);
  EXPECT_EQ(K.Attr.Scale, 4);
  EXPECT_EQ(K.Attr.Mode, 8);
}

// Three ways lead to a jumper step: a resistor of value 0, the kind w, and an empty kind with the
// prefix J. J1 names the nets of R1 in reverse order and still counts as lying across it, so the
// order of the nets does not matter when parts are grouped.
TEST(Generate, Links_And_Traces_Are_Jumper_Steps_In_The_Jumper_Table) {
  Builder B;
  B.Two("R1", "r", "0", "p1", "p2").Two("W1", "w", "", "p3", "p4").Two("J1", "", "", "p2", "p1");
  const Result R = Gen_Run(B.N);
  ASSERT_TRUE(R.Ok) << R.E.Text();
  ASSERT_EQ(R.P.Steps.size(), 2u);  // J1 lies across R1: one step
  EXPECT_EQ(R.P.Steps[0].Sts.Mode, T_J);
  // The standard is the board's jumper threshold and not the 0 ohm of the netlist.
  EXPECT_FLOAT_EQ(R.P.Steps[0].Std.Val, BRD_VAL.Jumper);
  EXPECT_EQ(R.P.Steps[0].Tol_Low, 99);
  EXPECT_EQ(R.P.Steps[0].Tol_Hi, 100);
  EXPECT_EQ(R.P.Steps[1].Sts.Mode, T_J);
  // The table has one entry for each jumper step, in step order. J1 adds none because it shares
  // the step of R1.
  ASSERT_EQ(R.P.Jumpers.size(), 2u);
  EXPECT_EQ(R.P.Jumpers[0].Pin1, 1);
  EXPECT_EQ(R.P.Jumpers[0].Pin2, 2);
  EXPECT_EQ(R.P.Jumpers[1].Pin1, 3);
  EXPECT_EQ(Cover(R, "J1").Step, 1);
}

// Parts between the same two nets: which step, which value, which parts it tests.
TEST(Generate, Unseparable_Parallel_Parts_Are_One_Step) {
  struct Case {
    std::vector<std::tuple<const char*, const char*, const char*>> Parts;  // ref, kind, value
    int Type;                     // of the one step, -1 none
    // Resistors combine by their reciprocals: 1k, 3k and 1.5k give 1 + 0.333 + 0.667 = 2 mS, so
    // 500 ohm. Capacitors add up: 100n and 47n give 147n. For unlike parts the value is that of
    // the part the step is named for by its type, such as the inductor's 1 mH in L/R.
    double Value;                 // its standard (float view)
    // These parts must have step 0 and the reason Parallel. An inductor with a capacitor across it
    // leaves both here, and no step is made at all.
    std::vector<const char*> Untested;
    bool Cr = false;  // the capacitor has a C/R step of its own after it
    int Cr_Type = T_C_PAR_R;  // the type of that step
  } const Cases[] = {
      {{{"R1", "r", "1k"}, {"R2", "r", "1k"}}, T_R, 500, {}},
      {{{"R1", "r", "1k"}, {"R2", "r", "3k"}, {"R3", "r", "1.5k"}}, T_R, 500, {}},
      {{{"C1", "c", "100n"}, {"C2", "c", "47n"}}, T_C, 147e-9, {}},
      {{{"R1", "r", "1k"}, {"L1", "l", "1m"}}, T_L_PAR_R, 1e-3, {}},
      {{{"R1", "r", "10k"}, {"C1", "c", "1u"}}, T_R_PAR_C, 10e3, {}, true},
      {{{"D1", "d", ""}, {"C1", "c", "100n"}}, T_D, DIODE_STD, {"C1"}},
      // From 1 uF the C routine reads the capacitor beside the diode, which it leaves off.
      {{{"D1", "d", ""}, {"C1", "c", "2.2u"}}, T_D, DIODE_STD, {}, true, T_C},
      {{{"D1", "d", ""}, {"C1", "c", "10u"}}, T_D, DIODE_STD, {}, true, T_C},
      {{{"R1", "r", "1k"}, {"D1", "d", ""}}, T_R, 1000, {"D1"}},
      {{{"L1", "l", "1m"}, {"C1", "c", "1u"}}, -1, 0, {"L1", "C1"}},
  };
  for (const Case& C : Cases) {
    Builder B;
    // Both nets are the same for all parts of a case, which is what makes them one parallel group.
    for (auto& [Ref, Kind, Value] : C.Parts) B.Two(Ref, Kind, Value, "p1", "p2");
    const Result R = Gen_Run(B.N);
    ASSERT_TRUE(R.Ok) << R.E.Text();
    const std::string Name = std::get<0>(C.Parts[0]);
    if (C.Type < 0) {
      EXPECT_TRUE(R.P.Steps.empty()) << Name;
    } else {
      ASSERT_EQ(R.P.Steps.size(), C.Cr ? 2u : 1u) << Name;
      EXPECT_EQ(R.P.Steps[0].Sts.Mode, C.Type) << Name;
      // The ratio is compared because the standards run from 147e-9 to 10e3: one relative limit of
      // 1e-6 fits them all and allows for float rounding. The value 0 of the case without a step
      // does not get here.
      EXPECT_NEAR(R.P.Steps[0].Std.Val / C.Value, 1, 1e-6) << Name;
      if (C.Cr) {
        EXPECT_EQ(R.P.Steps[1].Sts.Mode, C.Cr_Type) << Name;
      }
    }
    for (auto& [Ref, Kind, Value] : C.Parts) {
      const Part_Cover& P = Cover(R, Ref);
      // Turned into a string so that the text is compared and not the address of the literal.
      const bool Untested = std::find_if(C.Untested.begin(), C.Untested.end(), [&](const char* U) {
                              return std::string(U) == Ref;
                            }) != C.Untested.end();
      // Untested parts have step 0, a capacitor with its own step has 2, and the rest share step
      // 1. For R1 of 10k with C1 of 1u this gives 1 and 2; for a diode with 100n it gives 1 and 0.
      EXPECT_EQ(P.Step, Untested ? 0 : C.Cr && std::string(Kind) == "c" ? 2 : 1) << Ref;
      EXPECT_EQ(P.Own_Step, C.Cr) << Ref;
      EXPECT_EQ(P.Why, Untested ? Reason::Parallel : Reason::None) << Ref;
      // The list names the other parts of the group, whether or not this part is tested: with
      // three resistors in parallel each one names two.
      EXPECT_EQ(P.With.size(), C.Parts.size() - 1) << Ref;
      // Comparing the first two parts is enough, as the one case with three parts has resistors
      // throughout. Combined means that the values were merged into one standard, as with 100n and
      // 47n; a resistor and a capacitor share nets but keep their own values.
      const bool Same_Kind = std::get<1>(C.Parts[0]) == std::string(std::get<1>(C.Parts[1]));
      EXPECT_EQ(P.Combined, Same_Kind && !Untested && C.Type != T_D) << Ref;
    }
  }
}

// The limit lies between 1.8k and 2.2k. Below it the diode cannot be told from the resistor and is
// reported as Parallel; above it the diode gets a second step. The resistor keeps the first step
// in both situations.
TEST(Generate, A_Diode_Across_A_Large_Resistance_Has_A_Step_Of_Its_Own) {
  struct Case {
    const char* R_Value;
    bool Diode_Step;  // besides the resistor's step
  } const Cases[] = {{"1k", false}, {"1.8k", false}, {"2.2k", true}, {"10k", true}, {"100k", true}};
  for (const Case& C : Cases) {
    Builder B;
    B.Two("R1", "r", C.R_Value, "p1", "p2").Two("D1", "d", "", "p1", "p2");  // pin 1 the cathode
    const Result R = Gen_Run(B.N);
    ASSERT_TRUE(R.Ok) << R.E.Text();
    ASSERT_EQ(R.P.Steps.size(), C.Diode_Step ? 2u : 1u) << C.R_Value;
    EXPECT_EQ(R.P.Steps[0].Sts.Mode, T_R) << C.R_Value;
    EXPECT_EQ(Cover(R, "D1").Why, C.Diode_Step ? Reason::None : Reason::Parallel) << C.R_Value;
    if (!C.Diode_Step) continue;
    const S_DATA& D = R.P.Steps[1];
    EXPECT_EQ(D.Sts.Mode, T_D) << C.R_Value;
    EXPECT_EQ(std::string(D.Part_No), "D1");
    EXPECT_EQ(D.Pin1, 2);  // the anode
    EXPECT_EQ(D.Pin2, 1);
    EXPECT_FLOAT_EQ(D.Std.Val, DIODE_STD);
    EXPECT_EQ(Cover(R, "D1").Step, 2);
    EXPECT_EQ(Cover(R, "R1").Step, 1);
    // Each part has its own step: neither is reported as part of a combination.
    EXPECT_TRUE(Cover(R, "D1").With.empty());
    EXPECT_TRUE(Cover(R, "R1").With.empty());
  }
}

// The net x has no nail, so neither part can be reached alone, but the pair can be measured from
// p1 to p2. Each part then gets a step across both, with its own value as the standard. This needs
// exactly a resistor and an inductor on x and a nail at both outer ends.
TEST(Generate, A_Resistor_And_Inductor_In_Series_Through_A_Net_Without_Nail_Are_One_Step) {
  struct Case {
    const char* Name;
    std::vector<std::tuple<const char*, const char*, const char*, const char*, const char*>> Parts;  // ref, kind, value, nets
    bool One_Step;  // R1 and L1 one R+L step across p1, p2
  } const Cases[] = {
      {"R then L", {{"R1", "r", "47", "p1", "x"}, {"L1", "l", "1m", "x", "p2"}}, true},
      {"L then R", {{"L1", "l", "1m", "x", "p2"}, {"R1", "r", "47", "x", "p1"}}, true},
      {"a third part on the net", {{"R1", "r", "47", "p1", "x"}, {"L1", "l", "1m", "x", "p2"}, {"C1", "c", "1n", "x", "p3"}}, false},
      {"both ends without nail", {{"R1", "r", "47", "p1", "x"}, {"L1", "l", "1m", "x", "y"}}, false},
      {"two resistors", {{"R1", "r", "47", "p1", "x"}, {"L1", "r", "1k", "x", "p2"}}, false},
  };
  for (const Case& C : Cases) {
    Builder B;
    for (auto& [Ref, Kind, Value, A, Bn] : C.Parts) B.Two(Ref, Kind, Value, A, Bn);
    const Result R = Gen_Run(B.N);
    ASSERT_TRUE(R.Ok) << R.E.Text();
    if (!C.One_Step) {
      EXPECT_EQ(Cover(R, "R1").Why, Reason::No_Nail) << C.Name;
      // The case with two resistors also calls its second part L1, so that this lookup works for
      // all the cases.
      EXPECT_EQ(Cover(R, "L1").Why, Reason::No_Nail) << C.Name;
      EXPECT_TRUE(Cover(R, "R1").Series.empty()) << C.Name;
      continue;
    }
    // An R+L step with the resistor's value and an L+R step with the inductor's,
    // both across the outer nets, in the parts' order.
    ASSERT_EQ(R.P.Steps.size(), 2u) << C.Name;
    // Steps follow the order of the parts in the netlist, so the case that lists L1 first has the
    // two steps swapped.
    const bool R_First = std::string(std::get<0>(C.Parts[0])) == "R1";
    const S_DATA& S = R.P.Steps[R_First ? 0 : 1];
    EXPECT_EQ(S.Sts.Mode, T_R_SER_L) << C.Name;
    EXPECT_EQ(std::string(S.Part_No), "R1") << C.Name;
    EXPECT_EQ(S.Pin1, 1) << C.Name;  // the resistor's outer end
    EXPECT_EQ(S.Pin2, 2) << C.Name;
    EXPECT_FLOAT_EQ(S.Std.Val, 47) << C.Name;
    const S_DATA& L = R.P.Steps[R_First ? 1 : 0];
    EXPECT_EQ(L.Sts.Mode, T_L_SER_R) << C.Name;
    EXPECT_EQ(std::string(L.Part_No), "L1") << C.Name;
    // Point 1 is not on the inductor at all: it is the outer end of the resistor. Both steps run
    // in the same direction over the whole pair.
    EXPECT_EQ(L.Pin1, 1) << C.Name;
    EXPECT_EQ(L.Pin2, 2) << C.Name;
    EXPECT_FLOAT_EQ(L.Std.Val, 1e-3f) << C.Name;
    EXPECT_EQ(L.Tol_Hi, 30) << C.Name;  // the inductor's class
    EXPECT_EQ(Cover(R, "R1").Step, R_First ? 1 : 2) << C.Name;
    EXPECT_EQ(Cover(R, "L1").Step, R_First ? 2 : 1) << C.Name;
    EXPECT_EQ(Cover(R, "R1").Type, "R+L") << C.Name;
    EXPECT_EQ(Cover(R, "L1").Type, "L+R") << C.Name;
    for (const char* Ref : {"R1", "L1"}) EXPECT_EQ(Cover(R, Ref).Why, Reason::None) << C.Name << Ref;
    EXPECT_EQ(Cover(R, "R1").Series, std::vector<std::string>{"L1"}) << C.Name;
    EXPECT_EQ(Cover(R, "L1").Series, std::vector<std::string>{"R1"}) << C.Name;
    EXPECT_NE(Coverage_Text(R.C).find("(in series with L1: measured across both)"), std::string::npos) << C.Name;
  }
}

// A forward voltage known from the model is compared with DIODE_STD. 0.58 and 0.75 are close
// enough to keep the usual standard; 1.9 and 0.3 are not, so the standard is 0 and is learnt. With
// no voltage known, a model name that says LED has the same effect.
TEST(Generate, A_Diode_Far_From_The_Usual_Forward_Voltage_Has_Its_Standard_Learnt) {
  struct Case {
    const char* Model;
    double Forward_V;  // from the model, 0 unknown
    bool Learnt;       // a standard of 0
  } const Cases[] = {
      {"1N4148", 0.58, false}, {"1N4148", 0, false}, {"DX", 0.75, false},  // within 20 %
      {"DX", 1.9, true},       {"DX", 0.3, true},                          // an LED, a Schottky
      {"LEDGRN", 0, true},                                                  // named an LED
  };
  for (const Case& C : Cases) {
    Builder B;
    B.Two("D1", "d", "", "p1", "p2");
    B.N.Parts[0].Model = C.Model;
    B.N.Parts[0].Forward_V = C.Forward_V;
    const Result R = Gen_Run(B.N);
    ASSERT_TRUE(R.Ok) << R.E.Text();
    ASSERT_EQ(R.P.Steps.size(), 1u);
    // The actual value stays at DIODE_STD even where the standard is left at 0, so a learnt step
    // still has a value to work with.
    EXPECT_FLOAT_EQ(R.P.Steps[0].Act.Val, DIODE_STD) << C.Model << " " << C.Forward_V;
    EXPECT_FLOAT_EQ(R.P.Steps[0].Std.Val, C.Learnt ? 0 : DIODE_STD) << C.Model << " " << C.Forward_V;
  }
}

// With a capacitor across it, a resistor can be read once the capacitor has charged. Short time
// constants need no delay, longer ones set it, and where the wait would be far too long the step
// measures the capacitor instead and the resistor is reported as Parallel.
TEST(Generate, A_Resistor_Across_A_Capacitor_Waits_Or_Leaves_The_Step_To_The_Capacitor) {
  struct Case {
    const char* R;
    const char* C;
    int Type;      // of the one step
    double Std;
    // 1k with 100u is 0.1 s; five times that is 0.5 s, or 50 units. 2.2k with 220u is 0.484 s, so
    // 2.42 s or 242 units. 10k with 100n needs 5 ms, less than one unit. 47k with 2200u would take
    // over 500 s, so no R/C step is made.
    int Delay;     // 10 ms units: five time constants
    bool R_Tested;
  } const Cases[] = {
      {"10k", "100n", T_R_PAR_C, 10e3, 0, true},     // 1 ms
      {"1k", "100u", T_R_PAR_C, 1e3, 50, true},      // 0.1 s
      {"2.2k", "220u", T_R_PAR_C, 2.2e3, 242, true},  // 0.484 s
      {"47k", "2200u", T_C_PAR_R, 2200e-6, 0, false}, // 103 s: the capacitance
  };
  for (const Case& C : Cases) {
    Builder B;
    B.Two("R1", "r", C.R, "p1", "p2").Two("C1", "c", C.C, "p1", "p2");
    const Result R = Gen_Run(B.N);
    ASSERT_TRUE(R.Ok) << R.E.Text();
    // Where the R/C step settles, the capacitor has a C/R step of its own after it.
    ASSERT_EQ(R.P.Steps.size(), C.R_Tested ? 2u : 1u) << C.R;
    const S_DATA& S = R.P.Steps[0];
    EXPECT_EQ(S.Sts.Mode, C.Type) << C.R;
    EXPECT_NEAR(S.Std.Val / C.Std, 1, 1e-6) << C.R;
    // One unit of slack leaves the rounding to whole 10 ms open.
    EXPECT_NEAR(S.Delay, C.Delay, 1) << C.R;
    EXPECT_EQ(std::string(S.Part_No), C.R_Tested ? "R1" : "C1") << C.R;
    EXPECT_EQ(Cover(R, "R1").Why, C.R_Tested ? Reason::None : Reason::Parallel) << C.R;
    EXPECT_EQ(Cover(R, "C1").Step, C.R_Tested ? 2 : 1) << C.R;
    if (!C.R_Tested) continue;
    const S_DATA& Cr = R.P.Steps[1];
    EXPECT_EQ(Cr.Sts.Mode, T_C_PAR_R) << C.R;
    EXPECT_EQ(std::string(Cr.Part_No), "C1") << C.R;
    // The table holds the capacitance as netlist text, so it is parsed here to get a number to
    // compare with the standard.
    double Cv = 0;
    ASSERT_TRUE(Parse_Design_Value(C.C, &Cv));
    EXPECT_NEAR(Cr.Std.Val / Cv, 1, 1e-6) << C.R;
  }
}

// What the parts around a step change in it: a standard learnt, a delay, a
// transistor's V_ce, a masked step.
TEST(Generate, Rules_From_The_Parts_Around_A_Step) {
  // The boards below capture this by reference, so it has to outlive the table. All the transistor
  // cases share these pins: p1 collector, p2 base, p3 emitter.
  const std::vector<std::pair<std::string, Role>> Npn = {
      {"p1", Role::Collector}, {"p2", Role::Base}, {"p3", Role::Emitter}};
  struct Case {
    const char* Name;
    // Fills an empty builder with the circuit around the part. Neighbouring cases differ in one
    // detail, such as the size of a capacitor or the pin it is on, to show where a rule stops:
    // 2200 uF on the collector changes the transistor's step, 470 uF does not.
    std::function<void(Builder&)> Board;
    const char* Ref;  // the step looked at
    bool Learnt;      // its standard 0
    int Delay;        // in 10 ms
    int Vce;          // TR only
    bool Masked;
    std::vector<int> Guards = {};  // a two-pin step's guard pins
  } const Cases[] = {
      {"transistor alone", [&](Builder& B) { B.Add("Q1", "q", "", Npn, 'n'); }, "Q1", false, 0, TR_VCE_STD, false},
      {"store of 2200 uF on the collector",
       [&](Builder& B) { B.Add("Q1", "q", "", Npn, 'n').Two("C1", "c", "2200u", "p1", "p4"); }, "Q1", false, 100,
       TR_VCE_STORE, false},
      {"470 uF on the collector",
       [&](Builder& B) { B.Add("Q1", "q", "", Npn, 'n').Two("C1", "c", "470u", "p1", "p4"); }, "Q1", false, 0,
       TR_VCE_STD, false},
      {"2200 uF on the emitter",
       [&](Builder& B) { B.Add("Q1", "q", "", Npn, 'n').Two("C1", "c", "2200u", "p3", "p4"); }, "Q1", false, 0,
       TR_VCE_STD, false},
      {"zener on a base",
       [&](Builder& B) { B.Add("Q1", "q", "", Npn, 'n').Two("DZ1", "d", "5V6", "p4", "p2");
         // Two has no way to mark a zener, so the flag is set afterwards. Q1 is part 0, which
         // makes DZ1 part 1. With its anode on the base the standard has to be learnt.
         B.N.Parts[1].Zener = true;
       }, "DZ1", true, 0, 0,
       false},
      {"zener on an emitter",
       [&](Builder& B) { B.Add("Q1", "q", "", Npn, 'n').Two("DZ1", "d", "5V6", "p4", "p3");
         // On the emitter the same zener keeps its design standard of 560, unlike the one on the
         // base.
         B.N.Parts[1].Zener = true;
       }, "DZ1", false, 0, 0,
       false},
      {"resistor on a base",
       [&](Builder& B) { B.Add("Q1", "q", "", Npn, 'n').Two("R1", "r", "10k", "p5", "p2"); }, "R1", true, 0, 0, false},
      {"resistor on a collector",
       [&](Builder& B) { B.Add("Q1", "q", "", Npn, 'n').Two("R1", "r", "10k", "p5", "p1"); }, "R1", false, 0, 0, false},
      {"0.47 ohm: the fixture's loop", [&](Builder& B) { B.Two("R1", "r", "0.47", "p1", "p2"); }, "R1", true, 0, 0, false},
      {"4.7 ohm", [&](Builder& B) { B.Two("R1", "r", "4.7", "p1", "p2"); }, "R1", false, 0, 0, false},
      {"10 ohm of 1 %",
       [&](Builder& B) {
         B.Two("R1", "r", "10", "p1", "p2");
         // One per cent of 10 ohm is 0.1 ohm, so the standard is learnt here, while 4.7 ohm with
         // the 10 per cent of its class keeps the design value.
         B.N.Parts[0].Tol_Low = B.N.Parts[0].Tol_Hi = 1;
       },
       "R1", true, 0, 0, false},
      {"capacitors in series across a resistor: 1k * 10u/2",
       [&](Builder& B) { B.Two("R1", "r", "1k", "p1", "p2").Two("C1", "c", "10u", "p1", "p3").Two("C2", "c", "10u", "p2", "p3"); },
       "R1", false, 3, 0, false, {3}},
      {"a capacitor on one side only",
       [&](Builder& B) { B.Two("R1", "r", "1k", "p1", "p2").Two("C1", "c", "10u", "p1", "p3"); }, "R1", false, 0, 0, false},
      {"22 pF", [&](Builder& B) { B.Two("C1", "c", "22p", "p1", "p2"); }, "C1", true, 0, 0, false},
      {"100 pF", [&](Builder& B) { B.Two("C1", "c", "100p", "p1", "p2"); }, "C1", false, 0, 0, false},
      {"capacitor behind a choke",
       [&](Builder& B) { B.Two("C1", "c", "10u", "p1", "p3").Two("L1", "l", "47u", "p1", "p2").Two("C2", "c", "470u", "p2", "p3"); },
       "C1", true, 0, 0, false},
      {"the choke between them",
       [&](Builder& B) { B.Two("C1", "c", "10u", "p1", "p3").Two("L1", "l", "47u", "p1", "p2").Two("C2", "c", "470u", "p2", "p3"); },
       "L1", false, 0, 0, true},
      {"a choke with a capacitor on one side",
       [&](Builder& B) { B.Two("C1", "c", "10u", "p1", "p3").Two("L1", "l", "47u", "p1", "p2").Two("R2", "r", "1k", "p2", "p3"); },
       "L1", false, 0, 0, false},
      {"diode across a store",
       [&](Builder& B) { B.Two("D1", "d", "", "p1", "p2").Two("C1", "c", "470u", "p1", "p2"); }, "D1", false, 50, 0, false},
      {"zener with a store behind a resistor",
       [&](Builder& B) {
         // The store is not directly across the zener but reached through R1, and the step still
         // waits 50 units, or 0.5 s. With 10 uF in the same place a diode step has no delay.
         B.Two("DZ1", "d", "5V6", "p1", "p2").Two("R1", "r", "1k", "p1", "p3").Two("C1", "c", "470u", "p3", "p2");
         B.N.Parts[0].Zener = true;
       },
       "DZ1", false, 50, 0, false},
      {"diode with 10 uF behind a resistor",
       [&](Builder& B) { B.Two("D1", "d", "", "p1", "p2").Two("R1", "r", "1k", "p1", "p3").Two("C1", "c", "10u", "p3", "p2"); },
       "D1", false, 0, 0, false},
      {"resistor with a path through a third net",
       [&](Builder& B) { B.Two("R1", "r", "1k", "p1", "p2").Two("R2", "r", "1k", "p1", "p3").Two("D1", "d", "", "p3", "p2"); },
       "R1", false, 0, 0, false, {3}},
      {"two third nets",
       [&](Builder& B) {
         B.Two("R1", "r", "1k", "p1", "p2").Two("R2", "r", "1k", "p1", "p3").Two("R3", "r", "1k", "p3", "p2");
         // The second way round R1, through p4, beside the one through p3. Both third nets have
         // nails, so both become guards, in the order 3, 4.
         B.Two("R4", "r", "1k", "p1", "p4").Two("C1", "c", "1n", "p2", "p4");
       },
       "R1", false, 0, 0, false, {3, 4}},
      {"resistor with a store behind another part",
       [&](Builder& B) { B.Two("R1", "r", "2.7k", "p1", "p2").Two("R2", "r", "2.2k", "p1", "x").Two("C1", "c", "470u", "x", "p2"); },
       "R1", false, 50, 0, false},
      {"resistor with 47 uF behind another part",
       [&](Builder& B) { B.Two("R1", "r", "2.7k", "p1", "p2").Two("R2", "r", "2.2k", "p1", "x").Two("C1", "c", "47u", "x", "p2"); },
       "R1", false, 0, 0, false},
      {"the third net without a nail",
       [&](Builder& B) { B.Two("R1", "r", "1k", "p1", "p2").Two("R2", "r", "1k", "p1", "x").Two("R3", "r", "1k", "x", "p2"); },
       "R1", false, 0, 0, false},
      {"capacitor beside a resistor, no choke",
       [&](Builder& B) { B.Two("C1", "c", "10u", "p1", "p3").Two("R1", "r", "1k", "p1", "p2").Two("C2", "c", "470u", "p2", "p3"); },
       "C1", false, 0, 0, false},
  };
  for (const Case& C : Cases) {
    Builder B;
    C.Board(B);
    const Result R = Gen_Run(B.N);
    ASSERT_TRUE(R.Ok) << R.E.Text();
    const S_DATA* S = nullptr;
    // The step is looked up by name because its index depends on the parts around it and on which
    // of them get steps.
    for (const S_DATA& X : R.P.Steps)
      if (std::string(X.Part_No) == C.Ref) S = &X;
    ASSERT_NE(S, nullptr) << C.Name;
    EXPECT_EQ(S->Delay, C.Delay) << C.Name;
    // A masked step stays in the program, but the coverage reports its part as No_Routine. The
    // choke between two capacitors is such a case.
    EXPECT_EQ(S->Sts.Mask, C.Masked ? 1 : 0) << C.Name;
    EXPECT_EQ(Cover(R, C.Ref).Why, C.Masked ? Reason::No_Routine : Reason::None) << C.Name;
    // Transistors are left out because their first guard holds the base and not a third net.
    if (S->Sts.Mode != T_TR) {
      for (std::size_t G = 0; G < C.Guards.size(); ++G) EXPECT_EQ(S->Guard[G], C.Guards[G]) << C.Name;
      // The entry after the last expected guard must be 0, which catches a guard too many. With
      // guards 3 and 4 this is Guard[2]; with none expected it is Guard[0].
      EXPECT_EQ(S->Guard[C.Guards.size()], 0) << C.Name;
    }
    // The step's type decides which view of Std and Act holds the values, so reading another one
    // would give meaningless numbers.
    switch (S->Sts.Mode) {
      case T_TR:
        EXPECT_EQ(S->Std.Tr.V_ce, C.Vce) << C.Name;
        EXPECT_EQ(S->Act.Tr.V_ce, C.Vce) << C.Name;
        break;
      case T_ZEN:
        EXPECT_EQ(S->Std.Zen.V_zen == 0, C.Learnt) << C.Name;
        EXPECT_EQ(S->Act.Zen.V_zen, 560) << C.Name;  // the design value drives the step
        break;
      // Besides resistors, capacitors, inductors and diodes, the zener on a base comes here, as
      // its step is of type D. Act stays above 0 even where the standard is 0 and waits to be
      // learnt.
      default:
        EXPECT_EQ(S->Std.Val == 0, C.Learnt) << C.Name;
        EXPECT_GT(S->Act.Val, 0) << C.Name;
        break;
    }
  }
}

// Junctions whose own routine cannot work in the circuit: a diode step
// across the junction that the test current does reach.
TEST(Generate, Junctions_Read_As_Diodes) {
  const std::vector<std::pair<std::string, Role>> Npn = {
      {"p1", Role::Collector}, {"p2", Role::Base}, {"p3", Role::Emitter}};
  // The gate's net is a parameter so that a case can put it on a net without a nail. A polarity of
  // 0 means that the channel is not known.
  auto Fet = [](Builder& B, char Pol, const std::string& Gate) {
    B.Add("M1", "m", "", {{"p6", Role::Drain}, {Gate, Role::Gate}, {"p8", Role::Source}}, Pol);
  };
  // The cathode goes first because pin 1 of a diode without roles is read as the cathode. The mark
  // is set on the last part, so more parts may follow once this returns.
  auto Zener = [](Builder& B, const std::string& Cathode, const std::string& Anode) {
    B.Two("DZ1", "d", "5V6", Cathode, Anode);
    B.N.Parts.back().Zener = true;
  };
  struct Case {
    const char* Name;
    std::function<void(Builder&)> Board;
    const char* Ref;
    int Mode;
    // For a diode step Pin1 is the anode of the junction. In an N-channel MOSFET the body diode
    // runs from source to drain, 8 to 6, and in a P-channel one the other way, 6 to 8.
    int Pin1, Pin2, Guard;  // Guard: the first guard pin, 0 none
    bool Learnt;            // standard 0 (a D or ZEN step)
    bool Masked;
    const char* Cover_Type;
  } const Cases[] = {
      {"N-channel MOSFET: source to drain", [&](Builder& B) { Fet(B, 'n', "p7"); }, "M1", T_D, 8, 6, 7, false, false,
       "D"},
      {"P-channel MOSFET: drain to source", [&](Builder& B) { Fet(B, 'p', "p7"); }, "M1", T_D, 6, 8, 7, false, false,
       "D"},
      {"MOSFET of unknown channel: masked", [&](Builder& B) { Fet(B, 0, "p7"); }, "M1", T_FET, 6, 8, 7, false, true,
       "FET"},
      {"MOSFET whose gate has no nail", [&](Builder& B) { Fet(B, 'n', "gate"); }, "M1", T_D, 8, 6, 0, false, false,
       "D"},
      {"zener on a base: forward junction",
       [&](Builder& B) { B.Add("Q1", "q", "", Npn, 'n'); Zener(B, "p4", "p2"); }, "DZ1", T_D, 2, 4, 0, true, false,
       "D"},
      {"zener from a base, cathode on it",
       [&](Builder& B) { B.Add("Q1", "q", "", Npn, 'n'); Zener(B, "p2", "p3"); }, "DZ1", T_D, 3, 2, 0, true, false,
       "D"},
      {"zener on a base with a capacitor across",
       [&](Builder& B) {
         B.Add("Q1", "q", "", Npn, 'n');
         Zener(B, "p4", "p2");
         // The capacitor across the zener leaves its step as it was without it: from 2 to 4, no
         // guard, and the standard learnt.
         B.Two("C1", "c", "10u", "p4", "p2");
       },
       "DZ1", T_D, 2, 4, 0, true, false, "D"},
      {"zener on an emitter keeps its breakdown",
       [&](Builder& B) { B.Add("Q1", "q", "", Npn, 'n'); Zener(B, "p4", "p3"); }, "DZ1", T_ZEN, 4, 3, 0, false, false,
       "ZEN"},
      {"zener alone", [&](Builder& B) { Zener(B, "p4", "p5"); }, "DZ1", T_ZEN, 4, 5, 0, false, false, "ZEN"},
  };
  for (const Case& C : Cases) {
    Builder B;
    C.Board(B);
    const Result R = Gen_Run(B.N);
    ASSERT_TRUE(R.Ok) << C.Name << ": " << R.E.Text();
    const S_DATA* S = nullptr;
    for (const S_DATA& X : R.P.Steps)
      if (std::string(X.Part_No) == C.Ref) S = &X;
    ASSERT_NE(S, nullptr) << C.Name;
    EXPECT_EQ(S->Sts.Mode, C.Mode) << C.Name;
    EXPECT_EQ(S->Pin1, C.Pin1) << C.Name;
    EXPECT_EQ(S->Pin2, C.Pin2) << C.Name;
    // The gate's point, if it has one. Without a nail the guard is 0 and the body diode is
    // measured all the same.
    EXPECT_EQ(S->Guard[0], C.Guard) << C.Name;
    EXPECT_EQ(S->Guard[1], 0) << C.Name;
    // With the channel unknown there is no telling which way the body diode points, so the step
    // stays a FET step and is masked.
    EXPECT_EQ(S->Sts.Mask, C.Masked ? 1 : 0) << C.Name;
    const Part_Cover& P = Cover(R, C.Ref);
    EXPECT_EQ(P.Why, C.Masked ? Reason::No_Routine : Reason::None) << C.Name;
    EXPECT_EQ(P.Type, C.Cover_Type) << C.Name;
    // MOSFETs and zeners read as diodes get the diode's values and its tolerance class of 20. The
    // masked FET step matches neither branch, so its values are not checked.
    if (C.Mode == T_D) {
      EXPECT_FLOAT_EQ(S->Act.Val, DIODE_STD) << C.Name;
      EXPECT_FLOAT_EQ(S->Std.Val, C.Learnt ? 0.0f : DIODE_STD) << C.Name;
      EXPECT_EQ(S->Tol_Low, 20) << C.Name;
      EXPECT_EQ(S->Tol_Hi, 20) << C.Name;
    } else if (C.Mode == T_ZEN) {
      // The design value 5V6 in hundredths of a volt. It stays in Act whether or not the standard
      // is learnt.
      EXPECT_EQ(S->Act.Zen.V_zen, 560) << C.Name;
      EXPECT_EQ(S->Std.Zen.V_zen == 0, C.Learnt) << C.Name;
    }
  }
}

// One netlist with a part for each reason, and D1 as the one part that can be tested. A part that
// cannot be tested does not make Generate fail: it goes into the coverage with a reason and, where
// there is one, a detail.
TEST(Generate, Coverage_Says_Why_A_Part_Is_Not_Tested) {
  Builder B;
  B.Two("R1", "r", "1k", "p1", "floating");
  // R2 lies across the same nets as D1, but 1G is out of range and the diode still gets its step.
  B.Two("R2", "r", "1G", "p1", "p2");
  B.Two("C1", "c", "", "p2", "p3");
  B.Add("U1", "", "LM358", {{"p1", Role::None}, {"p2", Role::None}, {"p3", Role::None}, {"p4", Role::None},
                             {"p5", Role::None}, {"p6", Role::None}, {"p7", Role::None}, {"p8", Role::None}});
  B.Add("D1", "d", "", {{"p1", Role::None}, {"p2", Role::Anode}});  // pin 1 read as the cathode
  // Two bases and no collector: the part has roles, but they do not make a usable transistor.
  B.Add("Q1", "q", "", {{"p1", Role::Base}, {"p2", Role::Base}, {"p3", Role::Emitter}});
  // Without pins the part touches no net, which is reported as Not_Connected and not as a missing
  // nail.
  B.Add("TP1", "", "", {});
  const Result R = Gen_Run(B.N);
  ASSERT_TRUE(R.Ok) << R.E.Text();
  struct Want {
    const char* Ref;
    Reason Why;
    const char* Detail;
  } const Wants[] = {
      {"R1", Reason::No_Nail, "floating"},      {"R2", Reason::Out_Of_Range, "1e+09 ohm"},
      {"C1", Reason::No_Value, ""},             {"U1", Reason::No_Routine, "IC of 8 pins"},
      {"D1", Reason::None, ""},                 {"Q1", Reason::No_Routine, "the roles of its pins are not known"},
      {"TP1", Reason::Not_Connected, ""},
  };
  for (const Want& W : Wants) {
    EXPECT_EQ(Cover(R, W.Ref).Why, W.Why) << W.Ref;
    EXPECT_EQ(Cover(R, W.Ref).Detail, W.Detail) << W.Ref;
  }
  ASSERT_EQ(R.P.Steps.size(), 1u);
  EXPECT_EQ(R.P.Steps[0].Pin1, 2);
  EXPECT_EQ(R.C.Tested, 1);
  // The nets are p1 to p8 and floating. U1 alone brings in p4 to p8, and floating is the one
  // without a nail.
  EXPECT_EQ(R.C.Nets.size(), 9u);
  EXPECT_EQ(R.C.Nailed, 8);
  const std::string T = Coverage_Text(R.C);
  EXPECT_NE(T.find("7 parts, 1 tested; 9 nets, 8 nailed"), std::string::npos) << T;
  // The spaces are part of what is searched for, so a change to the column widths of the report
  // breaks these lines.
  EXPECT_NE(T.find("R1        R     not tested: no nail on floating"), std::string::npos) << T;
  EXPECT_NE(T.find("  floating          no nail"), std::string::npos) << T;
}

TEST(Generate, Without_Nails_The_Nets_Get_Points_In_Netlist_Order) {
  Builder B;
  B.Two("R1", "r", "1k", "x", "y").Two("R2", "r", "2k", "y", "z");
  // Without this the nets x, y and z would count as having no nail and the resistors could not be
  // tested. With it they get points 1, 2 and 3 in the order of their first mention; y is shared,
  // so R2 lies on 2 and 3.
  B.N.Has_Nails = false;
  const Result R = Gen_Run(B.N);
  ASSERT_TRUE(R.Ok) << R.E.Text();
  // The builder had set Nail_Map; the coverage reports where the points really came from.
  EXPECT_EQ(R.C.Nails, Nail_Source::Default);
  ASSERT_EQ(R.C.Nets.size(), 3u);
  for (int I = 0; I < 3; ++I) EXPECT_EQ(R.C.Nets[I].Point, I + 1);
  EXPECT_EQ(R.P.Steps[1].Pin1, 2);
  EXPECT_EQ(R.P.Steps[1].Pin2, 3);
  EXPECT_NE(Coverage_Text(R.C).find("in the netlist's order"), std::string::npos);
}

TEST(Generate, Input_That_Cannot_Be_Used_Is_An_Error_With_Its_Line) {
  {
    Builder B;
    B.Two("R1", "r", "1k", "p1", "p2").Two("R2", "r", "x1k", "p2", "p3");
    const Result R = Gen_Run(B.N);
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.E.Text(), "T.NET:2: value x1k of R2 does not parse");
  }
  {
    Builder B;
    B.Two("R1", "r", "1k", "p1", "p2");
    // Renames the net on the pin alone, after Add has listed p2, so the pin refers to a net that
    // the netlist lacks.
    B.N.Parts[0].Pins[1].Net = "nowhere";
    const Result R = Gen_Run(B.N);
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.E.Text(), "T.NET:1: part R1 is on net nowhere, which the netlist does not have");
  }
  {
    Builder B;
    B.Two("R1", "r", "1k", "p1", "p600");
    // Each board takes points of its own: 2 times 600 is 1200, more than 1024. The error concerns
    // the whole netlist, so its text has no line number.
    B.N.Groups = 2;
    const Result R = Gen_Run(B.N);
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.E.Text(), "T.NET: 2 boards of 600 fixture points: the tester has 1024");
  }
  {
    Builder B;
    B.Two("R1", "r", "1k", "p1", "p40");
    B.N.Nets[1].Line = 9;
    const Result R = Gen_Run(B.N, 32);
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.E.Text(), "T.NET:9: point 40 of net p40 is beyond the board's 32 points");
  }
}

TEST(Generate, Install_Makes_The_Program_With_Tables_Left_For_Learning) {
  Builder B;
  B.Two("R1", "r", "1k", "p1", "p2").Two("W1", "w", "", "p3", "p4");
  const Result R = Gen_Run(B.N);
  ASSERT_TRUE(R.Ok);
  // Copies the result into the global program: the board setup, the step list and the tables read
  // below. That is why the test ends with Clear_All_Data, so that nothing is left for later tests.
  Install_Program(R.P);
  EXPECT_EQ(::Setup.Brd.Steps, 2);
  ASSERT_NE(Step_Head[1], nullptr);
  // A null pointer after the last step ends the list: two steps fill entries 0 and 1.
  EXPECT_EQ(Step_Head[2], nullptr);
  EXPECT_STREQ(Step_Head[1]->Part_No, "W1");
  EXPECT_EQ(Jump_Table[0].Pin1, 3);
  // A pin of -1 marks the end of the table. W1 is the one jumper, as R1 has a real value.
  EXPECT_EQ(Jump_Table[1].Pin1, -1);
  // Both tables start with the end mark, so they are empty until they are learnt.
  EXPECT_EQ(O_Table[0], -1);
  EXPECT_EQ(S_Table[0], -1);
  Clear_All_Data();
}

}  // namespace

// The readers of design data: values with scale letters, S-expressions,
// KiCad netlists, IPC-D-356 records, the bill of materials and the nail map.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gen/generate.h"
#include "gen/netlist.h"
#include "gen/readers.h"
#include "gen/sexpr.h"
#include "model/program.h"
#include "model/ranges.h"
#include "model/sys_config.h"

namespace {

using namespace gen;

// Case matters for one letter: 1m is a thousandth and 10M ten million, the same as 10meg. A scale
// letter may stand in place of the decimal point, so 4k7 is 4700 and 4R7 is 4.7. A text that has
// both, such as 4.7k7, is refused, as are signs and per cents.
TEST(Design_Value, Scale_Letters_As_Design_Tools_Write_Them) {
  struct Case {
    const char* Text;
    bool Ok;
    double Want;
  } const Cases[] = {
      {"4.7k", true, 4700},   {"4k7", true, 4700},    {"10M", true, 10e6},     {"1m", true, 1e-3},
      {"10meg", true, 10e6},  {"100nF", true, 100e-9}, {"2.2u", true, 2.2e-6}, {"4R7", true, 4.7},
      {"1e3", true, 1000},    {"47", true, 47},        {"0", true, 0},         {"1 kohm", true, 1000},
      {"3p3", true, 3.3e-12}, {"1G", true, 1e9},       {"abc", false, 0},      {"-5", false, 0},
      {"", false, 0},         {"5%", false, 0},        {"1.2.3", false, 0},    {"4.7k7", false, 0},
  };
  for (const Case& C : Cases) {
    double V = -1;
    EXPECT_EQ(Parse_Design_Value(C.Text, &V), C.Ok) << C.Text;
    if (C.Ok) {
      // The ratio is compared, not the difference. With an absolute limit of 1e-9 a result of 0
      // would pass for 3.3e-12. A wanted 0 can't be divided by, so there the value itself must be
      // near 0.
      EXPECT_NEAR(V / (C.Want == 0 ? 1 : C.Want), C.Want == 0 ? 0 : 1, 1e-9) << C.Text;
    }
  }
}

// The V serves as the decimal point, also at the end of a type name: BZX84C5V1 gives 5.1. A result
// of 0 means that the name holds no voltage, as with 1N4148.
TEST(Design_Value, Zener_Voltage_From_Its_Name) {
  struct Case {
    const char* Text;
    double Want;
  } const Cases[] = {{"5V1", 5.1}, {"BZX84C5V1", 5.1}, {"12V", 12}, {"3.3V", 3.3}, {"1N4148", 0}, {"", 0}};
  for (const Case& C : Cases) EXPECT_NEAR(Zener_Voltage_Of(C.Text), C.Want, 1e-9) << C.Text;
}

// Fractions are rounded up to whole per cents, so 0.1% gives 1 and 2.5% gives 3. Two signed sides
// may come in either order but must be one plus and one minus, so +10% alone and +10/+20% are
// refused. The bytes C2 B1 are the plus-minus sign in UTF-8; the literal is split after them
// because the 2 would otherwise be read as another hex digit.
TEST(Design_Value, Tolerances_Below_And_Above_In_Whole_Per_Cent) {
  struct Case {
    const char* Text;
    bool Ok;
    // Low is the side below the value, whatever the order in the text: +10/-20% gives Low 20 and
    // High 10.
    int Low, High;
  } const Cases[] = {
      {"5%", true, 5, 5},          {"1 %", true, 1, 1},         {"10", true, 10, 10},
      {"\xC2\xB1" "2%", true, 2, 2}, {"+/-20%", true, 20, 20},    {"+-0.5%", true, 1, 1},
      {"0.1%", true, 1, 1},        {"2.5%", true, 3, 3},        {"+10/-20%", true, 20, 10},
      {"+10%/-20%", true, 20, 10}, {"-20%/+80%", true, 20, 80}, {"-10+50%", true, 10, 50},
      {"", false, 0, 0},           {"%", false, 0, 0},          {"0%", false, 0, 0},
      {"5p", false, 0, 0},         {"+10%", false, 0, 0},       {"+10/+20%", false, 0, 0},
      {"-150/+10%", false, 0, 0},  {"300%", false, 0, 0},       {"5%/5%", false, 0, 0},
      {"J", false, 0, 0},          {".%", false, 0, 0},
  };
  for (const Case& C : Cases) {
    // The presets are values that no tolerance has, so a success that leaves them unset shows up.
    int Lo = -1, Hi = -1;
    EXPECT_EQ(Parse_Tolerance(C.Text, &Lo, &Hi), C.Ok) << C.Text;
    if (C.Ok) {
      EXPECT_EQ(Lo, C.Low) << C.Text;
      EXPECT_EQ(Hi, C.High) << C.Text;
    }
  }
}

TEST(Sexp, Lists_Atoms_Quoted_Texts_And_Their_Lines) {
  Sexp S;
  int L = 0;
  std::string Why;
  ASSERT_TRUE(Parse_Sexp("(a (b \"x y\\\"z\")\n  (c 1)\n (d))", &S, &L, &Why)) << Why;
  EXPECT_EQ(S.Head(), "a");
  // The backslash before the inner quote is dropped and the quote kept, and the blank inside the
  // quotes does not split the text.
  EXPECT_EQ(S.Value_Of("b"), "x y\"z");
  EXPECT_EQ(S.Value_Of("c"), "1");
  ASSERT_NE(S.Find("c"), nullptr);
  EXPECT_EQ(S.Find("c")->Line, 2);
  // Lists keep the line they stand on, which is what later lets the readers name a line in their
  // errors.
  EXPECT_EQ(S.Find("d")->Line, 3);
  // A list that is there but has no value gives an empty text, whereas Find tells a list that
  // isn't there by a null pointer.
  EXPECT_EQ(S.Value_Of("d"), "");
  EXPECT_EQ(S.Find("e"), nullptr);
}

TEST(Sexp, Malformed_Text_Names_The_Line) {
  struct Case {
    const char* Text;
    int Line;
    const char* Why;
  } const Cases[] = {
      {"(a\n(b c)\n", 1, "'(' not closed"},
      {"(a)\n)", 2, "unbalanced ')'"},
      {"(a \"b\n)", 1, "quoted text not closed"},
      {"(a) (b)", 1, "text after the end of the netlist"},
      {"", 1, "unexpected end of the file"},
  };
  for (const Case& C : Cases) {
    Sexp S;
    int L = 0;
    std::string Why;
    EXPECT_FALSE(Parse_Sexp(C.Text, &S, &L, &Why)) << C.Text;
    EXPECT_EQ(L, C.Line) << C.Text;
    EXPECT_EQ(Why, C.Why) << C.Text;
  }
  // Nesting beyond any netlist is refused, not recursed into.
  Sexp S;
  int L = 0;
  std::string Why;
  EXPECT_FALSE(Parse_Sexp(std::string(100000, '('), &S, &L, &Why));
  // The text has no closing bracket at all, so this message also shows that the depth limit was
  // met before the end of the text, which would have given "'(' not closed".
  EXPECT_EQ(Why, "lists nested too deep");
}

// The two parts get their pin names in different ways. D7 has a library part that maps pin 1 to K
// and pin 2 to A. Q3 has none, so its names must come from the last letters of its symbol name.
// The atoms are unquoted here, unlike in other netlists of these tests.
const char* Kicad_Min =
    "(export (version \"D\")\n"
    "  (components\n"
    "    (comp (ref D7) (value 1N4148) (libsource (lib Device) (part D)))\n"
    "    (comp (ref Q3) (value BC547) (libsource (lib Device) (part Q_NPN_EBC))))\n"
    "  (libparts\n"
    "    (libpart (lib Device) (part D)\n"
    "      (pins (pin (num 1) (name K) (type passive)) (pin (num 2) (name A) (type passive)))))\n"
    "  (nets\n"
    "    (net (code 1) (name /A) (node (ref D7) (pin 2)) (node (ref Q3) (pin 1)))\n"
    "    (net (code 2) (name /K) (node (ref D7) (pin 1)) (node (ref Q3) (pin 2)))\n"
    "    (net (code 3) (name /C) (node (ref Q3) (pin 3)))))\n";

TEST(Kicad, Pin_Names_From_The_Library_Parts_And_The_Symbol_Name) {
  Netlist N;
  Error E;
  ASSERT_TRUE(Read_Kicad(Kicad_Min, "X.NET", &N, &E)) << E.Text();
  ASSERT_EQ(N.Parts.size(), 2u);
  const Part& D = N.Parts[0];
  EXPECT_EQ(D.Kind, "d");
  ASSERT_EQ(D.Pins.size(), 2u);
  // Pins are in the order in which the nets mention them, not by number. Net /A comes first and
  // holds pin 2 of the diode, so pin 2 is Pins[0].
  EXPECT_EQ(D.Pins[0].Net, "/A");
  EXPECT_EQ(D.Pins[0].Function, "A");  // pin 2 of the library part
  EXPECT_EQ(D.Pins[1].Function, "K");
  const Part& Q = N.Parts[1];
  EXPECT_EQ(Q.Kind, "q");
  EXPECT_EQ(Q.Polarity, 'n');
  ASSERT_EQ(Q.Pins.size(), 3u);
  EXPECT_EQ(Q.Pins[0].Function, "E");  // Q_NPN_EBC: pin 1 the emitter
  EXPECT_EQ(Q.Pins[1].Function, "B");
  EXPECT_EQ(Q.Pins[2].Function, "C");
  ASSERT_EQ(N.Nets.size(), 3u);
  EXPECT_EQ(N.Nets[2].Name, "/C");
  EXPECT_EQ(N.Nets[2].Line, 11);
}

TEST(Kicad, Tolerance_From_The_Components_Field_Or_Property) {
  const std::string Head = "(export (version \"E\")\n  (components\n";
  const std::string Tail = "))\n  (nets (net (code 1) (name A) (node (ref R1) (pin 1)))))\n";
  struct Case {
    std::string Comp;
    bool Ok;
    int Low, High;
    const char* Err;
  } const Cases[] = {
      {"(comp (ref R1) (value 1k) (fields (field (name Footprint) \"R_0603\") (field (name \"Tolerance\") \"1%\"))",
       true, 1, 1, ""},
      {"(comp (ref R1) (value 1k) (property (name \"tolerance\") (value \"+10/-20%\"))", true, 20, 10, ""},
      {"(comp (ref R1) (value 1k) (fields (field (name MPN) \"X\"))", true, 0, 0, ""},
      {"(comp (ref R1) (value 1k)\n (fields (field (name Tolerance) \"5 ohm\"))", false, 0, 0,
       "K.NET:4: tolerance 5 ohm of R1 does not parse"},
  };
  for (const Case& C : Cases) {
    Netlist N;
    Error E;
    const bool Ok = Read_Kicad(Head + "    " + C.Comp + Tail, "K.NET", &N, &E);
    EXPECT_EQ(Ok, C.Ok) << C.Comp;
    if (!Ok) {
      EXPECT_EQ(E.Text(), C.Err);
      continue;
    }
    ASSERT_EQ(N.Parts.size(), 1u);
    // Where no field names a tolerance, both sides stay 0, which means none given.
    EXPECT_EQ(N.Parts[0].Tol_Low, C.Low) << C.Comp;
    EXPECT_EQ(N.Parts[0].Tol_Hi, C.High) << C.Comp;
  }
}

TEST(Kicad, A_Photo_Coupler_Named_So_Is_One_Without_A_Kind_Of_Its_Own) {
  // Nets a, k, e, c on pins 1-4; the step: output (collector Pin1, emitter the
  // first guard), input (anode Pin2, cathode the second guard).
  const std::string Nets =
      "  (nets (net (code 1) (name a) (node (ref U1) (pin 1)))\n"
      "    (net (code 2) (name k) (node (ref U1) (pin 2)))\n"
      "    (net (code 3) (name e) (node (ref U1) (pin 3)))\n"
      "    (net (code 4) (name c) (node (ref U1) (pin 4)))))\n";
  // These names reverse the roles of the pins. Pin 1 is now the collector on nail 1, pin 2 the
  // emitter on 2, pin 3 the anode on 3 and pin 4 the cathode on 4, so the step has Pin1 1, Pin2 3
  // and guards 2 and 4. Without names, pins 1 to 4 count as anode, cathode, emitter and collector,
  // which gives 4, 1, 3 and 2.
  const std::string Named_Pins =
      "  (libparts (libpart (lib X) (part OC)\n"
      "    (pins (pin (num 1) (name C)) (pin (num 2) (name E)) (pin (num 3) (name A)) (pin (num 4) (name K)))))\n";
  struct Case {
    const char* Name;
    std::string Comp, Libparts;
    bool Pho;
    int Pin1, Pin2, G0, G1;  // nails: a 1, k 2, e 3, c 4
  } const Cases[] = {
      {"library Isolator", "(comp (ref U1) (value PC817) (libsource (lib Isolator) (part PC817)))", "", true, 4, 1, 3, 2},
      {"footprint of an opto", "(comp (ref U1) (value X1) (footprint \"Opto:SMD-4\") (libsource (lib My) (part X1)))", "",
       true, 4, 1, 3, 2},
      {"value names it", "(comp (ref U1) (value \"Optocoupler\"))", "", true, 4, 1, 3, 2},
      {"pin names given", "(comp (ref U1) (value OC) (libsource (lib X) (part OC) (description \"photo coupler\")))",
       Named_Pins, true, 1, 3, 2, 4},
      {"a 4-pin package alone", "(comp (ref U1) (value XYZ) (footprint \"Package_DIP:DIP-4_W7.62mm\"))", "", false, 0, 0, 0,
       0},
  };
  for (const Case& C : Cases) {
    Netlist N;
    Error E;
    ASSERT_TRUE(Read_Kicad("(export (version E)\n  (components " + C.Comp + ")\n" + C.Libparts + Nets, "K.NET", &N, &E))
        << C.Name << ": " << E.Text();
    ASSERT_EQ(N.Parts.size(), 1u);
    EXPECT_EQ(N.Parts[0].Kind, C.Pho ? "u" : "") << C.Name;
    // Nails are set by hand to 1 to 4 in the order of the nets, in place of a nail map, so the
    // expected numbers are also the pin numbers.
    for (std::size_t I = 0; I < N.Nets.size(); ++I) N.Nets[I].Nail = static_cast<int>(I) + 1;
    N.Has_Nails = true;
    Program_Data P;
    Coverage Cv;
    ::Setup.Sys = SYS_VAL;
    // Generate also returns true for the part that it has no step for; only the empty list of
    // steps tells the two apart.
    ASSERT_TRUE(Generate(N, {}, &P, &Cv, &E)) << E.Text();
    if (!C.Pho) {
      EXPECT_TRUE(P.Steps.empty()) << C.Name;  // an IC of 4 pins: no routine
      continue;
    }
    ASSERT_EQ(P.Steps.size(), 1u) << C.Name;
    const S_DATA& S = P.Steps[0];
    EXPECT_EQ(S.Sts.Mode, T_PHO) << C.Name;
    EXPECT_EQ(S.Pin1, C.Pin1) << C.Name;
    EXPECT_EQ(S.Pin2, C.Pin2) << C.Name;
    EXPECT_EQ(S.Guard[0], C.G0) << C.Name;
    EXPECT_EQ(S.Guard[1], C.G1) << C.Name;
  }
}

TEST(Ipc356, Test_Access_Gives_The_Nails_In_File_Order) {
  // Builds a record by columns: the net from column 4, the part from 21, the pin after a dash in
  // 27, the access from 39. Each resize pads with blanks up to the next field, and would cut a
  // name too long for its own.
  auto Rec = [](const std::string& Net, const std::string& Ref, const std::string& Pin, const char* Access,
                const char* Mask) {
    std::string S = "327" + Net;
    S.resize(20, ' ');
    S += Ref;
    S.resize(26, ' ');
    S += "-" + Pin;
    S.resize(38, ' ');
    S += std::string(Access) + "X+001000Y+001000X0600Y0600R000 " + Mask;
    return S + "\n";
  };
  const std::string Text = "P  JOB   T1\n" + Rec("GND", "R1", "1", "A01", "S3") + Rec("OUT", "R1", "2", "A02", "S2") +
                           Rec("IN", "R2", "1", "A01", "S2") + Rec("OUT", "R2", "2", "A02", "S0") +
                           Rec("GND", "VIA", "", "A00", "S1") + "999\n";
  Netlist N;
  Error E;
  ASSERT_TRUE(Read_Ipc356(Text, "T.IPC", &N, &E)) << E.Text();
  EXPECT_EQ(N.Title, "T1");
  ASSERT_EQ(N.Nets.size(), 3u);
  // GND: masked on both sides, then a via open on the bottom; OUT: first
  // pad masked on its side, then an open one; IN: reached from the top, the
  // mask on the bottom.
  EXPECT_EQ(N.Nets[0].Name, "GND");
  // Nails are counted by the first record that can be reached, while nets keep the order of their
  // first mention. The records for GND and OUT at the top are masked, so IN in the third record
  // gets nail 1, OUT in the fourth 2 and GND, through the via in the fifth, 3.
  EXPECT_EQ(N.Nets[0].Nail, 3);
  EXPECT_EQ(N.Nets[1].Name, "OUT");
  EXPECT_EQ(N.Nets[1].Nail, 2);
  EXPECT_EQ(N.Nets[2].Name, "IN");
  EXPECT_EQ(N.Nets[2].Nail, 1);
  // The via gives its net a nail but does not count as a part.
  ASSERT_EQ(N.Parts.size(), 2u);
  EXPECT_EQ(N.Parts[1].Pins[1].Net, "OUT");
}

// Board is the answer when nothing else fits. A leading C is not enough for IPC-D-356, since a
// board's title may begin so too, and a bracket is not enough for KiCad without the word export.
// Blank space before the bracket is skipped.
TEST(Detect_Format, From_The_Content) {
  EXPECT_EQ(Detect_Format("  \n(export (version \"E\"))"), Format::Kicad);
  EXPECT_EQ(Detect_Format("C  comment\nP  JOB X\n327N1   R1 -1\n999\n"), Format::Ipc356);
  EXPECT_EQ(Detect_Format("* title\nR1 1 2 1k\n.end\n"), Format::Board);
  EXPECT_EQ(Detect_Format("C title line of a board\nR1 1 2 1k\n"), Format::Board);
  EXPECT_EQ(Detect_Format("(design)"), Format::Board);
}

// The smallest netlist for the tests of the two CSV readers: one resistor between nets A and B,
// with no kind and no tolerance, so what a test finds there later came from the CSV.
Netlist Two_Nets() {
  Netlist N;
  N.File = "N.NET";
  Part P;
  P.Ref = "R1";
  P.Value = "1k";
  P.Pins = {{"A", Role::None, "1", ""}, {"B", Role::None, "2", ""}};
  N.Parts.push_back(P);
  N.Nets = {{"A", 0, 1}, {"B", 0, 2}};
  return N;
}

// The four calls work on the same netlist, one after the other, so each check also shows what a
// later file leaves alone. Columns are found by their header names, so their order is free and a
// further one such as Qty does no harm. The part is found although r1 is in lower case.
TEST(Bom, Values_And_Types_Replace_The_Netlists_With_M_For_Mega) {
  Netlist N = Two_Nets();
  Error E;
  ASSERT_TRUE(Apply_Bom("Qty,Value,Reference,Type\n1,10M,r1,R\n", "B.CSV", &N, &E)) << E.Text();
  EXPECT_EQ(N.Parts[0].Value, "10M");
  EXPECT_EQ(N.Parts[0].Kind, "r");
  EXPECT_EQ(N.Parts[0].Line, 2);  // a value that does not parse is the BOM's line
  ASSERT_TRUE(Apply_Bom("reference,value,type\nR1,,PNP\n", "B.CSV", &N, &E)) << E.Text();
  EXPECT_EQ(N.Parts[0].Kind, "q");
  // The type PNP sets two fields: the kind of a transistor and its polarity.
  EXPECT_EQ(N.Parts[0].Polarity, 'p');
  EXPECT_EQ(N.Parts[0].Value, "10M");  // an empty value keeps the one before
  EXPECT_EQ(N.Parts[0].Tol_Low, 0);    // no tolerance column: none given
  ASSERT_TRUE(Apply_Bom("Reference,Tolerance,Value\nR1,+10/-20%,\n", "B.CSV", &N, &E)) << E.Text();
  EXPECT_EQ(N.Parts[0].Tol_Low, 20);
  EXPECT_EQ(N.Parts[0].Tol_Hi, 10);
  EXPECT_EQ(N.Parts[0].Value, "10M");
  ASSERT_TRUE(Apply_Bom("reference,value,tolerance\nR1,1k,\n", "B.CSV", &N, &E)) << E.Text();
  EXPECT_EQ(N.Parts[0].Tol_Low, 20);  // an empty tolerance keeps the one before
}

TEST(Nail_Map, Points_Of_The_Nets_Named) {
  Netlist N = Two_Nets();
  Error E;
  ASSERT_TRUE(Apply_Nail_Map("net,point\nB,7\n", "M.CSV", 1024, &N, &E)) << E.Text();
  // A net that the map does not name has no nail, which is 0.
  EXPECT_EQ(N.Nets[0].Nail, 0);
  EXPECT_EQ(N.Nets[1].Nail, 7);
  EXPECT_EQ(N.Nails, Nail_Source::Nail_Map);
  EXPECT_TRUE(N.Has_Nails);
  ASSERT_TRUE(Apply_Nail_Map("\"A\",3\n", "M.CSV", 1024, &N, &E)) << E.Text();  // no header, quoted
  EXPECT_EQ(N.Nets[0].Nail, 3);
  // A second map replaces the first as a whole: B loses point 7 because this map names only A.
  EXPECT_EQ(N.Nets[1].Nail, 0);
}

TEST(Csv_Errors, Name_File_And_Line) {
  struct Case {
    // Chooses the reader: true for the bill of materials, read as B.CSV, false for the nail map,
    // read as M.CSV.
    bool Bom;
    const char* Text;
    const char* Want;
  } const Cases[] = {
      {true, "ref,value\nR1,1k\n", "B.CSV:1: the header must name the columns reference, value and type"},
      {true, "reference,value\n\nR9,1k\n", "B.CSV:3: part R9 is not in the netlist"},
      {true, "reference,type\nR1,XYZ\n", "B.CSV:2: unknown type XYZ of R1"},
      {true, "reference,value\nR1,\"1k\n", "B.CSV:2: quoted field not closed"},
      {true, "reference,value,tolerance\nR1,1k,5%\n\nR1,1k,fine\n", "B.CSV:4: tolerance fine of R1 does not parse"},
      {false, "net,point\nC,3\n", "M.CSV:2: net C is not in the netlist"},
      {false, "A,1025\n", "M.CSV:1: point 1025 of net A is beyond the board's 1024 points"},
      {false, "A,0\n", "M.CSV:1: point 0 of net A is not a number from 1"},
      {false, "A,x\n", "M.CSV:1: point x of net A is not a number from 1"},
      {false, "A,1\nB,1\n", "M.CSV:2: point 1 given to nets A and B"},
      {false, "A,1\nA,2\n", "M.CSV:2: net A given twice"},
      {false, "A\n", "M.CSV:1: expected net,point"},
  };
  for (const Case& C : Cases) {
    Netlist N = Two_Nets();
    Error E;
    // The board has 1024 points here, so 1025 is the first number refused.
    const bool Ok = C.Bom ? Apply_Bom(C.Text, "B.CSV", &N, &E) : Apply_Nail_Map(C.Text, "M.CSV", 1024, &N, &E);
    EXPECT_FALSE(Ok) << C.Text;
    EXPECT_EQ(E.Text(), C.Want);
  }
}

}  // namespace

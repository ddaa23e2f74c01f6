// The neutral netlist that test programs are generated from: parts with
// their reference, kind, value, model and pins (each with its role and net),
// and the nets with the fixture point (nail) that touches each. The readers
// of the design formats fill it; the generator reads only this.
#pragma once
#include <string>
#include <vector>

namespace gen {

// What a pin does for the part; it sets the step's orientation.
enum class Role {
  None, Anode, Cathode, Collector, Base, Emitter, Drain, Gate, Source,
  In_Plus, In_Minus, Out_Plus, Out_Minus  // LED or coil input, contact or phototransistor output
};

struct Pin {
  std::string Net;
  Role R = Role::None;
  std::string Name;      // pin number as the file gives it
  std::string Function;  // the pin's name ("A", "K", "B", ...), "" when none
};

// Part kinds: the board file's element letters (r c l w d q m j k u), or the
// tester's type names from a bill of materials; empty when only the
// reference prefix and the value can tell.
struct Part {
  std::string Ref;    // as written
  std::string Kind;   // "r", "c", ..., or a type name ("ZEN", "TR", ...); "" unknown
  std::string Value;  // as written ("4.7k", "1N4148")
  bool Has_Num = false;
  double Num = 0;        // the value as a number, when the file gives one
  std::string Model;     // library part or model name
  char Polarity = 0;     // 'n' or 'p' for transistors and FETs, 0 unknown
  double Zener_V = 0;    // breakdown voltage of a zener, 0 unknown
  bool Zener = false;    // a diode that is a zener
  double Forward_V = 0;  // a diode's forward voltage at 1 mA from its model, 0 unknown
  int Tol_Low = 0, Tol_Hi = 0;  // the part's tolerance in whole per cent below and above; 0 none given
  std::vector<Pin> Pins;
  std::string File;
  int Line = 0;
};

struct Net {
  std::string Name;
  int Nail = 0;  // fixture point of the board, 0 none
  int Line = 0;
};

// Where the nails of the nets came from.
enum class Nail_Source { Board, Test_Points, Nail_Map, Default };

struct Netlist {
  std::string File;
  std::string Title;
  std::vector<Part> Parts;
  std::vector<Net> Nets;  // in the netlist's order
  int Points = 0;         // fixture points of the board, 0: the highest nail
  int Groups = 1;         // boards in the panel
  Nail_Source Nails = Nail_Source::Default;
  bool Has_Nails = false;  // the file itself gives nails (board file, test points)

  int Net_Index(const std::string& Name) const;  // -1 when not there
  int Part_Index(const std::string& Ref) const;  // case-insensitive; -1 when not there
};

// An input error: file, line (0 when none) and what.
struct Error {
  std::string File;
  int Line = 0;
  std::string What;
  std::string Text() const;  // "FILE:LINE: what"
};

// A design value with its scale letter: p n u (or µ) m k K M (mega) G,
// "meg"; a letter may stand for the decimal point ("4k7", "4R7"); a unit
// after it is ignored ("100nF"). False when there is no number.
bool Parse_Design_Value(const std::string& Text, double* Out);

// The breakdown voltage a zener's value or model names ("5V1", "BZX84C5V1",
// "12V"), 0 when none.
double Zener_Voltage_Of(const std::string& Text);

// A part's tolerance as design data write it: "5%", "5", "±5%", "+/-5%",
// "+10/-20%", "-20%/+80%". Fractions round up to whole per cent (0.1% is 1);
// below at most 100, above at most 255. False when it does not parse.
bool Parse_Tolerance(const std::string& Text, int* Low, int* High);

// Upper-case copy.
std::string Upper(std::string S);

}  // namespace gen

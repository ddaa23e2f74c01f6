// Board files of the simulated tester (a SPICE netlist subset with a few
// extensions) and the fault texts that change the board in the fixture.
// This is the reader only: what the parts do electrically is the analog model's.
#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sim {

struct Model {
  std::string Name;  // lower case
  std::string Type;  // d, npn, pnp, nmos, pmos, njf, pjf, relay, opto
  std::map<std::string, double> Params;
};

struct Part {
  char Kind = 0;      // r c l w d q m j k u (lower case)
  std::string Name;   // lower case, with its letter: "r1"
  std::vector<std::string> Nodes;
  double Value = 0;   // R, C, L
  std::string Model;  // D, Q, M, J, K, U
  std::map<std::string, double> Params;  // esr, leak, r
  int Line = 0;
};

struct Hv_Pin {
  int Pin;
  std::string Node;
};

struct User_Relay {
  int N;
  std::string Node1, Node2;
  double R = 0.1;
};

// An adjustable part (`.trim NAME MIN MAX`): an R, C or L whose value the
// operator turns within [Min, Max] while the board is in the fixture.
struct Trimmer {
  std::string Part;  // lower case, as Part::Name
  double Min = 0, Max = 0;
  int Line = 0;
};

// The fixture's own parasitics (`.fixture`): wire and nail contact in series
// with each point, and the wiring's capacitances, which stay with the board
// lifted. All zero is an ideal fixture.
struct Fixture_Params {
  double Rnail = 0.02;    // a nail's contact on its pad, times a factor in [1, 1 + Spread] per closing
  double Rwire = 0.05;    // the wire from the switch card to the nail
  double Spread = 1.0;
  double Cwire = 5e-12;   // each wire to the tester's ground
  double Cadj = 2e-12;    // between the wires of points p and p + 1
  double Cfar = 0.1e-12;  // between any other two wires
  bool Ideal() const { return Rnail == 0 && Rwire == 0 && Cwire == 0 && Cadj == 0 && Cfar == 0; }
};

struct Board {
  std::string Title;
  Fixture_Params Fixture;
  int Points = 0;  // declared, or the highest fixture point used
  int Groups = 1;
  int Slot = 0;
  std::vector<Part> Parts;
  std::map<std::string, Model> Models;
  std::vector<Hv_Pin> Hv_Pins;
  std::vector<User_Relay> User_Relays;
  std::set<int> Lifted_Nails;  // fixture points (1-based, of the board) that touch nothing
  std::vector<Trimmer> Trimmers;

  const Part* Find(const std::string& Name) const;
  const Trimmer* Find_Trimmer(const std::string& Name) const;
  // The fixture point (1-based, of the board) a node is, or 0 for an untouched net.
  int Point_Of(const std::string& Node) const;
  bool Has_Node(const std::string& Node) const;
};

// Parses a whole board file; on failure Error says "line N: what".
bool Parse_Board(const std::string& Text, Board* Out, std::string* Error);
bool Load_Board_File(const std::string& Path, Board* Out, std::string* Error);

// A value with SPICE scale letters ("4.7k", "100n", "10meg"); false if there is no number.
bool Parse_Value(const std::string& Text, double* Out);
// A value written back with a scale letter, 4 digits: 4700 "4.7k", 1e-7 "100n".
std::string Value_Text(double V);

struct Fault {
  enum class Kind { Open, Value, Reverse, Short, Nail, Wrong };
  Kind K = Kind::Open;
  int Group = 0;  // 0: every group
  std::string Part, Node1, Node2, Model;
  double Value = 0;
  int Nail = 0;
  std::string Text;  // as given, for listing and removal
};

// Lookups for Parse_Fault on a big board, by lower-case name; without them
// it searches the board's lists.
struct Board_Lookup {
  std::function<const Part*(const std::string&)> Find;
  std::function<bool(const std::string&)> Has_Node;
};
// Parses a fault text and checks it against the board.
bool Parse_Fault(const std::string& Text, const Board& B, Fault* Out, std::string* Error,
                 const Board_Lookup* Look = nullptr);
// The board of group G (1-based) with the faults that apply to it.
Board Apply_Faults(const Board& B, const std::vector<Fault>& Faults, int G);

}  // namespace sim

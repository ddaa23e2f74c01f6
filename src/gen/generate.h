// A test program from a neutral netlist: one step per testable part, and
// the coverage report that says what is tested, by which step, and why not.
#pragma once
#include <string>
#include <vector>

#include "gen/netlist.h"
#include "model/records.h"

namespace gen {

// Why a part is not tested.
enum class Reason {
  None,
  No_Nail,        // a net of the part has no nail
  Parallel,       // in a parallel combination that no guard separates, not the tested element
  No_Routine,     // no measuring routine for the part (type, pin count or pin roles)
  Out_Of_Range,   // the value is outside every range of its type
  No_Value,       // the design data give no value
  Not_Connected,  // the part is on no net
};
const char* Reason_Key(Reason R);  // "no_nail", "parallel", ...

struct Part_Cover {
  std::string Ref;
  std::string Type;  // the type name of the step it would be, "" when none
  int Step = 0;      // 1-based, 0 not tested
  Reason Why = Reason::None;
  std::string Detail;             // the net, the part type, the value ...
  std::vector<std::string> With;  // the other parts of its parallel combination
  bool Combined = false;          // its step's standard combines the values of several parts
  bool Own_Step = false;          // parallel parts, but a step of its own (R/C beside C/R)
  std::vector<std::string> Series;  // parts in series with it through a net without a nail, measured across both
};

struct Net_Cover {
  std::string Name;
  int Point = 0;
};

struct Coverage {
  std::string File;
  Nail_Source Nails = Nail_Source::Default;
  std::vector<Part_Cover> Parts;  // in the netlist's order
  std::vector<Net_Cover> Nets;
  int Tested = 0, Nailed = 0;
};

struct Program_Data {
  BRD Brd;
  std::vector<S_DATA> Steps;
  std::vector<J_PIN> Jumpers;
};

struct Gen_Options {
  int Points = 0;  // fixture points per board; 0: the netlist's, else its highest nail
};

// The default forward voltage of a diode step and saturation voltage of a
// transistor step (10 mV units), until learning or the engineer changes them.
constexpr float DIODE_STD = 0.65f;
constexpr int TR_VCE_STD = 12;
// A transistor's V_ce standard with a store capacitor on its collector.
constexpr int TR_VCE_STORE = 40;
// The coil current of a relay step (A), within the routine's 1-15 mA.
constexpr float RLY_DRIVE = 0.01f;
// A relay step's standard: the closed contact reads under twice this (V),
// judged above only (tolerances 0 and 100 %). Learnt from a contact's
// millivolts, the standard would fail on the next closing's wires and nails.
constexpr float RLY_CONTACT_STD = 0.05f;

// Builds the steps (tolerances from Setup.Sys's default classes, attributes
// by Std_To_Mode_Range) and the coverage. Nets without nails get points 1,
// 2, ... in the netlist's order when the netlist gives no nails at all.
// False with the error for input that cannot be used (a part on a net the
// netlist does not have, a value that does not parse, a point beyond the
// board, too many steps).
bool Generate(const Netlist& In, const Gen_Options& O, Program_Data* P, Coverage* C, Error* E);

// Replaces the program in memory by P (open/short tables empty, for learning).
void Install_Program(const Program_Data& P);

// The coverage report as text.
std::string Coverage_Text(const Coverage& C);

}  // namespace gen

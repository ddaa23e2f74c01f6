/*
 * Measures the chosen steps on the simulated tester and reports the readings as JSON. Group and
 * step numbers are checked before the tester is opened; the fixture is then discharged, and each
 * step is measured and reported from its own record.
 */
#include "ictool/measure.h"

#include "ictool/dump.h"
#include "ictool/json.h"
#include "ictool/tester.h"
#include "meas/meas_switch.h"
#include "meas/measure.h"
#include "model/program.h"

int Measure_Program(const Measure_Options& O, std::string* Out, std::string* Err) {
  const int Groups = Setup.Brd.Groups > 0 ? Setup.Brd.Groups : 1;
  if (O.Group < 1 || O.Group > Groups) {
    *Err += "ictool: group " + std::to_string(O.Group) + " is not a group of the program (1-" +
            std::to_string(Groups) + ")\n";
    return 1;
  }
  for (int N : O.Steps) {
    if (N < 1 || N > Setup.Brd.Steps) {
      *Err += "ictool: step " + std::to_string(N) + " is not a step of the program (1-" +
              std::to_string(Setup.Brd.Steps) + ")\n";
      return 1;
    }
  }
  auto Hw = Open_Tester({O.Board, O.Faults, false, 0, O.Trace}, Err);
  if (!Hw) return 2;
  std::vector<int> Chosen = O.Steps;
  if (Chosen.empty())
    for (int N = 1; N <= Setup.Brd.Steps; ++N) Chosen.push_back(N);
  // Groups follow one another in the point numbering: with 64 points a group, group 3 starts at
  // offset 128.
  Base_Pin = (O.Group - 1) * Setup.Brd.Points;
  Discharge_Walk();
  std::string Text;
  Json_Writer J(&Text);
  J.Begin_Object();
  J.Key("steps");
  J.Begin_Array();
  for (int N : Chosen) {
    S_DATA* S = Step_Head[N - 1];
    // The reading is left in the step itself, where Write_Step_Keys picks it up.
    Measure(S, MEAS_CHECK);
    J.Begin_Object();
    Write_Step_Keys(J, *S, N, {"step", "part_no", "type_name", "mea", "err"});
    Write_Attr(J, S->Attr);
    J.End_Object();
  }
  J.End_Array();
  J.End_Object();
  // Base_Pin is shared state, so the offset is taken back for code that runs later.
  Base_Pin = 0;
  *Out += Text + "\n";
  return 0;
}

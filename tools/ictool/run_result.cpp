/*
 * Copies each group's findings while a test run is in progress and later writes them as one JSON
 * object. Between Start and Finish a global hook leads to the active Run_Watch, whose Take copies
 * the shared failure tables before the next group can replace them. The JSON also reads the live
 * globals for verdict, group flags and statistics, so it must be built before another run changes
 * them.
 */
#include "ictool/run_result.h"

#include "ictool/dump.h"
#include "ictool/json.h"
#include "cycle/test_cycle.h"
#include "model/program.h"
#include "results/record.h"

namespace {

// The watch a run reports its groups to.
Run_Watch* Watched = nullptr;
// A plain function, as the hook carries no object; Watched supplies it.
void Group_Done(int Group) {
  if (Watched) Watched->Take(Group);
}

void Write_Pin_Groups(Json_Writer& J, const std::vector<std::vector<int>>& S) {
  J.Begin_Array();
  for (const auto& G : S) {
    J.Begin_Array();
    for (int P : G) J.Num(P);
    J.End_Array();
  }
  J.End_Array();
}

}  // namespace

Group_Record Take_Group(int Group) {
  Group_Record R;
  R.Group = Group;
  // Keeps the index inside Group_Fail; such a record has its number and no failures.
  if (Group < 1 || Group > 21) return R;
  const ERR_TYPE& F = Group_Fail[Group - 1];
  R.Os = F.Os;
  R.Cmp = F.Cmp;
  // The tables are the group's only where it failed: a group that passed,
  // or whose component test did not run, leaves those of an earlier one.
  if (R.Os) {
    // Both calls share the position I, so shorts must be read first.
    int I = 0;
    R.Shorts = results::Os_Section(&I);
    R.Opens = results::Os_Section(&I);
  }
  // The list ends at the first null entry or at the table's size. Each step is copied by value, so
  // later judging cannot alter it.
  if (R.Cmp)
    for (int i = 0; i < STEP_HEAD_SIZE && Cmp_Err_Tbl[i]; ++i)
      R.Failed.push_back({results::Step_Number(Cmp_Err_Tbl[i]), *Cmp_Err_Tbl[i]});
  return R;
}

// The watch must stay alive until Finish, since the hook reaches it through a raw pointer.
void Run_Watch::Start() {
  Groups_.clear();
  Watched = this;
  Set_Group_Done(&Group_Done);
}

void Run_Watch::Finish() {
  Set_Group_Done(nullptr);
  Watched = nullptr;
}

// An abort outranks any failure.
const char* Verdict() { return Fail.Abort ? "ABORT" : Fail.Os || Fail.Cmp ? "FAIL" : "PASS"; }

std::string Run_Result_Json(const std::vector<Group_Record>& Groups, double Tester_Ms, double Host_Ms) {
  std::string Out;
  Json_Writer J(&Out);
  J.Begin_Object();
  J.Key("verdict");
  J.Str(Verdict());
  J.Key("groups");
  J.Begin_Array();
  // A board with no group count is reported as one group.
  const int N = Setup.Brd.Groups > 0 ? Setup.Brd.Groups : 1;
  for (int g = 0; g < N && g < 21; ++g) {
    J.Begin_Object();
    J.Key("group"); J.Num(g + 1);
    J.Key("os"); J.Bool(Group_Fail[g].Os);
    J.Key("cmp"); J.Bool(Group_Fail[g].Cmp);
    J.End_Object();
  }
  J.End_Array();
  // Only the last group that failed open/short supplies the pin lists, whereas failed steps are
  // listed for all groups.
  const Group_Record* Last_Os = nullptr;
  for (const Group_Record& G : Groups)
    if (G.Os) Last_Os = &G;
  J.Key("shorts");
  Write_Pin_Groups(J, Last_Os ? Last_Os->Shorts : std::vector<std::vector<int>>{});
  J.Key("opens");
  Write_Pin_Groups(J, Last_Os ? Last_Os->Opens : std::vector<std::vector<int>>{});
  J.Key("failed_steps");
  J.Begin_Array();
  for (const Group_Record& G : Groups) {
    for (const auto& F : G.Failed) {
      J.Begin_Object();
      Write_Step_Keys(J, F.Data, F.Step, {"step", "part_no", "type_name", "err", "std", "mea"});
      J.Key("group");
      J.Num(G.Group);
      J.End_Object();
    }
  }
  J.End_Array();
  J.Key("board_stats"); Write_Stats(J, Board);
  J.Key("today_stats"); Write_Stats(J, Today);
  J.Key("tester_ms"); J.Real(Tester_Ms);
  J.Key("host_ms"); J.Real(Host_Ms);
  J.End_Object();
  Out += '\n';
  return Out;
}

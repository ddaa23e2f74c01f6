// What one test run found, per group, and its JSON view (ictool test).
// The cycle keeps only the last group's open/short table and failed-step
// list; the watch takes each group's as the run moves on to the next one
// (when Base_Pin changes, before the next group's tests touch the table and
// the steps; the failed list is emptied by then, so a group's failed steps
// are found by the error counters its counting moved).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/records.h"

struct Group_Record {
  int Group = 0;  // from 1
  bool Os = false, Cmp = false;
  // The two sections of the open/short table: pin groups.
  std::vector<std::vector<int>> Shorts, Opens;
  struct Failed_Step {
    int Step;     // from 1
    S_DATA Data;  // as judged in this group
  };
  std::vector<Failed_Step> Failed;
};

// A step's error counters (Hi_Err, Low_Err).
struct Step_Counts {
  uint16_t Hi, Low;
};

// The record of group Group (from 1) from the tables as they are now; its
// failed steps from the failed list, or, with Counted_Since, the steps whose
// error counters moved since then (the counting of a group moves them for
// exactly the steps of its failed list).
Group_Record Take_Group(int Group, const std::vector<Step_Counts>* Counted_Since = nullptr);

// Between Start and Finish the groups of one run are recorded as the run
// leaves them; Finish records the last group from the tables as they are.
// One watch at a time (it rides on the virtual clock's pacer hook).
class Run_Watch {
 public:
  void Start();
  void Finish();
  const std::vector<Group_Record>& Groups() const { return Groups_; }

 private:
  std::vector<Group_Record> Groups_;
};

// The JSON object of a finished run: verdict, groups, shorts, opens,
// failed_steps, board_stats, today_stats, tester_ms, host_ms.
std::string Run_Result_Json(const std::vector<Group_Record>& Groups, double Tester_Ms, double Host_Ms);
// "PASS", "FAIL" or "ABORT" from Fail.
const char* Verdict();

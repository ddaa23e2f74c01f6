// What one test run found, per group, and its JSON view (ictool test).
// The cycle keeps only the last group's open/short table and failed-step
// list; the watch takes each group's when the run has finished with it.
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

// The record of group Group (from 1) from the tables as they are now.
Group_Record Take_Group(int Group);

// Between Start and Finish the groups of one run are recorded as the run
// finishes with each (the test run's group hook). One watch at a time.
class Run_Watch {
 public:
  void Start();
  void Finish();
  // Records group Group (from 0) from the tables as they are now.
  void Take(int Group) { Groups_.push_back(Take_Group(Group + 1)); }
  const std::vector<Group_Record>& Groups() const { return Groups_; }

 private:
  std::vector<Group_Record> Groups_;
};

// The JSON object of a finished run: verdict, groups, shorts, opens,
// failed_steps, board_stats, today_stats, tester_ms, host_ms.
std::string Run_Result_Json(const std::vector<Group_Record>& Groups, double Tester_Ms, double Host_Ms);
// "PASS", "FAIL" or "ABORT" from Fail.
const char* Verdict();

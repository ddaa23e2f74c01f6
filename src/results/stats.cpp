/*
 * Turns a list of records held in memory into yields, failure counts, capability figures and daily
 * totals. The functions share no state and can be called in any order. Most group the records in a
 * std::map and flatten it into a vector, so the result follows the map's key order unless it is
 * sorted again. Steps_Of hands the values of each group to Capability. Yield_Of and Steps_Of let
 * later records overwrite earlier ones, so the input must run from oldest to newest.
 */
#include "results/stats.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace results {

Yield Yield_Of(const std::vector<Board_Record>& R) {
  Yield Y;
  std::map<std::string, std::pair<bool, bool>> Boards;  // first passed, last passed
  std::vector<std::string> Order;
  for (std::size_t i = 0; i < R.size(); ++i) {
    const Board_Record& B = R[i];
    ++Y.Records;
    const bool Pass = B.Verdict == "PASS";
    Y.Passed += Pass;
    Y.Failed += B.Verdict == "FAIL";
    Y.Aborted += B.Verdict == "ABORT";
    // The tab keeps serial and group apart. A record without a serial is keyed by its index, as in
    // "#3"; having no tab, that key cannot match a board with a serial.
    const std::string Key = B.Serial.empty() ? "#" + std::to_string(i) : B.Serial + "\t" + std::to_string(B.Group);
    auto It = Boards.find(Key);
    // The first record sets both flags, later ones only the second: FAIL then PASS leaves {false,
    // true}, which counts in Final_Pass but not in First_Pass.
    if (It == Boards.end()) Boards.emplace(Key, std::pair{Pass, Pass});
    else It->second.second = Pass;
  }
  Y.Boards = static_cast<int>(Boards.size());
  for (const auto& [K, V] : Boards) {
    Y.First_Pass += V.first;
    Y.Final_Pass += V.second;
  }
  if (Y.Boards) {
    Y.First_Pass_Yield = static_cast<double>(Y.First_Pass) / Y.Boards;
    Y.Final_Yield = static_cast<double>(Y.Final_Pass) / Y.Boards;
  }
  return Y;
}

std::vector<Pareto_Entry> Pareto_Of(const std::vector<Board_Record>& R) {
  std::map<std::pair<int, std::string>, Pareto_Entry> M;
  for (const Board_Record& B : R)
    for (const Step_Reading& S : B.Failed) {
      Pareto_Entry& E = M[{S.Step, S.Part_No}];
      E.Step = S.Step;
      E.Part_No = S.Part_No;
      ++E.Count;
      // Err 3 counts as high and as low, so High + Low can exceed Count.
      E.High += S.Err == 1 || S.Err == 3;
      E.Low += S.Err == 2 || S.Err == 3;
    }
  std::vector<Pareto_Entry> Out;
  for (auto& [K, E] : M) Out.push_back(E);
  std::stable_sort(Out.begin(), Out.end(), [](const Pareto_Entry& A, const Pareto_Entry& B) {
    // Entries equal in count and step keep the map's order, by part number, because the sort is
    // stable.
    return A.Count != B.Count ? A.Count > B.Count : A.Step < B.Step;
  });
  return Out;
}

int Os_Failures(const std::vector<Board_Record>& R) {
  int N = 0;
  for (const Board_Record& B : R) N += !B.Shorts.empty() || !B.Opens.empty();
  return N;
}

// The caller fills in the limits first. Readings 9, 10, 11 with limits 7 and 16 give Mean 10, Sd
// 1, Cp 9 / 6 = 1.5 and Cpk min(6 / 3, 3 / 3) = 1. On an early return Cp and Cpk are not set, so
// test Has_Cp and Has_Cpk before using them.
void Capability(const std::vector<double>& V, Step_Stats* S) {
  S->Count = static_cast<int>(V.size());
  S->Has_Cp = S->Has_Cpk = false;
  S->Mean = S->Sd = 0;
  if (V.empty()) return;
  double Sum = 0;
  for (double X : V) Sum += X;
  S->Mean = Sum / static_cast<double>(V.size());
  if (V.size() < 2) return;
  double Sq = 0;
  for (double X : V) Sq += (X - S->Mean) * (X - S->Mean);
  S->Sd = std::sqrt(Sq / static_cast<double>(V.size() - 1));
  // Written as a negation so that a NaN deviation also returns here; a zero one would divide by
  // zero below.
  if (!(S->Sd > 0) || !std::isfinite(S->Sd)) return;
  if (S->Has_Lo && S->Has_Hi) {
    S->Has_Cp = true;
    S->Cp = (S->Hi - S->Lo) / (6 * S->Sd);
  }
  if (S->Has_Lo || S->Has_Hi) {
    S->Has_Cpk = true;
    // Starting from infinity lets a missing limit drop out of the minimum.
    double K = INFINITY;
    if (S->Has_Hi) K = std::min(K, (S->Hi - S->Mean) / (3 * S->Sd));
    if (S->Has_Lo) K = std::min(K, (S->Mean - S->Lo) / (3 * S->Sd));
    S->Cpk = K;
  }
}

std::vector<Step_Stats> Steps_Of(const std::vector<Board_Record>& R) {
  std::map<std::pair<int, std::string>, std::pair<Step_Stats, std::vector<double>>> M;
  for (const Board_Record& B : R)
    for (const Step_Reading& S : B.Readings.empty() ? B.Failed : B.Readings) {
      auto& [St, V] = M[{S.Step, S.Part_No}];
      St.Step = S.Step;
      St.Part_No = S.Part_No;
      St.Type = S.Type;
      St.Unit = S.Unit;
      St.Has_Lo = S.Has_Lo;
      St.Has_Hi = S.Has_Hi;
      St.Lo = S.Lo;
      St.Hi = S.Hi;
      // An over-range reading is no figure of the process.
      if (std::isfinite(S.Value) && std::fabs(S.Value) < 1e11) V.push_back(S.Value);
    }
  std::vector<Step_Stats> Out;
  for (auto& [K, P] : M) {
    Capability(P.second, &P.first);
    Out.push_back(P.first);
  }
  return Out;
}

std::vector<Day_Yield> Yield_By_Day(const std::vector<Board_Record>& R) {
  std::map<std::string, Day_Yield> M;
  for (const Board_Record& B : R) {
    // Dates written year first sort as text in time order, so the map delivers the days
    // chronologically.
    const std::string Day = Time_Text(B.Time).substr(0, 10);
    Day_Yield& D = M[Day];
    D.Day = Day;
    ++D.Records;
    D.Passed += B.Verdict == "PASS";
  }
  std::vector<Day_Yield> Out;
  for (auto& [K, D] : M) Out.push_back(D);
  return Out;
}

}  // namespace results

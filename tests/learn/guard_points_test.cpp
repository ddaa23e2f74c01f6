#include "learn/guard_points.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/program.h"

namespace {
struct Step_Def {
  int Type, Pin1, Pin2;
  float Std = 1000;
};

void Build(const std::vector<Step_Def>& Defs) {
  Clear_All_Data();  // frees the steps of an earlier build
  for (std::size_t i = 0; i < Defs.size(); ++i) {
    S_DATA* S = i == 0 ? Init_One_Step(Step_Head[0]) : Alloc_Step();
    S->Sts.Mode = static_cast<uint16_t>(Defs[i].Type);
    S->Pin1 = static_cast<int16_t>(Defs[i].Pin1);
    S->Pin2 = static_cast<int16_t>(Defs[i].Pin2);
    S->Std.Val = Defs[i].Std;
    Step_Head[i] = S;
  }
  ::Setup.Brd.Steps = static_cast<uint16_t>(Defs.size());
  Create_Guard_Link();
}

// "pin/step pin/step ..." of a pin's link list.
std::string Links(int Pin) {
  std::string S;
  for (const POINT* N = G_List[Pin - 1].Next; N; N = N->Next)
    S += (S.empty() ? "" : " ") + std::to_string(N->Pin) + "/" + std::to_string(N->Step);
  return S;
}

std::string Cands(const S_DATA* Cur, int Learn) {
  G_PIN G[21];
  int N = Get_G_Point(Cur, G, Learn);
  std::string S;
  for (int i = 0; i < N; ++i) S += (S.empty() ? "" : " ") + std::to_string(G[i].Point);
  EXPECT_EQ(G[N].Point, 0);
  return S;
}

std::string Guards(const S_DATA* S) {
  std::string Out;
  for (int i = 0; i < 10 && S->Guard[i]; ++i) Out += (Out.empty() ? "" : " ") + std::to_string(S->Guard[i]);
  return Out;
}
}  // namespace

TEST(Guard_Points, Link_Graph) {
  // Two R steps on 1-2, a diode 2-3, a J on 3-4, an R 2-4, a step with equal pins.
  Build({{0, 1, 2}, {0, 2, 1}, {3, 2, 3}, {8, 3, 4}, {0, 2, 4}, {0, 5, 5}});
  EXPECT_EQ(Links(1), "2/1");      // one link, the lower step number
  EXPECT_EQ(Links(2), "1/1 4/5");  // nothing through the diode
  EXPECT_EQ(Links(3), "4/4");      // the J step makes links
  EXPECT_EQ(G_List[1].Pin, 2);     // the head counts its nodes
  EXPECT_EQ(Links(5), "");
  Del_Guard_Link();
  EXPECT_EQ(G_List[1].Next, nullptr);
  EXPECT_EQ(G_List[1].Pin, 0);
}

TEST(Guard_Points, Candidates_Common_Neighbours_First) {
  // Step 1 is C 1-2; pin 2 is joined to 7 (R), 3 (R) and 8 (C); pin 3 is also joined to pin 1.
  Build({{2, 1, 2, 100e-9f}, {0, 2, 7}, {0, 2, 3}, {0, 1, 3}, {2, 2, 8}, {8, 2, 9}});
  const S_DATA* Cap = Step_Head[0];
  EXPECT_EQ(Cands(Cap, 0), "3 7 8 9");  // the editor offers every path but the excluded types
  EXPECT_EQ(Cands(Cap, 1), "8");        // learning: R paths need a standard of 10 or more, J never
  S_DATA* Res = Step_Head[0];
  Res->Std.Val = 100;
  EXPECT_EQ(Cands(Res, 1), "3 7 8");
}

TEST(Guard_Points, At_Most_Twenty_Candidates) {
  std::vector<Step_Def> Defs{{0, 1, 2, 100}};
  for (int P = 10; P < 40; ++P) Defs.push_back({0, 2, P});
  Build(Defs);
  G_PIN G[21];
  EXPECT_EQ(Get_G_Point(Step_Head[0], G, 1), 20);
  EXPECT_EQ(G[20].Point, 0);
}

TEST(Guard_Points, Search_Chooses_The_Smaller_Side) {
  struct Case {
    int Pin2_Side, Pin1_Side;  // candidates on each side
    const char* Guards;
    bool Exchanged;
  };
  const Case Cases[] = {
      {3, 2, "11 12", true},    // two on the Pin1 side: pins exchanged
      {3, 3, "11 12 13", true}, // equal counts: the exchanged orientation
      {2, 3, "21 22", false},
      {6, 6, "", true},         // no usable side: guards untouched, pins stay exchanged
      {2, 0, "21 22", false},
  };
  for (const auto& C : Cases) {
    std::vector<Step_Def> Defs{{0, 1, 2, 100}};
    for (int i = 0; i < C.Pin1_Side; ++i) Defs.push_back({0, 1, 11 + i});
    for (int i = 0; i < C.Pin2_Side; ++i) Defs.push_back({0, 2, 21 + i});
    Build(Defs);
    S_DATA* S = Step_Head[0];
    for (auto& G : S->Guard) G = 0;
    Search_Guard_Point(1, S);
    EXPECT_EQ(Guards(S), C.Guards) << C.Pin2_Side << "/" << C.Pin1_Side;
    EXPECT_EQ(S->Pin1 == 2, C.Exchanged) << C.Pin2_Side << "/" << C.Pin1_Side;
  }
}

TEST(Guard_Points, Second_Search_Takes_The_Other_Side) {
  Build({{0, 1, 2, 100}, {0, 2, 21}, {0, 2, 22}});  // Pin2 side 2, Pin1 side none
  S_DATA* S = Step_Head[0];
  Search_Guard_Point(1, S);
  EXPECT_EQ(Guards(S), "21 22");
  EXPECT_EQ(R_Cnt, 0);
  Search_Guard_Point(0, S);
  EXPECT_EQ(R_Cnt, 1);
  EXPECT_EQ(Guards(S), "");  // the other side has no candidates: the list is emptied
}

TEST(Guard_Points, A_Search_Without_A_Usable_Side_Leaves_The_Guards) {
  // Six candidates on each side: the first search keeps the old guards (and
  // the exchanged pins); a second search over a side of six changes nothing.
  std::vector<Step_Def> Defs{{0, 1, 2, 100}};
  for (int i = 0; i < 6; ++i) Defs.push_back({0, 1, 11 + i});
  for (int i = 0; i < 6; ++i) Defs.push_back({0, 2, 21 + i});
  Build(Defs);
  S_DATA* S = Step_Head[0];
  S->Guard[0] = 7;
  S->Guard[1] = 8;
  S->Guard[2] = 0;
  Search_Guard_Point(1, S);
  EXPECT_EQ(Guards(S), "7 8");
  EXPECT_EQ(S->Pin1, 2);
  EXPECT_EQ(P_Cnt, 6);
  EXPECT_EQ(N_Cnt, 6);
  Search_Guard_Point(0, S);
  EXPECT_EQ(Guards(S), "7 8");
}

TEST(Guard_Points, Steps_Off_The_Fixture_Make_No_Links) {
  Build({{0, 0, 2}, {0, 3, 1025}, {0, 4, 4}, {0, 5, 6}, {2, 0, 7}});
  for (int P : {2, 3, 4}) EXPECT_EQ(Links(P), "") << P;
  EXPECT_EQ(Links(5), "6/4");
  G_PIN G[21];
  for (int N : {0, 1, 2, 4}) {
    G[0] = G_PIN{99, 99};
    EXPECT_EQ(Get_G_Point(Step_Head[N], G, 0), 0) << N;
    EXPECT_EQ(G[0].Point, 0);
  }
}

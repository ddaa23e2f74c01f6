#include "edit/sorting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/program.h"

namespace {
struct Step_Def {
  std::string Part;
  int Pin1, Pin2;
  int Type = 0;
};

// Builds the program from the specs; returns the step records in their original order.
std::vector<S_DATA*> Build(const std::vector<Step_Def>& Defs) {
  std::vector<S_DATA*> Out;
  Clear_All_Data();  // frees the steps of an earlier build
  for (std::size_t i = 0; i < Defs.size(); ++i) {
    S_DATA* S = i == 0 ? Init_One_Step(Step_Head[0]) : Alloc_Step();
    std::strncpy(S->Part_No, Defs[i].Part.c_str(), 8);
    S->Pin1 = static_cast<int16_t>(Defs[i].Pin1);
    S->Pin2 = static_cast<int16_t>(Defs[i].Pin2);
    S->Sts.Mode = static_cast<uint16_t>(Defs[i].Type);
    Step_Head[i] = S;
    Out.push_back(S);
  }
  ::Setup.Brd.Steps = static_cast<uint16_t>(Defs.size());
  return Out;
}

std::string Order() {
  std::string S;
  for (int i = 0; i < ::Setup.Brd.Steps; ++i) S += std::string(S.empty() ? "" : " ") + Step_Head[i]->Part_No;
  return S;
}
}  // namespace

TEST(Sorting, Keys) {
  struct Case {
    int Type;
    std::vector<Step_Def> Steps;
    const char* Want;
  };
  const Case Cases[] = {
      {0, {{"R1", 1, 2}, {"R10", 1, 2}, {"R2", 1, 2}, {"C5", 1, 2}, {"R9", 1, 2}}, "C5 R1 R2 R9 R10"},
      {0, {{"10", 1, 2}, {"9", 1, 2}}, "10 9"},  // a leading digit compares character by character
      {2, {{"a", 3, 7}, {"b", 3, 2}, {"c", 1, 9}}, "c b a"},
      {3, {{"a", 3, 7}, {"b", 9, 2}, {"c", 1, 2}}, "c b a"},
      {5, {{"a", 5, 6}, {"b", 1, 2}, {"c", 6, 5}, {"d", 3, 4}}, "b d a c"},
  };
  for (const auto& C : Cases) {
    Build(C.Steps);
    EXPECT_EQ(BinInsert_Sort(C.Type), 27);
    EXPECT_EQ(Order(), C.Want) << C.Type;
  }
}

TEST(Sorting, Equal_Keys_Do_Not_Keep_Their_Order) {
  // Three equal steps end as A C B, four as A C D B.
  Build({{"A", 1, 1}, {"B", 1, 1}, {"C", 1, 1}});
  BinInsert_Sort(1);
  EXPECT_EQ(Order(), "A C B");
  Build({{"A", 1, 1}, {"B", 1, 1}, {"C", 1, 1}, {"D", 1, 1}});
  BinInsert_Sort(1);
  EXPECT_EQ(Order(), "A C D B");
}

TEST(Sorting, Failure_Counts_Most_First) {
  auto S = Build({{"a", 1, 2}, {"b", 1, 2}, {"c", 1, 2}});
  S[0]->Hi_Err = 5;
  S[2]->Hi_Err = 10;
  S[2]->Low_Err = 2;
  S[1]->Today_Lo_Err = 1;
  BinInsert_Sort(8);
  EXPECT_EQ(Order(), "c a b");
  BinInsert_Sort(9);
  EXPECT_EQ(Order().substr(0, 1), "b");
}

TEST(Sorting, Pin_Pair_Grouping) {
  Build({{"a", 1, 2}, {"b", 1, 2}, {"c", 1, 5}, {"d", 2, 1}});
  Sort_Comp_Para();
  EXPECT_EQ(Order(), "a d b c");
}

TEST(Sorting, Ic_Grouping_With_And_Without_Masking) {
  auto S = Build({{"u1", 1, 2, 7}, {"u2", 3, 4, 7}, {"u3", 2, 1, 7}});
  S[0]->Sts.Mask = 1;
  int Saved = File_Be_Saved = 1;
  BinInsert_Sort(7);
  EXPECT_EQ(Order(), "u1 u3 u2");
  EXPECT_EQ(S[0]->Sts.Mask, 0);
  EXPECT_EQ(S[2]->Sts.Mask, 1);
  EXPECT_EQ(S[1]->Sts.Mask, 0);
  EXPECT_EQ(File_Be_Saved, Saved);

  // A non-IC step on the same pins joins; one on swapped pins does not.
  S = Build({{"u1", 1, 2, 7}, {"r1", 5, 6, 0}, {"r2", 1, 2, 0}, {"r3", 2, 1, 0}});
  BinInsert_Sort(6);
  EXPECT_EQ(Order(), "u1 r2 r1 r3");
  EXPECT_EQ(S[2]->Sts.Mask, 0);  // no masking with type 6
}

TEST(Sorting, Comp_Part_Rules) {
  EXPECT_LT(Comp_Part("R9", "R10"), 0);
  EXPECT_LT(Comp_Part("C2", "C12"), 0);
  EXPECT_EQ(Comp_Part("R10A", "R10B"), 0);
  EXPECT_GT(Comp_Part("R1", "R"), 0);
  EXPECT_EQ(Comp_Part("ABCDEFGHX", "ABCDEFGHY"), 0);  // only 8 characters count
}

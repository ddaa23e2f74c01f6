/*
 * Writes steps straight into Step_Head, runs Create_Jump and checks the pin pairs it leaves in
 * Jump_Table, where pins of -1 mark the end. The steps are linked by hand, so each test also has
 * to set Setup.Brd.Steps itself.
 */
#include "edit/jumpers.h"

#include <gtest/gtest.h>

#include "model/program.h"

TEST(Jumpers, Table_From_J_Steps) {
  struct Step_Def {
    int Type, Pin1, Pin2, Mask;
  };
  const Step_Def Defs[] = {{8, 1, 2, 0}, {8, 2, 1, 0}, {0, 3, 4, 0}, {8, 5, 5, 0},
                        {8, 0, 6, 0}, {8, 7, 8, 1}, {8, 9, 10, 0}};
  int N = 0;
  for (const auto& P : Defs) {
    S_DATA* S = N == 0 ? Init_One_Step(Step_Head[0]) : Alloc_Step();
    S->Sts.Mode = static_cast<uint16_t>(P.Type);
    S->Sts.Mask = static_cast<uint16_t>(P.Mask);
    S->Pin1 = static_cast<int16_t>(P.Pin1);
    S->Pin2 = static_cast<int16_t>(P.Pin2);
    Step_Head[N++] = S;
  }
  ::Setup.Brd.Steps = static_cast<uint16_t>(N);
  // An older table that must be overwritten, not extended: slot 0 has to change from {50, 51} to
  // {1, 2}.
  Jump_Table[0] = J_PIN{50, 51};
  Jump_Table[1] = J_PIN{-1, -1};
  Create_Jump();
  EXPECT_EQ(Jump_Table[0].Pin1, 1);
  EXPECT_EQ(Jump_Table[0].Pin2, 2);
  EXPECT_EQ(Jump_Table[1].Pin1, 9);  // the reversed pair, R, equal pins, pin 0 and masked steps add nothing
  EXPECT_EQ(Jump_Table[2].Pin1, -1);
  EXPECT_EQ(Jump_Table[2].Pin2, -1);
}

TEST(Jumpers, At_Most_200_Pairs) {
  // All 250 pairs differ, so only the limit can drop one: slot 199 holds pin 200 and slot 200 the
  // end mark.
  for (int i = 0; i < 250; ++i) {
    S_DATA* S = i == 0 ? Init_One_Step(Step_Head[0]) : Alloc_Step();
    S->Sts.Mode = 8;
    S->Pin1 = static_cast<int16_t>(i + 1);
    S->Pin2 = static_cast<int16_t>(i + 500);
    Step_Head[i] = S;
  }
  ::Setup.Brd.Steps = 250;
  Create_Jump();
  EXPECT_EQ(Jump_Table[199].Pin1, 200);
  EXPECT_EQ(Jump_Table[200].Pin1, -1);
}

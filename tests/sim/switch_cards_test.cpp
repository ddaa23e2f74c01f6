#include "sim/switch_cards.h"

#include <gtest/gtest.h>

namespace {

using sim::Sw_Bus;

// Every relay of one bus off at once (each step's reset): the bus opens on
// every card, its O/S marks go, its stuck relays keep their state and, once
// freed, follow the "off"; the other buses stay as they were.
TEST(Switch_Cards, All_Off_Opens_One_Bus_On_Every_Card) {
  sim::Switch_Cards Sw;
  Sw.Write(0x34, 0x8000 | 0x2000 | 3);  // S on point 4, O/S mode
  Sw.Write(0x34, 0x8000 | 700);
  Sw.Write(0x31, 0x8000 | 5);
  Sw.Write(0x34, 0x8000 | 10);
  Sw.Stick(Sw_Bus::S, 10, true);
  Sw.Stick(Sw_Bus::S, 20, true);
  ASSERT_TRUE(Sw.Os_Mode(Sw_Bus::S, 3));
  Sw.Write(0x34, 0x5000);
  EXPECT_FALSE(Sw.Closed(Sw_Bus::S, 3));
  EXPECT_FALSE(Sw.Os_Mode(Sw_Bus::S, 3));
  EXPECT_FALSE(Sw.Closed(Sw_Bus::S, 700));
  EXPECT_TRUE(Sw.Closed(Sw_Bus::S, 10));
  EXPECT_TRUE(Sw.Closed(Sw_Bus::S, 20));
  EXPECT_EQ(Sw.Count(Sw_Bus::S), 2u);
  EXPECT_TRUE(Sw.Closed(Sw_Bus::G, 5));
  Sw.Unstick_All();
  EXPECT_EQ(Sw.Count(Sw_Bus::S), 0u);
  EXPECT_TRUE(Sw.Closed(Sw_Bus::G, 5));
}

}  // namespace

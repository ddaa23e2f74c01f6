#include "report/pin_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/program.h"
#include "ui/ui_fixture.h"

namespace {
class Pin_Map : public ui_test::Ui {
 protected:
  void SetUp() override {
    Ui::SetUp();
    ::Setup.Brd.Points = 130;
    Clear_Scr(0, 0, 79, 24, 0x3100);  // blanks in colour 0x31
  }
  // The character shown at a pin's cell of a map drawn at (2, 2).
  static char At_Pin(int Pin) { return static_cast<char>(Ch(2 + 7 + (Pin - 1) % 64, 2 + 3 + (Pin - 1) / 64)); }
};
}  // namespace

TEST_F(Pin_Map, Frame_Rulers_And_Points) {
  Disp_Map_Frame(2, 2);
  EXPECT_EQ(Text(2 + 16, 3, 1), "1");
  EXPECT_EQ(Text(2 + 66, 3, 1), "6");
  EXPECT_EQ(Text(2 + 7, 4, 12), "123456789012");
  EXPECT_EQ(Text(2 + 7 + 63, 4, 1), "4");
  EXPECT_EQ(Text(4, 5, 5), "0001 ");
  EXPECT_EQ(Text(4, 6, 4), "0065");
  EXPECT_EQ(Text(4, 20, 4), "0961");
  EXPECT_EQ(At_Pin(1), '.');
  EXPECT_EQ(At_Pin(130), '.');
  EXPECT_EQ(At_Pin(131), ' ');  // beyond the board
  EXPECT_EQ(At(9, 5), 0x31);    // characters only: the colours stay
}

TEST_F(Pin_Map, Short_Groups_Get_Letters_And_Masked_Pins_Stars) {
  Disp_Map_Frame(2, 2);
  // Groups {1,2}, {2,5} (first pin shared with the first group) and {7,8}.
  const short Shorts[] = {1, 2, 0, 2, 5, 0, 7, 8, 0, -1};
  Mask_Pin[0] = 100;
  Mask_Pin[1] = 0;
  Disp_Os_Link(2, 2, Shorts);
  EXPECT_EQ(At_Pin(1), 'A');
  EXPECT_EQ(At_Pin(5), 'A');
  EXPECT_EQ(At_Pin(7), 'B');
  EXPECT_EQ(At_Pin(8), 'B');
  EXPECT_EQ(At_Pin(3), '.');
  EXPECT_EQ(At_Pin(100), '*');
  EXPECT_EQ(At(2 + 7 + 99 % 64, 2 + 3 + 1), 0x34);
  EXPECT_EQ(At(2 + 7, 2 + 3), 0x3F);
  EXPECT_EQ(Pin_Sign(2, 2, 7, -1), 'B');
  EXPECT_EQ(Pin_Sign(2, 2, 0, 'X'), 0);
  EXPECT_EQ(Pin_Sign(2, 2, 131, 'X'), 0);
}

TEST_F(Pin_Map, Groups_Sharing_A_Pin_Share_A_Letter) {
  struct Case {
    std::vector<short> Shorts;
    std::string Want;  // the cells of pins 1 to 12
  } const Cases[] = {
      // a later group whose first pin carries a letter takes it, the next new group the next letter
      {{1, 2, 0, 3, 4, 0, 1, 6, 0, 9, 10, 0, -1}, "AABB.A..CC.."},
      {{5, 6, 0, 6, 7, 0, 6, 8, 0, 11, 12, 0, -1}, "....AAAA..BB"},
      // only the first pin is read back: a group meeting an earlier one at a later pin gets a new letter
      {{1, 2, 0, 3, 2, 0, -1}, "ABB........."},
      {{4, 0, -1}, "...A........"},
      {{-1}, "............"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Want);
    Clear_Scr(0, 0, 79, 24, 0x3100);
    Disp_Map_Frame(2, 2);
    Disp_Os_Link(2, 2, C.Shorts.data());
    std::string Got;
    for (int P = 1; P <= 12; ++P) Got += At_Pin(P);
    EXPECT_EQ(Got, C.Want);
  }
}

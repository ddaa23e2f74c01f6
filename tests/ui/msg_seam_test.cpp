// The platform message seam shown by the kernel.
#include "platform/messages.h"
#include "ui/text_source.h"
#include "ui_fixture.h"

namespace {
using ui_test::Ui;
using Msg_Seam = Ui;

TEST_F(Msg_Seam, MessagesAppearInBoxesAndOnTheCommentLine) {
  Install_Msg_Handlers();
  Set_Cmt_Msg_Lookup([](int E) -> const char* { return E == 7 ? "File not found" : nullptr; });
  plat::Msg_Comment(7);
  EXPECT_EQ(Text(0, 24, 15), "File not found ");
  plat::Msg_Comment_Text("Saved");
  EXPECT_EQ(Text(0, 24, 6), "Saved ");
  plat::Msg_Comment(3);
  EXPECT_EQ(Text(0, 24, 10), "Message 3 ");

  Pattern();
  std::string Before = Page();
  static std::string Box;
  plat::Kbd_Put_Action([] { Box = Ui::Text(22, 11, 14); });
  Keys({'x', 'y'});
  EXPECT_EQ(plat::Msg_Question(7, 20, 10), 'Y');
  EXPECT_EQ(Box, "File not found");
  EXPECT_EQ(Page(), Before);
  EXPECT_TRUE(plat::Recorded_Msgs().empty());

  // Message boxes: at (14, 13) in the message colour, closed by any key.
  Tev.Messg = 0x1F;
  static std::string Msg;
  static int Msg_At;
  plat::Kbd_Put_Action([] {
    Msg = Ui::Text(16, 14, 14);
    Msg_At = Ui::At(16, 14);
  });
  Keys({'q'});
  plat::Msg_Box(7);
  EXPECT_EQ(Msg, "File not found");
  EXPECT_EQ(Msg_At, 0x1F);
  EXPECT_EQ(Page(), Before);
  // A text too wide for the screen is cut and moved so that the box opens.
  std::string Long(120, 'w');
  plat::Kbd_Put_Action([] { Msg = Ui::Text(0, 14, 80); });
  Keys({K_ENTER});
  plat::Msg_Box_Text(Long.c_str());
  EXPECT_NE(Msg.find(std::string(74, 'w')), std::string::npos);
  EXPECT_EQ(Page(), Before);
}

}  // namespace

// The graphics screen through the terminal front end on a pseudo-terminal:
// shown while a graphics mode is set (text rendering or kitty image), saved
// as PNG, and the text page painted afresh when the mode goes back to text.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/graphics.h"
#include "platform/terminal.h"
#include "platform/text_page.h"
#include "support/test_env.h"

namespace {

class Gfx_Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(Master, 0);
    ASSERT_EQ(grantpt(Master), 0);
    ASSERT_EQ(unlockpt(Master), 0);
    Slave = open(ptsname(Master), O_RDWR | O_NOCTTY);
    ASSERT_GE(Slave, 0);
    Reader = std::thread([this] {
      char Buf[4096];
      while (!Stop) {
        pollfd P{Master, POLLIN, 0};
        if (poll(&P, 1, 20) <= 0) continue;
        const ssize_t N = read(Master, Buf, sizeof Buf);
        if (N <= 0) continue;
        std::lock_guard<std::mutex> L(Mu);
        Got.append(Buf, static_cast<std::size_t>(N));
      }
    });
    char Here[4096];
    ASSERT_NE(getcwd(Here, sizeof Here), nullptr);
    Old_Dir = Here;
    ASSERT_EQ(chdir(Dir.Path().c_str()), 0);
    plat::Tty_Options O;
    O.In_Fd = O.Out_Fd = Slave;
    O.Keyboard_Protocols = false;
    O.Min_Frame_Ms = 0;
    ASSERT_TRUE(plat::Tty_Open(O));
  }
  void TearDown() override {
    plat::Gfx_Set_Mode(plat::Gfx_Mode_Default);
    plat::Tty_Close();
    unsetenv("TEV_GRAPHICS");
    Stop = true;
    if (Reader.joinable()) Reader.join();
    if (Slave >= 0) close(Slave);
    if (Master >= 0) close(Master);
    if (!Old_Dir.empty()) {
      EXPECT_EQ(chdir(Old_Dir.c_str()), 0);
    }
  }
  // What the terminal received since the last call, after it settled.
  std::string Take() {
    plat::Page_Flush(true);
    std::string Last;
    for (int i = 0; i < 100; ++i) {
      usleep(20000);
      std::lock_guard<std::mutex> L(Mu);
      if (Got == Last && i > 2) break;
      Last = Got;
    }
    std::lock_guard<std::mutex> L(Mu);
    std::string Out;
    Out.swap(Got);
    return Out;
  }
  static bool Exists(const char* Name) { return access(Name, F_OK) == 0; }

  tev_test::Temp_Dir Dir;
  std::string Old_Dir;
  int Master = -1, Slave = -1;
  std::thread Reader;
  std::atomic<bool> Stop{false};
  std::mutex Mu;
  std::string Got;
};

TEST_F(Gfx_Terminal, Text_Rendering_Then_Back_To_The_Page) {
  setenv("TEV_GRAPHICS", "text", 1);
  Take();
  ASSERT_TRUE(plat::Gfx_Set_Mode(plat::Gfx_Mode_Vres16));
  plat::Gfx_Set_Color(4);
  plat::Gfx_Rectangle(plat::Gfx_Fill_Interior, 0, 0, 639, 479);
  const std::string Shown = Take();
  EXPECT_NE(Shown.find("Picture: GFX0001.PNG"), std::string::npos);
  EXPECT_EQ(Shown.find("\x1b_G"), std::string::npos);
  EXPECT_TRUE(Exists("GFX0001.PNG"));
  // Nothing changed: nothing is sent.
  EXPECT_EQ(Take(), "");
  // A new screen gets its own file (only the changed cells are sent: the
  // picture and the name's digit).
  plat::Gfx_Clear(plat::Gfx_Clear_Screen);
  const std::string Next = Take();
  EXPECT_NE(Next.find('2'), std::string::npos);
  EXPECT_EQ(Next.find("Picture"), std::string::npos);
  EXPECT_TRUE(Exists("GFX0002.PNG"));
  // Back to text: the whole page is painted again.
  plat::Shown_Page()[0] = 'Q';
  plat::Gfx_Set_Mode(plat::Gfx_Mode_Default);
  const std::string Back = Take();
  EXPECT_NE(Back.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(Back.find('Q'), std::string::npos);
  EXPECT_EQ(Back.find("Picture:"), std::string::npos);
}

TEST_F(Gfx_Terminal, Kitty_Image_Then_Deleted) {
  setenv("TEV_GRAPHICS", "kitty", 1);
  Take();
  ASSERT_TRUE(plat::Gfx_Set_Mode(plat::Gfx_Mode_Vres16));
  const std::string Shown = Take();
  EXPECT_NE(Shown.find("\x1b_Ga=T,f=100,i=1"), std::string::npos);
  EXPECT_NE(Shown.find("iVBORw0KGgo"), std::string::npos);  // the PNG signature in base64
  EXPECT_NE(Shown.find("Picture: GFX0001.PNG"), std::string::npos);
  plat::Gfx_Set_Mode(plat::Gfx_Mode_Default);
  EXPECT_NE(Take().find("\x1b_Ga=d"), std::string::npos);
}

}  // namespace

// Common set-up of the kernel tests: a colour display, scripted keys, and a
// tick count that advances one tick per read so that delays end at once.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bios_ticks.h"
#include "platform/kbd_buffer.h"
#include "platform/text_page.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace ui_test {

// A death test's child ends through exit() with the per-test environment
// still allocated; the leak check is off in such a child (die_hooks.cpp).
void Dying();
#define EXPECT_DIES(Statement, Code, Message)                                    \
  EXPECT_EXIT(                                                                  \
      {                                                                         \
        ui_test::Dying();                                                       \
        Statement;                                                              \
      },                                                                        \
      ::testing::ExitedWithCode(Code), Message)

inline std::uint32_t& Tick_Count() {
  static std::uint32_t T = 0;
  return T;
}

class Ui : public ::testing::Test {
 protected:
  void SetUp() override {
    Tick_Count() = 0;
    plat::Set_Tick_Source([] { return Tick_Count()++ % plat::Ticks_Per_Day; });
    plat::Set_Kbd_Starved([] { throw std::runtime_error("the test ran out of keys"); });
    Init_Display(1, nullptr, 0);
  }
  static void Keys(const std::vector<int>& K) { plat::Kbd_Script(K); }
  static unsigned char Ch(int Col, int Row) { return plat::Shown_Page()[(Row * 80 + Col) * 2]; }
  static unsigned char At(int Col, int Row) { return plat::Shown_Page()[(Row * 80 + Col) * 2 + 1]; }
  static void Put(int Col, int Row, unsigned char C, unsigned char A) {
    plat::Shown_Page()[(Row * 80 + Col) * 2] = C;
    plat::Shown_Page()[(Row * 80 + Col) * 2 + 1] = A;
  }
  // Characters of row Row from Col, Len cells, as bytes.
  static std::string Text(int Col, int Row, int Len) {
    std::string S;
    for (int i = 0; i < Len; ++i) S += static_cast<char>(Ch(Col + i, Row));
    return S;
  }
  // Fills the page with a pattern of characters and attributes.
  static void Pattern() {
    for (int i = 0; i < 2000; ++i) {
      plat::Shown_Page()[2 * i] = static_cast<unsigned char>('A' + i % 26);
      plat::Shown_Page()[2 * i + 1] = static_cast<unsigned char>(i * 7);
    }
  }
  static std::string Page() {
    return std::string(reinterpret_cast<const char*>(plat::Shown_Page()), plat::Page_Bytes);
  }
};

}  // namespace ui_test

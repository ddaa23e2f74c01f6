// The tools' test board and its program: the committed program is what the
// generator writes, and every step passes on the good board.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "ictool/commands.h"
#include "model/step_file.h"
#include "small_board.h"
#include "support/test_env.h"

namespace {

// Saves a freshly generated program and compares it with the committed file, then measures that
// committed file on the good board through the command-line entry point and reads the results from
// its JSON text.
TEST(Small_Board, Committed_Program_Is_What_The_Generator_Writes) {
  small_board::Make_Program();
  const std::string Out = std::filesystem::current_path().string() + "/SMALL.ICT";
  ASSERT_EQ(Save_File(Out.c_str()), 1);
  EXPECT_EQ(tev_test::Read_File(Out), tev_test::Read_File(small_board::Program_File()))
      << "run build/tests/make_small_ict after changing small_board.cpp";
}

TEST(Small_Board, Every_Step_Passes_On_The_Good_Board) {
  std::string Out, Err;
  ASSERT_EQ(Ictool_Main({"measure", "--board", small_board::Board_File(), small_board::Program_File(), "--today",
                         tev_test::TEST_DATE},
                        &Out, &Err),
            0)
      << Err;
  static const std::regex Step_Re(R"re("step":(\d+),"part_no":"([^"]*)".*?"err":(\d+))re");
  int Steps = 0;
  for (auto It = std::sregex_iterator(Out.begin(), Out.end(), Step_Re); It != std::sregex_iterator(); ++It) {
    ++Steps;
    EXPECT_EQ((*It)[3], "0") << "step " << (*It)[1] << " " << (*It)[2];
  }
  // The loop checks nothing when the pattern finds no match, so the count of 13 is what catches
  // missing steps or a changed output layout.
  EXPECT_EQ(Steps, 13);
}

}  // namespace

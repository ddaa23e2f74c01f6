/*
 * Calls the tool's entry point inside the test process and checks the exit code, the output and
 * the error text of dump and convert. The tests work on the demo program or on files they make in
 * the working directory. Exit 0 means success, 2 a file that cannot be read, written or taken as a
 * program, and 1 arguments that are refused. Conversion is checked by dumping the source and the
 * result and comparing the two texts.
 */
#include "ictool/commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "support/test_env.h"

namespace {
struct Tool_Run {
  int Rc;
  std::string Out, Err;
};
// Args begins with the command; there is no program name in front as there would be in argv.
Tool_Run Ictool(std::vector<std::string> Args) {
  Tool_Run R;
  R.Rc = Ictool_Main(Args, &R.Out, &R.Err);
  return R;
}
std::string Demo() { return std::string(TEV_SOURCE_DIR) + "/data/DEMO.ICT"; }
}  // namespace

TEST(Ictool, Dump_Shows_The_Demo_Program) {
  // A fixed date keeps the output from depending on the day the test runs.
  Tool_Run R = Ictool({"dump", Demo(), "--today", "2026-12-22"});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  EXPECT_NE(R.Out.find("\"version\":\"4.00\""), std::string::npos);
  EXPECT_NE(R.Out.find("\"type_name\":\"R\""), std::string::npos);
  EXPECT_NE(R.Out.find("\"mea\":{\"v_be\""), std::string::npos) << "transistor view";
  EXPECT_NE(R.Out.find("\"mea\":{\"v_fr\""), std::string::npos) << "zener view";
  EXPECT_NE(R.Out.find("\"raw\":\""), std::string::npos);
  EXPECT_EQ(R.Out.back(), '\n');
}

TEST(Ictool, Refuses_What_Is_Not_A_Program) {
  const std::string Junk = std::filesystem::current_path().string() + "/junk.ict";
  tev_test::Write_File(Junk, "this is text\n");
  Tool_Run R = Ictool({"dump", Junk});
  EXPECT_EQ(R.Rc, 2);
  EXPECT_NE(R.Err.find("not a test program"), std::string::npos);
  EXPECT_TRUE(R.Out.empty());
  EXPECT_EQ(Ictool({"dump", "/no/such/file.ict"}).Rc, 2);
  // A missing file argument and a date that does not exist, 30 February, are both errors of the
  // command line and give 1, not 2.
  EXPECT_EQ(Ictool({"dump"}).Rc, 1);
  EXPECT_EQ(Ictool({"dump", Demo(), "--today", "2026-02-30"}).Rc, 1);
}

TEST(Ictool, Convert_Writes_Version_4) {
  const std::string Out = std::filesystem::current_path().string() + "/new.ict";
  Tool_Run R = Ictool({"convert", Demo(), Out, "--today", "2026-12-22"});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  std::string B = tev_test::Read_File(Out);
  // The file starts with its version as plain text.
  EXPECT_EQ(B.substr(0, 4), "4.00");
  Tool_Run D1 = Ictool({"dump", Demo(), "--today", "2026-12-22"});
  Tool_Run D2 = Ictool({"dump", Out, "--today", "2026-12-22"});
  EXPECT_EQ(D1.Out, D2.Out);
}

// A path given to the tool is a host path, not a name the program stores: a
// path of any length is taken.
TEST(Ictool, Takes_Input_Paths_Of_Any_Length) {
  const std::string Dir = std::filesystem::current_path().string() + "/" + std::string(70, 'd');
  std::filesystem::create_directory(Dir);
  const std::string Long = Dir + "/DEMO.ICT";
  // copy_file throws if the target exists, so this test needs a fresh working directory.
  std::filesystem::copy_file(Demo(), Long);
  Tool_Run R = Ictool({"dump", Long, "--today", "2026-12-22"});
  ASSERT_EQ(R.Rc, 0) << R.Err;
  EXPECT_EQ(R.Out, Ictool({"dump", Demo(), "--today", "2026-12-22"}).Out);
  Tool_Run C = Ictool({"convert", Long, Dir + "/NEW.ICT", "--today", "2026-12-22"});
  ASSERT_EQ(C.Rc, 0) << C.Err;
  EXPECT_EQ(Ictool({"dump", Dir + "/NEW.ICT", "--today", "2026-12-22"}).Out, R.Out);
}

// Every message names the file and the system's reason.
TEST(Ictool, Messages_Name_The_File_And_The_Reason) {
  const std::string Here = std::filesystem::current_path().string();
  // Opening a pipe for writing waits until there is a reader. None exists here, so the tool has to
  // refuse the pipe beforehand or the test would hang.
  ASSERT_EQ(mkfifo((Here + "/PIPE.ICT").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> Args;
    std::string Want;
  };
  // /dev/zero opens without trouble but has no end, so it has to be turned down by its file type
  // and not by a failed read.
  const Case Cases[] = {
      {{"convert", Demo(), Here + "/no/such/dir/NEW.ICT"},
       Here + "/no/such/dir/NEW.ICT: cannot be written: " + std::strerror(ENOENT)},
      {{"convert", Demo(), Here + "/PIPE.ICT"}, Here + "/PIPE.ICT: cannot be written: not a regular file"},
      {{"dump", Here + "/NOSUCH.ICT"}, Here + "/NOSUCH.ICT: cannot open: " + std::strerror(ENOENT)},
      {{"dump", Here}, Here + ": not a regular file"},
      {{"dump", "/dev/zero"}, "/dev/zero: not a regular file"},
  };
  for (const auto& C : Cases) {
    Tool_Run R = Ictool(C.Args);
    EXPECT_EQ(R.Rc, 2) << C.Want;
    // Compares the whole error text, so a second message or a missing line end fails too.
    EXPECT_EQ(R.Err, "ictool: " + C.Want + "\n");
  }
}

/*
 * Builds program files with the ict_bytes writer in the working directory, runs the load, save,
 * merge, backup and clear functions, and checks global state, the files left on disk and the
 * recorded messages. Steps, tables, counters and the file name are globals, so a refused load is
 * tested by loading a good program first and looking for it afterwards; some loops reset the whole
 * state before each round. Set_Day fixes the clock, because loading compares the day with the one
 * stored in the file. Messages pile up until cleared, so tests clear them before a call whose
 * message matters.
 */
#include "model/step_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "model/ict_bytes.h"
#include "model/program.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/messages.h"
#include "platform/state.h"
#include "support/test_env.h"

using namespace ict_bytes;
using tev_test::Read_File;
using tev_test::Write_File;

namespace {

// Only the day varies, as that is what the board record stores. ASSERT_TRUE returns from this
// helper alone: a failed parse marks the test as failed but does not stop the caller.
void Set_Day(int Day) {
  std::time_t T;
  char D[16];
  std::snprintf(D, sizeof D, "2026-12-%02d", Day);
  ASSERT_TRUE(plat::Parse_Date(D, &T));
  plat::Set_Fixed_Time(T);
}

std::string Cwd_File(const char* Name) {
  return std::filesystem::current_path().string() + "/" + Name;
}

// Writes the program and loads it through the loader.
int Load_Built(const Program& P, const char* Name = "T.ICT") {
  // The file is written under its full host path, while the loader gets the bare name and must
  // find it in its current directory. The result is that of Load_File: 1 for loaded, 0 for
  // refused.
  Write_File(Cwd_File(Name), File(P));
  return Load_File(Name);
}

// Looks through everything recorded since the last clear, so a box left by an earlier call would
// count as well.
bool Box_Shown(int Entry) {
  for (const auto& M : plat::Recorded_Msgs())
    if (M.Kind == plat::Msg_Kind::Box && M.Entry == Entry) return true;
  return false;
}

bool Box_Text_Shown(const char* Text) {
  for (const auto& M : plat::Recorded_Msgs())
    if (M.Kind == plat::Msg_Kind::Box && M.Text == Text) return true;
  return false;
}

// The second step holds values that are easy to misread: a negative scale, a mode byte above 0x7F,
// and pins that need both bytes. 513 is 0x0201, so exchanged bytes would read as 258.
Program Two_Step_Program() {
  Program P;
  Step A;
  Step B;
  B.Part = "C12";
  B.Status = Sts(1, 2, 1, 40, 2);
  B.Scale = -3;
  B.Mode = 0xC5;
  B.Act = 1e-6f;
  B.Pin1 = 1024;
  B.Pin2 = 513;
  P.Steps = {A, B};
  return P;
}

}  // namespace

TEST(Load_File_V400, Loads_Every_Field_As_Built) {
  Set_Day(5);
  Program P = Two_Step_Program();
  ASSERT_EQ(Load_Built(P), 1);

  // The leading :: is needed: a TEST body is a member of a class derived from testing::Test, and
  // that class declares a private Setup of its own which would hide the global.
  EXPECT_STREQ(::Setup.Brd.Name, "BOARD-A");
  EXPECT_EQ(::Setup.Brd.Steps, 2);
  EXPECT_EQ(::Setup.Brd.Type, 2);
  EXPECT_EQ(::Setup.Brd.Loc_No, 1);
  EXPECT_EQ(::Setup.Brd.Dir_Group, 1);
  EXPECT_EQ(::Setup.Brd.Groups, 2);
  EXPECT_EQ(::Setup.Brd.Points, 64);
  EXPECT_EQ(::Setup.Brd.Jumper, 1);
  EXPECT_EQ(::Setup.Brd.Judge_R, 10);
  EXPECT_EQ(::Setup.Brd.Short_R, 20);
  EXPECT_EQ(::Setup.Brd.Open_R, 30);
  EXPECT_EQ(::Setup.Brd.Date, 5);
  EXPECT_STREQ(::Setup.Brd.Password, "AB");

  // The second step is the one checked because it starts 101 bytes after the first: its fields
  // agree only if the loader took exactly one record for step 0.
  const S_DATA& S = *Step_Head[1];
  EXPECT_STREQ(S.Part_No, "C12");
  EXPECT_EQ(S.Sts.Mask, 1);
  EXPECT_EQ(S.Sts.Err, 2);
  EXPECT_EQ(S.Sts.Flag, 1);
  EXPECT_EQ(S.Sts.Loc, 40);
  EXPECT_EQ(S.Sts.Mode, 2);
  EXPECT_EQ(S.Attr.Scale, -3);
  EXPECT_EQ(static_cast<uint8_t>(S.Attr.Mode), 0xC5);
  EXPECT_EQ(S.Pin1, 1024);
  EXPECT_EQ(S.Pin2, 513);
  EXPECT_FLOAT_EQ(S.Act.Val, 1e-6f);
  EXPECT_FLOAT_EQ(S.Mea.Val, 998.0f);
  EXPECT_EQ(S.Guard[0], 5);
  EXPECT_EQ(S.Guard[1], 6);
  EXPECT_EQ(S.Hi_Err, 3);
  EXPECT_EQ(S.Low_Err, 4);
  EXPECT_EQ(S.Rep, 2);
  EXPECT_EQ(S.Avg, 1);
  EXPECT_FLOAT_EQ(S.Stray_Val, 1e-12f);
  // The file holds 1 to 16 in order, so correct first and last bins fix both the start and the
  // length of the histogram.
  EXPECT_EQ(S.Histogram.Bin.Vlow, 1);
  EXPECT_EQ(S.Histogram.Bin.Vover, 16);
  EXPECT_EQ(S.Today_Hi_Err, 7);
  EXPECT_EQ(S.Today_Lo_Err, 8);

  EXPECT_EQ(O_Table[0], 3);
  EXPECT_EQ(O_Table[1], 4);
  EXPECT_EQ(O_Table[2], -1);
  // The last slot counts too: the loader has to fill the part of the table that the file does not
  // reach.
  EXPECT_EQ(O_Table[O_TABLE_SIZE - 1], -1);
  const int16_t Nets[] = {1, 2, 0, 7, 8, 9, 0, -1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(S_Table[i], Nets[i]) << i;
  EXPECT_EQ(Jump_Table[0].Pin1, 10);
  EXPECT_EQ(Jump_Table[0].Pin2, 11);
  EXPECT_EQ(Jump_Table[1].Pin1, -1);
  // The file numbers the program counters 1 to 6 and the day counters 7 to 12, so the first and
  // last of each block show that nothing is shifted or exchanged.
  EXPECT_EQ(::Board.Os_Test, 1);
  EXPECT_EQ(::Board.Fail, 6);
  EXPECT_EQ(::Today.Os_Test, 7);
  EXPECT_EQ(::Today.Fail, 12);
  EXPECT_EQ(Mask_Pin[0], 12);
  EXPECT_EQ(Mask_Pin[1], 13);
  EXPECT_EQ(Mask_Pin[2], -1);
  EXPECT_EQ(std::string(::Setup.Sys.Filename), "T.ICT");
  EXPECT_EQ(My_In, 0);
}

TEST(Load_File_V400, No_Steps_Keeps_One_Blank_Step) {
  Program P;
  ASSERT_EQ(Load_Built(P), 1);
  EXPECT_EQ(::Setup.Brd.Steps, 0);
  // A count of zero still leaves one allocated step, marked blank, with a null entry after it.
  // Code that looks at the first step therefore finds one.
  ASSERT_NE(Step_Head[0], nullptr);
  EXPECT_EQ(Step_Head[0]->Sts.Mode, BLANK_STEP);
  EXPECT_EQ(Step_Head[1], nullptr);
}

TEST(Load_File_V400, Day_Counter_Rule) {
  Program P = Two_Step_Program();
  P.Brd.Date = 5;
  Set_Day(5);
  ASSERT_EQ(Load_Built(P), 1);
  EXPECT_EQ(Step_Head[0]->Today_Hi_Err, 7);
  EXPECT_EQ(::Today.Test, 11);
  EXPECT_EQ(::Setup.Brd.Date, 5);

  // The file still says day 5 while the clock says 6. Loading then zeroes the day counters of the
  // steps and of the board, leaves the program counters alone and stores the new day.
  Set_Day(6);
  ASSERT_EQ(Load_Built(P), 1);
  EXPECT_EQ(Step_Head[0]->Today_Hi_Err, 0);
  EXPECT_EQ(Step_Head[1]->Today_Lo_Err, 0);
  EXPECT_EQ(Step_Head[1]->Hi_Err, 3);  // program counters stay
  EXPECT_EQ(::Today.Test, 0);
  EXPECT_EQ(::Board.Test, 5);
  EXPECT_EQ(::Setup.Brd.Date, 6);
}

// Saving what was loaded reproduces the file byte for byte.
TEST(Save_File, Round_Trip_Reproduces_Every_Byte) {
  struct Case {
    const char* Name;
    Program P;
  };
  std::vector<Case> Cases;
  Cases.push_back({"no steps", Program{}});
  {
    Program P;
    P.Steps = {Step{}};
    Cases.push_back({"one step", P});
  }
  {
    Program P;
    // Names run from R0 up to the last index, so no two records are alike and a lost or exchanged
    // step shows in the comparison. The pins stay within 1 to 1000.
    for (int i = 0; i < MAX_STEP; ++i) {
      Step S;
      S.Part = "R" + std::to_string(i);
      S.Pin1 = i % 1000 + 1;
      P.Steps.push_back(S);
    }
    Cases.push_back({"2048 steps", P});
  }
  {
    Program P;
    P.Steps = {Step{}};
    P.O_Tbl.clear();
    for (int i = 1; i <= O_TABLE_SIZE - 2; ++i) P.O_Tbl.push_back(i);
    // S_TABLE_SIZE - 1 entries leave just the last slot for the -1 that File adds. The pattern is
    // 7 7 7 7 0, repeated.
    P.S_Tbl.clear();
    while (P.S_Tbl.size() < S_TABLE_SIZE - 1) P.S_Tbl.push_back(P.S_Tbl.size() % 5 == 4 ? 0 : 7);
    P.Jumps.clear();
    for (int i = 0; i < JUMP_TABLE_SIZE - 1; ++i) P.Jumps.push_back({i + 1, i + 2});
    P.Masks.clear();
    for (int i = 1; i <= MAX_MASK_PIN; ++i) P.Masks.push_back(i);
    Cases.push_back({"every table at capacity", P});
  }
  {
    Program P;
    Step S;
    // Bytes above 0x7F are negative where char is signed; they have to pass through load and save
    // unchanged.
    S.Part = "\xEA\xE6\x80\xFF" "R";
    P.Steps = {S};
    P.Brd.Name = "PL\x8E" "TINE";
    Cases.push_back({"non-ASCII part numbers", P});
  }
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    plat::Reset_All_State();
    plat::Set_Drive('C', std::filesystem::current_path().string());
    // The clock must show the day stored in the file. On another day loading would zero the day
    // counters, and the saved file would differ from the built one.
    Set_Day(C.P.Brd.Date);
    std::string Built = File(C.P);
    Write_File(Cwd_File("IN.ICT"), Built);
    ASSERT_EQ(Load_File("IN.ICT"), 1);
    ASSERT_EQ(Save_File("OUT.ICT"), 1);
    EXPECT_EQ(Read_File(Cwd_File("OUT.ICT")), Built);
    EXPECT_EQ(File_Be_Saved, 1);
  }
}

TEST(Save_File, Empty_Program_Writes_Header_Then_Tables) {
  // There is no day 0 to parse, so a default of 0 is replaced by 1.
  Set_Day(BRD_VAL.Date == 0 ? 1 : BRD_VAL.Date);
  ASSERT_EQ(Save_File("E.ICT"), 1);
  std::string B = Read_File(Cwd_File("E.ICT"));
  // 48 bytes are the tag of 4 and the board record of 44. With no steps the tables follow at once,
  // which makes 84 bytes in all.
  ASSERT_GE(B.size(), 48u);
  EXPECT_EQ(B.substr(0, 4), "4.00");
  EXPECT_EQ(Get16(B, 4 + 17), 0);  // Steps
  // O_Table, S_Table, the jumper terminator, two STATIS, mask -1, -1.
  EXPECT_EQ(B.size(), 48u + 2 + 2 + 4 + 24 + 4);
  EXPECT_EQ(Get16(B, 48), -1);
  EXPECT_EQ(Get16(B, 50), -1);
}

TEST(Save_File, Password_Of_The_Session_Is_Saved) {
  std::strcpy(My_Pass, "QZ");
  My_In = 1;
  ASSERT_EQ(Save_File("P.ICT"), 1);
  std::string B = Read_File(Cwd_File("P.ICT"));
  // The password is the last field of the board record, 39 bytes in, behind the 4-byte tag. The
  // length of 3 keeps the closing zero in the expected string.
  EXPECT_EQ(B.substr(4 + 39, 3), std::string("QZ\0", 3));
}

TEST(Save_File, Replaces_A_File_Of_The_Same_Name_In_Another_Case) {
  Write_File(Cwd_File("demo.ict"), "old");
  ASSERT_EQ(Save_File("DEMO.ICT"), 1);
  int N = 0;
  // The one entry must still carry its old lower-case name: DEMO.ICT has to find demo.ict and
  // replace its content, not create a second file beside it.
  for (const auto& E : std::filesystem::directory_iterator(std::filesystem::current_path())) {
    ++N;
    EXPECT_EQ(E.path().filename(), "demo.ict");
  }
  EXPECT_EQ(N, 1);
  EXPECT_EQ(Read_File(Cwd_File("demo.ict")).substr(0, 4), "4.00");
}

TEST(Save_File, Failed_Writes_Keep_The_Old_File_And_Report_Entry_31) {
  const std::string Old = File(Two_Step_Program());
  Write_File(Cwd_File("KEEP.ICT"), Old);
  ASSERT_EQ(Load_File("KEEP.ICT"), 1);

  // Byte 100 lies inside the first step record (48 to 148), so the failure comes when part of the
  // new file has already been written.
  plat::Inject_Write_Failure(100);  // disk full after 100 bytes
  plat::Clear_Recorded_Msgs();
  EXPECT_EQ(Save_File("KEEP.ICT"), 0);
  EXPECT_TRUE(Box_Shown(CMT_WRITE_FAIL));
  EXPECT_EQ(Read_File(Cwd_File("KEEP.ICT")), Old);
  int N = 0;
  for (const auto& E : std::filesystem::directory_iterator(std::filesystem::current_path())) {
    (void)E;
    ++N;
  }
  EXPECT_EQ(N, 1) << "the temporary file is removed";

  plat::Clear_Recorded_Msgs();
  EXPECT_EQ(Save_File("NODIR\\X.ICT"), 0);
  EXPECT_TRUE(Box_Shown(CMT_WRITE_FAIL));

  Write_File(Cwd_File("PLAIN"), "x");
  plat::Clear_Recorded_Msgs();
  EXPECT_EQ(Save_File("PLAIN\\X.ICT"), 0);  // a file where a directory should be
  EXPECT_TRUE(Box_Shown(CMT_WRITE_FAIL));

  plat::Clear_Recorded_Msgs();
  EXPECT_EQ(Save_File("Q:\\X.ICT"), 0);  // no such drive
  EXPECT_TRUE(Box_Shown(CMT_WRITE_FAIL));
}

TEST(Save_File, Read_Only_Directory_Is_Reported) {
  std::filesystem::create_directory("RO");
  tev_test::Unwritable_Dir Ro(Cwd_File("RO"));
  // Permission bits do not hold back root, for example, so the test is skipped when the helper
  // cannot make the directory refuse writes.
  if (!Ro.Ok()) GTEST_SKIP() << "no way to make a directory unwritable here";
  SCOPED_TRACE(Ro.How());
  plat::Clear_Recorded_Msgs();
  EXPECT_EQ(Save_File("RO\\X.ICT"), 0);
  EXPECT_TRUE(Box_Shown(CMT_WRITE_FAIL));
  EXPECT_TRUE(std::filesystem::is_empty("RO")) << "nothing left behind";
}

TEST(Save_File, Too_Little_Space_Touches_Nothing) {
  // A drive whose file system reports no free space: /proc.
  plat::Set_Drive('P', "/proc");
  plat::Clear_Recorded_Msgs();
  EXPECT_EQ(Save_File("P:\\X.ICT"), 0);
  EXPECT_TRUE(Box_Text_Shown(INSUFFICIENT_SPACE_MSG));
}

TEST(Save_File, Only_A_Regular_File_That_May_Be_Written_Is_Replaced) {
  Set_Day(5);
  ASSERT_EQ(Load_Built(Two_Step_Program(), "work.ict"), 1);
  const std::string Old = File(Two_Step_Program());
  // Opening a FIFO for writing blocks until somebody reads it. A save that opened its target
  // before checking the type would hang here instead of failing.
  ASSERT_EQ(mkfifo(Cwd_File("PIPE.ICT").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(Cwd_File("WORK.$$$").c_str(), 0644), 0);  // where the backup goes
  std::filesystem::create_directory(Cwd_File("DIR.ICT"));
  Write_File(Cwd_File("RO.ICT"), Old);
  ASSERT_EQ(chmod(Cwd_File("RO.ICT").c_str(), 0444), 0);
  ASSERT_EQ(symlink("RO.ICT", Cwd_File("LINK.ICT").c_str()), 0);
  // The same FIFO by way of a drive letter: /a/PIPE.ICT becomes Z:\a\PIPE.ICT, so the check must
  // also hold after a drive path is translated.
  std::string Z_Pipe = "Z:" + Cwd_File("PIPE.ICT");
  for (auto& C : Z_Pipe)
    if (C == '/') C = '\\';

  struct Case {
    std::string Name;  // saved to
    const char* Host;  // what stands there
    mode_t Type;
  };
  const Case Cases[] = {
      {"PIPE.ICT", "PIPE.ICT", S_IFIFO},  {Z_Pipe, "PIPE.ICT", S_IFIFO},
      {"DIR.ICT", "DIR.ICT", S_IFDIR},    {"RO.ICT", "RO.ICT", S_IFREG},
      {"LINK.ICT", "RO.ICT", S_IFREG},    {"", "WORK.$$$", S_IFIFO},  // "": the automatic backup
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name.empty() ? "backup" : C.Name);
    plat::Clear_Recorded_Msgs();
    if (C.Name.empty()) {
      ::Setup.Sys.Backup = 1;
      // With Backup at 1, a start time 60 seconds back makes the backup due, and Check_Backup then
      // tries to write WORK.$$$, where the FIFO stands.
      Start_Time = plat::Now() - 60;
      Check_Backup();
    } else {
      EXPECT_EQ(Save_File(C.Name.c_str()), 0);
    }
    EXPECT_TRUE(Box_Shown(CMT_WRITE_FAIL));
    struct stat St;
    // lstat does not follow links, so it reports what stands under the name itself. For LINK.ICT
    // the entry examined is its target RO.ICT; the link is checked after the loop.
    ASSERT_EQ(lstat(Cwd_File(C.Host).c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & S_IFMT, C.Type) << "it stays what it was";
  }
  EXPECT_EQ(Read_File(Cwd_File("RO.ICT")), Old);
  EXPECT_TRUE(std::filesystem::is_symlink(Cwd_File("LINK.ICT")));
  // rfind with position 0 is a prefix test. A save refused at any point must not leave its
  // .tev-save- file behind.
  for (const auto& E : std::filesystem::directory_iterator(std::filesystem::current_path()))
    EXPECT_NE(E.path().filename().string().rfind(".tev-save-", 0), 0u) << "no temporary file is left";
}

TEST(Save_File, A_Negative_Point_Count_Never_Makes_The_Size_Negative) {
  struct Case {
    int Steps, Points;
    long Size;
  };
  // Each step adds 101 bytes and each point 4, so 2 steps and 10 points add 202 + 40. A negative
  // count is expected to add nothing; taken as it is, -2200 points would give 282 - 8800 = -8518.
  const Case Cases[] = {{0, -2200, 282}, {0, -32768, 282}, {2, 10, 282 + 202 + 40}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Points) + " points");
    ::Setup.Brd.Steps = static_cast<uint16_t>(C.Steps);
    ::Setup.Brd.Points = static_cast<int16_t>(C.Points);
    EXPECT_EQ(Get_File_Size(), C.Size);
    // The -1 is neither result of Save_File, so a call that threw cannot pass for one that
    // returned.
    int Saved = -1;
    EXPECT_NO_THROW(Saved = Save_File("NEG.ICT"));
    EXPECT_EQ(Saved, 1) << "what is in memory is kept in the file";
  }
}

TEST(Save_File, Free_Space_Is_That_Of_The_Targets_File_System) {
  // The current drive has room; /proc, where these names lead, has none.
  ASSERT_EQ(symlink("/proc/X.ICT", Cwd_File("PROC.ICT").c_str()), 0);
  for (const char* Name : {"/proc/X.ICT", "PROC.ICT"}) {
    SCOPED_TRACE(Name);
    plat::Clear_Recorded_Msgs();
    EXPECT_EQ(Save_File(Name), 0);
    EXPECT_TRUE(Box_Text_Shown(INSUFFICIENT_SPACE_MSG));
    // The space check has to come before any attempt to write; a failed attempt would show this
    // box instead.
    EXPECT_FALSE(Box_Shown(CMT_WRITE_FAIL));
  }
}

TEST(Load_File_Old, Conversions_Of_Every_Version) {
  struct Case {
    const char* Tag;
    int Ver;
  };
  const Case Cases[] = {{"6814", 200}, {"2.11", 211}, {"3.00", 300}, {"3.01", 301},
                        {"3.02", 302}, {"3.10", 310}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Tag);
    plat::Reset_All_State();
    plat::Set_Drive('C', std::filesystem::current_path().string());
    // The clock agrees with the stored day, so the day counters of zero expected below come from
    // records that lack them and not from a change of day.
    Set_Day(9);
    Program P;
    P.Tag = C.Tag;
    P.Ver = C.Ver;
    P.Brd.Date = 9;
    Step Zen;
    // Mode 4 is the zener step and mode 5, further down, the transistor step. They are the two
    // kinds whose fields change when a 6814 file is loaded.
    Zen.Status = Sts(0, 0, 0, 2, 4);
    Zen.Pin1 = 11;
    Zen.Pin2 = 22;
    Step Tr5, Tr2, Tr8;
    Tr5.Status = Tr2.Status = Tr8.Status = Sts(0, 0, 0, 3, 5);
    Tr5.Scale = 5;
    Tr2.Scale = 2;
    Tr8.Scale = 8;
    P.Steps = {Zen, Tr5, Tr2, Tr8, Step{}};
    P.Trailer_Password = "SECRET";
    ASSERT_EQ(Load_Built(P), 1);
    ASSERT_EQ(::Setup.Brd.Steps, 5);

    const bool V200 = C.Ver == 200;
    // Only tag 6814 exchanges the zener pins and converts the transistor scale: 5 becomes 3, 2
    // becomes 1 and 8 stays. Version 2.11 shares the 63-byte record but keeps its values.
    EXPECT_EQ(Step_Head[0]->Pin1, V200 ? 22 : 11);
    EXPECT_EQ(Step_Head[0]->Pin2, V200 ? 11 : 22);
    EXPECT_EQ(Step_Head[1]->Attr.Scale, V200 ? 3 : 5);
    EXPECT_EQ(Step_Head[2]->Attr.Scale, V200 ? 1 : 2);
    EXPECT_EQ(Step_Head[3]->Attr.Scale, 8);
    for (int i = 0; i < 5; ++i) {
      const S_DATA& S = *Step_Head[i];
      EXPECT_EQ(S.Rep, V200 ? 0 : 2);
      EXPECT_EQ(S.Avg, V200 ? 0 : 1);
      EXPECT_EQ(S.Today_Hi_Err, 0);
      EXPECT_EQ(S.Today_Lo_Err, 0);
      if (C.Ver <= 211) {
        EXPECT_EQ(S.Histogram.Bin.Vlow, 0);
        EXPECT_EQ(S.Histogram.Bin.Vover, 0);
        // The old record holds whole picofarads: 470 becomes 4.7e-10. Loading a 6814 file sets the
        // stray value to 0, just like Rep and Avg.
        EXPECT_FLOAT_EQ(S.Stray_Val, V200 ? 0.0f : 4.7e-10f);
      } else {
        EXPECT_EQ(S.Histogram.Bin.Vover, 16);
        EXPECT_FLOAT_EQ(S.Stray_Val, 1e-12f);
      }
    }
    if (C.Ver <= 301) {
      // Board records before 3.02 have no Loc_No. Version 3.01 brings it in the trailer, and older
      // files get the default from BRD_VAL.
      EXPECT_EQ(::Setup.Brd.Loc_No, C.Ver == 301 ? 1 : BRD_VAL.Loc_No);
      EXPECT_EQ(::Setup.Brd.Dir_Group, BRD_VAL.Dir_Group);
      // The trailer text may be longer than the board's field, which keeps four characters and a
      // closing zero: SECRET becomes SECR.
      EXPECT_STREQ(::Setup.Brd.Password, "SECR");
    } else {
      EXPECT_EQ(::Setup.Brd.Loc_No, 1);
      EXPECT_STREQ(::Setup.Brd.Password, "AB");
    }
    EXPECT_EQ(::Setup.Brd.Points, 64);
    EXPECT_EQ(::Setup.Brd.Open_R, 30);
    EXPECT_EQ(::Setup.Brd.Date, 9);
    EXPECT_EQ(Mask_Pin[1], 13);
    EXPECT_EQ(Mask_Pin[2], -1);
  }
}

TEST(Load_File_Old, Trailer_Location_Grid_Is_Clamped) {
  // Values outside 0 to 1 go to the nearer end: -5 becomes 0 and 7 becomes 1. With an empty
  // password the file stops right after this number.
  for (int Raw : {-5, 0, 1, 7}) {
    plat::Reset_All_State();
    plat::Set_Drive('C', std::filesystem::current_path().string());
    Program P;
    P.Tag = "3.01";
    P.Ver = 301;
    P.Loc_No_301 = Raw;
    P.Trailer_Password = "";
    ASSERT_EQ(Load_Built(P), 1);
    EXPECT_EQ(::Setup.Brd.Loc_No, Raw < 0 ? 0 : (Raw > 1 ? 1 : Raw)) << Raw;
    EXPECT_STREQ(::Setup.Brd.Password, "");
  }
}

TEST(Load_File_Bad, Refused_Files_Change_Nothing) {
  Set_Day(5);
  // This program is what each refused file must leave untouched, down to the file name.
  ASSERT_EQ(Load_Built(Two_Step_Program(), "GOOD.ICT"), 1);

  struct Case {
    const char* Name;
    std::string Bytes;
  };
  std::vector<Case> Cases;
  // Only the four tag bytes are replaced, so the rest is a valid file and the tag alone must cause
  // the refusal.
  Cases.push_back({"unknown tag", "5.00" + File(Program{}).substr(4)});
  Cases.push_back({"empty file", ""});
  Cases.push_back({"text file", "hello world\n"});
  {
    Program P;
    for (int i = 0; i < 3000; ++i) P.Steps.push_back(Step{});
    Cases.push_back({"3000 steps", File(P)});
  }
  {
    Program P;
    std::string F = File(P);
    // Tag and board record only; the tables that follow are made by hand because File would close
    // each with its -1.
    std::string Head = F.substr(0, 48);
    Bytes B;
    B.I16(-1);                                        // O_Table
    for (int i = 0; i < 3000; ++i) B.I16(5);          // S_Table without -1
    Cases.push_back({"S_Table without terminator", Head + B.B});
  }
  {
    Program P;
    // O_TABLE_SIZE entries fill the table completely, and the -1 behind them would need one slot
    // more.
    P.O_Tbl.assign(O_TABLE_SIZE, 9);  // one more than fits with its -1
    Cases.push_back({"O_Table over capacity", File(P)});
  }
  {
    Program P;
    P.Jumps.assign(JUMP_TABLE_SIZE, {1, 2});
    Cases.push_back({"jump list over capacity", File(P)});
  }
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    plat::Clear_Recorded_Msgs();
    Write_File(Cwd_File("BAD.ICT"), C.Bytes);
    EXPECT_EQ(Load_File("BAD.ICT"), 0);
    // For an empty file the result 0 is all that is asked; the box is expected for files with
    // content.
    if (!C.Bytes.empty()) {
      EXPECT_TRUE(Box_Shown(CMT_NOT_ICT));
    }
    EXPECT_EQ(::Setup.Brd.Steps, 2);
    EXPECT_STREQ(Step_Head[1]->Part_No, "C12");
    EXPECT_EQ(S_Table[0], 1);
    EXPECT_EQ(O_Table[0], 3);
    EXPECT_STREQ(::Setup.Sys.Filename, "GOOD.ICT");
  }
  EXPECT_EQ(Load_File("NOSUCH.ICT"), 0);
}

TEST(Load_File_Bad, File_Cut_Inside_A_Step_Reads_The_End_As_Minus_One) {
  Program P = Two_Step_Program();
  std::string F = File(P);
  // The cut leaves 50 bytes of the second step, enough for its name. Everything read past the end
  // counts as -1, so each table finds its end mark at once and is empty, while the step count from
  // the header stays 2.
  Write_File(Cwd_File("CUT.ICT"), F.substr(0, 48 + 101 + 50));
  ASSERT_EQ(Load_File("CUT.ICT"), 1);
  EXPECT_EQ(::Setup.Brd.Steps, 2);
  EXPECT_STREQ(Step_Head[1]->Part_No, "C12");  // the leading bytes that were there
  EXPECT_EQ(O_Table[0], -1);
  EXPECT_EQ(S_Table[0], -1);
  EXPECT_EQ(Jump_Table[0].Pin1, -1);
  EXPECT_EQ(Mask_Pin[0], -1);
}

TEST(Load_File_Bad, Mask_List_Of_Exactly_100_Pins) {
  Program P;
  P.Masks.clear();
  for (int i = 1; i <= 100; ++i) P.Masks.push_back(i);
  ASSERT_EQ(Load_Built(P), 1);
  EXPECT_EQ(Mask_Pin[99], 100);
  EXPECT_EQ(Mask_Pin[100], -1);
  // The limit is 100 pins with the -1 behind them; one more pin refuses the whole file.
  P.Masks.push_back(101);
  EXPECT_EQ(Load_Built(P), 0);
}

TEST(Merge_File, Appends_Converted_Steps_And_Refuses_Overflow) {
  Set_Day(5);
  ASSERT_EQ(Load_Built(Two_Step_Program()), 1);
  Program Old;
  Old.Tag = "6814";
  Old.Ver = 200;
  Step Zen;
  Zen.Status = Sts(0, 0, 0, 2, 4);
  Zen.Pin1 = 11;
  Zen.Pin2 = 22;
  Old.Steps = {Zen};
  Write_File(Cwd_File("OLD.ICT"), File(Old));
  // Merging answers 0 for success, a message number for a refusal and -1 when the file cannot be
  // read, whereas Load_File answers 1 for success.
  EXPECT_EQ(Merge_File("OLD.ICT"), 0);
  ASSERT_EQ(::Setup.Brd.Steps, 3);
  EXPECT_EQ(Step_Head[2]->Pin1, 11);  // no 6814 extras in a merge
  EXPECT_EQ(Step_Head[2]->Rep, 2);
  // The picofarads are converted even for a 6814 file, which ends with 0 when loaded instead of
  // merged.
  EXPECT_FLOAT_EQ(Step_Head[2]->Stray_Val, 4.7e-10f);
  EXPECT_EQ(File_Be_Saved, 0);

  Program Big;
  // Three steps are in memory, so MAX_STEP - 2 more make MAX_STEP + 1, one too many. The merge
  // must then add none of them.
  for (int i = 0; i < MAX_STEP - 2; ++i) Big.Steps.push_back(Step{});
  Write_File(Cwd_File("BIG.ICT"), File(Big));
  EXPECT_EQ(Merge_File("BIG.ICT"), CMT_MERGE_FULL);
  EXPECT_EQ(::Setup.Brd.Steps, 3);
  Write_File(Cwd_File("NONE.ICT"), File(Program{}));
  // A file without steps gets the same answer as one with too many.
  EXPECT_EQ(Merge_File("NONE.ICT"), CMT_MERGE_FULL);
  Write_File(Cwd_File("JUNK.ICT"), "JUNK");
  EXPECT_EQ(Merge_File("JUNK.ICT"), CMT_NOT_ICT);
  EXPECT_EQ(Merge_File("MISSING.ICT"), -1);
}

TEST(Check_Backup, Writes_The_Backup_And_Keeps_Unsaved_State) {
  Set_Day(5);
  ASSERT_EQ(Load_Built(Two_Step_Program(), "work.ict"), 1);
  ::Setup.Sys.Backup = 1;
  // The interval has only just begun, so the first call must write nothing; 60 seconds later, with
  // Backup at 1, the second call must.
  Start_Time = plat::Now();
  File_Be_Saved = 0;
  Check_Backup();
  EXPECT_FALSE(tev_test::File_Exists(Cwd_File("WORK.$$$")));
  plat::Set_Fixed_Time(plat::Now() + 60);
  Check_Backup();
  EXPECT_TRUE(tev_test::File_Exists(Cwd_File("WORK.$$$")));
  // The backup goes to another name, so the program itself still counts as unsaved. The start time
  // moves on to now, which begins the next interval.
  EXPECT_EQ(File_Be_Saved, 0);
  EXPECT_EQ(Start_Time, plat::Now());
}

TEST(Clear_All_Data, Empties_The_Program_But_Not_The_Counters) {
  Set_Day(5);
  ASSERT_EQ(Load_Built(Two_Step_Program()), 1);
  Clear_All_Data();
  EXPECT_STREQ(::Setup.Sys.Filename, "NONAME.ICT");
  EXPECT_EQ(::Setup.Brd.Steps, 0);
  EXPECT_EQ(Step_Head[1], nullptr);
  EXPECT_EQ(Step_Head[0]->Sts.Mode, BLANK_STEP);
  EXPECT_EQ(O_Table[0], -1);
  EXPECT_EQ(S_Table[0], -1);
  EXPECT_EQ(Jump_Table[0].Pin1, -1);
  EXPECT_EQ(Mask_Pin[0], -1);
  // Clearing drops steps, tables and file name, but both sets of counters keep the values that
  // came from the file.
  EXPECT_EQ(::Board.Os_Test, 1);
  EXPECT_EQ(::Today.Os_Test, 7);
}

TEST(Get_Ver, Known_Tags_Only) {
  EXPECT_EQ(Get_Ver("4.00"), 400);
  EXPECT_EQ(Get_Ver("6814"), 200);
  // Tags must match in full: neither a shortened tag nor one with a line end behind it is
  // accepted, and 0 stands for unknown.
  EXPECT_EQ(Get_Ver("3.1"), 0);
  EXPECT_EQ(Get_Ver("4.00\n"), 0);
  EXPECT_EQ(Get_Ver(""), 0);
}

namespace {

bool Comment_Shown(const std::string& Text) {
  for (const auto& M : plat::Recorded_Msgs())
    if (M.Kind == plat::Msg_Kind::Comment && M.Text == Text) return true;
  return false;
}

// Matches by prefix, so a test can rule out a message whatever step counts it carries.
bool Comment_Starting(const std::string& Text) {
  for (const auto& M : plat::Recorded_Msgs())
    if (M.Kind == plat::Msg_Kind::Comment && M.Text.rfind(Text, 0) == 0) return true;
  return false;
}

// The program loaded as GOOD.ICT is still in memory.
void Expect_Good_Program_Kept() {
  EXPECT_EQ(::Setup.Brd.Steps, 2);
  EXPECT_STREQ(Step_Head[1]->Part_No, "C12");
  EXPECT_EQ(::Setup.Brd.Points, 64);
  EXPECT_EQ(O_Table[0], 3);
  EXPECT_STREQ(::Setup.Sys.Filename, "GOOD.ICT");
}

}  // namespace

// Groups and points are indexes into the tester's 1024 points and its 20
// groups: a board record beyond them is refused whole, in every version.
TEST(Load_File_Bad, Board_Records_Beyond_The_Capacities_Are_Refused_Whole) {
  Set_Day(5);
  struct Case {
    int Groups, Points;
    bool Loads;
  };
  // The product is limited as well as each number: 20 x 51 = 1020 and 2 x 512 = 1024 fit, 20 x 52
  // = 1040 does not. 21 x 10 is only 210 points but has one group too many. Zero is allowed for
  // both, negatives for neither.
  const Case Cases[] = {
      {1, 2000, false}, {1, -1, false},  {1, -2200, false}, {1, -32768, false}, {3, 400, false},
      {20, 52, false},  {21, 10, false}, {-1, 10, false},   {1, 1024, true},    {2, 512, true},
      {20, 51, true},   {1, 0, true},    {0, 0, true},
  };
  for (int Ver : {400, 301}) {
    for (const auto& C : Cases) {
      SCOPED_TRACE(std::to_string(Ver) + ": " + std::to_string(C.Groups) + " x " + std::to_string(C.Points));
      // Loaded again in each round, because a case that loads replaces the program the next
      // refusal is measured against.
      ASSERT_EQ(Load_Built(Two_Step_Program(), "GOOD.ICT"), 1);
      Program P = Two_Step_Program();
      P.Ver = Ver;
      P.Tag = Ver == 400 ? "4.00" : "3.01";
      P.Brd.Groups = C.Groups;
      P.Brd.Points = C.Points;
      plat::Clear_Recorded_Msgs();
      EXPECT_EQ(Load_Built(P, "BIG.ICT"), C.Loads ? 1 : 0);
      if (C.Loads) {
        EXPECT_EQ(::Setup.Brd.Points, C.Points);
        EXPECT_EQ(::Setup.Brd.Groups, C.Groups);
        EXPECT_FALSE(Box_Shown(CMT_NOT_ICT));
      } else {
        EXPECT_TRUE(Box_Shown(CMT_NOT_ICT));
        Expect_Good_Program_Kept();
      }
    }
  }
}

// A file cut short loads what it holds; the comment line says how many of
// its steps were there.
TEST(Load_File_Bad, A_File_That_Ends_Early_Says_How_Many_Steps_Were_Read) {
  Set_Day(5);
  Program P = Two_Step_Program();
  const std::string F = File(P);
  // Tag and board record take 48 bytes and each step 101, so the steps end at byte 250.
  const std::size_t Steps_End = 48 + 2 * 101;
  struct Case {
    std::size_t Length;
    const char* Comment;  // null: the file is whole
  };
  // Only steps that are there in full are counted: 48 + 101 + 50 bytes hold one and part of the
  // second. A cut behind the steps still counts as early if it loses a table's end mark, but the
  // very last -1 may be missing.
  const Case Cases[] = {
      {48, "The file ends early: 0 of 2 steps read"},
      {48 + 101 + 50, "The file ends early: 1 of 2 steps read"},
      {Steps_End, "The file ends early: 2 of 2 steps read"},
      {Steps_End + 7, "The file ends early: 2 of 2 steps read"},
      {F.size() - 4, "The file ends early: 2 of 2 steps read"},  // the mask list has no -1
      {F.size() - 2, nullptr},                                   // only the second -1 is missing
      {F.size(), nullptr},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Length);
    Write_File(Cwd_File("CUT.ICT"), F.substr(0, C.Length));
    plat::Clear_Recorded_Msgs();
    ASSERT_EQ(Load_File("CUT.ICT"), 1);
    EXPECT_EQ(::Setup.Brd.Steps, 2);
    if (C.Comment) {
      EXPECT_TRUE(Comment_Shown(C.Comment));
    } else {
      EXPECT_FALSE(Comment_Starting("The file ends early"));
    }
  }
}

// Only regular files are read, and none beyond a bound that no program
// reaches: a directory, a device or a FIFO is refused at once (a FIFO
// without a writer would block the open, /dev/zero never ends).
TEST(Load_File_Bad, Only_Regular_Files_Of_A_Sane_Size_Are_Read) {
  Set_Day(5);
  ASSERT_EQ(Load_Built(Two_Step_Program(), "GOOD.ICT"), 1);
  const std::string Fifo = Cwd_File("PIPE.ICT");
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(Cwd_File("DIR.ICT"));
  {
    // A program header followed by zeros to 17 MB (a sparse file).
    Write_File(Cwd_File("HUGE.ICT"), File(Program{}).substr(0, 48));
    // Growing the file leaves a hole that takes next to no disk space. Its start is a valid
    // header, so only the size can be the reason for the refusal.
    std::filesystem::resize_file(Cwd_File("HUGE.ICT"), 17u << 20);
  }
  struct Case {
    std::string Name;
    const char* Message;
  };
  const Case Cases[] = {
      {"PIPE.ICT", NOT_REGULAR_MSG},
      {"DIR.ICT", NOT_REGULAR_MSG},
      {"/dev/zero", NOT_REGULAR_MSG},
      {"HUGE.ICT", TOO_LARGE_MSG},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Both ways of reading must refuse the file with the same box, though they report it
    // differently: loading returns 0, merging -1.
    for (int Merge = 0; Merge < 2; ++Merge) {
      plat::Clear_Recorded_Msgs();
      EXPECT_EQ(Merge ? Merge_File(C.Name.c_str()) : Load_File(C.Name.c_str()), Merge ? -1 : 0);
      EXPECT_TRUE(Box_Text_Shown(C.Message));
      // Asking for the version reads the file too, so it has to refuse the same names; on the FIFO
      // it would otherwise wait for a writer.
      EXPECT_EQ(File_Version(C.Name.c_str()), 0);
      Expect_Good_Program_Kept();
    }
  }
}

/*
 * Runs the DOS file layer and the clock against real files, with the current directory as the root
 * of drive C: and the host root as drive Z:. Names go in with DOS spelling and the outcome is
 * checked through host calls, so a wrong translation shows up as a wrong or extra file. The entry
 * counts hold only when a test starts in an empty directory. The plat calls share state between
 * them: the drive table, the current directory, the set time and a pending injected write failure,
 * so the order of calls within a test matters.
 */
#include "platform/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/clock.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

TEST(Dos_Files, Translates_Drive_Paths_Case_Insensitively) {
  const std::string Root = fs::current_path().string();
  fs::create_directories(Root + "/Ict/Old");
  tev_test::Write_File(Root + "/Ict/Demo.ict", "x");
  struct Case {
    const char* Dos;
    std::string Host;
  };
  // Each path component is matched on disk without regard to case: ICT finds Ict, then DEMO.ICT
  // finds Demo.ict inside it. For NEW.ICT only the directory part finds a match, so the result
  // mixes the spelling on disk with the one given.
  const Case Cases[] = {
      {"C:\\ICT\\DEMO.ICT", Root + "/Ict/Demo.ict"},
      {"c:\\ict\\demo.ict", Root + "/Ict/Demo.ict"},
      {"ict\\demo.ict", Root + "/Ict/Demo.ict"},
      {"C:\\ICT\\NEW.ICT", Root + "/Ict/NEW.ICT"},  // a new name keeps its spelling
      {"C:\\ICT\\OLD\\..\\DEMO.ICT", Root + "/Ict/Demo.ict"},
      {"C:\\..\\..\\X", Root + "/X"},  // never above the drive's root
      {"Z:\\TMP", "/tmp"},
      {"Q:\\X", ""},  // no such drive
  };
  for (const auto& C : Cases) EXPECT_EQ(plat::Host_Path(C.Dos), C.Host) << C.Dos;

  // The path names no drive, so it is taken on the current one. What is reported back is the
  // spelling on disk, and relative names then start from there: ..\DEMO.ICT goes up from Old to
  // Ict.
  ASSERT_TRUE(plat::Change_Dir("\\ict\\old"));
  EXPECT_EQ(plat::Current_Dos_Dir(), "C:\\Ict\\Old");
  EXPECT_EQ(plat::Host_Path("..\\DEMO.ICT"), Root + "/Ict/Demo.ict");
  // A refused change must leave the current directory alone, or later relative names would resolve
  // somewhere else.
  EXPECT_FALSE(plat::Change_Dir("\\NOPE"));
  EXPECT_EQ(plat::Current_Dos_Dir(), "C:\\Ict\\Old");
}

TEST(Dos_Files, Names_That_Fit_Their_Field) {
  const std::string Root = fs::current_path().string();
  char Field[51] = "unchanged";
  ASSERT_TRUE(plat::Dos_Name((Root + "/Ict/DEMO.ICT").c_str(), Field, sizeof Field));
  EXPECT_STREQ(Field, "C:\\Ict\\DEMO.ICT");
  ASSERT_TRUE(plat::Dos_Name("/etc/x.ict", Field, sizeof Field));
  EXPECT_STREQ(Field, "Z:\\etc\\x.ict");
  // 3 + 60 + 4 = 67 characters plus the terminator, too long for the 51 bytes of the field. The
  // name is refused whole, not cut, since a shortened name could denote another file.
  std::string Long = "C:\\" + std::string(60, 'A') + ".ICT";
  std::strcpy(Field, "unchanged");
  EXPECT_FALSE(plat::Dos_Name(Long.c_str(), Field, sizeof Field));
  EXPECT_STREQ(Field, "unchanged");
  // The path /etc lies outside C:, so without Z: no drive reaches it and the name converted above
  // now fails.
  plat::Clear_Drive('Z');
  EXPECT_FALSE(plat::Dos_Name("/etc/x.ict", Field, sizeof Field));
}

TEST(Dos_Files, A_Name_Leaves_Zeros_After_It_In_Its_Field) {
  // The field of a reused buffer: what stood there must not reach a file.
  const std::string Root = fs::current_path().string();
  for (const std::string& Name : {std::string("A.ICT"), Root + "/B.ICT"}) {
    SCOPED_TRACE(Name);
    char Field[51];
    std::memset(Field, 'x', sizeof Field);
    ASSERT_TRUE(plat::Dos_Name(Name.c_str(), Field, sizeof Field));
    const std::size_t Len = std::strlen(Field);
    ASSERT_LT(Len, sizeof Field);
    // The comparison starts at the terminator and runs to the end of the field. C:\B.ICT has 8
    // characters, so 51 - 8 = 43 bytes must be zero.
    EXPECT_EQ(std::string(Field + Len, sizeof Field - Len), std::string(sizeof Field - Len, '\0'));
  }
}

TEST(Dos_Files, Replace_File_Is_All_Or_Nothing) {
  tev_test::Write_File(fs::current_path().string() + "/a.txt", "old contents");
  // The injected failure is used up by the next save: the second Replace_File succeeds with
  // nothing reset in between.
  plat::Inject_Write_Failure(3);
  EXPECT_EQ(plat::Replace_File("A.TXT", "new contents", 12), ENOSPC);
  EXPECT_EQ(tev_test::Read_File(fs::current_path().string() + "/a.txt"), "old contents");
  EXPECT_EQ(plat::Replace_File("A.TXT", "new contents", 12), 0);
  EXPECT_EQ(tev_test::Read_File(fs::current_path().string() + "/a.txt"), "new contents");
  // One entry means that neither save left a temporary file, and that A.TXT was matched to a.txt
  // instead of becoming a second file.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::current_path()), fs::directory_iterator()), 1);
}

TEST(Clock, Fixed_Dates_And_Bad_Dates) {
  std::time_t T;
  ASSERT_TRUE(plat::Parse_Date("2026-02-28", &T));
  plat::Set_Fixed_Time(T);
  EXPECT_EQ(plat::Day_Of_Month(), 28);
  // The first date has the right form but names a day February lacks; plain mktime would quietly
  // turn it into a day in March.
  for (const char* Bad : {"2026-02-31", "2026-13-01", "26-1-1", "2026-01-01x", ""})
    EXPECT_FALSE(plat::Parse_Date(Bad, &T)) << Bad;
}

// tev32 --today: that day, with the calendar running on from its noon.
TEST(Clock, A_Start_Time_Runs_On_From_That_Day) {
  std::time_t T;
  ASSERT_TRUE(plat::Parse_Date("2031-03-07", &T));
  plat::Set_Start_Time(T);
  const std::time_t A = plat::Now();
  EXPECT_GE(A, T);
  // The clock is running, so Now may already be past T; ten minutes leave room for a slow machine.
  // Starting at noon keeps that margin well clear of midnight, so the day stays 7.
  EXPECT_LT(A, T + 600);
  EXPECT_EQ(plat::Day_Of_Month(), 7);
  plat::Set_Fixed_Time(T);
  EXPECT_EQ(plat::Now(), T);
}

namespace {

std::string Here(const std::string& Name) { return fs::current_path().string() + "/" + Name; }

// Counts direct entries only; a symbolic link counts as one, even when its target is missing.
int Entries(const std::string& Dir) {
  return static_cast<int>(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()));
}

bool No_Temp_Files(const std::string& Dir) {
  for (const auto& E : fs::directory_iterator(Dir))
    if (E.path().filename().string().rfind(".tev-save-", 0) == 0) return false;
  return true;
}

// The DOS name of a host path through drive Z: (the host root).
std::string Through_Z(const std::string& Host) {
  // Host must be absolute: its leading slash becomes the backslash after the drive, so /tmp/a
  // gives Z:\tmp\a.
  std::string D = "Z:" + Host;
  std::replace(D.begin(), D.end(), '/', '\\');
  return D;
}

}  // namespace

TEST(Replace_File, Only_Regular_Files_Or_Free_Names_Are_Replaced) {
  ASSERT_EQ(mkfifo(Here("pipe.ict").c_str(), 0644), 0);
  fs::create_directory(Here("dir.ict"));
  // Making a device node needs privileges, so this case joins the table, and the entry count
  // below, only where mknod succeeds.
  const bool Have_Dev = mknod(Here("null.ict").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  tev_test::Write_File(Here("ro.ict"), "old");
  // A rename needs write permission on the directory, not on the file it replaces, so EACCES has
  // to come from an explicit check of the file.
  ASSERT_EQ(chmod(Here("ro.ict").c_str(), 0444), 0);
  ASSERT_EQ(symlink("pipe.ict", Here("to-pipe.ict").c_str()), 0);
  ASSERT_EQ(symlink("ro.ict", Here("to-ro.ict").c_str()), 0);
  struct Case {
    std::string Dos;      // the name saved to
    std::string Host;     // what stands there and must stay
    mode_t Type;
    int Err;
  };
  // The same FIFO is named through the current drive, through Z: and by its host path, so the
  // refusal must depend on the resolved file and not on the spelling. For the links, Host is the
  // target.
  std::vector<Case> Cases = {
      {"PIPE.ICT", Here("pipe.ict"), S_IFIFO, EINVAL},
      {Through_Z(Here("pipe.ict")), Here("pipe.ict"), S_IFIFO, EINVAL},
      {Here("pipe.ict"), Here("pipe.ict"), S_IFIFO, EINVAL},
      {"DIR.ICT", Here("dir.ict"), S_IFDIR, EISDIR},
      {"RO.ICT", Here("ro.ict"), S_IFREG, EACCES},  // read-only, even for root
      {"TO-PIPE.ICT", Here("pipe.ict"), S_IFIFO, EINVAL},
      {"TO-RO.ICT", Here("ro.ict"), S_IFREG, EACCES},
  };
  if (Have_Dev) Cases.push_back({"NULL.ICT", Here("null.ict"), S_IFCHR, EINVAL});
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Dos);
    EXPECT_EQ(plat::Replace_File(C.Dos.c_str(), "new", 3), C.Err);
    struct stat St;
    // The error code alone is not enough: renaming a new file over a FIFO or device would succeed
    // and leave a regular file in its place.
    ASSERT_EQ(lstat(C.Host.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & S_IFMT, C.Type) << "it stays what it was";
  }
  EXPECT_EQ(tev_test::Read_File(Here("ro.ict")), "old");
  EXPECT_TRUE(No_Temp_Files(fs::current_path().string()));
  EXPECT_EQ(Entries(fs::current_path().string()), Have_Dev ? 6 : 5);
}

TEST(Replace_File, A_Symbolic_Link_Is_Followed_To_Its_Target) {
  fs::create_directories(Here("real"));
  tev_test::Write_File(Here("real/prog.ict"), "old");
  ASSERT_EQ(symlink("real/prog.ict", Here("link.ict").c_str()), 0);
  ASSERT_EQ(symlink("real/new.ict", Here("dangling.ict").c_str()), 0);
  // Two hops: chain.ict leads to link.ict, which leads to real/prog.ict. A save that stopped after
  // one hop would replace link.ict with a regular file.
  ASSERT_EQ(symlink("link.ict", Here("chain.ict").c_str()), 0);

  EXPECT_EQ(plat::Replace_File("LINK.ICT", "new", 3), 0);
  EXPECT_TRUE(fs::is_symlink(Here("link.ict")));
  EXPECT_EQ(tev_test::Read_File(Here("real/prog.ict")), "new");
  EXPECT_EQ(plat::Replace_File("CHAIN.ICT", "newer", 5), 0);
  EXPECT_TRUE(fs::is_symlink(Here("chain.ict")));
  EXPECT_EQ(tev_test::Read_File(Here("real/prog.ict")), "newer");
  // A link to nothing yet: the file is made where it points.
  EXPECT_EQ(plat::Replace_File("DANGLING.ICT", "made", 4), 0);
  EXPECT_TRUE(fs::is_symlink(Here("dangling.ict")));
  EXPECT_EQ(tev_test::Read_File(Here("real/new.ict")), "made");
  // The temporary file lived in the target's directory and is gone.
  EXPECT_TRUE(No_Temp_Files(fs::current_path().string()));
  EXPECT_TRUE(No_Temp_Files(Here("real")));
  EXPECT_EQ(Entries(Here("real")), 2);

  // Each link points at the other, so following them has to end with an error instead of going
  // round for ever.
  ASSERT_EQ(symlink("loop2.ict", Here("loop1.ict").c_str()), 0);
  ASSERT_EQ(symlink("loop1.ict", Here("loop2.ict").c_str()), 0);
  EXPECT_EQ(plat::Replace_File("LOOP1.ICT", "x", 1), ELOOP);
}

TEST(Replace_File, Keeps_Permissions_And_Owner_And_Leaves_Other_Hard_Links_As_They_Were) {
  tev_test::Write_File(Here("a.ict"), "old");
  ASSERT_EQ(chmod(Here("a.ict").c_str(), 0640), 0);
  // Both names share one inode. The save puts a new file under a.ict, so b.ict keeps the old
  // contents, and mode and owner have to be carried over to the new file.
  ASSERT_EQ(link(Here("a.ict").c_str(), Here("b.ict").c_str()), 0);
  const bool Root = geteuid() == 0;
  // Only root can give a file away, so the owner is checked only in that case.
  if (Root) {
    ASSERT_EQ(chown(Here("a.ict").c_str(), 65534, 65534), 0);
  }

  EXPECT_EQ(plat::Replace_File("A.ICT", "new", 3), 0);
  struct stat St;
  ASSERT_EQ(stat(Here("a.ict").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 07777, 0640u);
  if (Root) {
    EXPECT_EQ(St.st_uid, 65534u) << "the file keeps its owner";
    EXPECT_EQ(St.st_gid, 65534u);
  }
  // The count was 2 before the save; 1 shows that a.ict is now a file of its own.
  EXPECT_EQ(St.st_nlink, 1u);
  EXPECT_EQ(tev_test::Read_File(Here("a.ict")), "new");
  EXPECT_EQ(tev_test::Read_File(Here("b.ict")), "old") << "the other name keeps the old program";
}

TEST(Replace_File, Removes_Only_Stale_Temporary_Files_Of_Ours) {
  const std::string Dir = fs::current_path().string();
  const std::string Stale = Here(".tev-save-Ab12Cd");      // a save killed while writing
  const std::string Live = Here(".tev-save-Xy34Zw");       // a save of another process, still running
  const std::string Foreign = Here(".tev-save-Fo56Rn");    // somebody else's
  const std::string Other = Here(".tev-save-keep");        // not one of our names
  for (const auto& P : {Stale, Live, Foreign, Other}) tev_test::Write_File(P, "partial");
  const bool Root = geteuid() == 0;
  if (Root) {
    ASSERT_EQ(chown(Foreign.c_str(), 65534, 65534), 0);
  }
  // An flock belongs to the open file description, so a lock taken through this separate open
  // conflicts even within one process and can play the part of another running save.
  int Lock = open(Live.c_str(), O_RDONLY);
  ASSERT_GE(Lock, 0);
  ASSERT_EQ(flock(Lock, LOCK_EX | LOCK_NB), 0);

  EXPECT_EQ(plat::Replace_File("PROG.ICT", "new", 3), 0);
  EXPECT_FALSE(tev_test::File_Exists(Stale));
  EXPECT_TRUE(tev_test::File_Exists(Live));
  if (Root) {
    EXPECT_TRUE(tev_test::File_Exists(Foreign));
  }
  EXPECT_TRUE(tev_test::File_Exists(Other));
  // Closing the only descriptor drops the lock, and from here on the file counts as stale.
  close(Lock);
  // Once its save has ended without renaming it, the next save removes it.
  EXPECT_EQ(plat::Replace_File("PROG.ICT", "newer", 5), 0);
  EXPECT_FALSE(tev_test::File_Exists(Live));
  EXPECT_EQ(tev_test::Read_File(Here("PROG.ICT")), "newer");
  EXPECT_EQ(Entries(Dir), 3) << "PROG.ICT and the two files that are not ours";
}

TEST(Free_Bytes_At, Is_The_Free_Space_Of_The_Targets_File_System) {
  // /proc reports no free space; the current drive has some.
  ASSERT_GT(plat::Free_Bytes(3), 0);
  EXPECT_GT(plat::Free_Bytes_At("X.ICT"), 0);
  EXPECT_EQ(plat::Free_Bytes_At("/proc/X.ICT"), 0);
  EXPECT_EQ(plat::Free_Bytes_At("Z:\\PROC\\X.ICT"), 0);
  ASSERT_EQ(symlink("/proc/X.ICT", Here("proc.ict").c_str()), 0);
  EXPECT_EQ(plat::Free_Bytes_At("PROC.ICT"), 0) << "through a link, where the file would be";
  // Neither NODIR nor SUB exists, so the search climbs to the current directory, which has free
  // space.
  EXPECT_GT(plat::Free_Bytes_At("NODIR\\SUB\\X.ICT"), 0) << "the nearest directory that exists";
  // An unknown drive gives -1, which keeps it apart from 0, a file system with no space left.
  EXPECT_EQ(plat::Free_Bytes_At("Q:\\X.ICT"), -1);
}

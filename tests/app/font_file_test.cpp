/*
 * Checks the reader of screen text files at two levels: Scan_Str, which cuts an open file into
 * tokens, and Load_Scr_Font, which sorts those tokens into the tables of the global Scr_Text. The
 * tests write small files into the current directory, load them and compare table entries, where a
 * null pointer marks the end of a list. Failures to open a file are seen through the recorded
 * comment messages, which pile up until they are cleared.
 */
#include "app/font_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "model/program.h"
#include "platform/messages.h"
#include "support/test_env.h"

namespace {
std::string Here(const char* Name) { return std::filesystem::current_path().string() + "/" + Name; }

// Writes by absolute path but loads by bare name, so the loader has to find the file through the
// current directory.
void Load_Text(const std::string& Text, const char* Name = "T.FON") {
  tev_test::Write_File(Here(Name), Text);
  Load_Scr_Font(Name);
}

// Makes a missing entry fail the comparison with a readable value; building a string from a null
// pointer is undefined.
std::string S(const char* P) { return P ? P : "<null>"; }

// Wants the exact text, and finds messages of earlier loads too unless the record was cleared
// before.
bool Comment_Shown(const char* Text) {
  for (const auto& M : plat::Recorded_Msgs())
    if (M.Kind == plat::Msg_Kind::Comment && M.Text == Text) return true;
  return false;
}
}  // namespace

TEST(Scan_Str, Tokens_Quotes_Commas_And_Blanks) {
  tev_test::Write_File(Here("tok"),
                       "  \"Alpha\" ,  \"  Beta  \"\r\n"
                       "Gamma, delta  epsilon,\n"
                       ",,\"\" \n"
                       "NONE\n"
                       "[FRAME]\n"
                       "\x1A" "after the end of the file\n");
  FILE* F = std::fopen(Here("tok").c_str(), "rb");
  ASSERT_NE(F, nullptr);
  char Buf[MAX_TOKEN + 1];
  struct Want {
    int Code;
    const char* Text;
  };
  // Unquoted text runs to the end of its line, commas and inner blanks included. The line of
  // commas and empty quotes yields no token, so NONE comes straight after Gamma. Byte 0x1A ends
  // the input, and asking again gives F_END again.
  const Want Wants[] = {{F_TEXT, "Alpha"},
                        {F_TEXT, "Beta  "},  // blanks after the opening quote skipped, before the closing kept
                        {F_TEXT, "Gamma, delta  epsilon,"},
                        {F_TEXT, "NONE"},
                        {F_FRAME, "[FRAME]"},
                        {F_END, ""},
                        {F_END, ""}};
  for (const auto& W : Wants) {
    EXPECT_EQ(Scan_Str(F, Buf), W.Code);
    EXPECT_STREQ(Buf, W.Text);
  }
  std::fclose(F);
}

TEST(Scan_Str, Long_Tokens_Are_Cut_Without_Overflow) {
  tev_test::Write_File(Here("long"), std::string(300, 'x') + "\nnext\n");
  FILE* F = std::fopen(Here("long").c_str(), "rb");
  // Eight spare bytes filled with # lie behind the largest token and its terminator, to show any
  // write past them.
  char Buf[MAX_TOKEN + 1 + 8];
  std::memset(Buf, '#', sizeof Buf);
  EXPECT_EQ(Scan_Str(F, Buf), F_TEXT);
  EXPECT_EQ(std::strlen(Buf), static_cast<size_t>(MAX_TOKEN));
  EXPECT_EQ(Buf[MAX_TOKEN + 1], '#');
  // The rest of the 300-character line was dropped with the cut, not handed out as a second token.
  EXPECT_EQ(Scan_Str(F, Buf), F_TEXT);
  EXPECT_STREQ(Buf, "next");
  std::fclose(F);
}

TEST(Load_Scr_Font, Sections_Of_Every_Kind) {
  Load_Text(
      "remark before any section\n"
      "[MAIN_MENU_BAR]\n\"File\" \"Edit\"\nNULL\n"
      "[MAIN_MENU_ITEM]\nOpen\nSave\nNULL\nCut\nNULL\nNULL\n"
      "[FUNC_KEY]\n\"F1\" \"Test\" \"F2\" NULL\nNULL\n\"Esc\" \"Quit\"\nNULL\nNULL\n"
      "[COMMENT_STR]\nReady\nNONE\n[END]\nNULL\n"
      "NULL stray between sections\n"
      "[DIAG_STR]\nName\nBoard name\nNULL\nNULL\n"
      "[END]\n"
      "[HELP]\nnever read\nNULL\n");
  EXPECT_EQ(S(Scr_Text.Menu_Title[0]), "File");
  EXPECT_EQ(S(Scr_Text.Menu_Title[1]), "Edit");
  EXPECT_EQ(Scr_Text.Menu_Title[2], nullptr);
  // The first NULL closes a group, so Cut opens group 1; a NULL where a group would begin closes
  // the section.
  EXPECT_EQ(S(Scr_Text.Pull_Down[0][1]), "Save");
  EXPECT_EQ(Scr_Text.Pull_Down[0][2], nullptr);
  EXPECT_EQ(S(Scr_Text.Pull_Down[1][0]), "Cut");
  EXPECT_EQ(Scr_Text.Pull_Down[2][0], nullptr);
  EXPECT_EQ(S(Scr_Text.Func_Key[0][1]), "F2");
  EXPECT_EQ(S(Scr_Text.Func_Messg[0][1]), "NULL");  // the second of a pair is always a text
  EXPECT_EQ(S(Scr_Text.Func_Key[1][0]), "Esc");
  EXPECT_EQ(S(Scr_Text.Cmt_Msg[0]), "Ready");
  EXPECT_EQ(S(Scr_Text.Cmt_Msg[1]), "");       // NONE: an empty text that counts
  EXPECT_EQ(S(Scr_Text.Cmt_Msg[2]), "[END]");  // inside a section only NULL means something
  EXPECT_EQ(Scr_Text.Cmt_Msg[3], nullptr);
  // Texts in this section come in pairs: the first goes to Diag_Text, the second to Diag_Comment
  // at the same index.
  EXPECT_EQ(S(Scr_Text.Diag_Text[0][0]), "Name");
  EXPECT_EQ(S(Scr_Text.Diag_Comment[0][0]), "Board name");
  EXPECT_EQ(Scr_Text.Help_Msg[0], nullptr);  // after [END]
}

TEST(Load_Scr_Font, Only_End_Loads_Nothing_And_A_Repeated_Section_Starts_Again) {
  Load_Text("[END]\n");
  EXPECT_EQ(Scr_Text.Menu_Title[0], nullptr);
  EXPECT_EQ(Scr_Text.Cmt_Msg[0], nullptr);
  // The second section restarts at entry 0 and also drops B, which would otherwise remain as entry
  // 1.
  Load_Text("[HELP]\nA\nB\nNULL\n[HELP]\nC\nNULL\n[END]\n");
  EXPECT_EQ(S(Scr_Text.Help_Msg[0]), "C");
  EXPECT_EQ(Scr_Text.Help_Msg[1], nullptr);
}

// Surplus entries are read and dropped, so the sections after an overfull one still load. Of 150
// comments 100 stay, of 12 menu titles 8, of 25 texts in a frame 20 and of 15 key pairs 10.
TEST(Load_Scr_Font, Files_Outside_The_Limits) {
  std::string Many = "[COMMENT_STR]\n";
  for (int i = 0; i < 150; ++i) Many += "c" + std::to_string(i) + "\n";
  Many += "NULL\n[MAIN_MENU_BAR]\n";
  for (int i = 0; i < 12; ++i) Many += "m" + std::to_string(i) + "\n";
  Many += "NULL\n[FRAME]\n";
  for (int g = 0; g < 12; ++g) {
    for (int i = 0; i < 25; ++i) Many += "f\n";
    Many += "NULL\n";
  }
  Many += "NULL\n[FUNC_KEY]\n";
  for (int i = 0; i < 15; ++i) Many += "K\nk\n";
  Many += "NULL\nNULL\n[HELP]\nh0\nh1\n";  // the file ends inside a section
  Load_Text(Many);
  EXPECT_EQ(S(Scr_Text.Cmt_Msg[99]), "c99");
  EXPECT_EQ(Scr_Text.Cmt_Msg[100], nullptr);
  EXPECT_EQ(S(Scr_Text.Menu_Title[7]), "m7");
  EXPECT_EQ(Scr_Text.Menu_Title[8], nullptr);
  EXPECT_EQ(S(Scr_Text.Frame[8][19]), "f");
  EXPECT_EQ(Scr_Text.Frame[8][20], nullptr);
  EXPECT_EQ(S(Scr_Text.Func_Key[0][9]), "K");
  EXPECT_EQ(Scr_Text.Func_Messg[0][10], nullptr);
  // The last section has no closing NULL, yet the entries read before the end of the file count.
  EXPECT_EQ(S(Scr_Text.Help_Msg[1]), "h1");

  std::string Binary;
  // As 37 is odd, each run of 256 steps yields every byte value once, quotes, zero and 0x1A among
  // them. Nothing is compared afterwards: the load only has to return.
  for (int i = 0; i < 4096; ++i) Binary += static_cast<char>((i * 37) & 0xFF);
  Load_Text("[MAIN_MENU_ITEM]\n" + Binary);  // no hang, no overflow
}

TEST(Load_Scr_Font, Falls_Back_To_Usa_Fon_Then_Reports_It_Missing) {
  tev_test::Write_File(Here("USA.FON"), "[HELP]\nfrom usa\nNULL\n[END]\n");
  std::strcpy(::Setup.Sys.Font, "MISSING.FON");
  // A null argument takes the name from Setup.Sys.Font; that file does not exist, so USA.FON is
  // read.
  Load_Scr_Font(nullptr);
  EXPECT_EQ(S(Scr_Text.Help_Msg[0]), "from usa");
  std::filesystem::remove(Here("USA.FON"));
  // Without this, a message from the load above could satisfy the check below.
  plat::Clear_Recorded_Msgs();
  Load_Scr_Font("NOPE.FON");
  EXPECT_TRUE(Comment_Shown("Font not found"));
}

// A Font setting naming a directory, a device or a FIFO is refused without
// reading it (a FIFO would block the open, /dev/zero never ends): USA.FON
// takes its place and the comment line says why.
TEST(Load_Scr_Font, Names_That_Are_No_Regular_File_Fall_Back_To_Usa_Fon) {
  tev_test::Write_File(Here("USA.FON"), "[HELP]\nfrom usa\nNULL\n[END]\n");
  ASSERT_EQ(mkfifo(Here("PIPE.FON").c_str(), 0600), 0);
  std::filesystem::create_directory(Here("DIR.FON"));
  for (std::string Name : {"PIPE.FON", "DIR.FON", "/dev/zero"}) {
    SCOPED_TRACE(Name);
    // The round before left the expected text here, which would hide a fallback that did not load.
    Scr_Text.Help_Msg[0] = nullptr;
    std::snprintf(::Setup.Sys.Font, sizeof ::Setup.Sys.Font, "%s", Name.c_str());
    plat::Clear_Recorded_Msgs();
    Load_Scr_Font(nullptr);
    EXPECT_EQ(S(Scr_Text.Help_Msg[0]), "from usa");
    EXPECT_TRUE(Comment_Shown(("Font " + Name + ": not a regular file").c_str()));
  }
}

// The front end's lines below the screen on a terminal model: only changes
// are drawn, panel replies appear where they can be read (a reply row, a
// reply area, or a box over the page that gives the page back), every byte
// of a text is a glyph, and a break question takes the keys from the panel
// line.
#include "tev32/front_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kbd_buffer.h"
#include "platform/state.h"
#include "sim/panel.h"
#include "sim/tester.h"
#include "support/test_env.h"

namespace {

// A terminal of Cols x Rows that keeps what was written to it, cell by cell.
struct Screen {
  int Cols = 80, Rows = 26;
  std::vector<std::vector<std::string>> Cell;
  std::string Bytes;  // everything written since the last Take
  unsigned Repaints = 0, Repaint_Calls = 0;
  std::uint64_t Now = 1000;
  void Clear() { Cell.assign(Rows, std::vector<std::string>(Cols, " ")); }
  std::string Row(int R) const {  // from 1, as the terminal counts
    std::string S;
    for (const std::string& C : Cell[R - 1]) S += C;
    while (!S.empty() && S.back() == ' ') S.pop_back();
    return S;
  }
  std::string Take() {
    std::string B;
    B.swap(Bytes);
    return B;
  }
  void Write(const std::string& S) {
    Bytes += S;
    int R = 0, C = 0, Saved_R = 0, Saved_C = 0;
    for (std::size_t I = 0; I < S.size();) {
      unsigned char B = static_cast<unsigned char>(S[I]);
      if (B == 0x1b) {
        ASSERT_LT(I + 1, S.size());
        if (S[I + 1] == '7') Saved_R = R, Saved_C = C, I += 2;
        else if (S[I + 1] == '8') R = Saved_R, C = Saved_C, I += 2;
        else {
          ASSERT_EQ(S[I + 1], '[') << "only our own sequences";
          std::size_t E = I + 2;
          while (E < S.size() && ((S[E] >= '0' && S[E] <= '9') || S[E] == ';')) ++E;
          ASSERT_LT(E, S.size());
          if (S[E] == 'H') {
            int Row = std::atoi(S.c_str() + I + 2), Col = 1;
            std::size_t Semi = S.find(';', I + 2);
            if (Semi != std::string::npos && Semi < E) Col = std::atoi(S.c_str() + Semi + 1);
            R = Row - 1;
            C = Col - 1;
          } else {
            ASSERT_EQ(S[E], 'm') << "only moves and colours";
          }
          I = E + 1;
        }
        continue;
      }
      ASSERT_GE(B, 0x20) << "a control byte reached the terminal";
      ASSERT_NE(B, 0x7F) << "DEL reached the terminal";
      std::size_t Len = B < 0x80 ? 1 : B >= 0xF0 ? 4 : B >= 0xE0 ? 3 : 2;
      ASSERT_FALSE(B == 0xC2 && I + 1 < S.size() && static_cast<unsigned char>(S[I + 1]) < 0xA0)
          << "a C1 control reached the terminal";
      ASSERT_TRUE(R >= 0 && R < Rows && C >= 0 && C < Cols) << "written outside the terminal";
      Cell[R][C] = S.substr(I, Len);
      ++C;
      I += Len;
    }
  }
};
Screen* Scr = nullptr;

class Front_End : public ::testing::Test {
 protected:
  void Open(int Cols, int Rows, bool Utf8 = true) {
    S.Cols = Cols;
    S.Rows = Rows;
    S.Repaints = S.Repaint_Calls = 0;
    S.Bytes.clear();
    S.Clear();
    Scr = &S;
    Set_Panel_Terminal({[](int* C, int* R) {
                          *C = Scr->Cols;
                          *R = Scr->Rows;
                          return true;
                        },
                        [](const std::string& B) { Scr->Write(B); }, [] { return Scr->Repaints; },
                        [] {
                          // The page is drawn again: the terminal is cleared first.
                          ++Scr->Repaint_Calls;
                          ++Scr->Repaints;
                          Scr->Clear();
                        },
                        [] { return 0LL; }, [] { return Scr->Now; }, Utf8});
    Install_Panel_Front_End(&T, true);
  }
  // Time passes and the program polls for keys.
  void Idle(int Ms) {
    for (int I = 0; I < Ms; I += 20) {
      S.Now += 20;
      plat::Kbd_Hit();
    }
  }
  void Type(const std::vector<int>& Keys) {
    for (int K : Keys) plat::Kbd_Put_Code(K);
  }
  void Command(const std::string& Line) {
    Type({sim::Key_Ctrl_F12});
    for (char C : Line) Type({C});
    Type({13});
  }
  static std::vector<std::string> Help_Lines() {
    std::vector<std::string> L;
    std::string H = sim::Help_Text();
    for (std::size_t P = 0; P <= H.size();) {
      std::size_t E = H.find('\n', P);
      if (E == std::string::npos) E = H.size();
      L.push_back(H.substr(P, E - P));
      P = E + 1;
    }
    return L;
  }
  // The rows (from 1) that show Text, trimmed of the box's frame.
  std::vector<int> Rows_With(const std::string& Text) const {
    std::vector<int> R;
    for (int I = 1; I <= S.Rows; ++I)
      if (S.Row(I).find(Text) != std::string::npos) R.push_back(I);
    return R;
  }
  Screen S;
  sim::Tester T;
};

TEST_F(Front_End, Only_Changes_Are_Drawn) {
  Open(80, 27);
  EXPECT_EQ(S.Row(26).rfind("Fix1: open", 0), 0u) << S.Row(26);
  EXPECT_EQ(S.Row(27).rfind("F11 Start", 0), 0u) << S.Row(27);
  S.Take();
  Idle(10000);
  EXPECT_EQ(S.Take(), "") << "nothing changed in 10 s: nothing written";
  // A change redraws the one row it changes.
  T.Close_Fixture(0);
  S.Cell[26][0] = "#";  // row 27 left as it is unless drawn again
  Idle(100);
  const std::string B = S.Take();
  EXPECT_NE(B.find("\x1b[26;1H"), std::string::npos);
  EXPECT_EQ(B.find("\x1b[27;1H"), std::string::npos) << "the keys row did not change";
  EXPECT_EQ(S.Row(26).rfind("Fix1: closed", 0), 0u) << S.Row(26);
  EXPECT_EQ(S.Cell[26][0], "#");
  // After the page was repainted (which clears the terminal) both rows come back.
  ++S.Repaints;
  S.Clear();
  Idle(100);
  EXPECT_EQ(S.Row(26).rfind("Fix1: closed", 0), 0u) << S.Row(26);
  EXPECT_EQ(S.Row(27).rfind("F11 Start", 0), 0u) << S.Row(27);
  S.Take();
  Idle(5000);
  EXPECT_EQ(S.Take(), "") << "drawn once";
}

TEST_F(Front_End, Replies_Show_Where_They_Can_Be_Read_Until_The_Next_Key) {
  struct Case {
    int Rows;
    const char* Line;
    enum { Row_26, Row_27, Area, Box } Where;
  };
  const int Help_Rows = static_cast<int>(Help_Lines().size());
  const Case Cases[] = {
      {26, "close", Case::Row_26}, {26, "help", Case::Box},  {27, "help", Case::Box},
      {27, "close", Case::Row_27}, {30, "help", Case::Box},  {40, "help", Case::Area},
      {40, "close", Case::Area},   {26 + Help_Rows, "help", Case::Row_27},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(std::string(K.Line) + " at 80 x " + std::to_string(K.Rows));
    plat::Reset_All_State();
    Open(80, K.Rows);
    for (int R = 1; R <= 25; ++R) S.Cell[R - 1].assign(80, "p");  // the program's page
    Command(K.Line);
    const std::vector<std::string> Want = std::string(K.Line) == "help"
                                              ? Help_Lines()
                                              : std::vector<std::string>{"fixture closed"};
    for (std::size_t I = 0; I < Want.size(); ++I) {
      std::vector<int> At = Rows_With(Want[I]);
      ASSERT_EQ(At.size(), 1u) << "shown whole once: " << Want[I];
      switch (K.Where) {
        case Case::Row_26: EXPECT_EQ(At[0], 26); break;
        case Case::Row_27: EXPECT_EQ(At[0], 27 + static_cast<int>(I)); break;
        case Case::Area: EXPECT_EQ(At[0], 28 + static_cast<int>(I)); break;
        case Case::Box: EXPECT_LE(At[0], 25) << "over the page"; break;
      }
    }
    EXPECT_EQ(S.Repaint_Calls, 0u);
    // The next key: a box takes it and gives the page back; otherwise the
    // key goes on to the program and the reply leaves its rows.
    Type({'q'});
    Idle(100);
    EXPECT_TRUE(Rows_With(Want[0]).empty());
    EXPECT_EQ(plat::Kbd_Pending(), K.Where == Case::Box ? 0u : 1u);
    EXPECT_EQ(S.Repaint_Calls, K.Where == Case::Box ? 1u : 0u);
    EXPECT_EQ(S.Row(26).rfind("Fix1:", 0), 0u) << S.Row(26);
    if (K.Rows > 26) {
      EXPECT_EQ(S.Row(27).rfind("F11 Start", 0), 0u) << S.Row(27);
    }
  }
}

TEST_F(Front_End, Every_Byte_Of_A_Text_Is_A_Glyph) {
  tev_test::Temp_Dir D;
  tev_test::Write_File(D.File("b.cir"),
                       "* T\x07\x08\x1b[2J\x7f\x9b\xc2\x85\xce\xa9\xff" "E\n.points 4\nR1 1 2 1k\n.end\n");
  std::string Err;
  ASSERT_TRUE(T.Load_Board(D.File("b.cir"), &Err)) << Err;
  Open(80, 27);
  // Bell, backspace, escape and DEL as their code page 437 glyphs; each byte
  // of a C1 control or of what is no UTF-8 as '?'; UTF-8 text as itself.
  EXPECT_NE(S.Row(26).find("Board: * T\u2022\u25d8\u2190[2J\u2302???\u03a9?E |"), std::string::npos) << S.Row(26);
  plat::Reset_All_State();
  Open(80, 27, false);
  EXPECT_NE(S.Row(26).find("Board: * T. <[2J??????E |"), std::string::npos) << S.Row(26);
  for (char C : S.Take()) EXPECT_LT(static_cast<unsigned char>(C), 0x80) << "ASCII only";
}

TEST_F(Front_End, A_Break_Question_Takes_The_Keys_From_The_Panel_Line) {
  // The terminal's own poll: when the answer was taken from the question,
  // nothing else will come, and the question gets '?' in the end.
  static int Polls;
  Polls = 0;
  plat::Set_Kbd_Poll([](bool) {
    if (++Polls < 100) return;
    plat::Set_Kbd_Filter(nullptr);
    plat::Kbd_Put_Code('?');
  });
  Open(80, 27);
  Type({sim::Key_Ctrl_F12, 'o', 'p'});
  EXPECT_EQ(S.Row(27).rfind("Panel> op_", 0), 0u) << S.Row(27);
  static int Answer;
  Answer = 0;
  // The question reads its answer; the key is typed while it is up.
  plat::Set_Break_Handler([] {
    plat::Kbd_Put_Code('y');
    Answer = plat::Kbd_Getch();
  });
  plat::Raise_Break();
  plat::Kbd_Hit();
  EXPECT_EQ(Answer, 'y');
  EXPECT_EQ(S.Row(27).rfind("F11 Start", 0), 0u) << "the panel line gave way: " << S.Row(27);
  // Afterwards keys belong to the program again.
  Type({'z'});
  EXPECT_EQ(plat::Kbd_Pending(), 1u);
}

}  // namespace

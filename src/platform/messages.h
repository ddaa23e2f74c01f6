// The seam through which the file and configuration code shows messages.
// The user-interface kernel installs handlers (message box, comment line,
// Y/N box); until it does, and in tests, every message is recorded so that
// callers can check which comment entry or text was shown.
#pragma once
#include <string>
#include <vector>

namespace plat {

enum class Msg_Kind { Box, Comment, Question };

struct Msg_Record {
  Msg_Kind Kind;
  int Entry;         // comment entry (Cmt_Msg), or -1 for a literal text
  std::string Text;  // the literal text, or "" for an entry
};

struct Msg_Handlers {
  // Message box closed by any key.
  void (*Box)(int Entry, const char* Text) = nullptr;
  // Comment line (row 24).
  void (*Comment)(int Entry, const char* Text) = nullptr;
  // Y/N question in a confirmation box at (Col, Row); returns the key typed.
  int (*Question)(int Entry, const char* Text, int Col, int Row) = nullptr;
};

void Set_Msg_Handlers(const Msg_Handlers& H);

void Msg_Box(int Entry);
void Msg_Box_Text(const char* Text);
void Msg_Comment(int Entry);
void Msg_Comment_Text(const char* Text);
// Returns the key that answered (recorded runs answer with Question_Answer()).
int Msg_Question(int Entry, int Col, int Row);

// Recording (used while no handler is installed).
const std::vector<Msg_Record>& Recorded_Msgs();
void Clear_Recorded_Msgs();
void Set_Question_Answer(int Key);  // default 'N'

}  // namespace plat

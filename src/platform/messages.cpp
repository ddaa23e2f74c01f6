/*
 * Hands each message to its installed handler or, when that kind has none, appends it to Log; the
 * choice is made per kind, so questions can be recorded while boxes are shown. A recorded question
 * returns Answer at once, and Reset restores handlers, log and answer together.
 */
#include "platform/messages.h"

#include "platform/state.h"

namespace plat {
namespace {
Msg_Handlers Handlers;
std::vector<Msg_Record> Log;
int Answer = 'N';
void Reset() {
  Handlers = Msg_Handlers{};
  Log.clear();
  Answer = 'N';
}
const bool Registered = Register_Reset(&Reset, 0);
}  // namespace

void Set_Msg_Handlers(const Msg_Handlers& H) { Handlers = H; }

void Msg_Box(int Entry) {
  if (Handlers.Box) return Handlers.Box(Entry, nullptr);
  Log.push_back({Msg_Kind::Box, Entry, {}});
}

void Msg_Box_Text(const char* Text) {
  if (Handlers.Box) return Handlers.Box(-1, Text);
  Log.push_back({Msg_Kind::Box, -1, Text ? Text : ""});
}

void Msg_Comment(int Entry) {
  if (Handlers.Comment) return Handlers.Comment(Entry, nullptr);
  Log.push_back({Msg_Kind::Comment, Entry, {}});
}

void Msg_Comment_Text(const char* Text) {
  if (Handlers.Comment) return Handlers.Comment(-1, Text);
  Log.push_back({Msg_Kind::Comment, -1, Text ? Text : ""});
}

int Msg_Question(int Entry, int Col, int Row) {
  if (Handlers.Question) return Handlers.Question(Entry, nullptr, Col, Row);
  Log.push_back({Msg_Kind::Question, Entry, {}});
  return Answer;
}

// This refers to the live log: later recorded messages or a clear change it, so copy it to keep a
// snapshot.
const std::vector<Msg_Record>& Recorded_Msgs() { return Log; }
void Clear_Recorded_Msgs() { Log.clear(); }
void Set_Question_Answer(int Key) { Answer = Key; }

}  // namespace plat

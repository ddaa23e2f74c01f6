#include <cstdio>
#include <cstring>

#include "platform/messages.h"
#include "platform/state.h"
#include "ui/keyboard.h"
#include "ui/text_source.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {
Text_Lookup Lookup = nullptr;
void Reset() { Lookup = nullptr; }
const bool Registered = plat::Register_Reset(&Reset, 10);

const char* Text_Of(int Entry, const char* Text) { return Text ? Text : Cmt_Text(Entry); }

// A confirmation box for Text at (Col, Row) in the message colour, like the
// shared message box of the file commands; a text too wide for the screen
// is cut and the box moved left so that it still fits.
int Box(const char* Text, int Col, int Row, int Op) {
  char Buf[75];
  std::snprintf(Buf, sizeof Buf, "%s", Text);
  int Len = static_cast<int>(std::strlen(Buf));
  if (Col + 5 + Len > 79) Col = 79 - 5 - Len;
  if (Col < 1) Col = 1;  // 0 would mean "the default column"
  if (Row < 1 || Row > 22) Row = 10;
  CONFIRM C{};
  C.Frame.St_X = Col;
  C.Frame.St_Y = Row;
  C.Frame.Color = Tev.Messg;
  C.Prompt = Buf;
  return Get_Confirm(&C, Op);
}
}  // namespace

void Set_Cmt_Msg_Lookup(Text_Lookup Fn) { Lookup = Fn; }

const char* Cmt_Text(int Entry) {
  const char* T = Lookup ? Lookup(Entry) : nullptr;
  if (T) return T;
  static char Fallback[32];
  std::snprintf(Fallback, sizeof Fallback, "Message %d", Entry);
  return Fallback;
}

void Install_Msg_Handlers() {
  plat::Msg_Handlers H;
  H.Box = [](int Entry, const char* Text) { Box(Text_Of(Entry, Text), 14, 13, 0); };
  H.Comment = [](int Entry, const char* Text) { Comment(Text_Of(Entry, Text)); };
  H.Question = [](int Entry, const char* Text, int Col, int Row) {
    return Box(Text_Of(Entry, Text), Col, Row, 1);
  };
  plat::Set_Msg_Handlers(H);
}

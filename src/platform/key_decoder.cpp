#include "platform/key_decoder.h"

#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

constexpr int M_Shift = 1, M_Alt = 2, M_Ctrl = 4;

enum Named {
  N_Up = 0x10000, N_Down, N_Left, N_Right, N_Home, N_End, N_PgUp, N_PgDn, N_Ins, N_Del,
  N_F1, N_F2, N_F3, N_F4, N_F5, N_F6, N_F7, N_F8, N_F9, N_F10, N_F11, N_F12,
  N_Tab, N_Enter, N_Esc, N_Bksp, N_None
};

// What a named key gives plain, with Shift, with Ctrl and with Alt (the
// first of Alt, Ctrl, Shift held wins): ASCII and scan code.
struct Code {
  unsigned char Ascii, Scan;
};
struct Forms {
  Code Plain, Shift, Ctrl, Alt;
};
const Forms Named_Forms[] = {
    {{0, 72}, {0, 72}, {0, 141}, {0, 152}},   // Up
    {{0, 80}, {0, 80}, {0, 145}, {0, 160}},   // Down
    {{0, 75}, {0, 75}, {0, 115}, {0, 155}},   // Left
    {{0, 77}, {0, 77}, {0, 116}, {0, 157}},   // Right
    {{0, 71}, {0, 71}, {0, 119}, {0, 151}},   // Home
    {{0, 79}, {0, 79}, {0, 117}, {0, 159}},   // End
    {{0, 73}, {0, 73}, {0, 132}, {0, 153}},   // PgUp
    {{0, 81}, {0, 81}, {0, 118}, {0, 161}},   // PgDn
    {{0, 82}, {0, 82}, {0, 146}, {0, 162}},   // Ins
    {{0, 83}, {0, 83}, {0, 147}, {0, 163}},   // Del
    {{0, 59}, {0, 84}, {0, 94}, {0, 104}},    // F1
    {{0, 60}, {0, 85}, {0, 95}, {0, 105}},    // F2
    {{0, 61}, {0, 86}, {0, 96}, {0, 106}},    // F3
    {{0, 62}, {0, 87}, {0, 97}, {0, 107}},    // F4
    {{0, 63}, {0, 88}, {0, 98}, {0, 108}},    // F5
    {{0, 64}, {0, 89}, {0, 99}, {0, 109}},    // F6
    {{0, 65}, {0, 90}, {0, 100}, {0, 110}},   // F7
    {{0, 66}, {0, 91}, {0, 101}, {0, 111}},   // F8
    {{0, 67}, {0, 92}, {0, 102}, {0, 112}},   // F9
    {{0, 68}, {0, 93}, {0, 103}, {0, 113}},   // F10
    {{0, 133}, {0, 135}, {0, 137}, {0, 139}}, // F11
    {{0, 134}, {0, 136}, {0, 138}, {0, 140}}, // F12
    {{9, 15}, {0, 15}, {0, 148}, {0, 165}},   // Tab
    {{13, 28}, {13, 28}, {10, 28}, {0, 28}},  // Enter
    {{27, 1}, {27, 1}, {27, 1}, {0, 1}},      // Esc
    {{8, 14}, {8, 14}, {127, 14}, {0, 14}},   // Backspace
};
static_assert(sizeof Named_Forms / sizeof Named_Forms[0] == N_None - N_Up);

// The final letter of a cursor or function key sequence, the same in the CSI
// and SS3 forms; N_None for a letter that is none.
int Key_Of_Letter(char F) {
  static const struct {
    char Letter;
    int Key;
  } Rows[] = {
      {'A', N_Up}, {'B', N_Down}, {'C', N_Right}, {'D', N_Left}, {'H', N_Home},
      {'F', N_End}, {'P', N_F1},  {'Q', N_F2},    {'R', N_F3},   {'S', N_F4},
  };
  for (const auto& R : Rows)
    if (R.Letter == F) return R.Key;
  return N_None;
}

// The number of a CSI ~ sequence (VT220 editing and function keys); rxvt and
// the Linux console send Shift-F1.. as F11..F20, codes 23-34.
struct Tilde_Row {
  int Number, Key, Mods;
};
const Tilde_Row Tilde_Keys[] = {
    {1, N_Home, 0}, {7, N_Home, 0}, {2, N_Ins, 0}, {3, N_Del, 0}, {4, N_End, 0},
    {8, N_End, 0}, {5, N_PgUp, 0}, {6, N_PgDn, 0},
    {11, N_F1, 0}, {12, N_F2, 0}, {13, N_F3, 0}, {14, N_F4, 0}, {15, N_F5, 0},
    {17, N_F6, 0}, {18, N_F7, 0}, {19, N_F8, 0}, {20, N_F9, 0}, {21, N_F10, 0},
    {23, N_F11, 0}, {24, N_F12, 0},
    {25, N_F3, M_Shift}, {26, N_F4, M_Shift}, {28, N_F5, M_Shift}, {29, N_F6, M_Shift},
    {31, N_F7, M_Shift}, {32, N_F8, M_Shift}, {33, N_F9, M_Shift}, {34, N_F10, M_Shift},
};

// Application keypad finals and the characters they stand for.
constexpr char Keypad_Final[] = "pqrstuvwxykmjon";
constexpr char Keypad_Char[] = "0123456789+-*/.";

unsigned char Shift_Byte(int Mods) {
  unsigned char S = 0;
  if (Mods & M_Shift) S |= Kbd_Left_Shift;
  if (Mods & M_Ctrl) S |= Kbd_Ctrl;
  if (Mods & M_Alt) S |= Kbd_Alt;
  return S;
}

// xterm modifier parameter (1 + bits) to our bits; Meta counts as Alt.
int Mods_Of(int Param) {
  if (Param <= 1) return 0;
  int B = Param - 1;
  int M = 0;
  if (B & 1) M |= M_Shift;
  if (B & (2 | 8)) M |= M_Alt;
  if (B & 4) M |= M_Ctrl;
  return M;
}

// Numbers in sequences stop growing here: no key needs more.
constexpr int Param_Max = 1000000;

// Parameters of a CSI sequence; sub-parameters after ':' are dropped.
std::vector<int> Params_Of(const std::string& S) {
  std::vector<int> P;
  int Cur = -1;
  bool Sub = false;
  for (char C : S) {
    if (C >= '0' && C <= '9') {
      if (!Sub) Cur = (Cur < 0 ? 0 : Cur) * 10 + (C - '0');
      if (Cur > Param_Max) Cur = Param_Max;
    } else if (C == ';') {
      P.push_back(Cur);
      Cur = -1;
      Sub = false;
    } else if (C == ':') {
      Sub = true;
    }
  }
  P.push_back(Cur);
  return P;
}

int Param(const std::vector<int>& P, std::size_t I, int Default) {
  return (I < P.size() && P[I] >= 0) ? P[I] : Default;
}

unsigned char Letter_Scan(unsigned Lower) {
  static const unsigned char S[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  return S[Lower - 'a'];
}

}  // namespace

void Key_Decoder::Push(unsigned char Ascii, unsigned char Scan, int Mods) {
  Out_.push_back({Ascii, Scan, Shift_Byte(Mods)});
}

void Key_Decoder::Emit(int Key, int Mods) {
  Mods |= Extra_Mods_;
  if (Key < N_Up || Key >= N_None) return;
  const Forms& F = Named_Forms[Key - N_Up];
  const Code& C = (Mods & M_Alt) ? F.Alt : (Mods & M_Ctrl) ? F.Ctrl : (Mods & M_Shift) ? F.Shift : F.Plain;
  Push(C.Ascii, C.Scan, Mods);
}

// A key named by its character code (kitty protocol, modifyOtherKeys).
void Key_Decoder::Code_Key(int Code, int Mods) {
  if (Code == 27) Emit(N_Esc, Mods);
  else if (Code == 13) Emit(N_Enter, Mods);
  else if (Code == 9) Emit(N_Tab, Mods);
  else if (Code == 127 || Code == 8) Emit(N_Bksp, Mods);
  else if (Code >= 0x20 && Code < 0x7F) Char_Key(static_cast<unsigned>(Code), Mods);
}

// A character key with modifiers, in the BIOS's terms.
void Key_Decoder::Char_Key(unsigned Ch, int Mods) {
  Mods |= Extra_Mods_;
  if (Ch >= 'A' && Ch <= 'Z') {
    Mods |= M_Shift;
    if (Mods & (M_Ctrl | M_Alt)) Ch = Ch - 'A' + 'a';
  }
  bool Is_Digit = Ch >= '0' && Ch <= '9';
  if (Is_Digit && (Mods & M_Ctrl) && (Mods & M_Alt)) return;  // swallowed
  Bios_Key K = Bios_Key_Of(static_cast<int>(Ch));
  if (Mods & M_Alt) {
    if (Ch >= 'a' && Ch <= 'z') return Push(0, Letter_Scan(Ch), Mods);
    if (Is_Digit) return Push(0, static_cast<unsigned char>(Ch == '0' ? 129 : 120 + Ch - '1'), Mods);
    if (Ch == '-') return Push(0, 130, Mods);
    if (Ch == '=') return Push(0, 131, Mods);
    if (K.Scan) return Push(0, K.Scan, Mods);
    return;
  }
  if (Mods & M_Ctrl) {
    if (Ch >= 'a' && Ch <= 'z') {
      if (Ch == 'c') {
        ++Breaks_;
        return;
      }
      return Push(static_cast<unsigned char>(Ch - 'a' + 1), Letter_Scan(Ch), Mods);
    }
    switch (Ch) {
      case '[': return Push(27, 26, Mods);
      case '\\': return Push(28, 43, Mods);
      case ']': return Push(29, 27, Mods);
      case '6': case '^': return Push(30, 7, Mods);
      case '-': case '_': return Push(31, 12, Mods);
      default: return;  // no BIOS code
    }
  }
  if (Ch < 0x20 || Ch > 0x7E) return;
  bool Shifted = (Ch >= 'A' && Ch <= 'Z') || std::strchr("~!@#$%^&*()_+{}|:\"<>?", static_cast<int>(Ch));
  Push(static_cast<unsigned char>(Ch), K.Scan, Mods | (Shifted ? M_Shift : 0));
}

void Key_Decoder::Feed(const char* Data, std::size_t N, std::uint64_t Now_Ms) {
  Buf_.append(Data, N);
  Parse(false);
  // The pause that ends a pending ESC counts from the last byte received,
  // so a sequence split by a slow line still arrives whole.
  if (!Buf_.empty()) Esc_Since_ = Now_Ms;
}

void Key_Decoder::Tick(std::uint64_t Now_Ms) {
  if (Buf_.empty()) return;
  if (Now_Ms - Esc_Since_ >= static_cast<std::uint64_t>(Opt_.Esc_Timeout_Ms)) Parse(true);
}

int Key_Decoder::Wait_Ms(std::uint64_t Now_Ms) const {
  if (Buf_.empty()) return -1;
  long Left = static_cast<long>(Esc_Since_ + Opt_.Esc_Timeout_Ms) - static_cast<long>(Now_Ms);
  return Left < 0 ? 0 : static_cast<int>(Left);
}

std::vector<Bios_Key> Key_Decoder::Take() {
  std::vector<Bios_Key> R;
  R.swap(Out_);
  return R;
}

int Key_Decoder::Take_Breaks() {
  int B = Breaks_;
  Breaks_ = 0;
  return B;
}

void Key_Decoder::Parse(bool Timed_Out) {
  while (!Buf_.empty()) {
    unsigned char B = static_cast<unsigned char>(Buf_[0]);
    std::size_t Used = 1;
    if (B == 0x1b) {
      Used = Parse_Escape(Timed_Out);
      if (Used == 0) return;  // wait for the rest
    } else if (B == 0x7f) {
      Emit(N_Bksp, 0);
    } else if (B == 0x08) {
      Emit(N_Bksp, M_Ctrl);
    } else if (B == 0x03) {
      ++Breaks_;
    } else if (B == 0x09) {
      Emit(N_Tab, 0);
    } else if (B == 0x0d) {
      Emit(N_Enter, 0);
    } else if (B == 0x0a) {
      Emit(N_Enter, M_Ctrl);
    } else if (B >= 1 && B <= 26) {
      Char_Key('a' + B - 1, M_Ctrl);
    } else if (B >= 0x1c && B <= 0x1f) {
      Char_Key("\\]^_"[B - 0x1c], M_Ctrl);
    } else if (B >= 0x20 && B < 0x7f) {
      Char_Key(B, 0);
    } else if (B >= 0x80) {
      unsigned Cp = B;
      if (Opt_.Utf8) {
        std::size_t Len = B >= 0xF0 ? 4 : B >= 0xE0 ? 3 : B >= 0xC0 ? 2 : 1;
        if (Buf_.size() < Len) {
          if (!Timed_Out) return;
          Len = Buf_.size();
        }
        Cp = Len == 1 ? B : (B & (0x7F >> Len));
        for (std::size_t i = 1; i < Len; ++i) Cp = (Cp << 6) | (static_cast<unsigned char>(Buf_[i]) & 0x3F);
        Used = Len;
      }
      // Meta sends the key with the eighth bit set.
      if (Opt_.Meta_8bit && Cp >= 0xA0 && Cp <= 0xFF) Char_Key(Cp - 0x80, M_Alt);
    }
    Buf_.erase(0, Used);
  }
}

std::size_t Key_Decoder::Parse_Escape(bool Timed_Out) {
  if (Buf_.size() < 2) {
    if (!Timed_Out) return 0;
    Emit(N_Esc, 0);
    return 1;
  }
  unsigned char B = static_cast<unsigned char>(Buf_[1]);
  if (B == '[') {
    std::size_t N = Parse_Csi(2);
    if (N == 0 && Timed_Out) {
      if (Buf_.size() == 2) {  // ESC [ alone: Alt-[
        Char_Key('[', M_Alt);
        return 2;
      }
      return Buf_.size();  // a broken sequence is dropped
    }
    return N;
  }
  if (B == 'O') {
    std::size_t N = Parse_Ss3(2, 0);
    if (N == 0 && Timed_Out) {
      if (Buf_.size() == 2) {
        Char_Key('O', M_Alt);
        return 2;
      }
      return Buf_.size();
    }
    return N;
  }
  if (B == 0x1b) {
    // ESC before a function or cursor key: its Ctrl form, for terminals
    // that cannot send Ctrl with those keys (the Linux console).
    if (Buf_.size() >= 3 && (Buf_[2] == '[' || Buf_[2] == 'O')) {
      Extra_Mods_ = M_Ctrl;
      std::size_t N = Buf_[2] == '[' ? Parse_Csi(3) : Parse_Ss3(3, 0);
      Extra_Mods_ = 0;
      if (N == 0 && Timed_Out) return Buf_.size();
      return N;
    }
    if (Buf_.size() < 3 && !Timed_Out) return 0;
    Emit(N_Esc, M_Alt);
    return 2;
  }
  if (B >= '0' && B <= '9') {
    Emit(B == '0' ? N_F10 : N_F1 + (B - '1'), 0);
    return 2;
  }
  // ESC and a shifted top-row digit (US layout): Ctrl-F1 .. Ctrl-F10.
  if (const char* P = std::strchr("!@#$%^&*()", B); P && B) {
    Emit(N_F1 + static_cast<int>(P - "!@#$%^&*()"), M_Ctrl);
    return 2;
  }
  // Alt through the ESC prefix.
  if (B == 0x7f) Emit(N_Bksp, M_Alt);
  else if (B == 0x08) Emit(N_Bksp, M_Alt | M_Ctrl);
  else if (B == 0x0d) Emit(N_Enter, M_Alt);
  else if (B == 0x09) Emit(N_Tab, M_Alt);
  else if (B >= 1 && B <= 26) Char_Key('a' + B - 1, M_Alt | M_Ctrl);
  else if (B >= 0x20 && B < 0x7f) Char_Key(B, M_Alt);
  return 2;
}

std::size_t Key_Decoder::Parse_Csi(std::size_t Start) {
  // Linux console function keys: ESC [ [ A .. E.
  if (Buf_.size() > Start && Buf_[Start] == '[') {
    if (Buf_.size() < Start + 2) return 0;
    char F = Buf_[Start + 1];
    if (F >= 'A' && F <= 'E') Emit(N_F1 + (F - 'A'), 0);
    return Start + 2;
  }
  std::size_t I = Start;
  while (I < Buf_.size()) {
    unsigned char C = static_cast<unsigned char>(Buf_[I]);
    if (C >= 0x40 && C <= 0x7E) break;
    if (C < 0x20 || I - Start > 64) return I;  // not a sequence: drop what was read
    ++I;
  }
  if (I >= Buf_.size()) return 0;
  char Final = Buf_[I];
  std::string Body = Buf_.substr(Start, I - Start);
  std::size_t Used = I + 1;
  if (!Body.empty() && (Body[0] == '<' || Body[0] == '>' || Body[0] == '?' || Body[0] == '=')) {
    return Used;  // replies and private sequences: not keys
  }
  std::vector<int> P = Params_Of(Body);
  int Mods = Mods_Of(Param(P, 1, 1));
  // F3 with a modifier; other R rows are cursor reports.
  if (Final == 'R' && !(P.size() > 1 && Param(P, 0, 1) == 1)) return Used;
  if (int Key = Key_Of_Letter(Final); Key != N_None) {
    Emit(Key, Mods);
  } else if (Final == 'Z') {
    Emit(N_Tab, Mods | M_Shift);
  } else if (Final >= 'a' && Final <= 'd') {  // rxvt: Shift arrows
    Emit(Key_Of_Letter(static_cast<char>(Final - 'a' + 'A')), M_Shift);
  } else if (Final == 'u') {  // kitty keyboard protocol: code ; modifiers
    Code_Key(Param(P, 0, 0), Mods);
  } else if (Final == '~' || Final == '^' || Final == '$' || Final == '@') {
    int N = Param(P, 0, 0);
    if (N == 27 && Final == '~') {  // modifyOtherKeys: 27 ; modifiers ; code
      Code_Key(Param(P, 2, 0), Mods);
      return Used;
    }
    if (Final == '^') Mods |= M_Ctrl;
    if (Final == '$') Mods |= M_Shift;
    if (Final == '@') Mods |= M_Ctrl | M_Shift;
    for (const Tilde_Row& R : Tilde_Keys)
      if (R.Number == N) Emit(R.Key, Mods | R.Mods);
  }
  return Used;
}

std::size_t Key_Decoder::Parse_Ss3(std::size_t Start, int Mods) {
  std::size_t I = Start;
  int M = 0;
  // A modifier number, clamped as the CSI parameters are.
  while (I < Buf_.size() && Buf_[I] >= '0' && Buf_[I] <= '9') {
    M = M * 10 + (Buf_[I++] - '0');
    if (M > Param_Max) M = Param_Max;
  }
  if (I >= Buf_.size()) return 0;
  Mods |= Mods_Of(M);
  char F = Buf_[I];
  if (int Key = Key_Of_Letter(F); Key != N_None) {
    Emit(Key, Mods);
  } else if (F == 'M') {
    Emit(N_Enter, Mods);
  } else if (F >= 'a' && F <= 'd') {  // rxvt: Ctrl arrows
    Emit(Key_Of_Letter(static_cast<char>(F - 'a' + 'A')), M_Ctrl);
  } else if (const char* K = F ? std::strchr(Keypad_Final, F) : nullptr) {
    Char_Key(static_cast<unsigned char>(Keypad_Char[K - Keypad_Final]), Mods);
  }
  return I + 1;
}

}  // namespace plat

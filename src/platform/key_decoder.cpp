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

// Scan codes: plain, Shift, Ctrl, Alt.
struct Scans {
  unsigned char Plain, Shift, Ctrl, Alt;
};
const Scans Named_Scan[] = {
    {72, 72, 141, 152}, {80, 80, 145, 160}, {75, 75, 115, 155}, {77, 77, 116, 157},
    {71, 71, 119, 151}, {79, 79, 117, 159}, {73, 73, 132, 153}, {81, 81, 118, 161},
    {82, 82, 146, 162}, {83, 83, 147, 163},
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},  {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
};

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
  if (Key >= N_Up && Key <= N_F12) {
    const Scans& S = Named_Scan[Key - N_Up];
    unsigned char Scan = (Mods & M_Alt) ? S.Alt : (Mods & M_Ctrl) ? S.Ctrl : (Mods & M_Shift) ? S.Shift : S.Plain;
    return Push(0, Scan, Mods);
  }
  switch (Key) {
    case N_Tab:
      if (Mods & M_Alt) return Push(0, 165, Mods);
      if (Mods & M_Ctrl) return Push(0, 148, Mods);
      if (Mods & M_Shift) return Push(0, 15, Mods);
      return Push(9, 15, Mods);
    case N_Enter:
      if (Mods & M_Alt) return Push(0, 28, Mods);
      if (Mods & M_Ctrl) return Push(10, 28, Mods);
      return Push(13, 28, Mods);
    case N_Esc:
      if (Mods & M_Alt) return Push(0, 1, Mods);
      return Push(27, 1, Mods);
    case N_Bksp:
      if (Mods & M_Alt) return Push(0, 14, Mods);
      if (Mods & M_Ctrl) return Push(127, 14, Mods);
      return Push(8, 14, Mods);
    default:
      return;
  }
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
  switch (Final) {
    case 'A': Emit(N_Up, Mods); break;
    case 'B': Emit(N_Down, Mods); break;
    case 'C': Emit(N_Right, Mods); break;
    case 'D': Emit(N_Left, Mods); break;
    case 'H': Emit(N_Home, Mods); break;
    case 'F': Emit(N_End, Mods); break;
    case 'P': Emit(N_F1, Mods); break;
    case 'Q': Emit(N_F2, Mods); break;
    case 'R':  // F3 with a modifier; other rows are cursor reports
      if (P.size() > 1 && Param(P, 0, 1) == 1) Emit(N_F3, Mods);
      break;
    case 'S': Emit(N_F4, Mods); break;
    case 'Z': Emit(N_Tab, Mods | M_Shift); break;
    // rxvt: Shift arrows.
    case 'a': Emit(N_Up, M_Shift); break;
    case 'b': Emit(N_Down, M_Shift); break;
    case 'c': Emit(N_Right, M_Shift); break;
    case 'd': Emit(N_Left, M_Shift); break;
    case 'u': {
      // kitty keyboard protocol: code ; modifiers
      int Code = Param(P, 0, 0);
      if (Code == 27) Emit(N_Esc, Mods);
      else if (Code == 13) Emit(N_Enter, Mods);
      else if (Code == 9) Emit(N_Tab, Mods);
      else if (Code == 127 || Code == 8) Emit(N_Bksp, Mods);
      else if (Code >= 0x20 && Code < 0x7F) Char_Key(static_cast<unsigned>(Code), Mods);
      break;
    }
    case '~':
    case '^':
    case '$':
    case '@': {
      int N = Param(P, 0, 0);
      if (Final == '^') Mods |= M_Ctrl;
      if (Final == '$') Mods |= M_Shift;
      if (Final == '@') Mods |= M_Ctrl | M_Shift;
      if (N == 27 && Final == '~') {
        // modifyOtherKeys: 27 ; modifiers ; code
        int Code = Param(P, 2, 0);
        int M = Mods_Of(Param(P, 1, 1));
        if (Code == 27) Emit(N_Esc, M);
        else if (Code == 13) Emit(N_Enter, M);
        else if (Code == 9) Emit(N_Tab, M);
        else if (Code == 127 || Code == 8) Emit(N_Bksp, M);
        else if (Code >= 0x20 && Code < 0x7F) Char_Key(static_cast<unsigned>(Code), M);
        break;
      }
      int Key = N_None;
      switch (N) {
        case 1: case 7: Key = N_Home; break;
        case 2: Key = N_Ins; break;
        case 3: Key = N_Del; break;
        case 4: case 8: Key = N_End; break;
        case 5: Key = N_PgUp; break;
        case 6: Key = N_PgDn; break;
        case 11: case 12: case 13: case 14: case 15: Key = N_F1 + (N - 11); break;
        case 17: case 18: case 19: case 20: case 21: Key = N_F6 + (N - 17); break;
        case 23: Key = N_F11; break;
        case 24: Key = N_F12; break;
        // rxvt and the Linux console: Shift-F1.. as F11..F20 codes 23-34.
        case 25: case 26: Key = N_F3 + (N - 25); Mods |= M_Shift; break;
        case 28: case 29: Key = N_F5 + (N - 28); Mods |= M_Shift; break;
        case 31: case 32: case 33: case 34: Key = N_F7 + (N - 31); Mods |= M_Shift; break;
        default: break;
      }
      if (Key != N_None) Emit(Key, Mods);
      break;
    }
    default:
      break;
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
  switch (F) {
    case 'A': Emit(N_Up, Mods); break;
    case 'B': Emit(N_Down, Mods); break;
    case 'C': Emit(N_Right, Mods); break;
    case 'D': Emit(N_Left, Mods); break;
    case 'H': Emit(N_Home, Mods); break;
    case 'F': Emit(N_End, Mods); break;
    case 'P': Emit(N_F1, Mods); break;
    case 'Q': Emit(N_F2, Mods); break;
    case 'R': Emit(N_F3, Mods); break;
    case 'S': Emit(N_F4, Mods); break;
    case 'M': Emit(N_Enter, Mods); break;
    // rxvt: Ctrl arrows.
    case 'a': Emit(N_Up, M_Ctrl); break;
    case 'b': Emit(N_Down, M_Ctrl); break;
    case 'c': Emit(N_Right, M_Ctrl); break;
    case 'd': Emit(N_Left, M_Ctrl); break;
    default:
      // Application keypad: digits and operators.
      if (F >= 'p' && F <= 'y') Char_Key('0' + (F - 'p'), Mods);
      else if (F == 'k') Char_Key('+', Mods);
      else if (F == 'm') Char_Key('-', Mods);
      else if (F == 'j') Char_Key('*', Mods);
      else if (F == 'o') Char_Key('/', Mods);
      else if (F == 'n') Char_Key('.', Mods);
      break;
  }
  return I + 1;
}

}  // namespace plat
